// The channel chart: see channel_chart.h.
#include "window/channel_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <type_traits>

#include "base/number_format.h"
#include "decoding/channels.h"
#include "session/qt_text.h"
#include "window/browser_text.h"

namespace tovrik {
namespace {

const QColor kSeriesFill(64, 96, 192);
const QColor kSeriesPen(0, 0, 128);
const QColor kMarkFill(230, 40, 40);  // the shown record
const QColor kMarkPen(128, 0, 0);
constexpr double kMarkPointSize = 7;
constexpr double kBarWidth = 0.8;    // in categories
constexpr int kLabelGapPixels = 12;  // between two category labels
constexpr double kValueMarginShare = 0.05;
constexpr double kHitSlopPixels = 2;   // beside a bar that still counts as on it
constexpr double kPointHitPixels = 6;  // from a point of the line

// The value of every raw byte of `channel`: one conversion per byte value, not per record.
std::array<double, 256> ChannelTable(std::size_t channel) {
  std::array<double, 256> table{};
  for (std::size_t raw = 0; raw < table.size(); ++raw) {
    table[raw] = ConvertChannel(channel, static_cast<std::uint8_t>(raw));
  }
  return table;
}

static_assert(CategoryText::kMaxLength >= TelemetryRecord::kMaxRxTimeLength,
              "a category keeps its record's whole receive time");

}  // namespace

ChannelChart::ChannelChart(QWidget* parent)
    : PointingPlot(TipTiming::kOnHover, parent),
      bars_(new BarSeries(xAxis, yAxis)),
      line_(new ClippedGraph(xAxis, yAxis)),
      markBar_(new QCPBars(xAxis, yAxis)),
      markPoint_(new QCPGraph(xAxis, yAxis)),
      ticker_(new CategoryTicker(&RowLabel)) {
  xAxis->setTicker(ticker_);
  xAxis->grid()->setVisible(false);
  xAxis->setSubTicks(false);
  yAxis->setSubTicks(false);
  setLocale(QLocale());
  bars_->setWidthType(QCPBars::wtPlotCoords);
  bars_->setWidth(kBarWidth);
  bars_->setBrush(kSeriesFill);
  bars_->setPen(QPen(kSeriesPen, kBarPenWidth));
  bars_->setAntialiased(false);
  line_->setPen(QPen(kSeriesFill, kLinePenWidth));
  line_->setAntialiased(false);
  line_->setVisible(false);
  line_->SetCutMargin(kLinePenWidth);
  // The marker has a buffered layer of its own: moving it repaints it alone, not the bars.
  addLayer(QStringLiteral("marker"), layer(QStringLiteral("main")), QCustomPlot::limAbove);
  markLayer_ = layer(QStringLiteral("marker"));
  markLayer_->setMode(QCPLayer::lmBuffered);
  markBar_->setLayer(markLayer_);
  markPoint_->setLayer(markLayer_);
  markBar_->setWidthType(QCPBars::wtPlotCoords);
  markBar_->setWidth(kBarWidth);
  markBar_->setBrush(kMarkFill);
  markBar_->setPen(QPen(kMarkPen, kBarPenWidth));
  markBar_->setAntialiased(false);
  markPoint_->setLineStyle(QCPGraph::lsNone);
  markPoint_->setScatterStyle(
      QCPScatterStyle(QCPScatterStyle::ssDisc, kMarkPen, kMarkFill, kMarkPointSize));
  xAxis->setRange(0, 1);
  yAxis->setRange(0, 1);
  // The wheel and dragging move along the categories only.
  setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  axisRect()->setRangeDrag(Qt::Horizontal);
  axisRect()->setRangeZoom(Qt::Horizontal);
  connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
          &ChannelChart::KeepKeyRangeInside);
}

void ChannelChart::SetLabelFont(const QFont& font) {
  xAxis->setTickLabelFont(font);
  yAxis->setTickLabelFont(font);
}

int ChannelChart::FittingLabelCount() const {
  const QFontMetrics metrics(xAxis->tickLabelFont());
  const int labelWidth = metrics.horizontalAdvance(QStringLiteral("00:00:00")) + kLabelGapPixels;
  const int axisWidth = std::max(axisRect()->width(), width() - 2 * labelWidth);
  return std::max(1, axisWidth / labelWidth);
}

QCPRange ChannelChart::FullKeyRange() const {
  const std::size_t rows = ticker_->categoryCount();
  if (rows == 0) return QCPRange(0, 1);
  return QCPRange(0.5, static_cast<double>(rows) + 0.5);
}

void ChannelChart::Draw(const LoadState& state, int channel, ChartStyle style) {
  DrawSeries(state, channel, style, true);
}

void ChannelChart::Redraw(const LoadState& state, int channel, ChartStyle style) {
  DrawSeries(state, channel, style, ticker_->categoryCount() != state.Records.size());
}

void ChannelChart::DrawSeries(const LoadState& state, int channel, ChartStyle style,
                              bool newCategories) {
  const int shownChannel = channel_;
  style_ = style;
  channel_ = std::clamp(channel, 0, int{kChannelCount} - 1);
  const bool asBars = style == ChartStyle::kBars;
  bars_->setVisible(asBars);
  line_->setVisible(!asBars);
  bars_->setPen(QPen(kSeriesPen, kBarPenWidth));
  line_->setPen(QPen(kSeriesFill, kLinePenWidth));
  if (newCategories) {
    ticker_->ClearTexts();
    ticker_->ReserveTexts(state.Records.size());
    bars_->data()->clear();
    line_->data()->clear();
    barsChannel_ = kNoChannel;
    lineChannel_ = kNoChannel;
  }
  // Each style keeps its points while the other is shown: a "B" toggle back to them reads only
  // the records appended since. Another channel reads every record for its value range, and
  // its values go into the points in place.
  int& held = asBars ? barsChannel_ : lineChannel_;
  std::size_t first = 0;
  if (newCategories || channel_ != shownChannel) {
    lowest_ = 0;
    highest_ = 0;
  } else if (held == channel_) {
    first = ShownPointCount();
  }
  TakeRange(state, first, newCategories);
  held = channel_;
  SetAxes(true);
  PlaceMarker();
  replot(rpQueuedReplot);
}

void ChannelChart::Append(const LoadState& state, std::size_t first) {
  const std::size_t shown = ticker_->categoryCount();
  if (first != shown || first > state.Records.size()) {  // not the continuation of the chart
    Draw(state, channel_, style_);
    return;
  }
  if (first == state.Records.size()) return;
  const bool showingAll = xAxis->range() == FullKeyRange();
  TakeRange(state, first, true);
  SetAxes(showingAll);
  PlaceMarker();
  replot(rpQueuedReplot);
}

void ChannelChart::SetMarked(std::optional<std::size_t> index) {
  if (index == marked_) return;
  marked_ = index;
  PlaceMarker();
  markLayer_->replot();
}

// The marked record's bar (in bar mode) and point, where it is among the categories shown.
void ChannelChart::PlaceMarker() {
  markBar_->data()->clear();
  markPoint_->data()->clear();
  markBar_->setVisible(style_ == ChartStyle::kBars);
  if (!marked_ || *marked_ >= ticker_->categoryCount()) return;
  const double key = static_cast<double>(*marked_ + 1);
  const double value = ValueOf(*marked_);
  if (style_ == ChartStyle::kBars) markBar_->addData(key, value);
  markPoint_->addData(key, value);
}

// Records [first, end) of `state` into the shown series, and onto the end of the category
// axis with `newCategories`. Points the series holds already (a redraw of the same records
// in another channel) take their new values in place; keys stay 1, 2, ...
void ChannelChart::TakeRange(const LoadState& state, std::size_t first, bool newCategories) {
  const RecordStore& records = state.Records;
  const std::array<double, 256> table = ChannelTable(static_cast<std::size_t>(channel_));
  const auto index = static_cast<std::size_t>(channel_);
  double lowest = lowest_;
  double highest = highest_;
  const auto fill = [&](auto& points) {
    using Point = std::remove_reference_t<decltype(*points.begin())>;
    const std::size_t held = std::min(static_cast<std::size_t>(points.size()), records.size());
    auto point = points.begin() + static_cast<qsizetype>(std::min(first, held));
    std::size_t i = first;
    for (; i < held; ++i, ++point) {
      const double value = table[records[i].Values.raw[index]];
      point->value = value;
      lowest = std::min(lowest, value);
      highest = std::max(highest, value);
    }
    if (i == records.size()) return;
    QVector<Point> added;
    added.reserve(static_cast<qsizetype>(records.size() - i));
    for (; i < records.size(); ++i) {
      const double value = table[records[i].Values.raw[index]];
      added.append(Point(static_cast<double>(i + 1), value));
      lowest = std::min(lowest, value);
      highest = std::max(highest, value);
    }
    points.add(added, true);
  };
  if (style_ == ChartStyle::kBars) {
    fill(*bars_->data());
  } else {
    fill(*line_->data());
  }
  lowest_ = lowest;
  highest_ = highest;
  if (newCategories) {
    for (std::size_t i = first; i < records.size(); ++i)
      ticker_->AppendText(state.RxTime(records[i]));
  }
}

// Label spacing, label direction and value range for the categories now held; the key range
// showing all of them when `showAll`.
void ChannelChart::SetAxes(bool showAll) {
  const std::size_t rows = ticker_->categoryCount();
  ticker_->SetStep(LabelStep(rows));
  // Forty labels side by side do not fit the chart's width; upright they do.
  xAxis->setTickLabelRotation(ticker_->step() > 0 ? -90 : 0);
  ticker_->setTickCount(FittingLabelCount());
  if (showAll) xAxis->setRange(FullKeyRange());
  if (rows == 0) {
    yAxis->setRange(0, 1);
    return;
  }
  const double lowest = lowest_;
  const double highest = highest_ == lowest_ ? lowest_ + 1 : highest_;  // all values 0
  const double margin = (highest - lowest) * kValueMarginShare;
  yAxis->setRange(lowest < 0 ? lowest - margin : 0, highest > 0 ? highest + margin : 0);
}

void ChannelChart::ShowAll() {
  xAxis->setRange(FullKeyRange());
  replot(rpQueuedReplot);
}

// Wheel and drag never leave the categories, nor zoom in below kFewestShownCategories.
void ChannelChart::KeepKeyRangeInside(const QCPRange& range) {
  if (clamping_) return;
  constexpr double kSlack = 1e-9;
  const QCPRange all = FullKeyRange();
  const double fewest = std::min(kFewestShownCategories, all.size());
  if (range.lower >= all.lower - kSlack && range.upper <= all.upper + kSlack &&
      range.size() >= fewest - kSlack) {
    return;
  }
  const double size = std::clamp(range.size(), fewest, all.size());
  const double lower = std::clamp(range.center() - size / 2, all.lower, all.upper - size);
  clamping_ = true;
  xAxis->setRange(lower, lower + size);
  clamping_ = false;
}

std::size_t ChannelChart::ShownPointCount() const {
  const int count = style_ == ChartStyle::kBars ? bars_->data()->size() : line_->data()->size();
  return static_cast<std::size_t>(count);
}

double ChannelChart::ValueOf(std::size_t index) const {
  const auto at = static_cast<int>(index);
  return style_ == ChartStyle::kBars ? bars_->data()->at(at)->value : line_->data()->at(at)->value;
}

std::optional<std::size_t> ChannelChart::RecordAt(QPointF pos) const {
  const std::size_t count = ticker_->categoryCount();
  if (count == 0 || !axisRect()->rect().contains(pos.toPoint())) return std::nullopt;
  const bool asBars = style_ == ChartStyle::kBars;
  const BarSeries::Columns columns = bars_->PixelColumns();
  const bool dense = asBars && columns.dense;
  const int cursorColumn = static_cast<int>(std::floor(pos.x() - columns.first));
  // The categories near enough to the cursor to be pointed at.
  const double reach =
      dense ? 2.0 : (asBars ? kHitSlopPixels : kPointHitPixels);  // pixels either side
  double from = xAxis->pixelToCoord(pos.x() - reach);
  double to = xAxis->pixelToCoord(pos.x() + reach);
  if (from > to) std::swap(from, to);
  const double halfBar = asBars ? kBarWidth / 2 : 0;
  const auto first = static_cast<std::int64_t>(std::max(1.0, std::ceil(from - halfBar)));
  const auto last =
      static_cast<std::int64_t>(std::min(static_cast<double>(count), std::floor(to + halfBar)));

  const double base = yAxis->coordToPixel(0);
  std::optional<std::size_t> best;
  std::pair<double, double> bestScore{std::numeric_limits<double>::infinity(), 0};
  for (std::int64_t key = first; key <= last; ++key) {
    const auto index = static_cast<std::size_t>(key - 1);
    const double y = yAxis->coordToPixel(ValueOf(index));
    std::pair<double, double> score;
    if (asBars) {
      // Horizontally: the pixel column the bar is drawn in, or the bar's own width.
      double aside = 0;
      if (dense) {
        aside = std::abs(bars_->ColumnOf(static_cast<double>(key), columns) - cursorColumn);
        if (aside > 1) continue;
      } else {
        const double left = xAxis->coordToPixel(static_cast<double>(key) - halfBar);
        const double right = xAxis->coordToPixel(static_cast<double>(key) + halfBar);
        aside = std::max({0.0, std::min(left, right) - pos.x(), pos.x() - std::max(left, right)});
        if (aside > kHitSlopPixels) continue;
        aside = std::ceil(aside);
      }
      // Vertically: between the base and the value.
      if (pos.y() < std::min(base, y) - kHitSlopPixels ||
          pos.y() > std::max(base, y) + kHitSlopPixels) {
        continue;
      }
      score = {aside, std::abs(pos.y() - y)};
    } else {
      const double distance =
          std::hypot(xAxis->coordToPixel(static_cast<double>(key)) - pos.x(), y - pos.y());
      if (distance > kPointHitPixels) continue;
      score = {0, distance};
    }
    if (score < bestScore) {
      bestScore = score;
      best = index;
    }
  }
  return best;
}

QString ChannelChart::RecordTip(std::size_t index) const {
  if (index >= ticker_->categoryCount()) return {};
  return ChartTipText(static_cast<qint64>(index + 1), ticker_->text(index),
                      ValueText(ValueOf(index), QLocale().decimalPoint()),
                      kChannels[static_cast<std::size_t>(channel_)].unit);
}

QString ChannelChart::TipAt(QPointF pos) const {
  const std::optional<std::size_t> record = RecordAt(pos);
  return record ? RecordTip(*record) : QString();
}

void ChannelChart::Clicked(QPointF pos, Qt::KeyboardModifiers /*modifiers*/) {
  if (const std::optional<std::size_t> record = RecordAt(pos)) emit recordClicked(*record);
}

}  // namespace tovrik
