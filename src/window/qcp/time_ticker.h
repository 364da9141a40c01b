// The time axis of the plot over time: date-time ticks in UTC whose labels follow the zoom,
// dates for days apart, then hours and minutes, then seconds.
#pragma once

#include <qcustomplot.h>

namespace tovrik {

class TimeTicker : public QCPAxisTickerDateTime {
 public:
  TimeTicker();

  // The tick spacing of the last ticks made, in seconds.
  double tickStep() const { return tickStep_; }

 protected:
  double getTickStep(const QCPRange& range) override;
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                       int precision) override;

 private:
  double tickStep_ = 1;
};

}  // namespace tovrik
