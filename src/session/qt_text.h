// The core's texts handed to Qt: its one-byte texts (call signs, receive times, units) and its
// channel values; and the decimal separator handed to the core.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "base/number_format.h"

namespace tovrik {

// Texts of the decoding layer are one byte per character.
inline QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The locale's decimal separator as the core's number texts and files carry it: UTF-8, since
// a separator need not be Latin-1 (Arabic's is "\u066B", two bytes D9 AB).
inline std::string DecimalSeparatorForCore(const QString& decimalSeparator) {
  return decimalSeparator.toStdString();
}

// A channel value as the window shows it: two decimals, halves away from zero, the given
// decimal separator ("7.35", "-15.00").
inline QString ValueText(double value, const QString& decimalSeparator) {
  return QString::fromStdString(FormatValue(value, DecimalSeparatorForCore(decimalSeparator)));
}

}  // namespace tovrik
