// The bands beyond a channel's limits, shaded across its plot: yellow between a yellow and a
// red limit (or on, when no red one is set), red beyond a red limit, each limit a dashed
// line. The bands are cut to the plot by hand, since the SVG export does not clip.
#pragma once

#include <qcustomplot.h>

#include "config/value_limits.h"

namespace tovrik {

class LimitBands : public QCPLayerable {
 public:
  // Shades `rect` by the values of `valueAxis`, on the plot's "grid" layer, under the graphs.
  LimitBands(QCPAxisRect* rect, QCPAxis* valueAxis);

  void SetLimits(const ValueLimits& limits) { limits_ = limits; }
  const ValueLimits& limits() const { return limits_; }

  // The bands as pixel rectangles inside the rect, with their colours, as drawn.
  struct Band {
    QRectF area;
    LimitBand band;
  };
  QVector<Band> Bands() const;

 protected:
  void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
  void draw(QCPPainter* painter) override;
  QRect clipRect() const override;

 private:
  QCPAxisRect* rect_;
  QCPAxis* valueAxis_;
  ValueLimits limits_;
};

}  // namespace tovrik
