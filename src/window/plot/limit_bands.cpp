// The bands beyond a channel's limits: see limit_bands.h.
#include "window/plot/limit_bands.h"

#include <algorithm>
#include <limits>

#include "window/plot/plot_colours.h"

namespace tovrik {

// Puts the bands on the plot's "grid" layer, so they are drawn wherever that layer lies in the
// stack rather than above the graphs.
LimitBands::LimitBands(QCPAxisRect* rect, QCPAxis* valueAxis)
    : QCPLayerable(rect->parentPlot(), QStringLiteral("grid")),
      rect_(rect),
      valueAxis_(valueAxis) {}

QVector<LimitBands::Band> LimitBands::Bands() const {
  QVector<Band> bands;
  const QCPRange shown = valueAxis_->range();
  const QRectF area = rect_->rect();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Clamps a band to the visible value range and drops it when nothing is left. With limits 6.8,
  // 7.0, 8.2, 8.4 and a view of 6 to 9, it yields red [6, 6.8], yellow [6.8, 7.0], yellow [8.2,
  // 8.4] and red [8.4, 9].
  const auto add = [&](double from, double to, LimitBand band) {
    from = std::max(from, shown.lower);
    to = std::min(to, shown.upper);
    if (!(from < to)) return;
    const double y1 = valueAxis_->coordToPixel(from);
    const double y2 = valueAxis_->coordToPixel(to);
    // Pixel y grows downwards while values grow upwards, so min and max put the corners back in
    // order.
    const QRectF part(QPointF(area.left(), std::min(y1, y2)),
                      QPointF(area.right(), std::max(y1, y2)));
    // The band is cut to the axis rect here because the SVG export does not clip.
    bands.append({part.intersected(area), band});
  };
  const ValueLimits& l = limits_;
  if (l.redLow) add(-kInf, *l.redLow, LimitBand::kRed);
  // A yellow band starts at its red limit, or runs to infinity when no red limit is set.
  if (l.yellowLow) add(l.redLow.value_or(-kInf), *l.yellowLow, LimitBand::kYellow);
  if (l.yellowHigh) add(*l.yellowHigh, l.redHigh.value_or(kInf), LimitBand::kYellow);
  if (l.redHigh) add(*l.redHigh, kInf, LimitBand::kRed);
  return bands;
}

void LimitBands::applyDefaultAntialiasingHint(QCPPainter* painter) const {
  painter->setAntialiasing(false);
}

QRect LimitBands::clipRect() const { return rect_->rect(); }

void LimitBands::draw(QCPPainter* painter) {
  // With no limits, nothing is drawn at all.
  if (limits_.empty()) return;
  painter->setPen(Qt::NoPen);
  for (const Band& band : Bands()) {
    painter->setBrush(band.band == LimitBand::kRed ? kRedBandColour : kYellowBandColour);
    painter->drawRect(band.area);
  }
  // Each limit in view as a dashed line.
  const QCPRange shown = valueAxis_->range();
  const QRectF area = rect_->rect();
  const auto line = [&](const std::optional<double>& value, const QColor& colour) {
    // An unset limit, or one outside the visible range, gets no dashed line.
    if (!value || !shown.contains(*value)) return;
    const double y = valueAxis_->coordToPixel(*value);
    painter->setPen(QPen(colour, 1, Qt::DashLine));
    painter->drawLine(QLineF(area.left(), y, area.right(), y));
  };
  line(limits_.redLow, kRedPointColour);
  line(limits_.yellowLow, kYellowPointColour);
  line(limits_.yellowHigh, kYellowPointColour);
  line(limits_.redHigh, kRedPointColour);
}

}  // namespace tovrik
