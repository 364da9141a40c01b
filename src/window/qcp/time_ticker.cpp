// The date-time axis' ticker: see time_ticker.h.
#include "window/qcp/time_ticker.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>

namespace tovrik {

QString TimeTickFormat(double tickStep) {
  constexpr double kDay = 86400;
  constexpr double kMinute = 60;
  // Ticks a day and more apart stand at midnight (months and years are uneven); below a day
  // the seconds are left off only where every tick falls on a whole minute.
  if (tickStep >= kDay) return QStringLiteral("yyyy-MM-dd");
  if (tickStep >= kMinute && std::fmod(tickStep, kMinute) == 0) {
    return QStringLiteral("HH:mm\nyyyy-MM-dd");
  }
  return QStringLiteral("HH:mm:ss\nyyyy-MM-dd");
}

TimeTicker::TimeTicker() {
  setDateTimeSpec(Qt::UTC);
  setTickCount(6);
}

double TimeTicker::getTickStep(const QCPRange& range) {
  tickStep_ = QCPAxisTickerDateTime::getTickStep(range);
  return tickStep_;
}

QString TimeTicker::getTickLabel(double tick, const QLocale& /*locale*/, QChar /*formatChar*/,
                                 int /*precision*/) {
  const auto msecs = static_cast<qint64>(std::llround(tick * 1000));
  return QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc())
      .toString(TimeTickFormat(tickStep_));
}

}  // namespace tovrik
