// The fixed layout both windows are drawn in: see classic_layout.h.
#include "layout/classic_layout.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QWidget>

namespace tovrik {

void PlaceTwips(QWidget* widget, int left, int top, int width, int height) {
  // Integer division truncates each value: 1000 twips give 66 pixels.
  widget->setGeometry(FromTwips(left, top, width, height));
}

QFont ClassicFont(qreal points, bool bold, QStringView preferred) {
  QString family;
  const QString wanted = preferred.toString();
  // The order is the preferred face, then the first fallback found, then the system's general
  // font.
  if (QFontDatabase::hasFamily(wanted)) {
    family = wanted;
  } else {
    for (const char* fallback : {"Arial", "Liberation Sans", "Nimbus Sans"}) {
      if (QFontDatabase::hasFamily(QString::fromLatin1(fallback))) {
        family = QString::fromLatin1(fallback);
        break;
      }
    }
  }
  if (family.isEmpty()) family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  QFont font(family);
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

QFont FontToFit(QFont font, const QString& text, int room) {
  constexpr int kNarrowestStretch = 75;
  constexpr qreal kSmallestPoints = 6;
  const auto fits = [&] { return QFontMetrics(font).horizontalAdvance(text) <= room; };
  // Tries stretch 99 down to 75, checking the fit before each step, so a text that already fits
  // keeps the font unchanged.
  for (int stretch = QFont::Unstretched - 1; !fits() && stretch >= kNarrowestStretch; --stretch) {
    font.setStretch(stretch);
  }
  // Stops before going below 6 pt, e.g. 8 pt allows at most 8 steps; the returned font may still
  // be too wide.
  while (!fits() && font.pointSizeF() - 0.25 >= kSmallestPoints) {
    font.setPointSizeF(font.pointSizeF() - 0.25);
  }
  return font;
}

void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  // palette() returns a const reference, so a copy is changed and set back.
  QPalette palette = widget->palette();
  palette.setColor(role, colour);
  widget->setPalette(palette);
}

}  // namespace tovrik
