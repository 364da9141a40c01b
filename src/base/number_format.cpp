// Number texts: see number_format.h.
#include "base/number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tovrik {
namespace {

constexpr int kSignificantDigits = 15;

}  // namespace

double RoundHalfEven(double value) noexcept {
  const double floor = std::floor(value);
  const double diff = value - floor;
  if (diff > 0.5) return floor + 1;
  if (diff < 0.5) return floor;
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

void AppendFixed(std::string& out, double value, int decimals, std::string_view separator) {
  if (decimals < 0) decimals = 0;
  if (decimals > 9) decimals = 9;
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-Inf" : "Inf";
    return;
  }

  // The value's decimal form to 15 significant digits: d.dddddddddddddde[+-]x.
  char sci[40];
  const auto [sciEnd, ec] = std::to_chars(sci, sci + sizeof sci, std::fabs(value),
                                          std::chars_format::scientific, kSignificantDigits - 1);
  if (ec != std::errc()) return;
  char digits[kSignificantDigits + 1];  // one more for a carry into a new leading digit
  int count = 0;
  const char* p = sci;
  for (; p < sciEnd && *p != 'e'; ++p) {
    if (*p != '.') digits[count++] = *p;
  }
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+'), sciEnd, exponent);

  // Keep the digits down to the place 10^-decimals; round half away from zero.
  int keep = exponent + decimals + 1;  // digits kept
  bool zero = false;
  if (keep < 0) {
    zero = true;
  } else if (keep < count) {
    const bool up = digits[keep] >= '5';
    count = keep;
    if (up) {
      int i = count - 1;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {  // 99.95 -> 100.0: a new leading digit
        std::memmove(digits + 1, digits, static_cast<std::size_t>(count));
        digits[0] = '1';
        ++count;
        ++exponent;
      }
    }
    if (count == 0) zero = true;
  }
  if (!zero) {
    zero = true;
    for (int i = 0; i < count; ++i) zero = zero && digits[i] == '0';
  }

  if (!zero && value < 0) out += '-';
  // Digit i has the place value 10^(exponent - i).
  auto digitAt = [&](int place) -> char {
    const int i = exponent - place;
    return !zero && i >= 0 && i < count ? digits[i] : '0';
  };
  for (int place = exponent > 0 && !zero ? exponent : 0; place >= 0; --place) {
    out += digitAt(place);
  }
  if (decimals > 0) {
    out += separator;
    for (int place = -1; place >= -decimals; --place) out += digitAt(place);
  }
}

std::string FormatFixed(double value, int decimals, std::string_view separator) {
  std::string text;
  AppendFixed(text, value, decimals, separator);
  return text;
}

std::string FormatValue(double value, std::string_view separator) {
  return FormatFixed(value, kValueDecimals, separator);
}

}  // namespace tovrik
