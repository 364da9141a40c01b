// The clipped graph: segments cut to the axis rect, what a cut margin leaves on screen, dots
// drawn in one call as QCustomPlot draws them one by one, dense lines drawn a stroke per
// pixel column, and the strokes left out under the lines drawn later.
#include "window/qcp/clipped_graph.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <limits>
#include <vector>

namespace tovrik {
namespace {

TEST(ClipSegment, KeepsThePartInsideTheRect) {
  const QRectF rect(10, 20, 100, 50);  // x 10..110, y 20..70
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    QLineF segment;
    std::optional<QLineF> part;
  } cases[] = {
      {"inside", {20, 30, 40, 60}, QLineF(20, 30, 40, 60)},
      {"a bar from a base far below", {50, 1000, 50, 40}, QLineF(50, 70, 50, 40)},
      {"across the left edge", {0, 30, 20, 50}, QLineF(10, 40, 20, 50)},
      {"through two edges", {0, 45, 120, 45}, QLineF(10, 45, 110, 45)},
      {"beside the rect", {0, 30, 5, 60}, std::nullopt},
      {"above, parallel to the top", {20, 10, 90, 10}, std::nullopt},
      {"passing the corner outside", {0, 25, 15, 0}, std::nullopt},
      {"a break in the line", {20, 30, nan, nan}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<QLineF> part = ClipSegment(c.segment, rect);
    ASSERT_EQ(part.has_value(), c.part.has_value());
    if (!part) continue;
    EXPECT_NEAR(part->x1(), c.part->x1(), 1e-9);
    EXPECT_NEAR(part->y1(), c.part->y1(), 1e-9);
    EXPECT_NEAR(part->x2(), c.part->x2(), 1e-9);
    EXPECT_NEAR(part->y2(), c.part->y2(), 1e-9);
  }
}

// A wide line cut at the rect's edge loses the half of its stroke that lies inside the rect
// where a steep segment leaves it; with a margin of the pen's width the painter's clipping
// trims the stroke, and the screen shows what an uncut line shows.
TEST(ClippedGraph, AMarginOfThePensWidthDrawsTheUncutLineOnScreen) {
  const auto draw = [](double margin) {
    QCustomPlot plot;
    plot.resize(300, 200);
    auto* graph = new ClippedGraph(plot.xAxis, plot.yAxis);
    graph->setPen(QPen(Qt::blue, 2));
    graph->setAntialiased(false);
    graph->SetCutMargin(margin);
    for (int key = 0; key < 40; ++key) graph->addData(key, key % 2 == 0 ? 0 : 10);  // steep
    plot.xAxis->setRange(10.3, 19.6);  // segments leave the rect through both sides
    plot.yAxis->setRange(-1, 11);
    return plot.toPixmap(300, 200).toImage();
  };
  const QImage uncut = draw(1e6);
  EXPECT_EQ(draw(2), uncut);
  EXPECT_NE(draw(0), uncut) << "the fixture shows no stroke cut at the edge";
}

// Dots are drawn in one call, those on the pixel of the one before left out: the picture is
// the one QCustomPlot draws dot by dot, in every way the plots draw them.
TEST(ClippedGraph, DrawsDotsAsQCustomPlotDoes) {
  const struct {
    const char* name;
    QPen scatterPen;  // none: the graph's
    bool antialiased;
  } cases[] = {
      {"the graph's pen, a pixel", QPen(Qt::NoPen), false},
      {"a thick dot", QPen(QColor(200, 160, 0), 4), false},
      {"a translucent thick dot", QPen(QColor(200, 0, 0, 120), 4), false},
      {"smoothed", QPen(QColor(200, 0, 0), 3), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto draw = [&](bool clipped) {
      QCustomPlot plot;
      plot.resize(200, 150);
      QCPGraph* graph =
          clipped ? new ClippedGraph(plot.xAxis, plot.yAxis) : new QCPGraph(plot.xAxis, plot.yAxis);
      graph->setPen(QPen(Qt::blue));
      graph->setLineStyle(QCPGraph::lsNone);
      graph->setScatterStyle(
          c.scatterPen.style() == Qt::NoPen
              ? QCPScatterStyle(QCPScatterStyle::ssDot)
              : QCPScatterStyle(QCPScatterStyle::ssDot, c.scatterPen, Qt::NoBrush, 4));
      graph->setAdaptiveSampling(false);
      graph->setAntialiasedScatters(c.antialiased);
      // Many dots to a pixel column, some on the same pixel, some a fraction apart.
      for (int i = 0; i < 3000; ++i) {
        graph->addData(i * 0.01, std::round(std::sin(i * 0.05) * 40) / 4 + (i % 7) * 0.013);
      }
      plot.xAxis->setRange(0, 30);
      plot.yAxis->setRange(-12, 12);
      return plot.toPixmap(200, 150).toImage();
    };
    EXPECT_EQ(draw(true), draw(false));
  }
}

// A dense line: many points to a pixel column, a spike a point wide, a break, a point
// standing alone between two breaks.
QVector<QPointF> DenseLine(double step, double phase) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  QVector<QPointF> points;
  double x = 3.3;
  for (int i = 0; i < 3000; ++i, x += step) {
    double y = 100 + 70 * std::sin(i * 0.004 + phase) + 25 * std::sin(i * 0.9 + phase);
    if (i == 1234) y = 2;                 // a spike to the top
    if (i == 2000 || i == 2002) y = nan;  // 2001 stands alone
    points.append(QPointF(x, y));
  }
  return points;
}

// How far two pictures of the same lines differ: the pixels that differ, those painted in
// either, and those of either with no pixel of the same colour within a pixel in the other
// (a peak or a line lost or moved, not a pixel's rounding at the end of a stroke).
struct Difference {
  int differing = 0;
  int painted = 0;
  int unmatched = 0;
};

Difference Compare(const QImage& a, const QImage& b) {
  Difference d;
  const auto matched = [](const QImage& in, int x, int y, QRgb colour) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (in.rect().contains(x + dx, y + dy) && in.pixel(x + dx, y + dy) == colour) return true;
      }
    }
    return false;
  };
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb pa = a.pixel(x, y);
      const QRgb pb = b.pixel(x, y);
      d.painted += pa != 0xffffffff || pb != 0xffffffff;
      if (pa == pb) continue;
      ++d.differing;
      d.unmatched += (pa != 0xffffffff && !matched(b, x, y, pa)) ||
                     (pb != 0xffffffff && !matched(a, x, y, pb));
    }
  }
  return d;
}

// One stroke per pixel column paints what the polyline's segments paint: no pixel of either
// further than a pixel from one of the other (no peak lost), and all but a few alike.
TEST(ColumnStrokes, PaintWhatTheSegmentsPaint) {
  for (const double step : {0.02, 0.13, 0.7, 3.0}) {
    SCOPED_TRACE(step);
    const QVector<QPointF> points = DenseLine(step, step);
    const auto draw = [&](const QVector<QLineF>& lines) {
      QImage image(420, 200, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::white);
      QPainter painter(&image);
      painter.setPen(QPen(Qt::blue, 1));
      painter.drawLines(lines);
      return image;
    };
    QVector<QLineF> segments;
    for (qsizetype i = 0; i + 1 < points.size(); ++i) {
      if (!std::isnan(points[i].y()) && !std::isnan(points[i + 1].y())) {
        segments.append(QLineF(points[i], points[i + 1]));
      }
    }
    const QVector<QLineF> strokes = ColumnStrokes(points);
    if (step < 0.5) {
      EXPECT_LT(strokes.size() * 2, segments.size());
    }
    const Difference d = Compare(draw(segments), draw(strokes));
    EXPECT_EQ(d.unmatched, 0);
    EXPECT_LE(d.differing * 100, d.painted) << d.differing << " of " << d.painted;
  }
}

// Dense lines of three colours over one another, each with its spike, break and lone point:
// prepared last first, each leaves out what the later ones paint over, and the picture is
// the one drawn without that.
TEST(ClippedGraph, LeavesOutOnlyWhatLaterLinesPaintOver) {
  const auto draw = [](bool covered) {
    QCustomPlot plot;
    plot.resize(300, 220);
    std::vector<ClippedGraph*> graphs;
    const QColor colours[] = {Qt::blue, Qt::darkGreen, Qt::magenta};
    for (int g = 0; g < 3; ++g) {
      auto* graph = new ClippedGraph(plot.xAxis, plot.yAxis);
      graph->setPen(QPen(colours[g], 1));
      graph->setAntialiased(false);
      graph->setAdaptiveSampling(false);
      graph->SetLonePointDots(true);
      const QVector<QPointF> points = DenseLine(0.1, g * 0.7);
      for (const QPointF& point : points) graph->addData(point.x(), point.y() + g * 9);
      graphs.push_back(graph);
    }
    plot.xAxis->setRange(-10, 310);  // the line runs out of the rect on the right
    plot.yAxis->setRange(-5, 190);
    if (covered) {
      QObject::connect(&plot, &QCustomPlot::afterLayout, [&] {
        ColumnCover cover(plot.axisRect()->rect());
        for (auto at = graphs.rbegin(); at != graphs.rend(); ++at) (*at)->PrepareStrokes(cover);
      });
    }
    return plot.toPixmap(300, 220).toImage();
  };
  const QImage expected = draw(false);
  const Difference d = Compare(draw(true), expected);
  EXPECT_EQ(d.unmatched, 0);
  EXPECT_LE(d.differing * 1000, d.painted) << d.differing << " of " << d.painted;
  // Each colour still shows.
  for (const QColor colour : {QColor(Qt::blue), QColor(Qt::darkGreen), QColor(Qt::magenta)}) {
    int seen = 0;
    for (int y = 0; y < expected.height(); ++y) {
      for (int x = 0; x < expected.width(); ++x) seen += expected.pixelColor(x, y) == colour;
    }
    EXPECT_GT(seen, 100) << colour.name().toStdString();
  }
}

TEST(ColumnCover, LeavesTheRowsNotSurelyPaintedOver) {
  ColumnCover cover(QRect(0, 0, 10, 100));
  cover.Add(QLineF(5.5, 10, 5.5, 20));  // surely rows 11..19
  cover.Add(QLineF(5.2, 40, 5.2, 30));  // 31..39
  cover.Add(QLineF(5.7, 19, 5.7, 25));  // 20..24, joining the first
  cover.Add(QLineF(7.0, 50, 7.0, 51));  // nothing surely
  const struct {
    const char* name;
    QLineF stroke;
    QVector<QLineF> visible;
  } cases[] = {
      {"across all",
       {5.1, 2, 5.1, 60},
       {{5.1, 2, 5.1, 11}, {5.1, 24, 5.1, 31}, {5.1, 39, 5.1, 60}}},
      {"inside the cover", {5, 12, 5, 18}, {}},
      {"upwards, from inside", {5, 35, 5, 28}, {{5, 28, 5, 31}}},
      {"another column", {6, 12, 6, 18}, {{6, 12, 6, 18}}},
      {"where nothing was sure", {7.5, 40, 7.5, 60}, {{7.5, 40, 7.5, 60}}},
      {"beside the rect", {-3, 12, -3, 18}, {{-3, 12, -3, 18}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QVector<QLineF> visible;
    cover.AppendVisible(c.stroke, visible);
    EXPECT_EQ(visible, c.visible);
  }
}

}  // namespace
}  // namespace tovrik
