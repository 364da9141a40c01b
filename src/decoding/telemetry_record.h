// One decoded beacon as the store keeps it: call signs, receive time, on-board time and
// the seven channel values. Held compactly, since a load may hold millions of them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "decoding/channels.h"
#include "decoding/obc_time.h"

namespace tovrik {

// The seven channel values of a beacon in engineering units. They are kept as the raw bytes
// the beacon carried and converted when read, which keeps a record at 48 bytes.
struct ChannelValues {
  std::array<std::uint8_t, kChannelCount> raw{};

  double operator[](std::size_t channel) const noexcept {
    return ConvertChannel(channel, raw[channel]);
  }
  friend bool operator==(const ChannelValues&, const ChannelValues&) = default;
};

struct TelemetryRecord {
  static constexpr std::size_t kCallsignsLength = 16;  // "DEST6C -> SRC6CH"
  static constexpr std::size_t kMaxRxTimeLength = 19;  // "YYYY-MM-DD HH:MM:SS"

  ChannelValues Values;

  std::string_view Callsigns() const noexcept { return {callsigns_.data(), callsigns_.size()}; }
  std::string_view RxTime() const noexcept { return {rxTime_.data(), rxTimeLength_}; }
  // On-board seconds since 2000-01-01 12:00:00, when they form a date-time.
  std::optional<std::uint32_t> ObcSeconds() const noexcept {
    if (!hasObcTime_) return std::nullopt;
    return obcSeconds_;
  }
  // The on-board time as text, empty when there is none (see FormatObcTime).
  std::string ObcTime(ObcTimeStyle style = ObcTimeStyle::kDisplay) const {
    return hasObcTime_ ? FormatObcTime(obcSeconds_, style) : std::string();
  }

  void SetCallsigns(const std::array<char, kCallsignsLength>& text) noexcept { callsigns_ = text; }
  // Keeps the first 19 characters of `text`.
  void SetRxTime(std::string_view text) noexcept {
    rxTimeLength_ = static_cast<std::uint8_t>(std::min(text.size(), kMaxRxTimeLength));
    std::copy_n(text.data(), rxTimeLength_, rxTime_.data());
  }
  void SetObcSeconds(std::optional<std::uint32_t> seconds) noexcept {
    hasObcTime_ = seconds.has_value();
    obcSeconds_ = seconds.value_or(0);
  }

 private:
  std::array<char, kCallsignsLength> callsigns_{};
  std::array<char, kMaxRxTimeLength> rxTime_{};
  std::uint8_t rxTimeLength_ = 0;
  bool hasObcTime_ = false;
  std::uint32_t obcSeconds_ = 0;
};

static_assert(sizeof(TelemetryRecord) == 48, "a load may hold millions of records");

}  // namespace tovrik
