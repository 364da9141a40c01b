// Beacons heard more than once: several stations hear the same transmission, and a KISS log
// and a SatNOGS export may hold the same pass. Records with the same call signs, on-board
// time and channel bytes are one transmission, kept once at its earliest receive time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "decoding/record_allocator.h"
#include "decoding/record_texts.h"
#include "decoding/telemetry_record.h"

namespace tovrik {

// Merges the records of a load as they come. Of each transmission it keeps the record with
// the earliest usable receive time (a record without one comes after all that have one;
// among equal times, the first read). A record without an on-board time is always kept:
// nothing tells that it repeats another.
class DuplicateMerger {
 public:
  // Takes records [first, records.size()) into account. `records` begins with the records
  // given before, unchanged; `texts` are their load's. Returns whether a new record took the
  // place of one kept before (it was received earlier).
  bool Add(std::span<const TelemetryRecord> records, const RecordTexts& texts, std::size_t first);
  void Clear();

  // Whether record `index` (of those added) is the one kept of its transmission.
  bool IsKept(std::size_t index) const { return index < kept_.size() && kept_[index] != 0; }
  // One flag per record added: 1 kept, 0 merged into another.
  std::span<const std::uint8_t> keptFlags() const { return kept_; }
  // The record kept for record `index`: itself, or the one it was merged into. `records`
  // are those added, maybe with more after them.
  std::size_t KeptFor(std::span<const TelemetryRecord> records, const RecordTexts& texts,
                      std::size_t index) const;
  // How many records were merged into others.
  std::size_t merged() const { return merged_; }

 private:
  // The table holds a transmission as one word: its kept record counted from 1 (so that a
  // new table is all zeros, 0 an empty slot) in the bits below the table's size, and above
  // them the bits of its hash that the slot's place does not tell. That spares reading the
  // records while probing; a word of 4 bytes keeps the table of millions small enough for
  // the cache.
  using Slot = std::uint32_t;

  // The bits of a hash, or of a word's, above the table's size.
  Slot TagOf(std::uint32_t hashOrWord) const noexcept {
    return hashOrWord & ~static_cast<Slot>(mask_);
  }
  // The record a word holds.
  std::size_t RecordOf(Slot word) const noexcept { return (word & mask_) - 1; }
  std::size_t SlotOf(std::span<const TelemetryRecord> records, const RecordTexts& texts,
                     std::size_t index, std::uint32_t hash) const;
  // Makes room for `more` transmissions beside those held, and for the index of each of
  // `records` (the words hold indices below the table's size).
  void Reserve(std::span<const TelemetryRecord> records, const RecordTexts& texts,
               std::size_t more);

  ZeroedArray<Slot> table_;  // open addressing, linear probing
  std::size_t mask_ = 0;     // the table's size less one (a power of two)
  std::size_t used_ = 0;
  std::vector<std::uint8_t> kept_;
  std::size_t merged_ = 0;
};

struct MergedRecords {
  std::vector<std::size_t> kept;  // the indices of the records kept, ascending
  std::size_t merged = 0;         // how many records were merged into others
};

// Merges a whole load at once.
MergedRecords MergeDuplicates(std::span<const TelemetryRecord> records, const RecordTexts& texts);

}  // namespace tovrik
