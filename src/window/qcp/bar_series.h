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
  // whether the bars in view outnumber them (then drawn as columns). The key axis is linear:
  // a key lies `offset + (key - lower) * pixelsPerKey` pixels right of the first column's
  // edge.
  struct Columns {
    double first = 0;
    int count = 1;
    bool dense = false;
    double lower = 0;
    double offset = 0;
    double pixelsPerKey = 0;
  };
  Columns PixelColumns() const;
  // The column a key falls into; drawing and pointing both place a bar by it.
  static int ColumnOf(double key, const Columns& columns) noexcept {
    // The floor of the pixel, clamped to the columns: truncation is the floor above 0.
    const double pixel = columns.offset + (key - columns.lower) * columns.pixelsPerKey;
    if (!(pixel > 0)) return 0;
    if (pixel >= columns.count - 1) return columns.count - 1;
    return static_cast<int>(pixel);
  }

 protected:
  void draw(QCPPainter* painter) override;
};

}  // namespace tovrik
