// Bars drawn as pixel columns when dense: see bar_series.h.
#include "window/qcp/bar_series.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tovrik {

BarSeries::Columns BarSeries::PixelColumns() const {
  const QCPAxis* keyAxis = mKeyAxis.data();
  if (keyAxis == nullptr) return {};
  const double left = keyAxis->coordToPixel(keyAxis->range().lower);
  const double right = keyAxis->coordToPixel(keyAxis->range().upper);
  Columns columns;
  columns.first = std::min(left, right);
  columns.count = static_cast<int>(std::ceil(std::abs(right - left))) + 1;
  QCPBarsDataContainer::const_iterator begin;
  QCPBarsDataContainer::const_iterator end;
  getVisibleDataBounds(begin, end);
  columns.dense = end - begin > columns.count;
  return columns;
}

int BarSeries::ColumnOf(double key, const Columns& columns) const {
  return static_cast<int>(std::clamp(std::floor(mKeyAxis->coordToPixel(key) - columns.first), 0.0,
                                     columns.count - 1.0));
}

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
  const double first = layout.first;
  const auto columns = static_cast<std::size_t>(layout.count);
  const double base = valueAxis->coordToPixel(baseValue());
  std::vector<double> top(columns, base);
  std::vector<double> bottom(columns, base);
  for (auto it = begin; it != end; ++it) {
    const auto column = static_cast<std::size_t>(ColumnOf(it->key, layout));
    const double value = valueAxis->coordToPixel(it->value);
    top[column] = std::min(top[column], value);
    bottom[column] = std::max(bottom[column], value);
  }
  QVector<QLineF> lines;
  lines.reserve(static_cast<qsizetype>(columns));
  for (std::size_t column = 0; column < top.size(); ++column) {
    if (top[column] == bottom[column]) continue;  // no bar, or only bars of the base value
    const double x = first + static_cast<double>(column) + 0.5;
    lines.append(QLineF(x, top[column], x, bottom[column]));
  }
  applyDefaultAntialiasingHint(painter);
  painter->setPen(mPen);
  painter->drawLines(lines);
}

}  // namespace tovrik
