// The graph that clips its own strokes: see clipped_graph.h.
#include "window/qcp/clipped_graph.h"

#include <cmath>

namespace tovrik {

std::optional<QLineF> ClipSegment(const QLineF& segment, const QRectF& rect) {
  const double x0 = segment.x1();
  const double y0 = segment.y1();
  const double dx = segment.dx();
  const double dy = segment.dy();
  if (std::isnan(x0) || std::isnan(y0) || std::isnan(dx) || std::isnan(dy)) return std::nullopt;
  double enter = 0;
  double leave = 1;
  // Each edge as p t <= q: left, right, top, bottom.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - rect.left(), rect.right() - x0, y0 - rect.top(), rect.bottom() - y0};
  for (int edge = 0; edge < 4; ++edge) {
    if (p[edge] == 0) {
      if (q[edge] < 0) return std::nullopt;  // parallel to the edge and outside it
      continue;
    }
    const double t = q[edge] / p[edge];
    if (p[edge] < 0) {
      enter = std::max(enter, t);
    } else {
      leave = std::min(leave, t);
    }
    if (enter > leave) return std::nullopt;
  }
  return QLineF(x0 + enter * dx, y0 + enter * dy, x0 + leave * dx, y0 + leave * dy);
}

QRectF ClippedGraph::CutRect() const {
  return QRectF(clipRect()).adjusted(-cutMargin_, -cutMargin_, cutMargin_, cutMargin_);
}

// Strokes the segments between points i and i + 1, stepping by `stride` (1: a polyline with
// NaN breaks, 2: separate pairs), each cut to the clip rect.
void ClippedGraph::DrawSegments(QCPPainter* painter, const QVector<QPointF>& points,
                                int stride) const {
  applyDefaultAntialiasingHint(painter);
  painter->setBrush(Qt::NoBrush);
  const QRectF rect = CutRect();
  QVector<QLineF> segments;
  segments.reserve(points.size());
  const auto add = [&](const QLineF& segment) {
    if (const std::optional<QLineF> part = ClipSegment(segment, rect)) segments.append(*part);
  };
  for (qsizetype i = 0; i + 1 < points.size(); i += stride) add(QLineF(points[i], points[i + 1]));
  painter->drawLines(segments);
}

void ClippedGraph::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const {
  if (painter->pen().style() == Qt::NoPen || lines.size() < 2) return;
  DrawSegments(painter, lines, 1);
}

void ClippedGraph::drawImpulsePlot(QCPPainter* painter, const QVector<QPointF>& lines) const {
  if (painter->pen().style() == Qt::NoPen) return;
  const QPen pen = painter->pen();
  QPen flat = pen;
  flat.setCapStyle(Qt::FlatCap);  // bars end where their values are
  painter->setPen(flat);
  DrawSegments(painter, lines, 2);
  painter->setPen(pen);
}

void ClippedGraph::drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& scatters,
                                   const QCPScatterStyle& style) const {
  const QRectF rect = CutRect();
  QVector<QPointF> inside;
  inside.reserve(scatters.size());
  for (const QPointF& point : scatters) {
    if (rect.contains(point)) inside.append(point);
  }
  if (style.shape() == QCPScatterStyle::ssDot) {
    DrawDots(painter, inside, style);
    return;
  }
  QCPGraph::drawScatterPlot(painter, inside, style);
}

// The zero-length strokes QCPScatterStyle draws for a dot, one by one, here in one call: a
// dense plot has tens of thousands. Unsmoothed on a raster (QCPPainter rounds such lines to
// whole pixels) a dot on the same pixel as the one before adds nothing, unless the pen is
// translucent.
void ClippedGraph::DrawDots(QCPPainter* painter, const QVector<QPointF>& dots,
                            const QCPScatterStyle& style) const {
  applyScattersAntialiasingHint(painter);
  style.applyTo(painter, mPen);
  constexpr double kDotLength = 0.0001;  // as QCPScatterStyle draws ssDot
  if (painter->antialiasing() || painter->modes().testFlag(QCPPainter::pmVectorized)) {
    QVector<QLineF> lines;
    lines.reserve(dots.size());
    for (const QPointF& dot : dots) lines.append(QLineF(dot, dot + QPointF(kDotLength, 0)));
    painter->drawLines(lines);
    return;
  }
  const bool opaque = painter->pen().color().alpha() == 255;
  QVector<QLine> lines;
  lines.reserve(dots.size());
  for (const QPointF& dot : dots) {
    const QLine line = QLineF(dot, dot + QPointF(kDotLength, 0)).toLine();
    if (opaque && !lines.isEmpty() && lines.back() == line) continue;
    lines.append(line);
  }
  painter->drawLines(lines);
}

}  // namespace tovrik
