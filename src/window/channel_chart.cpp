// The channel chart: see channel_chart.h.
#include "window/channel_chart.h"

#include <algorithm>
#include <cmath>

#include "decoding/channels.h"
#include "decoding/fixed_decimal.h"
#include "window/browser_text.h"

namespace tovrik {
namespace {

const QColor kSeriesFill(64, 96, 192);
const QColor kSeriesPen(0, 0, 128);
constexpr double kBarWidth = 0.8;    // in categories
constexpr int kLabelGapPixels = 12;  // between two category labels
constexpr double kValueMarginShare = 0.05;

}  // namespace

int LabelStep(std::size_t rows) {
  if (rows <= kAutoLabelRows) return 0;
  return static_cast<int>(RoundHalfEven(static_cast<double>(rows) / kAutoLabelRows));
}

double CategoryTicker::getTickStep(const QCPRange& /*range*/) {
  if (step_ > 0) return step_;
  const auto fitting = static_cast<std::size_t>(std::max(1, tickCount()));
  return static_cast<double>(std::max<std::size_t>(1, (labels_.size() + fitting - 1) / fitting));
}

int CategoryTicker::getSubTickCount(double /*tickStep*/) { return 0; }

QString CategoryTicker::getTickLabel(double tick, const QLocale& /*locale*/, QChar /*formatChar*/,
                                     int /*precision*/) {
  const auto category = static_cast<std::int64_t>(std::llround(tick));
  if (category < 1 || category > static_cast<std::int64_t>(labels_.size())) return {};
  const std::string& label = labels_[static_cast<std::size_t>(category - 1)];
  return QString::fromLatin1(label.data(), static_cast<qsizetype>(label.size()));
}

QVector<double> CategoryTicker::createTickVector(double tickStep, const QCPRange& range) {
  QVector<double> ticks;
  const auto step = static_cast<std::int64_t>(std::max(1.0, std::round(tickStep)));
  const auto count = static_cast<std::int64_t>(labels_.size());
  // Categories 1, 1 + step, 1 + 2 step, ... that lie in the range.
  std::int64_t skipped = 0;
  if (range.lower > 1) skipped = static_cast<std::int64_t>(std::ceil((range.lower - 1) / step));
  for (std::int64_t category = 1 + skipped * step; category <= count && category <= range.upper;
       category += step) {
    ticks.append(static_cast<double>(category));
  }
  return ticks;
}

void BarSeries::draw(QCPPainter* painter) {
  QCPAxis* keyAxis = mKeyAxis.data();
  QCPAxis* valueAxis = mValueAxis.data();
  if (keyAxis == nullptr || valueAxis == nullptr || mDataContainer->isEmpty()) return;
  const double left = keyAxis->coordToPixel(keyAxis->range().lower);
  const double right = keyAxis->coordToPixel(keyAxis->range().upper);
  const auto columns = static_cast<int>(std::ceil(std::abs(right - left))) + 1;
  QCPBarsDataContainer::const_iterator begin;
  QCPBarsDataContainer::const_iterator end;
  getVisibleDataBounds(begin, end);
  if (end - begin <= columns) {  // bars of a pixel or more: drawn one by one
    QCPBars::draw(painter);
    return;
  }
  const double first = std::min(left, right);
  const double base = valueAxis->coordToPixel(baseValue());
  std::vector<double> top(static_cast<std::size_t>(columns), base);
  std::vector<double> bottom(static_cast<std::size_t>(columns), base);
  for (auto it = begin; it != end; ++it) {
    const auto column = static_cast<std::size_t>(
        std::clamp(std::floor(keyAxis->coordToPixel(it->key) - first), 0.0, columns - 1.0));
    const double value = valueAxis->coordToPixel(it->value);
    top[column] = std::min(top[column], value);
    bottom[column] = std::max(bottom[column], value);
  }
  QVector<QLineF> lines;
  lines.reserve(columns);
  for (std::size_t column = 0; column < top.size(); ++column) {
    if (top[column] == bottom[column]) continue;  // no bar, or only bars of the base value
    const double x = first + static_cast<double>(column) + 0.5;
    lines.append(QLineF(x, top[column], x, bottom[column]));
  }
  applyDefaultAntialiasingHint(painter);
  painter->setPen(mPen);
  painter->drawLines(lines);
}

void LineSeries::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const {
  if (painter->pen().style() == Qt::NoPen || lines.size() < 2) return;
  QVector<QLineF> segments;
  segments.reserve(lines.size() - 1);
  for (qsizetype i = 1; i < lines.size(); ++i) segments.append(QLineF(lines[i - 1], lines[i]));
  applyDefaultAntialiasingHint(painter);
  painter->setBrush(Qt::NoBrush);
  painter->drawLines(segments);
}

ChannelChart::ChannelChart(QWidget* parent)
    : QCustomPlot(parent),
      bars_(new BarSeries(xAxis, yAxis)),
      line_(new LineSeries(xAxis, yAxis)),
      ticker_(new CategoryTicker) {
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
  xAxis->setRange(0, 1);
  yAxis->setRange(0, 1);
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

void ChannelChart::Draw(const LoadState& state, int channel, ChartStyle style) {
  style_ = style;
  const RecordStore& records = state.Records;
  const std::size_t rows = records.size();
  const auto index = static_cast<std::size_t>(std::clamp(channel, 0, int{kChannelCount} - 1));

  QVector<double> keys(static_cast<qsizetype>(rows));
  QVector<double> values(static_cast<qsizetype>(rows));
  std::vector<std::string> labels;
  labels.reserve(rows);
  double lowest = 0;
  double highest = 0;
  for (std::size_t i = 0; i < rows; ++i) {
    const double value = records[i].Values[index];
    keys[static_cast<qsizetype>(i)] = static_cast<double>(i + 1);
    values[static_cast<qsizetype>(i)] = value;
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
    labels.emplace_back(RowLabel(records[i].RxTime()));
  }

  const bool asBars = style == ChartStyle::kBars;
  bars_->setVisible(asBars);
  line_->setVisible(!asBars);
  bars_->setPen(QPen(kSeriesPen, kBarPenWidth));
  line_->setPen(QPen(kSeriesFill, kLinePenWidth));
  if (asBars) {
    bars_->setData(keys, values, true);
    line_->data()->clear();
  } else {
    line_->setData(keys, values, true);
    bars_->data()->clear();
  }

  ticker_->SetLabels(std::move(labels));
  ticker_->SetStep(LabelStep(rows));
  // Forty labels side by side do not fit the chart's width; upright they do.
  xAxis->setTickLabelRotation(ticker_->step() > 0 ? -90 : 0);
  ticker_->setTickCount(FittingLabelCount());
  if (rows == 0) {
    xAxis->setRange(0, 1);
    yAxis->setRange(0, 1);
  } else {
    xAxis->setRange(0.5, static_cast<double>(rows) + 0.5);
    if (highest == lowest) highest = lowest + 1;  // all values 0
    const double margin = (highest - lowest) * kValueMarginShare;
    yAxis->setRange(lowest < 0 ? lowest - margin : 0, highest > 0 ? highest + margin : 0);
  }
  replot(rpQueuedReplot);
}

}  // namespace tovrik
