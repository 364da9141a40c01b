// The fixed layout both windows are drawn in: positions in twips (15 to a pixel), the
// classic dialog face and its fallbacks, and a small helper for colours.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QStringView>
#include <string_view>

#include "session/qt_text.h"

class QWidget;

namespace tovrik {

inline constexpr int kTwipsPerPixel = 15;

constexpr QRect FromTwips(int left, int top, int width, int height) {
  return QRect(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
               height / kTwipsPerPixel);
}

// Sets `widget`'s geometry from twips.
void PlaceTwips(QWidget* widget, int left, int top, int width, int height);

// `preferred` where the system has it, else the first of the faces of its widths that it
// has (Arial, then the metric-compatible Liberation Sans, then Nimbus Sans), else the
// platform's sans-serif face.
QFont ClassicFont(qreal points, bool bold = false, QStringView preferred = u"MS Sans Serif");

// `font` narrowed just enough for `text` to take at most `room` pixels: condensed first (down
// to 75 %), then a quarter point smaller at a time (down to 6 pt). The layout was drawn for a
// narrow face; a wider fallback face would otherwise cut texts off.
QFont FontToFit(QFont font, const QString& text, int room);

// Sets one colour role of `widget`'s palette.
void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour);

}  // namespace tovrik
