// The plots of the plot-over-time window: one row per chosen channel, stacked on one shared
// time axis, each with its caption and the statistics of the range in view, drawn from a
// TimeSeries thinned to the pixel columns. The wheel zooms the time axis, dragging pans it,
// Shift+drag zooms to a band, a double click shows everything (so does Home, anywhere in the
// plot window); pointing at a point shows its tooltip, a click chooses it; a marked time is
// drawn as a line in every row.
#pragma once

#include <qcustomplot.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "window/plot/range_statistics.h"
#include "window/plot/time_series.h"
#include "window/qcp/pointing_plot.h"
#include "window/qcp/time_ticker.h"

namespace tovrik {

enum class PlotStyle {
  kLines,  // lines with points, broken at the pauses between passes
  kBars,   // a bar from 0 to each value
};

class StackedTimePlot : public PointingPlot {
  Q_OBJECT

 public:
  explicit StackedTimePlot(QWidget* parent = nullptr);

  // Shows `channels` (0..6, in that order) of `series`, which stays alive and unchanged, but
  // for growing through SeriesGrew, until the next SetSeries. With `showAll` all of it comes
  // into view, else the time range stays.
  void SetSeries(const TimeSeries* series, std::vector<std::size_t> channels, bool showAll);
  // The series got more points: showing all, all stays in view.
  void SeriesGrew();
  void SetStyle(PlotStyle style);
  PlotStyle style() const { return style_; }
  void SetDecimalSeparator(const QString& separator) { decimalSeparator_ = separator; }
  // The tooltip of a point of a channel.
  void SetTipProvider(std::function<QString(std::size_t point, std::size_t channel)> provider) {
    tipProvider_ = std::move(provider);
  }

  void ShowAll() override;
  // The time range in view, and the one that shows every point.
  QCPRange timeRange() const { return range_; }
  bool showingAll() const { return showingAll_; }
  QCPRange FullTimeRange() const;
  // A line at `time` in every row; none for nothing.
  void SetMarkedTime(std::optional<double> time);
  std::optional<double> markedTime() const { return markedTime_; }

  struct Hit {
    std::size_t point;
    std::size_t channel;
  };
  // The point drawn at `pos`, in the widget's coordinates.
  std::optional<Hit> PointAt(QPointF pos) const;
  QString TipAt(QPointF pos) const override;

  std::size_t rowCount() const { return rows_.size(); }
  std::size_t rowChannel(std::size_t row) const { return rows_[row].channel; }
  QCPAxisRect* rowRect(std::size_t row) const { return rows_[row].rect; }
  QCPGraph* rowGraph(std::size_t row) const { return rows_[row].graph; }
  QString rowCaption(std::size_t row) const { return rows_[row].caption->text(); }
  const RangeStatistics& rowStatistics(std::size_t row) const { return rows_[row].stats; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void Clicked(QPointF pos, Qt::KeyboardModifiers modifiers) override;

 signals:
  // The point `point` of the series was clicked.
  void pointClicked(std::size_t point);

 private:
  struct Row {
    std::size_t channel = 0;
    QCPTextElement* caption = nullptr;
    QCPAxisRect* rect = nullptr;
    QCPGraph* graph = nullptr;
    QCPItemStraightLine* marker = nullptr;
    RangeStatistics stats;
  };

  void BuildRows(const std::vector<std::size_t>& channels);
  void SetTimeRange(QCPRange range);
  void TakeTimeRange(const QCPRange& range);
  void Refresh();
  void RedecimateIfResized();
  void Decimate();
  void ApplyStyle(Row& row, bool sparse);
  void PlaceMarkers();

  const TimeSeries* series_ = nullptr;
  std::vector<Row> rows_;
  QCPTextElement* emptyNote_ = nullptr;
  QCPMarginGroup* margins_;
  QSharedPointer<TimeTicker> ticker_;
  PlotStyle style_ = PlotStyle::kLines;
  QString decimalSeparator_ = QStringLiteral(".");
  std::function<QString(std::size_t, std::size_t)> tipProvider_;
  QCPRange range_{0, 86400};
  std::optional<double> markedTime_;
  bool syncing_ = false;
  bool showingAll_ = true;
  // What the rows were last computed for.
  std::uint64_t version_ = 1;
  std::uint64_t refreshedVersion_ = 0;
  QCPRange refreshedRange_;
  int decimatedWidth_ = -1;
};

}  // namespace tovrik
