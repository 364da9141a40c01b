// Bars that stay quick with many more categories than pixels: then the bars falling into one
// pixel column are drawn as one line in the pen's colour from the base to the farthest value,
// which is what the narrow bars would paint there one by one.
#pragma once

#include <qcustomplot.h>

namespace tovrik {

class BarSeries : public QCPBars {
 public:
  using QCPBars::QCPBars;

  // The pixel columns of the key range: the left edge of the first, their number, and
  // whether the bars in view outnumber them (then drawn as columns).
  struct Columns {
    double first = 0;
    int count = 1;
    bool dense = false;
  };
  Columns PixelColumns() const;
  // The column a key falls into.
  int ColumnOf(double key, const Columns& columns) const;

 protected:
  void draw(QCPPainter* painter) override;
};

}  // namespace tovrik
