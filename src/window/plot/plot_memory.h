// What the plot-over-time window remembers between runs, in the user's window-state file
// (QSettings, INI), group "PlotOverTime": the channels, overlay, bars or lines, the time
// axis, merging, the value ranges set by hand and the window's geometry.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "decoding/channels.h"
#include "window/plot/time_series.h"

namespace tovrik {

struct PlotChoices {
  std::vector<std::size_t> channels{0};  // Batt Voltage at first
  bool overlay = false;
  bool bars = false;
  TimeAxis axis = TimeAxis::kReceive;
  bool merging = true;
  // The value range of each channel set by hand (from, to); none: scaled to the data.
  std::array<std::optional<std::pair<double, double>>, kChannelCount> valueRanges{};
  QByteArray geometry;  // QWidget::saveGeometry; empty: none yet

  friend bool operator==(const PlotChoices&, const PlotChoices&) = default;
};

// The choices in `file`; the defaults for what it lacks or holds in a form not understood.
PlotChoices ReadPlotChoices(const QString& file);

// Writes `choices` into `file`, keeping its other groups; false when it could not be written.
bool WritePlotChoices(const QString& file, const PlotChoices& choices);

}  // namespace tovrik
