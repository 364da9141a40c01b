// The plot window's exports: the plots as a PNG picture and as an SVG drawing, and the
// beacons in the visible time range as CSV in the full layout (call signs, on-board time,
// two decimals). Each is written through a temporary file.
#pragma once

#include <QString>
#include <span>

#include "base/atomic_file.h"
#include "decoding/record_texts.h"
#include "decoding/telemetry_record.h"
#include "window/plot/column_decimation.h"
#include "window/plot/time_series.h"

class QCustomPlot;

namespace tovrik {

WriteResult SavePlotPng(QCustomPlot& plot, const QString& path);
WriteResult SavePlotSvg(QCustomPlot& plot, const QString& path, const QString& title);

// The CSV of the `points` of `series` (records of `records`, whose load's texts are `texts`),
// in time order.
WriteResult WriteRangeCsv(const QString& path, std::span<const TelemetryRecord> records,
                          const RecordTexts& texts, const TimeSeries& series, IndexRange points,
                          const QString& decimalSeparator);

}  // namespace tovrik
