// Number formatting shared by the window and the exports: a fixed count of decimals, halves
// rounded away from zero on the number's 15-significant-digit decimal form, and rounding
// to whole numbers with halves to the even neighbour.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tovrik {

// `value` with `decimals` decimals (0..9): halves go away from zero, judged on the value's
// decimal form to 15 significant digits (7.35 -> "7.4", -2.25 -> "-2.3" with one decimal);
// `separator` stands between the whole and the fractional digits; no digit grouping; at
// least one digit before the separator. Non-finite values give "NaN", "Inf" or "-Inf".
std::string FormatFixed(double value, int decimals, std::string_view separator = ".");

// Appends what FormatFixed returns to `out`.
void AppendFixed(std::string& out, double value, int decimals, std::string_view separator = ".");

// A channel's value as the window, the plot, the report and the full CSV export write it:
// two decimals (7.448 -> "7.45", -15 -> "-15.00").
inline constexpr int kValueDecimals = 2;
std::string FormatValue(double value, std::string_view separator = ".");

// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double value) noexcept;

}  // namespace tovrik
