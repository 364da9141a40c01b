// What later graphs paint over: see column_cover.h.
#include "window/qcp/column_cover.h"

#include <algorithm>
#include <cmath>

namespace tovrik {

ColumnCover::ColumnCover(const QRect& rect)
    : rect_(rect), columns_(static_cast<std::size_t>(std::max(rect.width(), 0))) {}

std::optional<std::size_t> ColumnCover::ColumnOf(double x) const {
  const double column = std::floor(x) - rect_.left();  // as the raster fills a thin line
  if (!(column >= 0 && column < static_cast<double>(columns_.size()))) return std::nullopt;
  return static_cast<std::size_t>(column);
}

void ColumnCover::AppendVisible(const QLineF& stroke, QVector<QLineF>& out) const {
  const std::optional<std::size_t> column = ColumnOf(stroke.x1());
  double top = std::min(stroke.y1(), stroke.y2());
  const double bottom = std::max(stroke.y1(), stroke.y2());
  if (column) {
    for (const auto& [first, last] : columns_[*column]) {
      if (last < top) continue;
      if (first > bottom) break;
      if (first > top) out.append(QLineF(stroke.x1(), top, stroke.x1(), first));
      top = last;
      if (top >= bottom) return;
    }
  }
  out.append(QLineF(stroke.x1(), top, stroke.x1(), bottom));
}

void ColumnCover::Add(const QLineF& stroke) {
  const std::optional<std::size_t> column = ColumnOf(stroke.x1());
  if (!column) return;
  std::vector<Rows>& rows = columns_[*column];
  // Only the rows well inside the stroke, whatever the raster makes of its ends, and inside
  // the rect, where the stroke is cut.
  const double top =
      std::max(std::ceil(std::min(stroke.y1(), stroke.y2())) + 1, static_cast<double>(rect_.top()));
  const double bottom = std::min(std::floor(std::max(stroke.y1(), stroke.y2())) - 1,
                                 static_cast<double>(rect_.bottom()));
  if (!(top <= bottom)) return;
  const int first = static_cast<int>(top);
  const int last = static_cast<int>(bottom);
  // Merged with the rows it touches.
  Rows merged{first, last};
  auto from = std::lower_bound(rows.begin(), rows.end(), merged,
                               [](const Rows& a, const Rows& b) { return a.second + 1 < b.first; });
  auto to = from;
  while (to != rows.end() && to->first <= merged.second + 1) {
    merged.first = std::min(merged.first, to->first);
    merged.second = std::max(merged.second, to->second);
    ++to;
  }
  rows.insert(rows.erase(from, to), merged);
}

}  // namespace tovrik
