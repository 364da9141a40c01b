// The core's texts handed to Qt: its one-byte texts (call signs, receive times, units) and its
// channel values.
#pragma once

#include <QString>
#include <string_view>

#include "base/number_format.h"

namespace tovrik {

// Texts of the decoding layer are one byte per character.
inline QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// A channel value as the window shows it: two decimals, halves away from zero, the given
// decimal separator ("7.35", "-15.00").
inline QString ValueText(double value, const QString& decimalSeparator) {
  return QString::fromStdString(FormatValue(value, decimalSeparator.toStdString()));
}

}  // namespace tovrik
