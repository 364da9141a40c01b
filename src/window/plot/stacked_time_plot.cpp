// The stacked plots over time: see stacked_time_plot.h.
#include "window/plot/stacked_time_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "session/qt_text.h"
#include "window/plot/column_decimation.h"
#include "window/plot/plot_texts.h"
#include "window/qcp/clipped_graph.h"

namespace tovrik {
namespace {

const QColor kSeriesColour(0, 64, 160);
const QColor kMarkerColour(200, 0, 0);
constexpr double kFewestSeconds = 10;     // zoomed in, at least this much time stays in view
constexpr double kEdgeShare = 0.02;       // room beside the first and the last point
constexpr double kLeastEdgeSeconds = 30;  // ... at least this much
constexpr double kValueMarginShare = 0.08;
constexpr int kSparsePixelsPerPoint = 4;  // with this much room each point is drawn as a disc
constexpr double kLineHitPixels = 6;      // from a point of the line
constexpr double kBarHitPixels = 3;       // beside a bar
constexpr std::size_t kMostHitCandidates = 200000;

QCPAxis* TimeAxisOf(const QCPAxisRect* rect) { return rect->axis(QCPAxis::atBottom); }
QCPAxis* ValueAxisOf(const QCPAxisRect* rect) { return rect->axis(QCPAxis::atLeft); }

// Both ends of a value range that shows `lowest` to `highest` with a margin.
QCPRange ValueRange(double lowest, double highest) {
  double margin = (highest - lowest) * kValueMarginShare;
  if (margin == 0) margin = std::max(std::abs(highest) * 0.05, 0.5);
  return QCPRange(lowest - margin, highest + margin);
}

}  // namespace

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
  connect(this, &QCustomPlot::beforeReplot, this, &StackedTimePlot::Refresh);
  connect(this, &QCustomPlot::afterLayout, this, &StackedTimePlot::RedecimateIfResized);
  BuildRows({});
}

void StackedTimePlot::BuildRows(const std::vector<std::size_t>& channels) {
  clearItems();
  clearGraphs();
  plotLayout()->clear();
  rows_.clear();
  emptyNote_ = nullptr;
  if (channels.empty()) {
    emptyNote_ = new QCPTextElement(this, QStringLiteral("Choose a channel to plot"));
    plotLayout()->addElement(0, 0, emptyNote_);
    return;
  }
  QFont captionFont = font();
  captionFont.setPointSizeF(std::max(7.0, captionFont.pointSizeF() * 0.9));
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const std::size_t channel = channels[i];
    const bool last = i + 1 == channels.size();
    Row row;
    row.channel = channel;
    row.caption = new QCPTextElement(this, QString(), captionFont);
    row.caption->setTextFlags(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap);
    row.caption->setMargins(QMargins(12, 4, 12, 0));
    const int layoutRow = static_cast<int>(2 * i);
    plotLayout()->addElement(layoutRow, 0, row.caption);
    plotLayout()->setRowStretchFactor(layoutRow, 0.01);
    row.rect = new QCPAxisRect(this);
    plotLayout()->addElement(layoutRow + 1, 0, row.rect);
    row.rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins_);
    QCPAxis* time = TimeAxisOf(row.rect);
    QCPAxis* value = ValueAxisOf(row.rect);
    time->setTicker(ticker_);
    time->setTickLabels(last);
    if (last && series_ != nullptr) time->setLabel(TimeAxisTitle(series_->axis()));
    value->setLabel(Latin1(kChannels[channel].unit));
    row.rect->setRangeDragAxes({time}, {});
    row.rect->setRangeZoomAxes({time}, {});
    row.rect->setRangeDrag(Qt::Horizontal);
    row.rect->setRangeZoom(Qt::Horizontal);
    time->setRange(range_);
    row.graph = new ClippedGraph(time, value);
    row.graph->setAdaptiveSampling(false);
    row.marker = new QCPItemStraightLine(this);
    row.marker->setClipAxisRect(row.rect);
    row.marker->point1->setAxes(time, value);
    row.marker->point2->setAxes(time, value);
    row.marker->setPen(QPen(kMarkerColour, 1, Qt::DashLine));
    row.marker->setVisible(false);
    connect(time, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            &StackedTimePlot::TakeTimeRange);
    rows_.push_back(row);
  }
}

void StackedTimePlot::SetSeries(const TimeSeries* series, std::vector<std::size_t> channels,
                                bool showAll) {
  series_ = series;
  ++version_;
  BuildRows(channels);
  SetTimeRange(showAll ? FullTimeRange() : range_);
  PlaceMarkers();
  replot(rpQueuedReplot);
}

void StackedTimePlot::SeriesGrew() {
  ++version_;
  SetTimeRange(showingAll_ ? FullTimeRange() : range_);
  replot(rpQueuedReplot);
}

void StackedTimePlot::SetStyle(PlotStyle style) {
  style_ = style;
  ++version_;
  replot(rpQueuedReplot);
}

QCPRange StackedTimePlot::FullTimeRange() const {
  if (series_ == nullptr || series_->empty()) return range_;
  const double first = series_->times().front();
  const double last = series_->times().back();
  const double edge = std::max((last - first) * kEdgeShare, kLeastEdgeSeconds);
  return QCPRange(first - edge, last + edge);
}

void StackedTimePlot::ShowAll() {
  SetTimeRange(FullTimeRange());
  replot(rpQueuedReplot);
}

void StackedTimePlot::TakeTimeRange(const QCPRange& range) {
  if (!syncing_) SetTimeRange(range);
}

// Keeps the range inside the series and no narrower than kFewestSeconds, and gives it to
// every row.
void StackedTimePlot::SetTimeRange(QCPRange range) {
  const QCPRange all = FullTimeRange();
  const double size =
      std::clamp(range.size(), kFewestSeconds, std::max(all.size(), kFewestSeconds));
  double lower = range.lower;
  if (all.size() >= size) {
    lower = std::clamp(lower, all.lower, all.upper - size);
  } else {
    lower = all.center() - size / 2;
  }
  range_ = QCPRange(lower, lower + size);
  showingAll_ = range_.size() >= all.size() * (1 - 1e-9);
  syncing_ = true;
  for (const Row& row : rows_) TimeAxisOf(row.rect)->setRange(range_);
  syncing_ = false;
}

// Before each replot: the statistics, captions and value ranges of the time range in view,
// and the points to draw; only when the range or the series changed.
void StackedTimePlot::Refresh() {
  if (series_ == nullptr || rows_.empty()) return;
  if (refreshedVersion_ == version_ && refreshedRange_ == range_) return;
  const std::span<const double> times = series_->times();
  for (Row& row : rows_) {
    row.stats = StatisticsOf(times, series_->raw(row.channel), series_->blocks(row.channel),
                             row.channel, range_.lower, range_.upper);
    const bool any = row.stats.count > 0;
    row.caption->setText(
        CaptionWithStatistics(row.channel, row.stats, any ? times[row.stats.lowestPoint] : 0,
                              any ? times[row.stats.highestPoint] : 0, decimalSeparator_));
    if (any) ValueAxisOf(row.rect)->setRange(ValueRange(row.stats.lowest, row.stats.highest));
    TimeAxisOf(row.rect)->setLabel(row.rect == rows_.back().rect ? TimeAxisTitle(series_->axis())
                                                                 : QString());
  }
  Decimate();
  refreshedVersion_ = version_;
  refreshedRange_ = range_;
}

// After the layout: the columns again when the plots' width changed.
void StackedTimePlot::RedecimateIfResized() {
  if (series_ != nullptr && !rows_.empty() && rows_.front().rect->width() != decimatedWidth_) {
    Decimate();
  }
}

void StackedTimePlot::Decimate() {
  const int width = std::max(1, rows_.front().rect->width());
  const double gap = style_ == PlotStyle::kLines ? kPassGapSeconds : 0;
  const ColumnBounds columns = ColumnsOf(series_->times(), range_.lower, range_.upper, width);
  for (Row& row : rows_) {
    PlotPoints points =
        DecimateColumns(series_->times(), series_->raw(row.channel), row.channel, columns, gap);
    row.graph->setData(points.keys, points.values, true);
    // Each point a disc while none is left out and they are not crowded.
    ApplyStyle(row, points.everyPoint &&
                        row.stats.count * kSparsePixelsPerPoint <= static_cast<std::size_t>(width));
  }
  decimatedWidth_ = width;
}

void StackedTimePlot::ApplyStyle(Row& row, bool sparse) {
  QCPGraph* graph = row.graph;
  if (style_ == PlotStyle::kLines) {
    graph->setLineStyle(QCPGraph::lsLine);
    graph->setPen(QPen(kSeriesColour, sparse ? 1.5 : 1));
    // Dense, a point standing alone between two gaps still shows as a dot.
    graph->setScatterStyle(sparse ? QCPScatterStyle(QCPScatterStyle::ssDisc, 5)
                                  : QCPScatterStyle(QCPScatterStyle::ssDot));
  } else {
    graph->setLineStyle(QCPGraph::lsImpulse);
    graph->setPen(QPen(kSeriesColour, sparse ? 3 : 1));
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
  }
  graph->setAntialiased(sparse);
  graph->setAntialiasedScatters(sparse);
}

void StackedTimePlot::SetMarkedTime(std::optional<double> time) {
  markedTime_ = time;
  PlaceMarkers();
  replot(rpQueuedReplot);
}

void StackedTimePlot::PlaceMarkers() {
  for (const Row& row : rows_) {
    row.marker->setVisible(markedTime_.has_value());
    if (!markedTime_) continue;
    row.marker->point1->setCoords(*markedTime_, 0);
    row.marker->point2->setCoords(*markedTime_, 1);
  }
}

std::optional<StackedTimePlot::Hit> StackedTimePlot::PointAt(QPointF pos) const {
  if (series_ == nullptr) return std::nullopt;
  for (const Row& row : rows_) {
    if (!row.rect->rect().contains(pos.toPoint())) continue;
    const QCPAxis* time = TimeAxisOf(row.rect);
    const QCPAxis* value = ValueAxisOf(row.rect);
    const bool bars = style_ == PlotStyle::kBars;
    const double reach = bars ? kBarHitPixels : kLineHitPixels;
    const double from = time->pixelToCoord(pos.x() - reach);
    const double to = time->pixelToCoord(pos.x() + reach);
    IndexRange near = PointsIn(series_->times(), std::min(from, to), std::max(from, to));
    near.end = std::min(near.end, near.begin + kMostHitCandidates);
    const double base = value->coordToPixel(0);
    std::optional<Hit> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t point = near.begin; point < near.end; ++point) {
      const double dx = std::abs(time->coordToPixel(series_->time(point)) - pos.x());
      const double y = value->coordToPixel(series_->value(row.channel, point));
      double dy = std::abs(y - pos.y());
      // A bar counts anywhere between its base and its value.
      if (bars && pos.y() >= std::min(base, y) && pos.y() <= std::max(base, y)) dy = 0;
      const double distance = std::hypot(dx, dy);
      if (distance <= reach && distance < bestDistance) {
        bestDistance = distance;
        best = Hit{point, row.channel};
      }
    }
    return best;
  }
  return std::nullopt;
}

QString StackedTimePlot::TipAt(QPointF pos) const {
  const std::optional<Hit> hit = PointAt(pos);
  if (!hit || !tipProvider_) return {};
  return tipProvider_(hit->point, hit->channel);
}

void StackedTimePlot::mousePressEvent(QMouseEvent* event) {
  // Shift+drag draws a band to zoom to; a plain drag pans.
  setSelectionRectMode(event->modifiers().testFlag(Qt::ShiftModifier) ? QCP::srmZoom
                                                                      : QCP::srmNone);
  PointingPlot::mousePressEvent(event);
}

void StackedTimePlot::Clicked(QPointF pos, Qt::KeyboardModifiers modifiers) {
  if (modifiers.testFlag(Qt::ShiftModifier)) return;  // the end of a band
  if (const std::optional<Hit> hit = PointAt(pos)) emit pointClicked(hit->point);
}

}  // namespace tovrik
