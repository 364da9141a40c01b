// The share ledger's key of a shared beacon: see share_ledger.h.
#include "archive/share_ledger.h"

#include <string>

#include "archive/archive_import.h"
#include "base/hex_digits.h"

namespace tovrik {

std::optional<LedgerEntry> LedgerEntryOf(std::string_view frameHex, std::string_view timestamp,
                                         std::string_view station, ShareAnswer answer) {
  LedgerEntry entry;
  if (frameHex.size() != entry.frame.size() * 2) return std::nullopt;
  for (std::size_t i = 0; i < entry.frame.size(); ++i) {
    const int high = HexDigitValue(frameHex[2 * i]), low = HexDigitValue(frameHex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    entry.frame[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  // "2025-06-01T14:02:07.250Z": the date and time as the archive reads them, then milliseconds.
  constexpr std::size_t kSeconds = 19, kLength = 24;
  if (timestamp.size() != kLength || timestamp[10] != 'T' || timestamp[kSeconds] != '.' ||
      timestamp.back() != 'Z') {
    return std::nullopt;
  }
  std::uint16_t millis = 0;
  for (const char c : timestamp.substr(kSeconds + 1, 3)) {
    if (c < '0' || c > '9') return std::nullopt;
    millis = static_cast<std::uint16_t>(millis * 10 + (c - '0'));
  }
  std::string rxTime(timestamp.substr(0, kSeconds));
  rxTime[10] = ' ';
  entry.rxMs = ArchiveRxMs(rxTime, millis);
  if (entry.rxMs == kNoRxTime) return std::nullopt;
  entry.station = std::string(station);
  entry.answer = answer;
  return entry;
}

}  // namespace tovrik
