// Texts of the plot over time: the window title, the notes on beacons left off and merged,
// each plot's caption with its statistics, the tooltip of a point and the time axis' title.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <string_view>

#include "window/plot/range_statistics.h"
#include "window/plot/time_series.h"

namespace tovrik {

// "TOVRIK — plot over time — pass1.kss"; without the name when there is none.
QString PlotWindowTitle(const QString& loadName);

// Seconds since 1970 as "2018-12-22 20:15:33" (read as UTC).
QString TimeText(double seconds);

// «12 beacons without a receive time are not shown»; empty for none.
QString LeftOffText(std::size_t count, TimeAxis axis);

// «3 beacons with an implausible on-board time are not shown»; empty for none.
QString ImplausibleText(std::size_t count);

// «3 duplicates merged»; empty for none.
QString MergedText(std::size_t merged);

// A value with two decimals and its unit: "7.45 V" ("-2.25 C").
QString ValueWithUnit(double value, std::string_view unit, const QString& decimalSeparator);

// A channel's caption with its unit: «Batt Voltage (V)».
QString ChannelTitle(std::size_t channel);

// A plot's caption with the statistics of what it shows: «Batt Voltage (V) · 120 beacons ·
// min 7.00 V at 2018-12-22 20:15:33 · mean 7.41 V · max 7.85 V at 2018-12-22 20:16:13».
// With `limitsSet`, how many are out of limits follows the count: «120 beacons · 7 out of
// limits · min ...». `lowestTime` and `highestTime` are the times of the extremes on the axis.
QString CaptionWithStatistics(std::size_t channel, const RangeStatistics& stats, double lowestTime,
                              double highestTime, const QString& decimalSeparator,
                              bool limitsSet = false);

// The tooltip of a point: its beacon's number (from 1), receive time, on-board time, the
// channel's value with unit, and the stations that heard it, one per line («heard by
// DL1ABC»; several: «heard by 3 stations: DL1ABC, Station-1, Station-2»; none: no line).
QString PointTipText(std::size_t number, std::string_view rxTime, std::string_view obcTime,
                     std::size_t channel, double value, const QString& decimalSeparator,
                     const QStringList& stations = {});

// The title of the time axis: "Receive time (UTC)" or "On-board time".
QString TimeAxisTitle(TimeAxis axis);

}  // namespace tovrik
