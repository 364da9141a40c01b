// Bars drawn as pixel columns when dense: see bar_series.h.
#include "window/qcp/bar_series.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tovrik {

BarSeries::Columns BarSeries::PixelColumns() const {
  const QCPAxis* keyAxis = mKeyAxis.data();
  if (keyAxis == nullptr) return {};
  const QCPRange range = keyAxis->range();
  const double left = keyAxis->coordToPixel(range.lower);
  const double right = keyAxis->coordToPixel(range.upper);
  Columns columns;
  columns.first = std::min(left, right);
  columns.count = static_cast<int>(std::ceil(std::abs(right - left))) + 1;
  columns.lower = range.lower;
  columns.offset = left - columns.first;
  columns.pixelsPerKey = range.size() > 0 ? (right - left) / range.size() : 0;
  QCPBarsDataContainer::const_iterator begin;
  QCPBarsDataContainer::const_iterator end;
  getVisibleDataBounds(begin, end);
  columns.dense = end - begin > columns.count;
  return columns;
}

// Dense: the lowest and highest value of each column's bars, in plot coordinates, then one
// line per column from the base to the farther of them; only those ends become pixels.
void BarSeries::draw(QCPPainter* painter) {
  QCPAxis* keyAxis = mKeyAxis.data();
  QCPAxis* valueAxis = mValueAxis.data();
  if (keyAxis == nullptr || valueAxis == nullptr || mDataContainer->isEmpty()) return;
  const Columns layout = PixelColumns();
  if (!layout.dense) {  // bars of a pixel or more: drawn one by one
    QCPBars::draw(painter);
    return;
  }
  QCPBarsDataContainer::const_iterator begin;
  QCPBarsDataContainer::const_iterator end;
  getVisibleDataBounds(begin, end);
  if (begin == end) return;
  const auto columns = static_cast<std::size_t>(layout.count);
  std::vector<double> lowest(columns, std::numeric_limits<double>::infinity());
  std::vector<double> highest(columns, -std::numeric_limits<double>::infinity());
  // The keys are sorted, so a column's bars come one after another: their extremes are taken
  // in registers and stored once per column, not once per bar.
  std::size_t current = static_cast<std::size_t>(ColumnOf(begin->key, layout));
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  for (auto it = begin; it != end; ++it) {
    const auto column = static_cast<std::size_t>(ColumnOf(it->key, layout));
    if (column != current) {
      lowest[current] = std::min(lowest[current], low);
      highest[current] = std::max(highest[current], high);
      current = column;
      low = it->value;
      high = it->value;
      continue;
    }
    low = std::min(low, it->value);
    high = std::max(high, it->value);
  }
  lowest[current] = std::min(lowest[current], low);
  highest[current] = std::max(highest[current], high);
  const double base = baseValue();
  QVector<QLineF> lines;
  lines.reserve(static_cast<qsizetype>(columns));
  for (std::size_t column = 0; column < columns; ++column) {
    if (lowest[column] > highest[column]) continue;  // no bar
    const double from = valueAxis->coordToPixel(std::min(base, lowest[column]));
    const double to = valueAxis->coordToPixel(std::max(base, highest[column]));
    if (from == to) continue;  // only bars of the base value
    const double x = layout.first + static_cast<double>(column) + 0.5;
    lines.append(QLineF(x, std::min(from, to), x, std::max(from, to)));
  }
  applyDefaultAntialiasingHint(painter);
  painter->setPen(mPen);
  painter->drawLines(lines);
}

}  // namespace tovrik
