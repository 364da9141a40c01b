// The pixel rows that the graphs drawn later in an axis rect are sure to paint in each pixel
// column, so that an opaque stroke drawn earlier leaves out what they hide: with many dense
// lines in one plot each pixel is painted about once instead of once for every line.
#pragma once

#include <QLineF>
#include <QRect>
#include <QVector>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace tovrik {

class ColumnCover {
 public:
  // Columns and rows of `rect`, none covered.
  explicit ColumnCover(const QRect& rect);

  // Appends to `out` the parts of the vertical `stroke` (x1 == x2) not sure to be painted
  // over; each part may reach a pixel into the cover. Rows 10..20 covered: (5,2)-(5,30) ->
  // (5,2)-(5,10), (5,20)-(5,30).
  void AppendVisible(const QLineF& stroke, QVector<QLineF>& out) const;
  // The vertical `stroke` (x1 == x2) will be painted: the rows it surely paints are covered.
  void Add(const QLineF& stroke);

 private:
  using Rows = std::pair<int, int>;  // first and last, both covered
  std::optional<std::size_t> ColumnOf(double x) const;

  QRect rect_;
  std::vector<std::vector<Rows>> columns_;  // per column: sorted, apart
};

}  // namespace tovrik
