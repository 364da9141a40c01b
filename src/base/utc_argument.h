// A UTC time as the user gives it on the command line or in a dialog: a date, a date and a
// time, or ISO 8601 with "T" and "Z" (milliseconds allowed).
//   "2024-03-10" -> 2024-03-10 00:00:00.000 (with endOfDay: 23:59:59.999)
//   "2024-03-10 09:47:43", "2024-03-10T09:47:43Z", "2024-03-10T09:47:43.250Z"
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tovrik {

// Milliseconds since 1970-01-01 UTC; nothing for any other text, or a date or time that does
// not exist. A date alone is its first millisecond, or with `endOfDay` its last, so that a
// range "until 2024-03-10" holds that day.
std::optional<std::int64_t> ParseUtcArgument(std::string_view text, bool endOfDay = false);

}  // namespace tovrik
