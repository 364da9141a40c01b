// The stacked plots over time under the pointer and the keys: markers, the crosshair and the
// band, the value axes' zoom, the mouse, the wheel and the keys, and what a point is.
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

// PointAt counts a point as hit when the straight pixel distance from the pointer, the hypotenuse
// of both offsets, is at most this. In bar style the vertical offset drops to zero all along the
// bar, so a narrower reach is used there.
constexpr double kLineHitPixels = 6;  // from a point of the line
constexpr double kBarHitPixels = 3;   // beside a bar
// PointAt tests at most this many points of the window in time order. Points beyond them are never
// hit, however close they are.
constexpr std::size_t kMostHitCandidates = 200000;
// A notch of 120 units gives factor 0.85, shrinking the value range to 85% around the pointer. A
// notch the other way gives 1/0.85, about 1.18.
constexpr double kWheelZoomFactor = 0.85;   // a wheel step, as the time axis takes it
constexpr double kKeyZoomFactor = 0.8;      // "+"; "-" the inverse
constexpr double kKeyPanShare = 0.1;        // Left, Right
constexpr double kReadoutReachPixels = 12;  // the crosshair names a point this close ...
// PointNear takes whichever reach is larger. For example, 3600 s over 1200 px is 3 s per pixel, so
// 12 px is 36 s.
constexpr double kReadoutReachSeconds = kPassGapSeconds / 2;  // ... or as close in time

}  // namespace

// Gives the red graph for kRed and the yellow graph for any other band.
QCPGraph* StackedTimePlot::rowLimitGraph(std::size_t row, LimitBand band) const {
  return band == LimitBand::kRed ? traces_[row].red : traces_[row].yellow;
}

// Stores the time, moves the markers, and queues a full replot.
void StackedTimePlot::SetMarkedTime(std::optional<double> time) {
  markedTime_ = time;
  PlaceMarkers();
  replot(rpQueuedReplot);
}

// Each marker is a line from (time, 0) to (time, 1). When no time is marked it is only hidden, and
// its old coordinates stay.
void StackedTimePlot::PlaceMarkers() {
  for (const Pane& pane : panes_) {
    pane.marker->setVisible(markedTime_.has_value());
    if (!markedTime_) continue;
    pane.marker->point1->setCoords(*markedTime_, 0);
    pane.marker->point2->setCoords(*markedTime_, 1);
  }
}

// With no data the crosshair is always cleared. An unchanged time returns before any work, and
// only the crosshair layer is redrawn, not the whole plot.
void StackedTimePlot::SetCrosshair(std::optional<double> time) {
  if (empty()) time.reset();
  if (time == crosshair_) return;
  crosshair_ = time;
  PlaceCrosshair();
  ReplotCrosshairLayer();
}

// lower_bound needs times_ sorted, which Append keeps. Only the first time not below `time` and
// its predecessor can be nearest; a tie keeps the predecessor. For example, with times 10, 20, 30
// and time 24, `at` is 30, and 20 wins at distance 4 against 6.
std::optional<std::size_t> StackedTimePlot::PointNear(double time) const {
  if (empty() || panes_.empty()) return std::nullopt;
  const std::span<const double> times = series_->times();
  const auto at = std::lower_bound(times.begin(), times.end(), time);
  std::optional<std::size_t> best;
  double bestDistance = std::numeric_limits<double>::infinity();
  // At the start both candidates are `at`. At the end the second candidate is skipped.
  for (auto it : {at - (at == times.begin() ? 0 : 1), at}) {
    if (it == times.end()) continue;
    const double distance = std::abs(*it - time);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<std::size_t>(it - times.begin());
    }
  }
  // Seconds per pixel come from the first pane's width. The clamp to 1 keeps a collapsed pane from
  // dividing by zero.
  const double pixelSeconds = range_.size() / std::max(1, panes_.front().rect->width());
  if (bestDistance > std::max(kReadoutReachSeconds, kReadoutReachPixels * pixelSeconds)) {
    return std::nullopt;
  }
  return best;
}

// The crosshair in every plot, and beside it in each plot the value of the point nearest
// to its time, one line per channel.
void StackedTimePlot::PlaceCrosshair() {
  // One point index serves every trace, since all channels share the series' times.
  const std::optional<std::size_t> point = crosshair_ ? PointNear(*crosshair_) : std::nullopt;
  for (const Pane& pane : panes_) {
    pane.crosshair->setVisible(crosshair_.has_value());
    if (!crosshair_) continue;
    pane.crosshair->point1->setCoords(*crosshair_, 0);
    pane.crosshair->point2->setCoords(*crosshair_, 1);
  }
  for (Trace& trace : traces_) {
    const bool shown = crosshair_ && point.has_value();
    trace.readout->setVisible(shown);
    if (!shown) continue;
    // Readouts in a pane stack by trace.inPane. With a font height of 14 the line step is 17, so
    // the third channel (inPane 2) sits at top + 37.
    const QRect area = panes_[trace.pane].rect->rect();
    const double x = TimeAxisOf(panes_[trace.pane].rect)->coordToPixel(*crosshair_);
    const Channel& info = kChannels[trace.channel];
    trace.readout->setText(
        ValueWithUnit(series_->value(trace.channel, *point), info.unit, decimalSeparator_));
    const double lineHeight = QFontMetricsF(trace.readout->font()).height() + 3;
    const double y = area.top() + 3 + lineHeight * static_cast<double>(trace.inPane);
    // Right of the line, or left of it near the right edge.
    const bool left = x > area.right() - 90;
    // Near the right edge the text is right-aligned, so it ends 4 px left of the line instead of
    // starting 4 px right of it.
    trace.readout->setPositionAlignment((left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    trace.readout->position->setCoords(left ? x - 4 : x + 4, y);
  }
}

// Empty while the readout is hidden, so a stale text is never returned.
QString StackedTimePlot::rowReadout(std::size_t row) const {
  const QCPItemText* readout = traces_[row].readout;
  return readout->visible() ? readout->text() : QString();
}

// Ordered so a band dragged leftwards still has lower below upper. nullopt means no band drag is
// under way.
std::optional<QCPRange> StackedTimePlot::band() const {
  if (!bandStart_) return std::nullopt;
  return QCPRange(std::min(*bandStart_, bandEnd_), std::max(*bandStart_, bandEnd_));
}

void StackedTimePlot::PlaceBand() {
  const std::optional<QCPRange> shown = band();
  for (const Pane& pane : panes_) {
    pane.band->setVisible(shown.has_value());
    if (!shown) continue;
    pane.band->topLeft->setCoords(shown->lower, 0);
    pane.band->bottomRight->setCoords(shown->upper, 1);
  }
}

// Redraws only the crosshair layer, and does nothing if that layer does not exist.
void StackedTimePlot::ReplotCrosshairLayer() {
  if (QCPLayer* crosshair = layer(CrosshairLayer())) crosshair->replot();
}

// The first pane whose rectangle holds the position rounded to whole pixels.
std::optional<std::size_t> StackedTimePlot::PaneAt(QPointF pos) const {
  for (std::size_t p = 0; p < panes_.size(); ++p) {
    if (panes_[p].rect->rect().contains(pos.toPoint())) return p;
  }
  return std::nullopt;
}

// Returns the index of the first visible value axis under the position, or none when the plot has
// no data.
std::optional<std::size_t> StackedTimePlot::ValueAxisAt(QPointF pos) const {
  if (empty()) return std::nullopt;
  for (std::size_t t = 0; t < traces_.size(); ++t) {
    if (traces_[t].value->visible() && traces_[t].value->getPartAt(pos) != QCPAxis::spNone) {
      return t;
    }
  }
  return std::nullopt;
}

// Empty, inverted or non-finite ranges are ignored without any change. A kept range is stored per
// channel, and Refresh then prefers it over the range derived from the statistics.
void StackedTimePlot::SetFixedRange(std::size_t trace, QCPRange range) {
  if (!(range.lower < range.upper) || !std::isfinite(range.lower) || !std::isfinite(range.upper)) {
    return;
  }
  valueRanges_[traces_[trace].channel] = range;
  traces_[trace].value->setRange(range);
  PlaceCrosshair();
  replot(rpQueuedReplot);
}

// Keeps the value under `y` in place. For example, range 0..100 with the pointer at 40 and factor
// 0.85 gives 6..91.
void StackedTimePlot::ZoomValues(std::size_t trace, double factor, double y) {
  QCPAxis* axis = traces_[trace].value;
  const double centre = axis->pixelToCoord(y);
  const QCPRange range = axis->range();
  SetFixedRange(trace, QCPRange(centre + (range.lower - centre) * factor,
                                centre + (range.upper - centre) * factor));
  emit valueRangeChanged(traces_[trace].channel);
}

void StackedTimePlot::mousePressEvent(QMouseEvent* event) {
  const QPointF pos = event->position();
  if (event->button() == Qt::LeftButton) {
    if (const std::optional<std::size_t> trace = ValueAxisAt(pos)) {
      // The start y and range are kept, so each move shifts from the start rather than adding up
      // rounding steps.
      valueDrag_ = ValueDrag{*trace, pos.y(), traces_[*trace].value->range()};
      event->accept();
      return;
    }
    // Shift+drag draws a band to zoom to, in every plot.
    if (event->modifiers().testFlag(Qt::ShiftModifier) && PaneAt(pos) && !empty()) {
      const QCPAxis* time = TimeAxisOf(panes_[*PaneAt(pos)].rect);
      bandStart_ = time->pixelToCoord(pos.x());
      bandEnd_ = *bandStart_;
      PlaceBand();
      ReplotCrosshairLayer();
      event->accept();
      return;
    }
  }
  PointingPlot::mousePressEvent(event);
}

void StackedTimePlot::mouseMoveEvent(QMouseEvent* event) {
  const QPointF pos = event->position();
  if (valueDrag_) {
    const Trace& trace = traces_[valueDrag_->trace];
    // For example, 0..100 over a 200 px pane, dragged 20 px down, shifts by 10 to 10..110, so the
    // data follow the pointer.
    const double perPixel =
        valueDrag_->startRange.size() / std::max(1, panes_[trace.pane].rect->height());
    const double shift = (pos.y() - valueDrag_->startY) * perPixel;
    SetFixedRange(valueDrag_->trace, QCPRange(valueDrag_->startRange.lower + shift,
                                              valueDrag_->startRange.upper + shift));
    return;
  }
  if (bandStart_) {
    // The end is read on the first pane's time axis, whatever pane the pointer is now over.
    bandEnd_ = TimeAxisOf(panes_.front().rect)->pixelToCoord(pos.x());
    PlaceBand();
    ReplotCrosshairLayer();
    return;
  }
  PointingPlot::mouseMoveEvent(event);
  // Outside every pane the crosshair is cleared.
  const std::optional<std::size_t> pane = PaneAt(pos);
  SetCrosshair(pane ? std::optional(TimeAxisOf(panes_[*pane].rect)->pixelToCoord(pos.x()))
                    : std::nullopt);
}

void StackedTimePlot::mouseReleaseEvent(QMouseEvent* event) {
  if (valueDrag_) {
    const std::size_t trace = valueDrag_->trace;
    // valueRangeChanged is emitted only if the drag actually moved the range.
    const bool moved = traces_[trace].value->range() != valueDrag_->startRange;
    valueDrag_.reset();
    if (moved) emit valueRangeChanged(traces_[trace].channel);
    return;
  }
  if (bandStart_) {
    const QCPRange chosen = *band();
    const QCPAxis* time = TimeAxisOf(panes_.front().rect);
    const double pixels =
        std::abs(time->coordToPixel(chosen.upper) - time->coordToPixel(chosen.lower));
    // The band is cleared before zooming, so it is never drawn over the new range.
    bandStart_.reset();
    PlaceBand();
    // A band no wider than the click slop counts as a click and changes nothing.
    if (pixels > kClickSlopPixels) {
      SetTimeRange(chosen);
      replot(rpQueuedReplot);
    } else {
      ReplotCrosshairLayer();
    }
    return;
  }
  PointingPlot::mouseReleaseEvent(event);
}

void StackedTimePlot::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    if (const std::optional<std::size_t> trace = ValueAxisAt(event->position())) {
      emit valueAxisDoubleClicked(traces_[*trace].channel);
      return;
    }
  }
  PointingPlot::mouseDoubleClickEvent(event);
}

void StackedTimePlot::wheelEvent(QWheelEvent* event) {
  const QPointF pos = event->position();
  // 120 units make one notch, so finer wheels give fractional steps and proportionally smaller
  // zooms.
  const double steps = event->angleDelta().y() / 120.0;
  const double factor = std::pow(kWheelZoomFactor, steps);
  if (const std::optional<std::size_t> trace = ValueAxisAt(pos)) {
    if (steps != 0) ZoomValues(*trace, factor, pos.y());
    event->accept();
    return;
  }
  // Ctrl+wheel zooms the value axis of every trace in the pane, each axis around its own value
  // under the pointer. The event is consumed even outside a pane.
  if (event->modifiers().testFlag(Qt::ControlModifier)) {
    if (const std::optional<std::size_t> pane = PaneAt(pos); pane && !empty()) {
      for (std::size_t t = 0; t < traces_.size(); ++t) {
        if (traces_[t].pane == *pane && steps != 0) ZoomValues(t, factor, pos.y());
      }
    }
    event->accept();
    return;
  }
  PointingPlot::wheelEvent(event);
}

// "+" narrows the time range to 80% and "-" widens it by 1.25. Left and Right pan by a tenth of
// the range, and Home shows everything. Other keys go to the base class unaccepted.
void StackedTimePlot::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:  // "+" without Shift on many keyboards
      ZoomTime(kKeyZoomFactor);
      break;
    case Qt::Key_Minus:
      ZoomTime(1 / kKeyZoomFactor);
      break;
    case Qt::Key_Left:
      PanTime(-kKeyPanShare);
      break;
    case Qt::Key_Right:
      PanTime(kKeyPanShare);
      break;
    case Qt::Key_Home:
      ShowAll();
      break;
    default:
      PointingPlot::keyPressEvent(event);
      return;
  }
  event->accept();
}

void StackedTimePlot::leaveEvent(QEvent* event) {
  SetCrosshair(std::nullopt);
  PointingPlot::leaveEvent(event);
}

// The pointer's ±reach in pixels becomes a time window, taken with min/max so a reversed axis
// still works. Across every trace of the pane the nearest point within reach wins, and a tie keeps
// the earlier trace and point.
std::optional<StackedTimePlot::Hit> StackedTimePlot::PointAt(QPointF pos) const {
  if (empty()) return std::nullopt;
  const std::optional<std::size_t> pane = PaneAt(pos);
  if (!pane) return std::nullopt;
  const QCPAxis* time = TimeAxisOf(panes_[*pane].rect);
  const bool bars = style_ == PlotStyle::kBars;
  const double reach = bars ? kBarHitPixels : kLineHitPixels;
  const double from = time->pixelToCoord(pos.x() - reach);
  const double to = time->pixelToCoord(pos.x() + reach);
  IndexRange near = PointsIn(series_->times(), std::min(from, to), std::max(from, to));
  near.end = std::min(near.end, near.begin + kMostHitCandidates);
  std::optional<Hit> best;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (const Trace& trace : traces_) {
    if (trace.pane != *pane) continue;
    const QCPAxis* value = trace.value;
    // The bars' base is the pixel of value 0.
    const double base = value->coordToPixel(0);
    for (std::size_t point = near.begin; point < near.end; ++point) {
      const double dx = std::abs(time->coordToPixel(series_->time(point)) - pos.x());
      const double y = value->coordToPixel(series_->value(trace.channel, point));
      double dy = std::abs(y - pos.y());
      // A bar counts anywhere between its base and its value.
      if (bars && pos.y() >= std::min(base, y) && pos.y() <= std::max(base, y)) dy = 0;
      const double distance = std::hypot(dx, dy);
      if (distance <= reach && distance < bestDistance) {
        bestDistance = distance;
        best = Hit{point, trace.channel};
      }
    }
  }
  return best;
}

// Empty when nothing is hit or no tip provider is set.
QString StackedTimePlot::TipAt(QPointF pos) const {
  const std::optional<Hit> hit = PointAt(pos);
  if (!hit || !tipProvider_) return {};
  return tipProvider_(hit->point, hit->channel);
}

void StackedTimePlot::Clicked(QPointF pos, Qt::KeyboardModifiers modifiers) {
  if (modifiers.testFlag(Qt::ShiftModifier)) return;  // the end of a band
  // The emitted index is the point's position in the series, not a record index.
  if (const std::optional<Hit> hit = PointAt(pos)) emit pointClicked(hit->point);
}

}  // namespace tovrik
