// Asking for a plot's value range: see value_range_dialog.h.
#include "window/plot/value_range_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>

#include "window/dialog/checked_dialog.h"

namespace tovrik {
namespace {

// Reads one field's number with a comma taken as the decimal point, so "6,8" reads as 6.8; text
// that is not a number, or a value that is not finite, gives nothing.
std::optional<double> NumberOf(QString text) {
  text = text.trimmed().replace(u',', u'.');
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

ValueRangeDialog::ValueRangeDialog(const QString& title, const ValueRangeChoice& current,
                                   QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("ValueRangeDialog"));
  setWindowTitle(tr("Value range: %1").arg(title));
  // The current bounds are shown with up to 10 significant digits.
  from_ = new QLineEdit(QString::number(current.from, 'g', 10));
  from_->setObjectName(QStringLiteral("rangeFrom"));
  to_ = new QLineEdit(QString::number(current.to, 'g', 10));
  to_->setObjectName(QStringLiteral("rangeTo"));
  automatic_ = new QCheckBox(tr("Auto: scaled to the beacons in view"));
  automatic_->setObjectName(QStringLiteral("rangeAuto"));
  automatic_->setChecked(current.automatic);
  // From and To can be edited only while Auto is off; it runs once right away so the fields start
  // out matching current.automatic.
  const auto follow = [this] {
    from_->setEnabled(!automatic_->isChecked());
    to_->setEnabled(!automatic_->isChecked());
  };
  connect(automatic_, &QCheckBox::toggled, this, follow);
  follow();
  auto* form = new QFormLayout;
  form->addRow(tr("From:"), from_);
  form->addRow(tr("To:"), to_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(automatic_);
  // The check handed to the ending is Choice itself, so every check also refreshes the error
  // label.
  error_ = AddCheckedEnding(*this, *layout, QDialogButtonBox::Ok,
                            [this] { return Choice().has_value(); });
}

std::optional<ValueRangeChoice> ValueRangeDialog::Choice() {
  ValueRangeChoice choice;
  choice.automatic = automatic_->isChecked();
  // With Auto on, the fields are not read, and from and to keep their defaults of 0 and 1.
  if (!choice.automatic) {
    const std::optional<double> from = NumberOf(from_->text());
    const std::optional<double> to = NumberOf(to_->text());
    QString error;
    if (!from || !to) {
      error = tr("From and To are numbers, such as 6.8.");
    } else if (!(*from < *to)) {
      error = tr("From lies below To.");
    }
    // It is called with an empty text too, when the range is good.
    ShowErrors(*error_, error);
    if (!error.isEmpty()) return std::nullopt;
    choice.from = *from;
    choice.to = *to;
  }
  return choice;
}

std::optional<ValueRangeChoice> DialogValueRangeAsker::Ask(QWidget* parent, const QString& title,
                                                           const ValueRangeChoice& current) {
  ValueRangeDialog dialog(title, current, parent);
  // Choice is read once more after an accepted exec; a cancel gives nothing.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Choice();
}

}  // namespace tovrik
