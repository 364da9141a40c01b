// The ending that the dialogs whose input is checked before they close share: a line in red
// that says what is wrong, hidden until then, and the buttons.
#pragma once

#include <QDialogButtonBox>
#include <QString>
#include <functional>

class QBoxLayout;
class QDialog;
class QLabel;

namespace tovrik {

// Adds to `layout` of `dialog` the error line (named "errorText") and the buttons `ok` and
// Cancel; `ok` closes the dialog only when `check` returns true. Returns the error line.
QLabel* AddCheckedEnding(QDialog& dialog, QBoxLayout& layout, QDialogButtonBox::StandardButton ok,
                         std::function<bool()> check);

// Shows `errors` in the error line, or hides it when there are none.
void ShowErrors(QLabel& line, const QString& errors);

}  // namespace tovrik
