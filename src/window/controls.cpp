// The main window's controls: see controls.h.
#include "window/controls.h"

#include <QLabel>
#include <QLineEdit>

namespace tovrik {

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font) {
  auto* label = MakeControl<QLabel>(parent, name, font);
  label->setText(text);
  return label;
}

QLineEdit* MakeTextBox(QWidget* parent, const QString& name, const QFont& font, bool framed) {
  auto* box = MakeControl<QLineEdit>(parent, name, font);
  box->setReadOnly(true);
  box->setFrame(framed);
  SetColour(box, QPalette::Base, kFormColour);
  return box;
}

}  // namespace tovrik
