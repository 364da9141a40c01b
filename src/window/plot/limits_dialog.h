// The "Limits..." dialog of the plot window: the four limits of each channel (red low, yellow
// low, yellow high, red high; any empty), written into the user's "conf.ini" as LIMITS_ keys,
// the file's other lines kept.
#pragma once

#include <QDialog>
#include <array>

#include "config/conf.h"
#include "window/plot/plot_limits.h"

class QLabel;
class QLineEdit;

namespace tovrik {

class LimitsDialog : public QDialog {
  Q_OBJECT

 public:
  // Shows `current`; "Save" writes the user's file of `files` (its folder made when missing).
  LimitsDialog(ConfFiles files, const ChannelLimits& current, QWidget* parent = nullptr);

  // The field of limit `which` (0 red low, 1 yellow low, 2 yellow high, 3 red high) of
  // `channel`.
  QLineEdit* field(std::size_t channel, std::size_t which) const { return fields_[channel][which]; }
  const ChannelLimits& limits() const { return limits_; }

  // Checks every channel and writes the file; on a bad value or a failed write it shows why,
  // writes nothing and returns false. "Save" calls it and closes the dialog on success.
  bool Save();

 signals:
  // The file now holds `limits`.
  void limitsSaved(const tovrik::ChannelLimits& limits);

 private:
  const ConfFiles files_;
  ChannelLimits limits_;
  std::array<std::array<QLineEdit*, 4>, kChannelCount> fields_{};
  QLabel* error_;
};

}  // namespace tovrik
