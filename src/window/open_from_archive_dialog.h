// "File" > "Open from Archive...": the range of receive times to load from the archive, from
// and to (UTC, both included), with the quick choices "last pass" (back from the newest
// beacon to the first pause of more than 10 minutes), "last 24 hours" and "everything"
// (beacons without a receive time included). The window asks through an interface, so that
// tests script the answer.
#pragma once

#include <QDialog>
#include <cstdint>
#include <optional>

#include "archive/archive.h"
#include "archive/archive_load.h"

class QDateTimeEdit;
class QLabel;

namespace tovrik {

class ArchiveRangeAsker {
 public:
  virtual ~ArchiveRangeAsker() = default;
  // Offers the range of `overview`'s archive at `nowMs`; nothing when the user cancels.
  virtual std::optional<ArchiveRange> Ask(QWidget* parent, const ArchiveOverview& overview,
                                          std::int64_t nowMs) = 0;
};

// «84 beacons from 2018-12-22 20:15:33 to 2024-03-10 09:47:43 (UTC)»; «The archive holds no
// beacons yet.»
QString ArchiveOverviewText(const ArchiveOverview& overview);

class OpenFromArchiveDialog : public QDialog {
  Q_OBJECT

 public:
  // Starts with the last pass chosen (everything when no beacon has a receive time).
  OpenFromArchiveDialog(const ArchiveOverview& overview, std::int64_t nowMs,
                        QWidget* parent = nullptr);

  // The range as chosen: "everything" until a field is changed, else from the first second
  // of "from" to the last millisecond of "to".
  ArchiveRange range() const;

  void ChooseLastPass();
  void ChooseLast24Hours();
  void ChooseEverything();

 private:
  void Show(const ArchiveRange& range);

  const ArchiveOverview overview_;
  const std::int64_t nowMs_;
  QDateTimeEdit* from_;
  QDateTimeEdit* to_;
  bool everything_ = false;
  bool showing_ = false;  // the fields are being set by a choice, not by the user
};

// Asks with OpenFromArchiveDialog.
class DialogArchiveRangeAsker : public ArchiveRangeAsker {
 public:
  std::optional<ArchiveRange> Ask(QWidget* parent, const ArchiveOverview& overview,
                                  std::int64_t nowMs) override;
};

}  // namespace tovrik
