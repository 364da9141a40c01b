// Texts of the record browser and the channel choice: the position box, the chart frame's
// caption, the value boxes and the chart's tooltips; and where the browser's keys move it.
#pragma once

#include <QString>
#include <optional>
#include <string_view>

#include "session/qt_text.h"  // ValueText

namespace tovrik {

// "#3 / 120": the browser position and the number of records.
QString PositionText(qint64 position, qint64 count);

// "Batt Voltage (V)"; the caption alone when the unit is empty.
QString FrameCaption(const QString& caption, const QString& unit);

// The category label of a record in the chart: characters 12 to 19 of its receive time, the
// "HH:MM:SS" of "YYYY-MM-DD HH:MM:SS"; empty for a receive time shorter than 12 characters.
std::string_view RowLabel(std::string_view rxTime);

// The chart's tooltip for a record: "#12  2025-06-01 14:02:07  7.45 V" (no unit when it is
// empty).
QString ChartTipText(qint64 position, std::string_view rxTime, const QString& value,
                     std::string_view unit);

// How many records Page Up and Page Down step.
inline constexpr int kBrowserPageStep = 10;

// The browser position that `key` (a Qt::Key) moves to from `position` among `count`
// records: Left/Right one record, Page Up/Down ten, Home/End the first/last, clamped to
// 1..count. Nothing for other keys, or when there are no records.
std::optional<qint64> BrowserKeyTarget(int key, qint64 position, qint64 count);

}  // namespace tovrik
