// A UTC time as the user gives it: see utc_argument.h.
#include "base/utc_argument.h"

#include <string>

#include "base/utc_time.h"

namespace tovrik {

std::optional<std::int64_t> ParseUtcArgument(std::string_view text, bool endOfDay) {
  constexpr std::int64_t kDayMs = 86'400'000;
  // Ten characters are read as a date alone, which ParseRxTime checks once a midnight time is
  // appended.
  if (text.size() == 10) {
    const auto midnight = ParseRxTime(std::string(text) + " 00:00:00");
    if (!midnight) return std::nullopt;
    // With endOfDay, 86,399,999 ms are added, so "2024-03-10" gives that day's 23:59:59.999.
    return *midnight * 1000 + (endOfDay ? kDayMs - 1 : 0);
  }
  if (text.size() < 19) return std::nullopt;
  const auto seconds = ParseRxTime(text.substr(0, 19));
  if (!seconds) return std::nullopt;
  std::string_view rest = text.substr(19);
  // A fraction and "Z" are accepted only after a "T", so "2024-03-10 09:47:43Z" is refused.
  const bool iso = text[10] == 'T';
  std::int64_t ms = 0;
  if (iso && rest.starts_with('.')) {
    rest.remove_prefix(1);
    int digits = 0;
    while (!rest.empty() && rest[0] >= '0' && rest[0] <= '9') {
      // Only the first three fraction digits count and the rest are cut off: ".2509" gives 250,
      // and ".25" is padded to 250 by the loop below.
      if (digits < 3) ms = ms * 10 + (rest[0] - '0');
      ++digits;
      rest.remove_prefix(1);
    }
    if (digits == 0) return std::nullopt;
    for (; digits < 3; ++digits) ms *= 10;
  }
  if (iso && rest == "Z") rest = {};
  if (!rest.empty()) return std::nullopt;
  return *seconds * 1000 + ms;
}

}  // namespace tovrik
