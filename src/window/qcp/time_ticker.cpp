// The time axis' ticker: see time_ticker.h.
#include "window/plot/time_ticker.h"

#include <QTimeZone>
#include <cmath>

#include "window/plot/plot_texts.h"

namespace tovrik {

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
