// Merging duplicate beacons: see duplicates.h.
#include "decoding/duplicates.h"

#include <cstring>
#include <optional>

#include "base/utc_time.h"

namespace tovrik {
namespace {

// Whether two records are the same transmission; both have an on-board time.
bool SameTransmission(const TelemetryRecord& a, const TelemetryRecord& b) noexcept {
  return a.ObcSeconds() == b.ObcSeconds() && a.Values == b.Values && a.Callsigns() == b.Callsigns();
}

std::uint64_t Mix(std::uint64_t h) noexcept {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ULL;
  return h ^ (h >> 33);
}

std::uint64_t HashOf(const TelemetryRecord& record) noexcept {
  const std::string_view calls = record.Callsigns();
  std::uint64_t words[2] = {};
  std::memcpy(words, calls.data(), std::min(calls.size(), sizeof words));
  std::uint64_t tail = record.ObcSeconds().value_or(0);
  for (std::size_t c = 0; c < kChannelCount; ++c) tail = tail * 257 + record.Values.raw[c];
  return Mix(words[0] ^ Mix(words[1] ^ Mix(tail)));
}

// Whether `a` was received before `b`: a usable receive time before none.
bool ReceivedBefore(const TelemetryRecord& a, const TelemetryRecord& b) noexcept {
  const std::optional<std::int64_t> ta = ParseRxTime(a.RxTime());
  const std::optional<std::int64_t> tb = ParseRxTime(b.RxTime());
  if (!ta) return false;
  return !tb || *ta < *tb;
}

}  // namespace

std::size_t DuplicateMerger::SlotOf(std::span<const TelemetryRecord> records, std::size_t index,
                                    std::uint32_t hash) const {
  const std::size_t mask = table_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const Slot& held = table_[slot];
    if (held.record == kEmpty ||
        (held.hash == hash && SameTransmission(records[held.record], records[index]))) {
      return slot;
    }
  }
}

void DuplicateMerger::Reserve(std::size_t more) {
  std::size_t size = table_.empty() ? 1024 : table_.size();
  while (size < 2 * (used_ + more)) size *= 2;  // at most half full
  if (size == table_.size()) return;
  std::vector<Slot> old(size);
  old.swap(table_);
  const std::size_t mask = table_.size() - 1;
  for (const Slot& held : old) {
    if (held.record == kEmpty) continue;
    std::size_t slot = held.hash & mask;
    while (table_[slot].record != kEmpty) slot = (slot + 1) & mask;
    table_[slot] = held;
  }
}

bool DuplicateMerger::Add(std::span<const TelemetryRecord> records, std::size_t first) {
  bool replaced = false;
  kept_.resize(records.size(), 1);
  if (first >= records.size()) return false;
  Reserve(records.size() - first);
  for (std::size_t index = first; index < records.size(); ++index) {
    // Indices are kept in 32 bits; beyond that (never in practice) nothing is merged.
    if (!records[index].ObcSeconds() || index >= kEmpty) continue;
    const auto hash = static_cast<std::uint32_t>(HashOf(records[index]));
    const std::size_t slot = SlotOf(records, index, hash);
    Slot& held = table_[slot];
    if (held.record == kEmpty) {
      held = {static_cast<std::uint32_t>(index), hash};
      ++used_;
      continue;
    }
    ++merged_;
    if (ReceivedBefore(records[index], records[held.record])) {
      kept_[held.record] = 0;
      held.record = static_cast<std::uint32_t>(index);
      replaced = true;
    } else {
      kept_[index] = 0;
    }
  }
  return replaced;
}

void DuplicateMerger::Clear() {
  table_.clear();
  used_ = 0;
  kept_.clear();
  merged_ = 0;
}

std::size_t DuplicateMerger::KeptFor(std::span<const TelemetryRecord> records,
                                     std::size_t index) const {
  // Records other than those added (the store was replaced): nothing is known of them.
  if (IsKept(index) || index >= records.size() || records.size() < kept_.size() || table_.empty()) {
    return index;
  }
  const std::uint32_t held =
      table_[SlotOf(records, index, static_cast<std::uint32_t>(HashOf(records[index])))].record;
  return held == kEmpty ? index : held;
}

MergedRecords MergeDuplicates(std::span<const TelemetryRecord> records) {
  DuplicateMerger merger;
  merger.Add(records, 0);
  MergedRecords result;
  result.merged = merger.merged();
  result.kept.reserve(records.size() - result.merged);
  for (std::size_t index = 0; index < records.size(); ++index) {
    if (merger.IsKept(index)) result.kept.push_back(index);
  }
  return result;
}

}  // namespace tovrik
