// Asking for the TNC of a live session: an interface the window asks through, and its
// implementation, a small dialog with the host and the port.
#pragma once

#include <QDialog>
#include <optional>

#include "base/host_port.h"

class QDialogButtonBox;
class QLineEdit;
class QSpinBox;

namespace tovrik {

// Asks the user for the address of the TNC to connect to.
class TncAddressAsker {
 public:
  virtual ~TncAddressAsker() = default;
  // Offers `suggested`; nothing when the user cancels.
  virtual std::optional<HostPort> Ask(QWidget* parent, const HostPort& suggested) = 0;
};

// The host and port of a TNC; OK only while the host is a host name or address.
class TncAddressDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TncAddressDialog(const HostPort& suggested, QWidget* parent = nullptr);

  // The address as entered; an IPv6 address may be written in brackets.
  HostPort address() const;

 private:
  void UpdateOk();

  QLineEdit* host_;
  QSpinBox* port_;
  QDialogButtonBox* buttons_;
};

// Asks with TncAddressDialog.
class DialogTncAddressAsker : public TncAddressAsker {
 public:
  std::optional<HostPort> Ask(QWidget* parent, const HostPort& suggested) override;
};

}  // namespace tovrik
