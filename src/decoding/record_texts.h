// The texts a load's records share: receive times and call signs. A record keeps a 32-bit
// index into each table instead of the text. A KISS log's time frame sets one time for the
// beacons after it and a satellite's call signs stay the same, so a text is mostly found as
// the one added last; anything else is added, and a table grows at most like the store.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "decoding/record_allocator.h"
#include "decoding/telemetry_record.h"

namespace tovrik {

// Texts of up to MaxLength characters; longer ones keep their first MaxLength. Index 0 is
// the empty text. Indices are never reused: after a Clear, the texts dropped read as empty.
template <std::size_t MaxLength>
class TextTable {
  static_assert(MaxLength >= 16 && MaxLength <= 32);

 public:
  TextTable() : entries_(1) {}

  // The index of `text` (cut to MaxLength): 0 when empty, the last one added when the same,
  // a new one otherwise.
  std::uint32_t Add(std::string_view text) {
    if (text.size() >= MaxLength) {  // the usual case: compared at a fixed size
      if (last_.length == MaxLength && SameFull(last_.chars.data(), text.data())) {
        return lastIndex_;
      }
      return Append(text.data(), MaxLength);
    }
    if (text.empty()) return 0;
    if (last_.length == text.size() &&
        std::memcmp(last_.chars.data(), text.data(), text.size()) == 0) {
      return lastIndex_;
    }
    return Append(text.data(), text.size());
  }

  // The text at `index`; empty for an index the table lacks. Its characters lie in an array of
  // MaxLength, so that copying all of them is a fixed-size move. Valid until the next Add.
  std::string_view Text(std::uint32_t index) const noexcept {
    const std::size_t at = index < base_ ? 0 : std::size_t{index - base_} + 1;
    const Entry& entry = at < entries_.size() ? entries_[at] : entries_[0];
    return {entry.chars.data(), entry.length};
  }
  // The texts held, the empty one among them.
  std::size_t size() const noexcept { return entries_.size(); }

  // Drops every text but the one added last, which keeps its index: a reader that empties
  // the store between two pieces of a stream keeps the texts as few as the records, while
  // the text of the time in force stays where its index says.
  void Clear() {
    if (lastIndex_ == 0) {
      entries_.resize(1);
    } else {
      base_ = lastIndex_;
      entries_.resize(1);
      entries_.push_back(last_);
    }
  }

 private:
  struct Entry {
    std::array<char, MaxLength> chars{};
    std::uint8_t length = 0;
  };

  static std::uint64_t WordAt(const char* p) noexcept {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  }
  // Four words, the last two overlapping the first when MaxLength < 32.
  static bool SameFull(const char* a, const char* b) noexcept {
    constexpr std::size_t kTail = MaxLength - 16;
    return ((WordAt(a) ^ WordAt(b)) | (WordAt(a + 8) ^ WordAt(b + 8)) |
            (WordAt(a + kTail) ^ WordAt(b + kTail)) |
            (WordAt(a + kTail + 8) ^ WordAt(b + kTail + 8))) == 0;
  }

  [[gnu::noinline]] std::uint32_t Append(const char* text, std::size_t length) {
    // Entries after the empty one hold indices base_, base_ + 1, ... (base_ is 1 until a
    // Clear).
    const std::uint64_t index = std::uint64_t{base_} + entries_.size() - 1;
    if (index > UINT32_MAX) throw std::bad_alloc();  // no index left for it
    Entry entry;
    std::memcpy(entry.chars.data(), text, length);
    entry.length = static_cast<std::uint8_t>(length);
    entries_.push_back(entry);
    last_ = entry;
    lastIndex_ = static_cast<std::uint32_t>(index);
    return lastIndex_;
  }

  std::vector<Entry, RecordAllocator<Entry>> entries_;  // large ones in huge pages, as the store
  // A copy of the entry added last, compared with no indirection.
  Entry last_;
  std::uint32_t lastIndex_ = 0;
  std::uint32_t base_ = 1;  // the index of entries_[1]
};

// The receive times and call signs of one load's records.
struct RecordTexts {
  TextTable<TelemetryRecord::kMaxRxTimeLength> rxTimes;
  TextTable<TelemetryRecord::kCallsignsLength> callsigns;
  // The address bytes (0..7 and 5..12) of the beacon decoded last and the index of their
  // call signs.
  struct {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    std::uint32_t index = 0;
    bool valid = false;
  } lastAddress;

  // "YYYY-MM-DD HH:MM:SS" as the record keeps it; empty when no time came before it.
  std::string_view RxTime(const TelemetryRecord& record) const noexcept {
    return rxTimes.Text(record.RxTimeIndex());
  }
  // "DEST6C -> SRC6CH".
  std::string_view Callsigns(const TelemetryRecord& record) const noexcept {
    return callsigns.Text(record.CallsignsIndex());
  }
  // Drops the texts of records no longer held, keeping those of the last time and call
  // signs added (see TextTable::Clear).
  void Clear() {
    rxTimes.Clear();
    callsigns.Clear();
    lastAddress.valid = false;
  }
  // Give `record` the receive time `text` (its first 19 characters) or the call signs `text`
  // (its first 16), added here.
  void SetRxTime(TelemetryRecord& record, std::string_view text) {
    record.SetRxTimeIndex(rxTimes.Add(text));
  }
  void SetCallsigns(TelemetryRecord& record, std::string_view text) {
    record.SetCallsignsIndex(callsigns.Add(text));
  }
  // `record`, a record of the load whose texts are `from`, with its texts added here.
  TelemetryRecord Carry(const TelemetryRecord& record, const RecordTexts& from) {
    TelemetryRecord carried = record;
    carried.SetRxTimeIndex(rxTimes.Add(from.RxTime(record)));
    carried.SetCallsignsIndex(callsigns.Add(from.Callsigns(record)));
    return carried;
  }
};

}  // namespace tovrik
