// A graph that keeps its own strokes inside its axis rect instead of relying on the painter's
// clipping, which the SVG export (QSvgGenerator) does not carry out: lines and bars are cut
// at the rect's edges, points outside it are left out. Each segment of a line is stroked on
// its own: a wide pen on one long polyline that crosses itself costs far more. Unsmoothed on
// a raster with a thin pen, the points of a line that fall in one pixel column are drawn as
// one stroke from the highest to the lowest: the same pixels, each drawn once, and leaving
// out what the lines drawn after it are sure to paint over. Dots, which dense plots draw by
// the thousand, are drawn in one call, wide ones as squares.
#pragma once

#include <qcustomplot.h>

#include <optional>

#include "window/qcp/column_cover.h"

namespace tovrik {

// The part of `segment` inside `rect`; nothing when none is (Liang-Barsky).
std::optional<QLineF> ClipSegment(const QLineF& segment, const QRectF& rect);

// The strokes of the polyline through `points` (a NaN breaks it) as an unsmoothed thin pen
// leaves it on a raster: the points in a row that lie in one pixel column (x rounded) as one
// stroke from their lowest to their highest, joined to the columns beside it as the polyline
// joins them. (0,5) (0.2,9) (0.1,2) (3,4) -> (0,2)-(0,9), (0.1,2)-(3,4).
QVector<QLineF> ColumnStrokes(const QVector<QPointF>& points);

class ClippedGraph : public QCPGraph {
 public:
  using QCPGraph::QCPGraph;

  // Cuts at `pixels` outside the rect instead, leaving the rest to the painter's clipping:
  // on screen a wide pen then runs whole up to the edge (a margin of the pen's width).
  void SetCutMargin(double pixels) { cutMargin_ = pixels; }
  // Draws each point of a line that has no neighbour to join as a dot of the line's pen, as
  // an ssDot scatter would, without a dot for every other point.
  void SetLonePointDots(bool on) { lonePointDots_ = on; }

  // Before a replot, after the layout, for a line drawn with column strokes: works out the
  // strokes of its next draw without the parts that `cover` (the graphs drawn after it)
  // hides, and adds its own column strokes to `cover`. Graphs are prepared last first.
  void PrepareStrokes(ColumnCover& cover);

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

  // The plot as the strokes were prepared for; they are drawn once, and only for it.
  struct Prepared {
    QVector<QLineF> strokes;
    QRect rect;
    QCPRange keys;
    QCPRange values;
    int points = 0;
    friend bool operator==(const Prepared& a, const Prepared& b) {
      return a.rect == b.rect && a.keys == b.keys && a.values == b.values && a.points == b.points;
    }
  };
  Prepared StateNow() const;
  bool DrawsColumnStrokes(const QCPPainter* painter) const;

  double cutMargin_ = 0;
  bool lonePointDots_ = false;
  mutable std::optional<Prepared> prepared_;
};

}  // namespace tovrik
