// The category axis' ticker: see category_ticker.h.
#include "window/qcp/category_ticker.h"

#include <algorithm>
#include <cmath>

#include "base/number_format.h"
#include "session/qt_text.h"

namespace tovrik {
namespace {

// The whole categories in `range`, counted among 1..count.
std::size_t CategoriesIn(const QCPRange& range, std::size_t count) {
  // Only whole keys from 1 to count are counted. For example, 0.5..3.2 with count 10 gives first 1
  // and last 3, so 3; a range with no whole key inside it gives 0.
  const double first = std::max(1.0, std::ceil(range.lower));
  const double last = std::min(static_cast<double>(count), std::floor(range.upper));
  return last < first ? 0 : static_cast<std::size_t>(last - first) + 1;
}

}  // namespace

// For example, 140 rows give 3.5, which rounds to the even 4.
int LabelStep(std::size_t rows) {
  if (rows <= kAutoLabelRows) return 0;
  return static_cast<int>(RoundHalfEven(static_cast<double>(rows) / kAutoLabelRows));
}

CategoryText::CategoryText(std::string_view text) noexcept
    : length_(static_cast<std::uint8_t>(std::min(text.size(), chars_.size()))) {
  std::copy_n(text.data(), length_, chars_.data());
}

double CategoryTicker::getTickStep(const QCPRange& range) {
  const std::size_t shown = CategoriesIn(range, texts_.size());
  // A step that was set holds only while every category is in view. Zoomed in, the step is
  // LabelStep of the categories shown, raised to at least 1, because LabelStep gives 0 up to 40
  // categories and each of them then gets a label.
  if (step_ > 0) {
    // The labels stand upright: forty of them fit.
    if (shown >= texts_.size()) return step_;
    return std::max(1, LabelStep(shown));
  }
  // With step 0 the shown categories are shared among tickCount ticks, rounded up: 95 shown over
  // 10 ticks gives a step of 10. A tickCount below 1 counts as 1.
  const auto fitting = static_cast<std::size_t>(std::max(1, tickCount()));
  return static_cast<double>(std::max<std::size_t>(1, (shown + fitting - 1) / fitting));
}

int CategoryTicker::getSubTickCount(double /*tickStep*/) { return 0; }

QString CategoryTicker::getTickLabel(double tick, const QLocale& /*locale*/, QChar /*formatChar*/,
                                     int /*precision*/) {
  // The tick is rounded to the nearest category; outside 1..count it has no label.
  const auto category = static_cast<std::int64_t>(std::llround(tick));
  if (category < 1 || category > static_cast<std::int64_t>(texts_.size())) return {};
  const std::string_view label = labelOf_(texts_[static_cast<std::size_t>(category - 1)].text());
  return Latin1(label);
}

QVector<double> CategoryTicker::createTickVector(double tickStep, const QCPRange& range) {
  QVector<double> ticks;
  const auto step = static_cast<std::int64_t>(std::max(1.0, std::round(tickStep)));
  const auto count = static_cast<std::int64_t>(texts_.size());
  // Categories 1, 1 + step, 1 + 2 step, ... that lie in the range.
  std::int64_t skipped = 0;
  // This counts the steps from category 1 to the first one at or above range.lower: with lower 7.5
  // and step 3, ceil(6.5 / 3) = 3, so the ticks start at 10.
  if (range.lower > 1) skipped = static_cast<std::int64_t>(std::ceil((range.lower - 1) / step));
  for (std::int64_t category = 1 + skipped * step; category <= count && category <= range.upper;
       category += step) {
    ticks.append(static_cast<double>(category));
  }
  return ticks;
}

}  // namespace tovrik
