// The limits of a channel's values: see value_limits.h.
#include "config/value_limits.h"

#include <array>
#include <charconv>
#include <cmath>

#include "base/trim.h"

namespace tovrik {
namespace {

// In order: red low, yellow low, yellow high, red high.
constexpr std::size_t kFields = 4;
constexpr std::string_view kFieldBlanks = " \t";

// One field: empty, or a finite number written in full ("7", "-2.5", "1e3").
bool ParseField(std::string_view text, std::optional<double>& out) {
  // The field is trimmed first, so " 7 " parses. An empty field is accepted and leaves `out`
  // empty.
  text = Trim(text, kFieldBlanks);
  out.reset();
  if (text.empty()) return true;
  // from_chars accepts no leading "+", so one is removed here. "++1" still fails.
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reads "inf" and "nan", and isfinite refuses them. Trailing text such as "7V" fails
  // because `end` stops short.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return false;
  }
  out = value;
  return true;
}

}  // namespace

// Red is tested first, so a value beyond both limits is red. The comparisons are strict: with
// 6.8,7.0,8.2,8.4, the value 7.0 is within, 6.9 is yellow and 6.5 is red.
LimitBand BandOf(const ValueLimits& limits, double value) noexcept {
  if ((limits.redLow && value < *limits.redLow) || (limits.redHigh && value > *limits.redHigh)) {
    return LimitBand::kRed;
  }
  if ((limits.yellowLow && value < *limits.yellowLow) ||
      (limits.yellowHigh && value > *limits.yellowHigh)) {
    return LimitBand::kYellow;
  }
  return LimitBand::kWithin;
}

// Only spaces become "_" and only the ASCII a to z are raised; any other character stays as it is.
// "a-b c" gives "LIMITS_A-B_C".
std::string LimitsKey(std::string_view caption) {
  std::string key = "LIMITS_";
  for (const char c : caption) {
    if (c == ' ') {
      key += '_';
    } else if (c >= 'a' && c <= 'z') {
      key += static_cast<char>(c - 'a' + 'A');
    } else {
      key += c;
    }
  }
  return key;
}

// A blank value gives no limits. ",,," also gives no limits, through four empty fields.
std::optional<ValueLimits> ParseValueLimits(std::string_view text) {
  text = Trim(text, kFieldBlanks);
  if (text.empty()) return ValueLimits{};
  std::array<std::optional<double>, kFields> fields;
  std::size_t field = 0;
  while (true) {
    const std::size_t comma = text.find(',');
    // A fifth field fails as soon as it starts, so "1,2,3,4,5" gives nothing.
    if (field == kFields || !ParseField(text.substr(0, comma), fields[field])) return std::nullopt;
    ++field;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  // Fewer than four fields also fails: "1,2,3" gives nothing.
  if (field != kFields) return std::nullopt;
  // The limits given rise from red low to red high.
  std::optional<double> below;
  // Only the fields given are compared, and equal ones pass. ",7,,6" fails because 6 is below 7.
  for (const std::optional<double>& value : fields) {
    if (!value) continue;
    if (below && *value < *below) return std::nullopt;
    below = value;
  }
  return ValueLimits{fields[0], fields[1], fields[2], fields[3]};
}

// An empty field writes nothing between its commas, which gives ",7,,". to_chars writes the
// shortest text that reads back as the same double, and 32 bytes hold any such text.
std::string ValueLimitsText(const ValueLimits& limits) {
  if (limits.empty()) return {};
  std::string text;
  const std::array<std::optional<double>, kFields> fields{limits.redLow, limits.yellowLow,
                                                          limits.yellowHigh, limits.redHigh};
  for (std::size_t i = 0; i < kFields; ++i) {
    if (i > 0) text += ',';
    if (!fields[i]) continue;
    std::array<char, 32> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), *fields[i]);
    text.append(digits.data(), result.ptr);
  }
  return text;
}

}  // namespace tovrik
