// One decoded beacon as the store keeps it: call signs, receive time (with its milliseconds
// where the source has them), the station that received it, on-board time and the seven
// channel values. Held compactly, since a load may hold millions of them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "decoding/channels.h"
#include "decoding/obc_time.h"

namespace tovrik {

// The seven channel values of a beacon in engineering units. They are kept as the raw bytes
// the beacon carried and converted when read, which keeps a record small.
struct ChannelValues {
  std::array<std::uint8_t, kChannelCount> raw{};

  double operator[](std::size_t channel) const noexcept {
    return ConvertChannel(channel, raw[channel]);
  }
  friend bool operator==(const ChannelValues&, const ChannelValues&) = default;
};

// The receive time and the call signs are indices into the texts of the record's load
// (RecordTexts, held by its LoadState): they are nearly always the same for many records.
struct TelemetryRecord {
  static constexpr std::size_t kCallsignsLength = 16;  // "DEST6C -> SRC6CH"
  static constexpr std::size_t kMaxRxTimeLength = 19;  // "YYYY-MM-DD HH:MM:SS"

  ChannelValues Values;

  std::uint32_t CallsignsIndex() const noexcept { return callsigns_; }
  std::uint32_t RxTimeIndex() const noexcept { return rxTime_; }
  // The milliseconds of the receive time (0..999), where its source had them: a binary time
  // frame, a SatNOGS DB timestamp. The texts of the receive time have no room for them.
  std::optional<std::uint16_t> RxMillis() const noexcept {
    if (rxMillis_ == kNoMillis) return std::nullopt;
    return rxMillis_;
  }
  // The station that received the beacon: an index into its load's StationTable.
  std::uint16_t Station() const noexcept { return station_; }
  // On-board seconds since 2000-01-01 12:00:00, when they form a date-time.
  std::optional<std::uint32_t> ObcSeconds() const noexcept {
    if (!hasObcTime_) return std::nullopt;
    return obcSeconds_;
  }
  // The on-board time as text, empty when there is none (see FormatObcTime).
  std::string ObcTime(ObcTimeStyle style = ObcTimeStyle::kDisplay) const {
    return hasObcTime_ ? FormatObcTime(obcSeconds_, style) : std::string();
  }

  void SetCallsignsIndex(std::uint32_t index) noexcept { callsigns_ = index; }
  void SetRxTimeIndex(std::uint32_t index) noexcept { rxTime_ = index; }
  // Keeps milliseconds of 0..999; anything else is none.
  void SetRxMillis(std::optional<std::uint16_t> millis) noexcept {
    rxMillis_ = millis && *millis < 1000 ? *millis : kNoMillis;
  }
  void SetStation(std::uint16_t station) noexcept { station_ = station; }
  void SetObcSeconds(std::optional<std::uint32_t> seconds) noexcept {
    hasObcTime_ = seconds.has_value();
    obcSeconds_ = seconds.value_or(0);
  }

 private:
  static constexpr std::uint16_t kNoMillis = 0xFFFF;

  bool hasObcTime_ = false;
  std::uint32_t obcSeconds_ = 0;
  std::uint16_t rxMillis_ = kNoMillis;
  std::uint16_t station_ = 0;
  std::uint32_t rxTime_ = 0;     // 0: the empty text
  std::uint32_t callsigns_ = 0;  // 0: the empty text
};

static_assert(sizeof(TelemetryRecord) == 24, "a load may hold millions of records");

}  // namespace tovrik
