// The status line: what the last command did, with the detail behind it (a reason, a list
// of files) in its tooltip.
#pragma once

#include <QLineEdit>

namespace tovrik {

class StatusLine : public QLineEdit {
  Q_OBJECT

 public:
  explicit StatusLine(QWidget* client);

  // Shows `text`, with `detail` as the tooltip (none when empty).
  void Show(const QString& text, const QString& detail = {});
};

}  // namespace tovrik
