// The main window's controls: see controls.h.
#include "window/controls.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionButton>

namespace tovrik {

// Subtracts the style's frame width on each side, the fixed 2-pixel inner margin on each side, and
// the text margins: a framed box 100 pixels wide with a 1-pixel frame and no text margins leaves
// 100 - 2 - 4 = 94.
int TextRoom(const QLineEdit& box) {
  constexpr int kLineEditMargin = 2;  // each side, inside the frame
  const int frame = box.hasFrame() ? box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
  const QMargins margins = box.textMargins();
  return box.width() - 2 * frame - 2 * kLineEditMargin - margins.left() - margins.right();
}

// Uses the style's exclusive (radio) indicator width and label spacing, measured with the button's
// own style options, and subtracts both from the button's width.
int CaptionRoom(const QAbstractButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  const int indicator = button.style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option);
  const int spacing = button.style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option);
  return button.width() - indicator - spacing;
}

void FitWidest(QWidget* widget, const QString& widest, int room) {
  widget->setFont(FontToFit(widget->font(), widest, room));
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font) {
  auto* label = MakeControl<QLabel>(parent, name, font);
  label->setText(text);
  return label;
}

QLineEdit* MakeTextBox(QWidget* parent, const QString& name, const QFont& font, bool framed) {
  auto* box = MakeControl<QLineEdit>(parent, name, font);
  // Read-only boxes are filled with the form colour so they blend into the window background.
  box->setReadOnly(true);
  box->setFrame(framed);
  SetColour(box, QPalette::Base, kFormColour);
  return box;
}

}  // namespace tovrik
