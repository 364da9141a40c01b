// The channel chart: one channel of every record of a load, one category per record labelled
// with its receive time's "HH:MM:SS", as bars or as a line.
#pragma once

#include <qcustomplot.h>

#include <cstddef>
#include <string>
#include <vector>

#include "decoding/load_state.h"

namespace tovrik {

enum class ChartStyle { kBars, kLine };

inline constexpr double kBarPenWidth = 1;
inline constexpr double kLinePenWidth = 2;
// Up to this many categories the axis spaces its labels by itself.
inline constexpr std::size_t kAutoLabelRows = 40;

// The spacing of category labels and ticks for `rows` categories: 0 (automatic) up to
// kAutoLabelRows, else rows / 40 rounded with halves to even (60 -> 2, 100 -> 2, 120 -> 3).
int LabelStep(std::size_t rows);

// The category axis: categories 1..n at whole keys, a tick and label every `step`
// categories from the first, or, with step 0, as many as fit without overlapping.
class CategoryTicker : public QCPAxisTicker {
 public:
  void SetLabels(std::vector<std::string> labels) { labels_ = std::move(labels); }
  void SetStep(int step) { step_ = step; }
  int step() const { return step_; }
  std::size_t categoryCount() const { return labels_.size(); }

 protected:
  double getTickStep(const QCPRange& range) override;
  int getSubTickCount(double tickStep) override;
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                       int precision) override;
  QVector<double> createTickVector(double tickStep, const QCPRange& range) override;

 private:
  std::vector<std::string> labels_;  // label of category i + 1
  int step_ = 0;
};

// Bars that stay quick with many more categories than pixels: then the bars falling into one
// pixel column are drawn as one line in the pen's colour from the base to the farthest value,
// which is what the narrow bars would paint there one by one.
class BarSeries : public QCPBars {
 public:
  using QCPBars::QCPBars;

 protected:
  void draw(QCPPainter* painter) override;
};

// A line of straight segments, each stroked on its own: a wide pen on one long polyline that
// crosses itself costs far more.
class LineSeries : public QCPGraph {
 public:
  using QCPGraph::QCPGraph;

 protected:
  void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;
};

// The chart widget itself (MSChart1).
class ChannelChart : public QCustomPlot {
  Q_OBJECT

 public:
  explicit ChannelChart(QWidget* parent = nullptr);

  // Fills the chart with `channel` (0..6) of every record of `state` and queues a repaint.
  void Draw(const LoadState& state, int channel, ChartStyle style);

  // The font of the axes' labels.
  void SetLabelFont(const QFont& font);

  QCPBars* bars() const { return bars_; }
  QCPGraph* line() const { return line_; }
  // The category axis, with the label and tick spacing of the last Draw.
  const CategoryTicker& categoryTicker() const { return *ticker_; }
  ChartStyle style() const { return style_; }

 private:
  int FittingLabelCount() const;

  BarSeries* bars_;
  LineSeries* line_;
  QSharedPointer<CategoryTicker> ticker_;
  ChartStyle style_ = ChartStyle::kBars;
};

}  // namespace tovrik
