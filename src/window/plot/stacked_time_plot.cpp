// The stacked plots over time: see stacked_time_plot.h.
#include "window/plot/stacked_time_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "session/qt_text.h"
#include "window/plot/column_decimation.h"
#include "window/plot/limit_bands.h"
#include "window/plot/plot_colours.h"
#include "window/plot/plot_texts.h"
#include "window/qcp/clipped_graph.h"

namespace tovrik {
namespace {

// Lower end of the width clamp in SetTimeRange: a zoom that asks for 4 s of width gets 10 s.
constexpr double kFewestSeconds = 10;     // zoomed in, at least this much time stays in view
// FullTimeRange pads each end by this share of the span between first and last point. A 3000 s
// span gets 60 s per side; a 1000 s span would get 20 s, raised to 30 s by kLeastEdgeSeconds.
constexpr double kEdgeShare = 0.02;       // room beside the first and the last point
constexpr double kLeastEdgeSeconds = 30;  // ... at least this much

// The value axis of the `index`th channel of a plot: left, right, then further out on the
// left and the right by turns.
QCPAxis* ValueAxisFor(QCPAxisRect* rect, std::size_t index) {
  // The rect's right axis already exists but is hidden, so the second channel turns it on instead
  // of adding one.
  if (index == 0) return rect->axis(QCPAxis::atLeft);
  if (index == 1) {
    QCPAxis* right = rect->axis(QCPAxis::atRight);
    right->setVisible(true);
    right->setTickLabels(true);
    return right;
  }
  // From index 2 on, axes are added further out: 2 and 4 on the left, 3 and 5 on the right.
  return rect->addAxis(index % 2 == 0 ? QCPAxis::atLeft : QCPAxis::atRight);
}

// Paints every part of the axis in one colour, so an overlaid axis can be matched to its trace.
void ColourAxis(QCPAxis* axis, const QColor& colour) {
  axis->setBasePen(QPen(colour));
  axis->setTickPen(QPen(colour));
  axis->setSubTickPen(QPen(colour));
  axis->setLabelColor(colour);
  axis->setTickLabelColor(colour);
}

}  // namespace

// The margin group lines up the left and right edges of all panes, so their time axes align; all
// time axes share one ticker.
StackedTimePlot::StackedTimePlot(QWidget* parent)
    : PointingPlot(TipTiming::kAtOnce, parent),
      margins_(new QCPMarginGroup(this)),
      ticker_(new TimeTicker) {
  setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  setPlottingHint(QCP::phFastPolylines, true);
  setNoAntialiasingOnDrag(true);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setLocale(QLocale::c());
  // The station legend lists the stations' graphs only, not the points out of limits.
  setAutoAddPlottableToLegend(false);
  // The crosshair and the band move with the pointer: a layer of their own, drawn again alone.
  addLayer(CrosshairLayer(), layer(QStringLiteral("overlay")), QCustomPlot::limBelow);
  // Buffered, so the crosshair layer can be redrawn alone without repainting the graphs under it.
  layer(CrosshairLayer())->setMode(QCPLayer::lmBuffered);
  // Refresh runs before every replot, so the setters below only bump version_ and queue a replot.
  connect(this, &QCustomPlot::beforeReplot, this, &StackedTimePlot::Refresh);
  connect(this, &QCustomPlot::afterLayout, this, &StackedTimePlot::RedecimateIfResized);
  // With no channels yet, this shows only the note asking for one.
  BuildRows();
}

QColor StackedTimePlot::TraceColour(const Trace& trace) const {
  // Stacked, each pane holds one channel and black suffices; overlaid, the channel's colour tells
  // the traces apart.
  return overlay_ ? kChannelColours[trace.channel] : QColor(Qt::black);
}

void StackedTimePlot::BuildRows() {
  if (legend_ != nullptr) legend_->clearItems();  // before the graphs it names
  clearItems();
  clearGraphs();
  // The bands are owned through ownBands_ and deleted here, before the axis rects they were made
  // on go away with the layout.
  for (LimitBands* bands : ownBands_) delete bands;
  ownBands_.clear();
  // Clearing the layout deletes the legend, captions and axis rects, so every pointer kept to them
  // is reset right after.
  plotLayout()->clear();
  legend_ = nullptr;
  panes_.clear();
  traces_.clear();
  emptyNote_ = nullptr;
  // No channel: one text element fills the layout and panes_ and traces_ stay empty, so every loop
  // over them does nothing.
  if (channels_.empty()) {
    emptyNote_ = new QCPTextElement(this, QStringLiteral("Choose a channel to plot"));
    plotLayout()->addElement(0, 0, emptyNote_);
    return;
  }
  QFont captionFont = font();
  // 90% of the widget font, but never below 7 pt: 10 pt gives 9 pt, 7.5 pt gives 7 pt.
  captionFont.setPointSizeF(std::max(7.0, captionFont.pointSizeF() * 0.9));
  int layoutRow = 0;
  // The legend appears only with station parts. The 0.01 stretch keeps text rows near their
  // minimum height, while the axis rects take the rest.
  if (!parts_.empty()) {
    legend_ = new QCPLegend;
    plotLayout()->addElement(layoutRow, 0, legend_);
    legend_->setLayer(QStringLiteral("legend"));
    legend_->setFillOrder(QCPLegend::foColumnsFirst);
    legend_->setWrap(6);
    legend_->setBorderPen(Qt::NoPen);
    legend_->setFont(captionFont);
    legend_->setMargins(QMargins(12, 2, 12, 0));
    plotLayout()->setRowStretchFactor(layoutRow, 0.01);
    ++layoutRow;
  }
  // Overlaid, one pane holds every trace and trace t has inPane t. Stacked, pane p holds only
  // channel p, and every inPane is 0.
  const std::size_t paneCount = overlay_ ? 1 : channels_.size();
  for (std::size_t p = 0; p < paneCount; ++p) {
    const std::size_t firstTrace = overlay_ ? 0 : p;
    const std::size_t endTrace = overlay_ ? channels_.size() : p + 1;
    const bool lastPane = p + 1 == paneCount;
    // The captions above the plot, one per channel.
    for (std::size_t t = firstTrace; t < endTrace; ++t) {
      Trace trace;
      trace.channel = channels_[t];
      trace.pane = p;
      trace.inPane = t - firstTrace;
      trace.caption = new QCPTextElement(this, QString(), captionFont);
      trace.caption->setTextFlags(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap);
      // Only a pane's first caption gets a top margin, so an overlay's captions stay close
      // together.
      trace.caption->setMargins(QMargins(12, t == firstTrace ? 4 : 0, 12, 0));
      trace.caption->setTextColor(TraceColour(trace));
      trace.caption->setText(ChannelTitle(trace.channel));
      plotLayout()->addElement(layoutRow, 0, trace.caption);
      plotLayout()->setRowStretchFactor(layoutRow, 0.01);
      ++layoutRow;
      // Traces are pushed in channel order, so traces_[t] matches channels_[t], which the loop
      // below relies on.
      traces_.push_back(trace);
    }
    Pane pane;
    pane.rect = new QCPAxisRect(this);
    plotLayout()->addElement(layoutRow++, 0, pane.rect);
    pane.rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins_);
    QCPAxis* time = TimeAxisOf(pane.rect);
    time->setTicker(ticker_);
    time->setTickLabels(lastPane);
    if (lastPane && series_ != nullptr) time->setLabel(TimeAxisTitle(series_->axis()));
    // Only the time axis uses the library's drag and zoom; the value axes are left to this class's
    // own mouse handlers.
    pane.rect->setRangeDragAxes({time}, {});
    pane.rect->setRangeZoomAxes({time}, {});
    pane.rect->setRangeDrag(Qt::Horizontal);
    pane.rect->setRangeZoom(Qt::Horizontal);
    // New panes start at range_, so a rebuild keeps the time range in view.
    time->setRange(range_);
    for (std::size_t t = firstTrace; t < endTrace; ++t) {
      Trace& trace = traces_[t];
      trace.value = ValueAxisFor(pane.rect, trace.inPane);
      trace.value->setLabel(Latin1(kChannels[trace.channel].unit));
      if (overlay_) ColourAxis(trace.value, TraceColour(trace));
      trace.bands = new LimitBands(pane.rect, trace.value);
      trace.bands->SetLimits(limits_[trace.channel]);
      ownBands_.push_back(trace.bands);
      // One graph per station part, or a single one without parts; graph g carries the name of
      // parts_[g].
      const std::size_t graphCount = std::max<std::size_t>(parts_.size(), 1);
      for (std::size_t g = 0; g < graphCount; ++g) {
        auto* graph = new ClippedGraph(time, trace.value);
        graph->setAdaptiveSampling(false);
        if (!parts_.empty()) graph->setName(parts_[g].name);
        trace.graphs.push_back(graph);
      }
      // Created after the station graphs, so on the same layer they are drawn over them.
      trace.yellow = new ClippedGraph(time, trace.value);
      trace.red = new ClippedGraph(time, trace.value);
      for (QCPGraph* limit : {trace.yellow, trace.red}) limit->setAdaptiveSampling(false);
      trace.readout = new QCPItemText(this);
      trace.readout->setLayer(CrosshairLayer());
      // The readout is placed in pixels and not clipped, so it can stand beside the plot.
      trace.readout->setClipToAxisRect(false);
      trace.readout->position->setType(QCPItemPosition::ptAbsolute);
      trace.readout->setColor(overlay_ ? TraceColour(trace) : QColor(Qt::black));
      trace.readout->setBrush(QColor(255, 255, 255, 215));
      trace.readout->setPadding(QMargins(3, 1, 3, 1));
      trace.readout->setVisible(false);
    }
    // Both ends use the first trace's value axis; the line starts hidden and gets its coordinates
    // only when placed.
    const auto line = [&](const QString& layerName, const QPen& pen) {
      auto* item = new QCPItemStraightLine(this);
      item->setLayer(layerName);
      item->setClipAxisRect(pane.rect);
      item->point1->setAxes(time, traces_[firstTrace].value);
      item->point2->setAxes(time, traces_[firstTrace].value);
      item->setPen(pen);
      item->setVisible(false);
      return item;
    };
    // The marker is on the main layer and changes only with a full replot; the crosshair follows
    // the pointer on its own layer.
    pane.marker = line(QStringLiteral("main"), QPen(kMarkerColour, 1, Qt::DashLine));
    pane.crosshair = line(CrosshairLayer(), QPen(kCrosshairColour, 1));
    pane.band = new QCPItemRect(this);
    pane.band->setLayer(CrosshairLayer());
    pane.band->setClipAxisRect(pane.rect);
    for (QCPItemPosition* corner : {pane.band->topLeft, pane.band->bottomRight}) {
      corner->setAxes(time, traces_[firstTrace].value);
      corner->setAxisRect(pane.rect);
      // x in time, y as a share of the rect's height: the corners at 0 and 1 make the band span
      // the full height whatever the value range.
      corner->setTypeX(QCPItemPosition::ptPlotCoords);
      corner->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }
    pane.band->topLeft->setCoords(0, 0);
    pane.band->bottomRight->setCoords(0, 1);
    pane.band->setPen(QPen(QColor(60, 60, 60, 160)));
    pane.band->setBrush(QColor(60, 90, 200, 45));
    pane.band->setVisible(false);
    // A drag or zoom on any pane's time axis comes back through TakeTimeRange and is spread to
    // every pane.
    connect(time, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            &StackedTimePlot::TakeTimeRange);
    panes_.push_back(pane);
  }
  if (legend_ != nullptr) {
    // Stacked, the first plot's graphs name the stations by colour; overlaid, grey marks
    // of no data name them by shape.
    for (std::size_t g = 0; g < parts_.size(); ++g) {
      QCPGraph* entry = traces_.front().graphs[g];
      if (overlay_) {
        // These graphs hold no data, so they draw nothing in the plot; the next BuildRows'
        // clearGraphs removes them.
        entry = new QCPGraph(TimeAxisOf(panes_.front().rect), traces_.front().value);
        entry->setName(parts_[g].name);
        entry->setPen(QPen(Qt::darkGray));
        entry->setLineStyle(QCPGraph::lsNone);
        entry->setScatterStyle(QCPScatterStyle(parts_[g].shape, 7));
      }
      entry->addToLegend(legend_);
    }
  }
  // Last, so a fresh build with no data hides the ticks, labels and grids it just made.
  ShowEmptyAxes();
}

// With nothing to show the axes show nothing either: no ticks, no labels, no 1970.
void StackedTimePlot::ShowEmptyAxes() {
  const bool nothing = empty();
  for (std::size_t p = 0; p < panes_.size(); ++p) {
    QCPAxis* time = TimeAxisOf(panes_[p].rect);
    time->setTicks(!nothing);
    // Time tick labels appear only on the bottom pane.
    time->setTickLabels(!nothing && p + 1 == panes_.size());
    time->grid()->setVisible(!nothing);
  }
  for (const Trace& trace : traces_) {
    trace.value->setTicks(!nothing);
    trace.value->setTickLabels(!nothing);
    // Overlaid, only the first axis draws a grid, not one grid per channel.
    trace.value->grid()->setVisible(!nothing && trace.inPane == 0);
  }
}

void StackedTimePlot::SetSeries(const TimeSeries* series, std::vector<std::size_t> channels,
                                bool showAll) {
  series_ = series;
  channels_ = std::move(channels);
  // version_ moving ahead of refreshedVersion_ marks the rows' contents as out of date.
  ++version_;
  BuildRows();
  // After BuildRows, because SetTimeRange pushes the range to the new panes. Without showAll,
  // range_ is clamped into the new series.
  SetTimeRange(showAll ? FullTimeRange() : range_);
  PlaceMarkers();
  // Queued, so several calls in a row end in a single redraw.
  replot(rpQueuedReplot);
}

void StackedTimePlot::SeriesGrew() {
  ++version_;
  ShowEmptyAxes();
  // When all is shown, the range widens to the new full range, so live data stays in view.
  SetTimeRange(showingAll_ ? FullTimeRange() : range_);
  replot(rpQueuedReplot);
}

void StackedTimePlot::SetStationParts(std::vector<StationPart> parts) {
  ++version_;
  // Parts compare by series pointer, name, colour and shape.
  if (parts != parts_) {  // live records of the same stations keep the rows
    parts_ = std::move(parts);
    BuildRows();
    PlaceMarkers();
  }
  replot(rpQueuedReplot);
}

void StackedTimePlot::SetOverlay(bool overlay) {
  // No change means no rebuild and no replot.
  if (overlay_ == overlay) return;
  overlay_ = overlay;
  ++version_;
  BuildRows();
  PlaceMarkers();
  replot(rpQueuedReplot);
}

void StackedTimePlot::SetStyle(PlotStyle style) {
  style_ = style;
  ++version_;
  replot(rpQueuedReplot);
}

void StackedTimePlot::SetLimits(const ChannelLimits& limits) {
  limits_ = limits;
  // Bytes for every channel, not only those shown, so choosing other channels needs no
  // recomputation.
  for (std::size_t c = 0; c < kChannelCount; ++c) limitBytes_[c] = LimitBytesOf(c, limits[c]);
  // Bands are updated in place: no rebuild.
  for (Trace& trace : traces_) trace.bands->SetLimits(limits_[trace.channel]);
  ++version_;
  replot(rpQueuedReplot);
}

void StackedTimePlot::SetValueRange(std::size_t channel, std::optional<QCPRange> range) {
  if (channel >= kChannelCount) return;
  // An empty or inverted range such as [5, 5] or [6, 2] is ignored, and so is a NaN end, since the
  // comparison fails.
  if (range && !(range->lower < range->upper)) return;
  valueRanges_[channel] = range;
  if (range) {
    for (const Trace& trace : traces_) {
      if (trace.channel == channel) trace.value->setRange(*range);
    }
  }
  ++version_;  // scaled to the data again
  replot(rpQueuedReplot);
}

QCPRange StackedTimePlot::FullTimeRange() const {
  // Nothing to show: the range in view stays as it is.
  if (empty()) return range_;
  const double first = series_->times().front();
  const double last = series_->times().back();
  // First 1000 s, last 4000 s: span 3000, edge 60, giving [940, 4060].
  const double edge = std::max((last - first) * kEdgeShare, kLeastEdgeSeconds);
  return QCPRange(first - edge, last + edge);
}

void StackedTimePlot::ShowAll() {
  SetTimeRange(FullTimeRange());
  replot(rpQueuedReplot);
}

void StackedTimePlot::ZoomTime(double factor) {
  // A 100 s range centred on 50 with factor 0.5 gives half 25, so [25, 75]; SetTimeRange then
  // applies the 10 s minimum.
  const double half = range_.size() * factor / 2;
  SetTimeRange(QCPRange(range_.center() - half, range_.center() + half));
  replot(rpQueuedReplot);
}

void StackedTimePlot::PanTime(double share) {
  // Share 0.1 of a 100 s range moves it 10 s later, clamped at the series' end.
  const double shift = range_.size() * share;
  SetTimeRange(QCPRange(range_.lower + shift, range_.upper + shift));
  replot(rpQueuedReplot);
}

void StackedTimePlot::TakeTimeRange(const QCPRange& range) {
  // While SetTimeRange sets the axes itself, their echoes are ignored, so they are not clamped
  // again in a loop.
  if (!syncing_) SetTimeRange(range);
}

// Keeps the range inside the series and no narrower than kFewestSeconds, and gives it to
// every plot.
void StackedTimePlot::SetTimeRange(QCPRange range) {
  const QCPRange all = FullTimeRange();
  // With full range [940, 4060] (3120 s), a request of [4000, 4500] keeps 500 s and clamps lower
  // to 3560, so [3560, 4060]; a request of 5000 s shrinks to 3120 s and shows all.
  const double size =
      std::clamp(range.size(), kFewestSeconds, std::max(all.size(), kFewestSeconds));
  double lower = range.lower;
  if (all.size() >= size) {
    lower = std::clamp(lower, all.lower, all.upper - size);
  } else {
    // Reached only when the full range is under 10 s: the 10 s window is centred on it.
    lower = all.center() - size / 2;
  }
  range_ = QCPRange(lower, lower + size);
  // The relative tolerance keeps rounding from turning showingAll_ off when all is in view.
  showingAll_ = range_.size() >= all.size() * (1 - 1e-9);
  syncing_ = true;
  for (const Pane& pane : panes_) TimeAxisOf(pane.rect)->setRange(range_);
  syncing_ = false;
}

}  // namespace tovrik
