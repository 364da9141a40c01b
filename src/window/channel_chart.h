// The channel chart: one channel of every record of a load, one category per record labelled
// with its receive time's "HH:MM:SS", as bars or as a line. Pointing at a bar or point shows
// its record in a tooltip, a click chooses it; the wheel zooms the categories, dragging pans
// them, a double click shows them all again.
#pragma once

#include <qcustomplot.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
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

// Zoomed in, at least this many categories stay in view.
inline constexpr double kFewestShownCategories = 5;

// A receive time as the chart keeps one per category: up to 19 characters, held inline.
class CategoryTime {
 public:
  explicit CategoryTime(std::string_view rxTime) noexcept;
  std::string_view text() const noexcept { return {chars_.data(), length_}; }

 private:
  std::array<char, TelemetryRecord::kMaxRxTimeLength> chars_{};
  std::uint8_t length_ = 0;
};

// The category axis: categories 1..n at whole keys, labelled with the "HH:MM:SS" of their
// receive times. Showing all categories, a tick and label every `step` categories from the
// first, or, with step 0, as many as fit without overlapping. Zoomed in, the step follows
// the categories in view by the same rule; below 41 of them each has its label.
class CategoryTicker : public QCPAxisTicker {
 public:
  void ClearTimes() { times_.clear(); }
  void ReserveTimes(std::size_t count) { times_.reserve(count); }
  void AppendTime(std::string_view rxTime) { times_.emplace_back(rxTime); }
  // The receive time of category `index` + 1.
  std::string_view time(std::size_t index) const { return times_[index].text(); }
  void SetStep(int step) { step_ = step; }
  int step() const { return step_; }
  std::size_t categoryCount() const { return times_.size(); }

 protected:
  double getTickStep(const QCPRange& range) override;
  int getSubTickCount(double tickStep) override;
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                       int precision) override;
  QVector<double> createTickVector(double tickStep, const QCPRange& range) override;

 private:
  std::vector<CategoryTime> times_;  // receive time of category i + 1
  int step_ = 0;
};

// Bars that stay quick with many more categories than pixels: then the bars falling into one
// pixel column are drawn as one line in the pen's colour from the base to the farthest value,
// which is what the narrow bars would paint there one by one.
class BarSeries : public QCPBars {
 public:
  using QCPBars::QCPBars;

  // The pixel columns of the key range: the left edge of the first, their number, and
  // whether the bars in view outnumber them (then drawn as columns).
  struct Columns {
    double first = 0;
    int count = 1;
    bool dense = false;
  };
  Columns PixelColumns() const;
  // The column a key falls into.
  int ColumnOf(double key, const Columns& columns) const;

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
  // Adds records [first, end) of `state` to what the last Draw (and Appends) showed, with
  // its channel and style, without redrawing the others. Showing all categories, the chart
  // goes on showing all; zoomed in, it stays where it is.
  void Append(const LoadState& state, std::size_t first);
  // All categories in view again.
  void ShowAll();
  // Marks record `index` (from 0), the one the window shows, in another colour; none unmarks.
  void SetMarked(std::optional<std::size_t> index);
  std::optional<std::size_t> marked() const { return marked_; }
  // The marked bar and the point on top of it (or on the line).
  const QCPBars* markBar() const { return markBar_; }
  const QCPGraph* markPoint() const { return markPoint_; }

  // The record (from 0) whose bar or point is at `pos` in the chart's coordinates.
  std::optional<std::size_t> RecordAt(QPointF pos) const;
  // The tooltip of record `index`: number, receive time, value and unit.
  QString RecordTip(std::size_t index) const;

  // The font of the axes' labels.
  void SetLabelFont(const QFont& font);

  BarSeries* bars() const { return bars_; }
  QCPGraph* line() const { return line_; }
  // The category axis, with the label and tick spacing of the last Draw.
  const CategoryTicker& categoryTicker() const { return *ticker_; }
  ChartStyle style() const { return style_; }
  int channel() const { return channel_; }
  // The key range that shows every category.
  QCPRange FullKeyRange() const;

 signals:
  // The bar or point of record `index` (from 0) was clicked.
  void recordClicked(std::size_t index);

 protected:
  bool event(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  int FittingLabelCount() const;
  void TakeRange(const LoadState& state, std::size_t first);
  void SetAxes(bool showAll);
  void KeepKeyRangeInside(const QCPRange& range);
  double ValueOf(std::size_t index) const;
  QString TipAt(QPointF pos) const;

  void PlaceMarker();

  BarSeries* bars_;
  LineSeries* line_;
  QCPBars* markBar_;
  QCPGraph* markPoint_;
  QCPLayer* markLayer_ = nullptr;
  std::optional<std::size_t> marked_;
  QSharedPointer<CategoryTicker> ticker_;
  ChartStyle style_ = ChartStyle::kBars;
  int channel_ = 0;
  double lowest_ = 0;   // the smallest value shown, 0 when none is below it
  double highest_ = 0;  // the greatest value shown, 0 when none is above it
  bool clamping_ = false;
};

}  // namespace tovrik
