// The main window's controls as its panels make them: the face and colours they share, and
// labels and read-only text boxes named as the tests and the layout know them.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "layout/classic_layout.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QWidget;

namespace tovrik {

inline constexpr qreal kWindowPoints = 8.25;
inline const QColor kFormColour(240, 240, 240);
inline const QColor kGreyText(128, 128, 128);

// A control named `name` in `font` with black text.
template <typename Widget>
Widget* MakeControl(QWidget* parent, const QString& name, const QFont& font) {
  auto* widget = new Widget(parent);
  widget->setObjectName(name);
  widget->setFont(font);
  SetColour(widget, QPalette::WindowText, Qt::black);
  return widget;
}

// The room a read-only box leaves for its text, and an option button beside its indicator.
int TextRoom(const QLineEdit& box);
int CaptionRoom(const QAbstractButton& button);

// Narrows `widget`'s font until `widest`, the widest text it will show, fits `room` pixels.
void FitWidest(QWidget* widget, const QString& widest, int room);

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font);

// A read-only text box on the window's background, with or without a frame.
QLineEdit* MakeTextBox(QWidget* parent, const QString& name, const QFont& font, bool framed);

}  // namespace tovrik
