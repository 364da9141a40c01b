// Merging duplicate beacons: see duplicates.h.
#include "decoding/duplicates.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "base/utc_time.h"

namespace tovrik {
namespace {

// Whether two records are the same transmission; both have an on-board time.
bool SameTransmission(const TelemetryRecord& a, const TelemetryRecord& b,
                      const RecordTexts& texts) noexcept {
  return a.ObcSeconds() == b.ObcSeconds() && a.Values == b.Values &&
         (a.CallsignsIndex() == b.CallsignsIndex() || texts.Callsigns(a) == texts.Callsigns(b));
}

std::uint64_t Mix(std::uint64_t h) noexcept {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ULL;
  return h ^ (h >> 33);
}

// A record's hash: its call signs' text, on-board time and values. The call signs' part is
// worked out once per text index (a load's records nearly all share one), the rest per record.
class TransmissionHasher {
 public:
  explicit TransmissionHasher(const RecordTexts& texts) noexcept : texts_(texts) {}

  std::uint32_t operator()(const TelemetryRecord& record) noexcept {
    if (record.CallsignsIndex() != callsignsIndex_ || !haveCallsigns_) {
      callsignsIndex_ = record.CallsignsIndex();
      callsignsHash_ = CallsignsHash(texts_.Callsigns(record));
      haveCallsigns_ = true;
    }
    std::uint64_t tail = record.ObcSeconds().value_or(0);
    for (std::size_t c = 0; c < kChannelCount; ++c) tail = tail * 257 + record.Values.raw[c];
    return static_cast<std::uint32_t>(Mix(tail ^ callsignsHash_));
  }

 private:
  static std::uint64_t CallsignsHash(std::string_view calls) noexcept {
    std::uint64_t words[2] = {};
    std::memcpy(words, calls.data(), std::min(calls.size(), sizeof words));
    return Mix(words[0] ^ Mix(words[1]));
  }

  const RecordTexts& texts_;
  std::uint32_t callsignsIndex_ = 0;
  bool haveCallsigns_ = false;
  std::uint64_t callsignsHash_ = 0;
};

// Whether `a` was received before `b`: a usable receive time before none.
bool ReceivedBefore(const TelemetryRecord& a, const TelemetryRecord& b,
                    const RecordTexts& texts) noexcept {
  const std::optional<std::int64_t> ta = ParseRxTime(texts.RxTime(a));
  const std::optional<std::int64_t> tb = ParseRxTime(texts.RxTime(b));
  if (!ta) return false;
  return !tb || *ta < *tb;
}

// Record indices are kept in 32 bits, counted from 1, below a table of at most 2^32 slots;
// beyond that (never in practice) nothing is merged.
constexpr std::size_t kMostRecords = 3'000'000'000;
// The table is at most this full (in tenths), so that a probe ends after a slot or two.
constexpr std::size_t kMostLoadTenths = 7;
static_assert(kMostRecords * 10 <= (std::size_t{1} << 32) * kMostLoadTenths);
// Hashes are worked out this many records ahead, and their slots fetched from memory
// meanwhile: a large table is read at random, one cache miss per record otherwise.
constexpr std::size_t kLookAhead = 16;

}  // namespace

std::size_t DuplicateMerger::SlotOf(std::span<const TelemetryRecord> records,
                                    const RecordTexts& texts, std::size_t index,
                                    std::uint32_t hash) const {
  const Slot tag = TagOf(hash);
  for (std::size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
    const Slot held = table_[slot];
    if (held == 0 ||
        (TagOf(held) == tag && SameTransmission(records[RecordOf(held)], records[index], texts))) {
      return slot;
    }
  }
}

void DuplicateMerger::Reserve(std::span<const TelemetryRecord> records, const RecordTexts& texts,
                              std::size_t more) {
  // Room for every index of `records` too, merged records among them.
  std::size_t size = table_.empty() ? 1024 : table_.size();
  while (size * kMostLoadTenths < (used_ + more) * 10 || size <= records.size()) size *= 2;
  if (size == table_.size()) return;
  ZeroedArray<Slot> old(size);
  std::swap(old, table_);
  const std::size_t oldMask = mask_;
  mask_ = size - 1;
  // A slot holds only part of its hash: the records held tell the rest.
  TransmissionHasher hashOf(texts);
  for (const Slot held : old) {
    if (held == 0) continue;
    const std::size_t record = (held & oldMask) - 1;
    const std::uint32_t hash = hashOf(records[record]);
    std::size_t slot = hash & mask_;
    while (table_[slot] != 0) slot = (slot + 1) & mask_;
    table_[slot] = TagOf(hash) | static_cast<Slot>(record + 1);
  }
}

bool DuplicateMerger::Add(std::span<const TelemetryRecord> records, const RecordTexts& texts,
                          std::size_t first) {
  bool replaced = false;
  kept_.resize(records.size(), 1);
  const std::size_t end = std::min(records.size(), kMostRecords);
  if (first >= end) return false;
  Reserve(records.first(end), texts, end - first);
  // The hashes of the records ahead, by index modulo kLookAhead.
  std::array<std::uint32_t, kLookAhead> ahead{};
  TransmissionHasher hashOf(texts);
  const auto lookAhead = [&](std::size_t index) {
    if (index >= end || !records[index].ObcSeconds()) return;
    const std::uint32_t hash = hashOf(records[index]);
    ahead[index % kLookAhead] = hash;
    __builtin_prefetch(&table_[hash & mask_]);
  };
  for (std::size_t index = first; index < first + kLookAhead; ++index) lookAhead(index);
  for (std::size_t index = first; index < end; ++index) {
    // Its hash is read before the record kLookAhead on takes its place.
    const std::uint32_t hash = ahead[index % kLookAhead];
    lookAhead(index + kLookAhead);
    if (!records[index].ObcSeconds()) continue;
    Slot& held = table_[SlotOf(records, texts, index, hash)];
    if (held == 0) {
      held = TagOf(hash) | static_cast<Slot>(index + 1);
      ++used_;
      continue;
    }
    ++merged_;
    const std::size_t heldRecord = RecordOf(held);
    if (ReceivedBefore(records[index], records[heldRecord], texts)) {
      kept_[heldRecord] = 0;
      held = TagOf(hash) | static_cast<Slot>(index + 1);
      replaced = true;
    } else {
      kept_[index] = 0;
    }
  }
  return replaced;
}

void DuplicateMerger::Clear() {
  table_ = {};
  mask_ = 0;
  used_ = 0;
  kept_.clear();
  merged_ = 0;
}

std::size_t DuplicateMerger::KeptFor(std::span<const TelemetryRecord> records,
                                     const RecordTexts& texts, std::size_t index) const {
  // Records other than those added (the store was replaced): nothing is known of them.
  if (IsKept(index) || index >= records.size() || records.size() < kept_.size() || table_.empty()) {
    return index;
  }
  const std::uint32_t hash = TransmissionHasher(texts)(records[index]);
  const Slot held = table_[SlotOf(records, texts, index, hash)];
  return held == 0 ? index : RecordOf(held);
}

MergedRecords MergeDuplicates(std::span<const TelemetryRecord> records, const RecordTexts& texts) {
  DuplicateMerger merger;
  merger.Add(records, texts, 0);
  MergedRecords result;
  result.merged = merger.merged();
  result.kept.reserve(records.size() - result.merged);
  for (std::size_t index = 0; index < records.size(); ++index) {
    if (merger.IsKept(index)) result.kept.push_back(index);
  }
  return result;
}

}  // namespace tovrik
