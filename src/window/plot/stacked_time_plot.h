// The plots of the plot-over-time window: one row per chosen channel, stacked on one shared
// time axis, or all of them overlaid in one plot with a value axis each; each with its
// caption and the statistics of the range in view, drawn from a TimeSeries thinned to the
// pixel columns, the bands beyond its limits shaded and the points there coloured; with
// merging off each station in a colour of its own.
//
// Time: the wheel zooms, dragging pans, Shift+drag zooms to a band drawn in every plot, a
// double click or Home shows everything; "+"/"-" zoom about the centre, Left/Right pan by a
// tenth. Values: the wheel over a value axis, or Ctrl+wheel over a plot, zooms them; dragging
// a value axis pans it; a double click on it asks for a range. A range set so stays while
// the time axis moves. A vertical crosshair follows the pointer through every plot with the
// value of each at that time; pointing at a point shows its tooltip, a click chooses it; a
// marked time is drawn as a line in every plot.
#pragma once

#include <qcustomplot.h>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "window/plot/plot_limits.h"
#include "window/plot/range_statistics.h"
#include "window/plot/time_series.h"
#include "window/qcp/pointing_plot.h"
#include "window/qcp/time_ticker.h"

namespace tovrik {

class LimitBands;

enum class PlotStyle {
  kLines,  // lines with points, broken at the pauses between passes
  kBars,   // a bar from 0 to each value
};

class StackedTimePlot : public PointingPlot {
  Q_OBJECT

 public:
  // The points of one station (or of a group of them), drawn apart in its colour; in an
  // overlay, whose colours tell the channels apart, with its own mark.
  struct StationPart {
    const TimeSeries* series = nullptr;
    QString name;
    QColor colour;
    QCPScatterStyle::ScatterShape shape = QCPScatterStyle::ssDisc;
    friend bool operator==(const StationPart&, const StationPart&) = default;
  };

  explicit StackedTimePlot(QWidget* parent = nullptr);

  // Shows `channels` (0..6, in that order) of `series`, which stays alive and unchanged, but
  // for growing through SeriesGrew, until the next SetSeries. With `showAll` all of it comes
  // into view, else the time range stays.
  void SetSeries(const TimeSeries* series, std::vector<std::size_t> channels, bool showAll);
  // The series got more points: showing all, all stays in view.
  void SeriesGrew();
  // Draws the points of each part apart, with a legend; none: all points in one colour. The
  // parts hold the series' points between them and stay alive until the next call.
  void SetStationParts(std::vector<StationPart> parts);
  // All channels in one plot, each with its colour and its own value axis.
  void SetOverlay(bool overlay);
  bool overlay() const { return overlay_; }
  void SetStyle(PlotStyle style);
  PlotStyle style() const { return style_; }
  void SetLimits(const ChannelLimits& limits);
  const ChannelLimits& limits() const { return limits_; }
  // The value range of `channel` set by hand; none scales it to the data in view again.
  void SetValueRange(std::size_t channel, std::optional<QCPRange> range);
  std::optional<QCPRange> valueRange(std::size_t channel) const { return valueRanges_[channel]; }
  void SetDecimalSeparator(const QString& separator) { decimalSeparator_ = separator; }
  // The tooltip of a point of a channel.
  void SetTipProvider(std::function<QString(std::size_t point, std::size_t channel)> provider) {
    tipProvider_ = std::move(provider);
  }

  void ShowAll() override;
  // Zooms the time axis by `factor` (below 1: in) about the centre of the range in view.
  void ZoomTime(double factor);
  // Moves the time range by `share` of its width (positive: later).
  void PanTime(double share);
  // The time range in view, and the one that shows every point.
  QCPRange timeRange() const { return range_; }
  bool showingAll() const { return showingAll_; }
  QCPRange FullTimeRange() const;
  // A line at `time` in every plot; none for nothing.
  void SetMarkedTime(std::optional<double> time);
  std::optional<double> markedTime() const { return markedTime_; }
  // The crosshair at `time` in every plot, each with its value there; none hides it.
  void SetCrosshair(std::optional<double> time);
  std::optional<double> crosshairTime() const { return crosshair_; }
  // The band of a Shift+drag in progress, as times.
  std::optional<QCPRange> band() const;

  struct Hit {
    std::size_t point;
    std::size_t channel;
  };
  // The point drawn at `pos`, in the widget's coordinates.
  std::optional<Hit> PointAt(QPointF pos) const;
  QString TipAt(QPointF pos) const override;

  // A row is a channel shown: its own plot, or its part of the overlay.
  std::size_t rowCount() const { return traces_.size(); }
  std::size_t rowChannel(std::size_t row) const { return traces_[row].channel; }
  QCPAxisRect* rowRect(std::size_t row) const { return panes_[traces_[row].pane].rect; }
  QCPAxis* rowValueAxis(std::size_t row) const { return traces_[row].value; }
  // The graph of the row's first station part (or of all its points).
  QCPGraph* rowGraph(std::size_t row) const { return traces_[row].graphs.front(); }
  const std::vector<QCPGraph*>& rowGraphs(std::size_t row) const { return traces_[row].graphs; }
  // The row's points in the yellow or the red band.
  QCPGraph* rowLimitGraph(std::size_t row, LimitBand band) const;
  const LimitBands& rowBands(std::size_t row) const { return *traces_[row].bands; }
  QString rowCaption(std::size_t row) const { return traces_[row].caption->text(); }
  const RangeStatistics& rowStatistics(std::size_t row) const { return traces_[row].stats; }
  // The crosshair's text in the row: its value at the crosshair's time; empty when hidden.
  QString rowReadout(std::size_t row) const;
  std::size_t paneCount() const { return panes_.size(); }
  QCPItemStraightLine* paneCrosshair(std::size_t pane) const { return panes_[pane].crosshair; }
  QCPItemRect* paneBand(std::size_t pane) const { return panes_[pane].band; }
  // The legend of the stations; none without station parts.
  QCPLegend* stationLegend() const { return legend_; }

 signals:
  // The point `point` of the series was clicked.
  void pointClicked(std::size_t point);
  // A value range was set or freed by the wheel or by dragging.
  void valueRangeChanged(std::size_t channel);
  // The value axis of `channel` was double-clicked: a range is asked for.
  void valueAxisDoubleClicked(std::size_t channel);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void Clicked(QPointF pos, Qt::KeyboardModifiers modifiers) override;

 private:
  // The layer of the crosshair and the band, which move with the pointer and are drawn
  // again alone.
  static QString CrosshairLayer() { return QStringLiteral("crosshair"); }
  static QCPAxis* TimeAxisOf(const QCPAxisRect* rect) { return rect->axis(QCPAxis::atBottom); }

  struct Pane {
    QCPAxisRect* rect = nullptr;
    QCPItemStraightLine* marker = nullptr;
    QCPItemStraightLine* crosshair = nullptr;
    QCPItemRect* band = nullptr;
  };
  struct Trace {
    std::size_t channel = 0;
    std::size_t pane = 0;
    std::size_t inPane = 0;  // its place among the pane's traces
    QCPAxis* value = nullptr;
    QCPTextElement* caption = nullptr;
    std::vector<QCPGraph*> graphs;  // one per station part, or one
    QCPGraph* yellow = nullptr;
    QCPGraph* red = nullptr;
    LimitBands* bands = nullptr;
    QCPItemText* readout = nullptr;
    RangeStatistics stats;
  };
  struct ValueDrag {
    std::size_t trace;
    double startY;
    QCPRange startRange;
  };

  void BuildRows();
  QColor TraceColour(const Trace& trace) const;
  void SetTimeRange(QCPRange range);
  void TakeTimeRange(const QCPRange& range);
  void Refresh();
  void RedecimateIfResized();
  void Decimate();
  void PrepareStrokes();
  void ApplyStyle(Trace& trace, bool sparse);
  void PlaceMarkers();
  void PlaceCrosshair();
  void PlaceBand();
  void ShowEmptyAxes();
  bool empty() const { return series_ == nullptr || series_->empty(); }
  std::optional<std::size_t> PaneAt(QPointF pos) const;
  // The trace whose value axis lies at `pos`.
  std::optional<std::size_t> ValueAxisAt(QPointF pos) const;
  // Zooms the values of `trace` by `factor` about the value at pixel `y`.
  void ZoomValues(std::size_t trace, double factor, double y);
  void SetFixedRange(std::size_t trace, QCPRange range);
  // The nearest point to `time` close enough to stand for it.
  std::optional<std::size_t> PointNear(double time) const;
  void ReplotCrosshairLayer();

  const TimeSeries* series_ = nullptr;
  std::vector<std::size_t> channels_;
  std::vector<StationPart> parts_;
  bool overlay_ = false;
  ChannelLimits limits_{};
  std::array<LimitBytes, kChannelCount> limitBytes_{};
  std::array<std::optional<QCPRange>, kChannelCount> valueRanges_{};
  std::vector<Pane> panes_;
  std::vector<Trace> traces_;
  std::vector<LimitBands*> ownBands_;
  QCPLegend* legend_ = nullptr;
  QCPTextElement* emptyNote_ = nullptr;
  QCPMarginGroup* margins_;
  QSharedPointer<TimeTicker> ticker_;
  PlotStyle style_ = PlotStyle::kLines;
  QString decimalSeparator_ = QStringLiteral(".");
  std::function<QString(std::size_t, std::size_t)> tipProvider_;
  QCPRange range_{0, 86400};
  std::optional<double> markedTime_;
  std::optional<double> crosshair_;
  std::optional<ValueDrag> valueDrag_;
  std::optional<double> bandStart_;
  double bandEnd_ = 0;
  bool syncing_ = false;
  bool showingAll_ = true;
  // What the rows were last computed for.
  std::uint64_t version_ = 1;
  std::uint64_t refreshedVersion_ = 0;
  QCPRange refreshedRange_;
  int decimatedWidth_ = -1;
};

}  // namespace tovrik
