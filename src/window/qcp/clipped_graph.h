// A graph that keeps its own strokes inside its axis rect instead of relying on the painter's
// clipping, which the SVG export (QSvgGenerator) does not carry out: lines and bars are cut
// at the rect's edges, points outside it are left out.
#pragma once

#include <qcustomplot.h>

#include <optional>

namespace tovrik {

// The part of `segment` inside `rect`; nothing when none is (Liang-Barsky).
std::optional<QLineF> ClipSegment(const QLineF& segment, const QRectF& rect);

class ClippedGraph : public QCPGraph {
 public:
  using QCPGraph::QCPGraph;

 protected:
  void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;
  void drawImpulsePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;
  void drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& scatters,
                       const QCPScatterStyle& style) const override;

 private:
  void DrawSegments(QCPPainter* painter, const QVector<QPointF>& points, int stride) const;
};

}  // namespace tovrik
