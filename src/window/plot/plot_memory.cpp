// What the plot-over-time window remembers: see plot_memory.h.
#include "window/plot/plot_memory.h"

#include <QSettings>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "window/plot/plot_limits.h"

namespace tovrik {
namespace {

const QString kGroup = QStringLiteral("PlotOverTime");

// A value with commas: written quoted, but read as a list when someone wrote it without.
QString ListText(const QSettings& settings, const QString& key) {
  return settings.value(key).toStringList().join(u',');
}

// "valueRange/BATT_VOLTAGE": the channel's key without "LIMITS_".
QString RangeKey(std::size_t channel) {
  // sizeof counts the terminating NUL, so 7 characters are cut: "LIMITS_BATT_VOLTAGE" becomes
  // "BATT_VOLTAGE".
  return QStringLiteral("valueRange/") +
         QString::fromStdString(ChannelLimitsKey(channel).substr(sizeof("LIMITS_") - 1));
}

// "true" or "false" as QSettings writes them; `otherwise` for anything else.
bool FlagOf(const QSettings& settings, const QString& key, bool otherwise) {
  // A missing key reads as an empty string and so gives `otherwise`.
  const QString text = settings.value(key).toString();
  if (text == QStringLiteral("true")) return true;
  if (text == QStringLiteral("false")) return false;
  return otherwise;
}

// Any part that is not a channel number rejects the whole list. Duplicates are dropped and the
// result is sorted: "3, 1,3" gives {1, 3}, while "1,x" gives nullopt. Empty text gives an empty
// list.
std::optional<std::vector<std::size_t>> ChannelsOf(const QString& text) {
  std::vector<std::size_t> channels;
  for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
    bool ok = false;
    const uint channel = part.trimmed().toUInt(&ok);
    if (!ok || channel >= kChannelCount) return std::nullopt;
    if (std::find(channels.begin(), channels.end(), channel) == channels.end()) {
      channels.push_back(channel);
    }
  }
  std::sort(channels.begin(), channels.end());
  return channels;
}

// Needs exactly two finite numbers, with from below to. A missing key gives one empty part and is
// rejected, and so is "5,5".
std::optional<std::pair<double, double>> RangeOf(const QString& text) {
  const QStringList parts = text.split(u',');
  if (parts.size() != 2) return std::nullopt;
  bool fromOk = false;
  bool toOk = false;
  const double from = parts[0].toDouble(&fromOk);
  const double to = parts[1].toDouble(&toOk);
  if (!fromOk || !toOk || !std::isfinite(from) || !std::isfinite(to) || !(from < to)) {
    return std::nullopt;
  }
  return std::pair{from, to};
}

}  // namespace

PlotChoices ReadPlotChoices(const QString& file) {
  PlotChoices choices;
  // Without a file name, only the defaults are returned.
  if (file.isEmpty()) return choices;
  QSettings settings(file, QSettings::IniFormat);
  settings.beginGroup(kGroup);
  // A missing key keeps the default channel 0, while a key that is present but empty chooses no
  // channels.
  if (settings.contains(QStringLiteral("channels"))) {
    if (auto channels = ChannelsOf(ListText(settings, QStringLiteral("channels")))) {
      choices.channels = std::move(*channels);
    }
  }
  choices.overlay = FlagOf(settings, QStringLiteral("overlay"), false);
  // Any style other than "bars" means lines, and any time axis other than "on-board" means receive
  // time.
  choices.bars = settings.value(QStringLiteral("style")).toString() == QStringLiteral("bars");
  choices.axis = settings.value(QStringLiteral("timeAxis")).toString() == QStringLiteral("on-board")
                     ? TimeAxis::kOnBoard
                     : TimeAxis::kReceive;
  choices.merging = FlagOf(settings, QStringLiteral("mergeDuplicates"), true);
  for (std::size_t c = 0; c < kChannelCount; ++c) {
    choices.valueRanges[c] = RangeOf(ListText(settings, RangeKey(c)));
  }
  // A missing geometry reads as an empty QByteArray, which means none yet.
  choices.geometry = settings.value(QStringLiteral("geometry")).toByteArray();
  return choices;
}

bool WritePlotChoices(const QString& file, const PlotChoices& choices) {
  if (file.isEmpty()) return false;
  QSettings settings(file, QSettings::IniFormat);
  settings.beginGroup(kGroup);
  QStringList channels;
  for (const std::size_t channel : choices.channels) channels << QString::number(channel);
  // Written as one comma-joined string, which QSettings stores quoted.
  settings.setValue(QStringLiteral("channels"), channels.join(u','));
  settings.setValue(QStringLiteral("overlay"), choices.overlay);
  settings.setValue(QStringLiteral("style"),
                    choices.bars ? QStringLiteral("bars") : QStringLiteral("lines"));
  settings.setValue(QStringLiteral("timeAxis"), choices.axis == TimeAxis::kOnBoard
                                                    ? QStringLiteral("on-board")
                                                    : QStringLiteral("receive"));
  settings.setValue(QStringLiteral("mergeDuplicates"), choices.merging);
  for (std::size_t c = 0; c < kChannelCount; ++c) {
    if (const auto& range = choices.valueRanges[c]) {
      settings.setValue(RangeKey(c),
                        QStringLiteral("%1,%2").arg(QString::number(range->first, 'g', 17),
                                                    QString::number(range->second, 'g', 17)));
    } else {
      // A channel scaled to its data has its key removed, so no stale range is read back later.
      settings.remove(RangeKey(c));
    }
  }
  // An empty geometry is not written, so a geometry stored earlier stays.
  if (!choices.geometry.isEmpty()) settings.setValue(QStringLiteral("geometry"), choices.geometry);
  settings.endGroup();
  // sync writes the file, and only then does status report a failed write.
  settings.sync();
  return settings.status() == QSettings::NoError;
}

}  // namespace tovrik
