// A category axis: categories 1..n at whole keys, each with a text of up to 19 characters
// held inline and labelled with a part of it that the owner chooses (a receive time with
// its "HH:MM:SS"). Showing all categories, a tick and label every `step` categories from
// the first, or, with step 0, as many as fit without overlapping. Zoomed in, the step
// follows the categories in view by the same rule; below 41 of them each has its label.
#pragma once

#include <qcustomplot.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tovrik {

// Up to this many categories the axis spaces its labels by itself.
inline constexpr std::size_t kAutoLabelRows = 40;

// The spacing of category labels and ticks for `rows` categories: 0 (automatic) up to
// kAutoLabelRows, else rows / 40 rounded with halves to even (60 -> 2, 100 -> 2, 120 -> 3).
int LabelStep(std::size_t rows);

// A category's text as the ticker keeps one: up to kMaxLength characters, held inline.
class CategoryText {
 public:
  static constexpr std::size_t kMaxLength = 19;  // "YYYY-MM-DD HH:MM:SS"

  explicit CategoryText(std::string_view text) noexcept;
  std::string_view text() const noexcept { return {chars_.data(), length_}; }

 private:
  std::array<char, kMaxLength> chars_{};
  std::uint8_t length_ = 0;
};

class CategoryTicker : public QCPAxisTicker {
 public:
  // The label shown for a category's text: a part of it ("2018-12-22 20:15:33" -> "20:15:33").
  using LabelOf = std::string_view (*)(std::string_view text);

  explicit CategoryTicker(LabelOf labelOf) : labelOf_(labelOf) {}

  void ClearTexts() { texts_.clear(); }
  void ReserveTexts(std::size_t count) { texts_.reserve(count); }
  void AppendText(std::string_view text) { texts_.emplace_back(text); }
  // The text of category `index` + 1.
  std::string_view text(std::size_t index) const { return texts_[index].text(); }
  void SetStep(int step) { step_ = step; }
  int step() const { return step_; }
  std::size_t categoryCount() const { return texts_.size(); }

 protected:
  double getTickStep(const QCPRange& range) override;
  int getSubTickCount(double tickStep) override;
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                       int precision) override;
  QVector<double> createTickVector(double tickStep, const QCPRange& range) override;

 private:
  LabelOf labelOf_;
  std::vector<CategoryText> texts_;  // the text of category i + 1
  int step_ = 0;
};

}  // namespace tovrik
