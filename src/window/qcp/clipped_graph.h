// A graph that keeps its own strokes inside its axis rect instead of relying on the painter's
// clipping, which the SVG export (QSvgGenerator) does not carry out: lines and bars are cut
// at the rect's edges, points outside it are left out. Each segment of a line is stroked on
// its own: a wide pen on one long polyline that crosses itself costs far more. Dots, which
// dense plots draw by the thousand, are drawn in one call.
#pragma once

#include <qcustomplot.h>

#include <optional>

namespace tovrik {

// The part of `segment` inside `rect`; nothing when none is (Liang-Barsky).
std::optional<QLineF> ClipSegment(const QLineF& segment, const QRectF& rect);

class ClippedGraph : public QCPGraph {
 public:
  using QCPGraph::QCPGraph;

  // Cuts at `pixels` outside the rect instead, leaving the rest to the painter's clipping:
  // on screen a wide pen then runs whole up to the edge (a margin of the pen's width).
  void SetCutMargin(double pixels) { cutMargin_ = pixels; }

 protected:
  void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;
  void drawImpulsePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;
  void drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& scatters,
                       const QCPScatterStyle& style) const override;

 private:
  QRectF CutRect() const;
  void DrawSegments(QCPPainter* painter, const QVector<QPointF>& points, int stride) const;
  void DrawDots(QCPPainter* painter, const QVector<QPointF>& dots,
                const QCPScatterStyle& style) const;

  double cutMargin_ = 0;
};

}  // namespace tovrik
