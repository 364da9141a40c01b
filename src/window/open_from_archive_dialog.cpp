// "File" > "Open from Archive...": see open_from_archive_dialog.h.
#include "window/open_from_archive_dialog.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeZone>

#include "window/dialog/utc_time_field.h"

namespace tovrik {

// No beacons gives a fixed sentence. Otherwise the count picks "beacon" or "beacons", and the span
// is added only when both the oldest and newest receive times are known, so 84 beacons without
// times read "84 beacons".
QString ArchiveOverviewText(const ArchiveOverview& overview) {
  if (overview.beacons == 0) return QObject::tr("The archive holds no beacons yet.");
  QString text = QStringLiteral("%1 %2")
                     .arg(overview.beacons)
                     .arg(overview.beacons == 1 ? QObject::tr("beacon") : QObject::tr("beacons"));
  if (overview.oldestMs && overview.newestMs) {
    text += QObject::tr(" from %1 to %2 (UTC)")
                .arg(UtcTimeText(*overview.oldestMs), UtcTimeText(*overview.newestMs));
  }
  return text;
}

// Both fields are made in the initializer list, before the body places them in the form.
OpenFromArchiveDialog::OpenFromArchiveDialog(const ArchiveOverview& overview, std::int64_t nowMs,
                                             QWidget* parent)
    : QDialog(parent),
      overview_(overview),
      nowMs_(nowMs),
      from_(NewUtcTimeField(this, "ArchiveFrom")),
      to_(NewUtcTimeField(this, "ArchiveTo")) {
  setObjectName(QStringLiteral("OpenFromArchiveDialog"));
  setWindowTitle(tr("Open from Archive"));
  auto* summary = new QLabel(ArchiveOverviewText(overview), this);
  summary->setObjectName(QStringLiteral("ArchiveSummary"));
  auto* choices = new QHBoxLayout;
  const auto addChoice = [&](const char* name, const QString& text,
                             void (OpenFromArchiveDialog::*choose)()) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QLatin1String(name));
    // Off, so Enter does not fire a quick choice while focus rests on it; Enter is left to the
    // Open button.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, choose);
    choices->addWidget(button);
  };
  addChoice("ArchiveLastPass", tr("Last pass"), &OpenFromArchiveDialog::ChooseLastPass);
  addChoice("ArchiveLast24Hours", tr("Last 24 hours"), &OpenFromArchiveDialog::ChooseLast24Hours);
  addChoice("ArchiveEverything", tr("Everything"), &OpenFromArchiveDialog::ChooseEverything);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(tr("Open"));
  auto* form = new QFormLayout(this);
  form->addRow(summary);
  form->addRow(choices);
  form->addRow(tr("From (UTC):"), from_);
  form->addRow(tr("To (UTC):"), to_);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  for (QDateTimeEdit* field : {from_, to_}) {
    // A change by the user drops "everything", so range() reads the fields. showing_ keeps a
    // choice's own setDateTime calls from doing the same.
    connect(field, &QDateTimeEdit::dateTimeChanged, this, [this] {
      if (!showing_) everything_ = false;
    });
  }
  // Last pass needs a newest receive time to start from; without one the dialog opens on
  // everything.
  if (overview.newestMs) {
    ChooseLastPass();
  } else {
    ChooseEverything();
  }
}

void OpenFromArchiveDialog::Show(const ArchiveRange& range) {
  showing_ = true;
  // An open end of the range shows the archive's oldest or newest receive time, or nowMs when the
  // archive has none.
  const std::int64_t from = range.fromMs.value_or(overview_.oldestMs.value_or(nowMs_));
  const std::int64_t to = range.toMs.value_or(overview_.newestMs.value_or(nowMs_));
  from_->setDateTime(QDateTime::fromMSecsSinceEpoch(from, QTimeZone::utc()));
  to_->setDateTime(QDateTime::fromMSecsSinceEpoch(to, QTimeZone::utc()));
  showing_ = false;
}

void OpenFromArchiveDialog::ChooseLastPass() {
  // With no newest receive time, last pass counts as everything, so range() then returns
  // EverythingRange.
  everything_ = !overview_.newestMs;
  Show(LastPassRange(overview_));
}

void OpenFromArchiveDialog::ChooseLast24Hours() {
  everything_ = false;
  Show(Last24HoursRange(nowMs_));
}

void OpenFromArchiveDialog::ChooseEverything() {
  everything_ = true;
  Show(EverythingRange());
}

ArchiveRange OpenFromArchiveDialog::range() const {
  if (everything_) return EverythingRange();
  // The fields show whole seconds: "to" holds its whole second.
  const std::int64_t from = from_->dateTime().toMSecsSinceEpoch() / 1000 * 1000;
  // Milliseconds are cut to the second and "to" is stretched to its last millisecond: 12:00:05.700
  // in both fields gives 12:00:05.000 to 12:00:05.999.
  const std::int64_t to = to_->dateTime().toMSecsSinceEpoch() / 1000 * 1000 + 999;
  return {from, to};
}

std::optional<ArchiveRange> DialogArchiveRangeAsker::Ask(QWidget* parent,
                                                         const ArchiveOverview& overview,
                                                         std::int64_t nowMs) {
  OpenFromArchiveDialog dialog(overview, nowMs, parent);
  // Cancel or closing the dialog gives nothing; the range is read before the dialog on the stack
  // is destroyed.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.range();
}

}  // namespace tovrik
