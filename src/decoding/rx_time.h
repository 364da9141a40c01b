// Receive times as the readers keep them, "YYYY-MM-DD HH:MM:SS" in UTC, as seconds since
// 1970-01-01 00:00:00 UTC for arithmetic and ordering.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovrik {

// The seconds of a receive time written exactly "YYYY-MM-DD HH:MM:SS" (a "T" may stand for
// the blank); nothing for any other text or for a date or time that does not exist.
std::optional<std::int64_t> ParseRxTime(std::string_view text) noexcept;

// The computer's clock in UTC as "YYYY-MM-DD HH:MM:SS".
std::string UtcNowText();

}  // namespace tovrik
