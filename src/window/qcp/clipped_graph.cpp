// The graph that clips its own strokes: see clipped_graph.h.
#include "window/qcp/clipped_graph.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

QVector<QLineF> ColumnStrokes(const QVector<QPointF>& points) {
  QVector<QLineF> strokes;
  const auto broken = [](const QPointF& p) { return std::isnan(p.x()) || std::isnan(p.y()); };
  const auto column = [](const QPointF& p) { return std::floor(p.x()); };
  QPointF before;       // the last point of the column before
  bool joined = false;  // ... when the line runs on from it
  qsizetype i = 0;
  while (i < points.size()) {
    if (broken(points[i])) {
      joined = false;
      ++i;
      continue;
    }
    const QPointF first = points[i];
    const double x = column(first);
    double top = first.y();
    double bottom = first.y();
    qsizetype last = i;
    while (last + 1 < points.size() && !broken(points[last + 1]) && column(points[last + 1]) == x) {
      ++last;
      top = std::min(top, points[last].y());
      bottom = std::max(bottom, points[last].y());
    }
    if (joined) strokes.append(QLineF(before, first));
    if (last > i) strokes.append(QLineF(first.x(), top, first.x(), bottom));
    before = points[last];
    joined = true;
    i = last + 1;
  }
  return strokes;
}

bool ClippedGraph::DrawsColumnStrokes(const QCPPainter* painter) const {
  const QPen& pen = painter->pen();
  return pen.widthF() <= 1 && pen.style() == Qt::SolidLine && !painter->antialiasing() &&
         !painter->modes().testFlag(QCPPainter::pmVectorized);
}

ClippedGraph::Prepared ClippedGraph::StateNow() const {
  Prepared state;
  state.rect = clipRect();
  state.keys = keyAxis()->range();
  state.values = valueAxis()->range();
  state.points = dataCount();
  return state;
}

void ClippedGraph::PrepareStrokes(ColumnCover& cover) {
  prepared_.reset();
  const bool opaque = mPen.color().alpha() == 255;
  if (!realVisibility() || lineStyle() != lsLine || antialiased() || !opaque || mPen.widthF() > 1 ||
      mPen.style() != Qt::SolidLine || keyAxis() == nullptr || valueAxis() == nullptr) {
    return;
  }
  QVector<QPointF> points;
  getLines(&points, QCPDataRange(0, dataCount()));
  const QVector<QLineF> strokes = ColumnStrokes(points);
  Prepared prepared = StateNow();
  prepared.strokes.reserve(strokes.size());
  const QRectF rect = CutRect();
  for (const QLineF& stroke : strokes) {
    if (stroke.x1() == stroke.x2()) {  // a column's, not a join between two
      cover.AppendVisible(stroke, prepared.strokes);
    } else {
      prepared.strokes.append(stroke);
    }
  }
  for (const QLineF& stroke : strokes) {
    if (stroke.x1() != stroke.x2()) continue;
    if (const std::optional<QLineF> part = ClipSegment(stroke, rect)) cover.Add(*part);
  }
  prepared_ = std::move(prepared);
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
  std::optional<Prepared> prepared = std::exchange(prepared_, std::nullopt);
  if (stride == 1 && DrawsColumnStrokes(painter)) {
    if (prepared && *prepared == StateNow()) {
      for (const QLineF& stroke : prepared->strokes) add(stroke);
    } else {
      for (const QLineF& stroke : ColumnStrokes(points)) add(stroke);
    }
  } else {
    for (qsizetype i = 0; i + 1 < points.size(); i += stride) {
      add(QLineF(points[i], points[i + 1]));
    }
  }
  painter->drawLines(segments);
}

void ClippedGraph::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const {
  if (painter->pen().style() == Qt::NoPen) return;
  if (lines.size() >= 2) DrawSegments(painter, lines, 1);
  if (!lonePointDots_) return;
  const auto broken = [&](qsizetype i) {
    return i < 0 || i >= lines.size() || std::isnan(lines[i].x()) || std::isnan(lines[i].y());
  };
  QVector<QPointF> lone;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (!broken(i) && broken(i - 1) && broken(i + 1)) lone.append(lines[i]);
  }
  if (lone.isEmpty()) return;
  const QRectF rect = CutRect();
  lone.removeIf([&](const QPointF& point) { return !rect.contains(point); });
  DrawDots(painter, lone, QCPScatterStyle(QCPScatterStyle::ssDot));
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
  const QPen pen = painter->pen();
  const int width = static_cast<int>(pen.widthF());
  if (width < 2 || width != pen.widthF() || pen.style() != Qt::SolidLine ||
      pen.capStyle() != Qt::SquareCap) {
    painter->drawLines(lines);
    return;
  }
  // A wide pen strokes each dot as a path; its square cap leaves a square of the pen's width
  // about the pixel, which a fill draws far faster.
  QVector<QRect> squares;
  squares.reserve(lines.size());
  for (const QLine& line : lines) {
    const QPoint from(std::min(line.x1(), line.x2()), std::min(line.y1(), line.y2()));
    const QPoint to(std::max(line.x1(), line.x2()), std::max(line.y1(), line.y2()));
    squares.append(QRect(from - QPoint(width / 2, width / 2),
                         QSize(to.x() - from.x() + width, to.y() - from.y() + width)));
  }
  painter->setPen(Qt::NoPen);
  painter->setBrush(pen.color());
  painter->drawRects(squares);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
}

}  // namespace tovrik
