// Asking for the TNC of a live session: see tnc_address_dialog.h.
#include "window/tnc_address_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace tovrik {

// The three children are parented to the dialog, so it owns and deletes them.
TncAddressDialog::TncAddressDialog(const HostPort& suggested, QWidget* parent)
    : QDialog(parent),
      host_(new QLineEdit(QString::fromStdString(suggested.host), this)),
      port_(new QSpinBox(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
  setObjectName(QStringLiteral("TncAddressDialog"));
  setWindowTitle(tr("Connect to TNC"));
  host_->setObjectName(QStringLiteral("TncHost"));
  port_->setObjectName(QStringLiteral("TncPort"));
  port_->setRange(1, 65535);
  // A suggestion with port 0 shows 8001 instead; any other port is shown as given, within the spin
  // box's range of 1 to 65535.
  port_->setValue(suggested.port == 0 ? 8001 : suggested.port);
  // With the separator off, a port appears as plain digits, never with a locale's thousands
  // separator.
  port_->setGroupSeparatorShown(false);
  auto* form = new QFormLayout(this);
  form->addRow(tr("KISS TCP host:"), host_);
  form->addRow(tr("Port:"), port_);
  form->addRow(buttons_);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Only the host is re-checked as it changes, because the spin box's range already keeps the port
  // valid.
  connect(host_, &QLineEdit::textChanged, this, &TncAddressDialog::UpdateOk);
  // With the suggested host selected, the first keystroke replaces it.
  host_->selectAll();
  // Sets the OK button for the suggested host before any edit, so an empty suggestion starts with
  // OK disabled.
  UpdateOk();
}

// Trims spaces and removes one pair of enclosing brackets, so "[::1]" becomes "::1"; the spin
// box's range keeps the cast to 16 bits lossless.
HostPort TncAddressDialog::address() const {
  QString host = host_->text().trimmed();
  if (host.startsWith(u'[') && host.endsWith(u']')) host = host.mid(1, host.size() - 2);
  return {host.toStdString(), static_cast<std::uint16_t>(port_->value())};
}

// Checks the address exactly as address() would return it, trimmed and without brackets.
void TncAddressDialog::UpdateOk() {
  // The same rules as a "HOST:PORT" line.
  buttons_->button(QDialogButtonBox::Ok)
      ->setEnabled(ParseHostPort(address().ToString()).has_value());
}

// Runs the dialog modally on the stack; cancelling or closing the window gives nullopt, and the
// dialog is destroyed when Ask returns.
std::optional<HostPort> DialogTncAddressAsker::Ask(QWidget* parent, const HostPort& suggested) {
  TncAddressDialog dialog(suggested, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.address();
}

}  // namespace tovrik
