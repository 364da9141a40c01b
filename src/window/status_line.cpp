// The status line: see status_line.h.
#include "window/status_line.h"

#include "window/controls.h"

namespace tovrik {

StatusLine::StatusLine(QWidget* client) : QLineEdit(client) {
  setObjectName(QStringLiteral("Text4"));
  setFont(ClassicFont(kWindowPoints));
  SetColour(this, QPalette::WindowText, Qt::black);
  setReadOnly(true);
  setFrame(false);
  SetColour(this, QPalette::Base, kFormColour);
  SetColour(this, QPalette::Text, kGreyText);
  PlaceTwips(this, 720, 5880, 5760, 285);  // ends where the widened position box begins
}

void StatusLine::Show(const QString& text, const QString& detail) {
  setText(text);
  setToolTip(detail);
}

}  // namespace tovrik
