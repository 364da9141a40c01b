// The clipped graph: segments cut to the axis rect, what a cut margin leaves on screen, and
// dots drawn in one call as QCustomPlot draws them one by one.
#include "window/qcp/clipped_graph.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <limits>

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

}  // namespace
}  // namespace tovrik
