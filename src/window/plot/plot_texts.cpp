// Texts of the plot over time: see plot_texts.h.
#include "window/plot/plot_texts.h"

#include <cmath>

#include "base/utc_time.h"
#include "decoding/channels.h"
#include "session/qt_text.h"

namespace tovrik {
namespace {

QString CountOf(std::size_t count, const char* one, const char* many) {
  // Only a count of exactly 1 takes the singular: "1 beacon", "0 beacons".
  return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

}  // namespace

QString PlotWindowTitle(const QString& loadName) {
  QString title = QStringLiteral("TOVRIK — plot over time");
  if (!loadName.isEmpty()) title += QStringLiteral(" — ") + loadName;
  return title;
}

QString TimeText(double seconds) {
  // A non-finite time gives an empty text.
  if (!std::isfinite(seconds)) return {};
  // Flooring keeps whole seconds: 12.9 gives 12, and −0.5 gives −1.
  return QString::fromStdString(UtcText(static_cast<std::int64_t>(std::floor(seconds))));
}

QString LeftOffText(std::size_t count, TimeAxis axis) {
  // A count of 0 gives an empty text, which noteText drops.
  if (count == 0) return {};
  const QString time = axis == TimeAxis::kReceive ? QStringLiteral("a receive time")
                                                  : QStringLiteral("an on-board time");
  return QStringLiteral("%1 without %2 %3 not shown")
      .arg(CountOf(count, "beacon", "beacons"), time,
           count == 1 ? QStringLiteral("is") : QStringLiteral("are"));
}

QString ImplausibleText(std::size_t count) {
  if (count == 0) return {};
  return QStringLiteral("%1 with an implausible on-board time %2 not shown")
      .arg(CountOf(count, "beacon", "beacons"),
           count == 1 ? QStringLiteral("is") : QStringLiteral("are"));
}

QString MergedText(std::size_t merged) {
  if (merged == 0) return {};
  return CountOf(merged, "duplicate", "duplicates") + QStringLiteral(" merged");
}

QString ValueWithUnit(double value, std::string_view unit, const QString& decimalSeparator) {
  QString text = ValueText(value, decimalSeparator);
  // Without a unit, no trailing space is added.
  if (!unit.empty()) text += QLatin1Char(' ') + Latin1(unit);
  return text;
}

QString ChannelTitle(std::size_t channel) {
  // `channel` must be a valid index into kChannels; it is not checked.
  const Channel& info = kChannels[channel];
  return QStringLiteral("%1 (%2)").arg(Latin1(info.caption), Latin1(info.unit));
}

QString CaptionWithStatistics(std::size_t channel, const RangeStatistics& stats, double lowestTime,
                              double highestTime, const QString& decimalSeparator, bool limitsSet) {
  const Channel& info = kChannels[channel];
  QString text = ChannelTitle(channel);
  const QString dot = QStringLiteral(" · ");
  // Without points in view, only the title and "no beacons in view" are shown. Otherwise the count
  // comes first, then the out-of-limits count (only when limits are set), min, mean and max.
  if (stats.count == 0) return text + dot + QStringLiteral("no beacons in view");
  text += dot + CountOf(stats.count, "beacon", "beacons");
  if (limitsSet) text += dot + QStringLiteral("%1 out of limits").arg(stats.outOfLimits);
  text += dot +
          QStringLiteral("min %1 at %2")
              .arg(ValueWithUnit(stats.lowest, info.unit, decimalSeparator), TimeText(lowestTime));
  text +=
      dot + QStringLiteral("mean %1").arg(ValueWithUnit(stats.mean, info.unit, decimalSeparator));
  text += dot + QStringLiteral("max %1 at %2")
                    .arg(ValueWithUnit(stats.highest, info.unit, decimalSeparator),
                         TimeText(highestTime));
  return text;
}

QString PointTipText(std::size_t number, std::string_view rxTime, std::string_view obcTime,
                     std::size_t channel, double value, const QString& decimalSeparator,
                     const QStringList& stations) {
  const Channel& info = kChannels[channel];
  // Empty receive or on-board times are shown as "none".
  const auto orNone = [](std::string_view text) {
    return text.empty() ? QStringLiteral("none") : Latin1(text);
  };
  QString tip = QStringLiteral("#%1\nreceived %2 UTC\non board %3\n%4 %5")
                    .arg(number)
                    .arg(orNone(rxTime), orNone(obcTime), Latin1(info.caption),
                         ValueWithUnit(value, info.unit, decimalSeparator));
  // One station gives "heard by" and its name. Several add their count before the list. None adds
  // no line.
  if (stations.size() == 1) {
    tip += QStringLiteral("\nheard by ") + stations.front();
  } else if (stations.size() > 1) {
    tip += QStringLiteral("\nheard by %1 stations: %2")
               .arg(stations.size())
               .arg(stations.join(QStringLiteral(", ")));
  }
  return tip;
}

QString TimeAxisTitle(TimeAxis axis) {
  // Every axis other than kReceive is titled as on-board time.
  return axis == TimeAxis::kReceive ? QStringLiteral("Receive time (UTC)")
                                    : QStringLiteral("On-board time");
}

}  // namespace tovrik
