// The channel chart: one channel of every record of a load, one category per record labelled
// with its receive time's "HH:MM:SS", as bars or as a line. Pointing at a bar or point shows
// its record in a tooltip, a click chooses it; the wheel zooms the categories, dragging pans
// them, a double click shows them all again.
#pragma once

#include <qcustomplot.h>

#include <cstddef>
#include <optional>

#include "decoding/load_state.h"
#include "window/qcp/bar_series.h"
#include "window/qcp/category_ticker.h"
#include "window/qcp/clipped_graph.h"
#include "window/qcp/pointing_plot.h"

namespace tovrik {

enum class ChartStyle { kBars, kLine };

inline constexpr double kBarPenWidth = 1;
inline constexpr double kLinePenWidth = 2;
// Zoomed in, at least this many categories stay in view.
inline constexpr double kFewestShownCategories = 5;

// The chart widget itself (MSChart1).
class ChannelChart : public PointingPlot {
  Q_OBJECT

 public:
  explicit ChannelChart(QWidget* parent = nullptr);

  // Fills the chart with `channel` (0..6) of every record of `state`, the categories too,
  // and queues a repaint.
  void Draw(const LoadState& state, int channel, ChartStyle style);
  // The same for the records the chart shows already, in another channel or style: their
  // categories (receive times) are kept, unless the chart holds a number other than one per
  // record, when it draws anew.
  void Redraw(const LoadState& state, int channel, ChartStyle style);
  // Adds records [first, end) of `state` to what the last Draw (and Appends) showed, with
  // its channel and style, without redrawing the others. Showing all categories, the chart
  // goes on showing all; zoomed in, it stays where it is.
  void Append(const LoadState& state, std::size_t first);
  // All categories in view again.
  void ShowAll() override;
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
  QString TipAt(QPointF pos) const override;

  // The font of the axes' labels.
  void SetLabelFont(const QFont& font);

  BarSeries* bars() const { return bars_; }
  QCPGraph* line() const { return line_; }
  // The category axis, with the label and tick spacing of the last Draw; its texts are the
  // records' receive times.
  const CategoryTicker& categoryTicker() const { return *ticker_; }
  ChartStyle style() const { return style_; }
  int channel() const { return channel_; }
  // The key range that shows every category.
  QCPRange FullKeyRange() const;

 signals:
  // The bar or point of record `index` (from 0) was clicked.
  void recordClicked(std::size_t index);

 protected:
  void Clicked(QPointF pos, Qt::KeyboardModifiers modifiers) override;

 private:
  int FittingLabelCount() const;
  void DrawSeries(const LoadState& state, int channel, ChartStyle style, bool newCategories);
  void TakeRange(const LoadState& state, std::size_t first, bool newCategories);
  void SetAxes(bool showAll);
  void KeepKeyRangeInside(const QCPRange& range);
  double ValueOf(std::size_t index) const;
  std::size_t ShownPointCount() const;

  void PlaceMarker();

  BarSeries* bars_;
  ClippedGraph* line_;
  QCPBars* markBar_;
  QCPGraph* markPoint_;
  QCPLayer* markLayer_ = nullptr;
  std::optional<std::size_t> marked_;
  QSharedPointer<CategoryTicker> ticker_;
  ChartStyle style_ = ChartStyle::kBars;
  int channel_ = 0;
  // The channel whose values each style's points hold (for as many records as it has points).
  static constexpr int kNoChannel = -1;
  int barsChannel_ = kNoChannel;
  int lineChannel_ = kNoChannel;
  double lowest_ = 0;   // the smallest value shown, 0 when none is below it
  double highest_ = 0;  // the greatest value shown, 0 when none is above it
  bool clamping_ = false;
};

}  // namespace tovrik
