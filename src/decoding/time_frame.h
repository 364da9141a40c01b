// Recognises the text frames that carry a receive time between the packets of a KISS log.
#pragma once

#include <cstdint>
#include <span>

namespace tovrik {

// True when the bytes contain a date-time "YYYY-MM-DD HH:MM:SS" (digits, any values).
bool ContainsDateTime(std::span<const std::uint8_t> bytes) noexcept;

}  // namespace tovrik
