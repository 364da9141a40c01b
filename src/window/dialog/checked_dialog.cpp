// The checked ending of a dialog: see checked_dialog.h.
#include "window/dialog/checked_dialog.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>

namespace tovrik {

QLabel* AddCheckedEnding(QDialog& dialog, QBoxLayout& layout, QDialogButtonBox::StandardButton ok,
                         std::function<bool()> check) {
  // Created without a parent; adding it to the layout later gives it the dialog as its parent.
  auto* error = new QLabel;
  error->setObjectName(QStringLiteral("errorText"));
  error->setWordWrap(true);
  error->setStyleSheet(QStringLiteral("color: #b00000"));
  error->hide();
  auto* buttons = new QDialogButtonBox(ok | QDialogButtonBox::Cancel);
  // Accepting does not close the dialog by itself: the dialog closes only when check returns true,
  // so check can show errors with ShowErrors and leave the dialog open.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog,
                   [&dialog, check = std::move(check)] {
                     if (check()) dialog.accept();
                   });
  // Cancel closes without running check.
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout.addWidget(error);
  layout.addWidget(buttons);
  return error;
}

void ShowErrors(QLabel& line, const QString& errors) {
  line.setText(errors);
  // An empty text hides the line, so it takes no room until there is something to say.
  line.setVisible(!errors.isEmpty());
}

}  // namespace tovrik
