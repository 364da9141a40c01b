// A date-time axis in UTC whose labels follow the zoom: dates for days apart, then hours
// and minutes, then seconds.
#pragma once

#include <qcustomplot.h>

namespace tovrik {

// The date-time format of the labels for ticks `tickStep` seconds apart: the date alone for
// a day and more, hours and minutes above it for whole minutes, else with seconds.
QString TimeTickFormat(double tickStep);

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
