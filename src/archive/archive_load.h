// Beacons from the archive as a load: a range of receive times read into a fresh LoadState
// (the same records the files gave), the quick choices of the range ("last pass", "last 24
// hours", "everything"), and how such a load is named and summed up:
//   2018-12-22 20:15:33 ... 2024-03-10 09:47:43, 84 beacons
//   -> «archive 2018-12-22 … 2024-03-10: 84 beacons», file name "archive-2018-12-22_2024-03-10"
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "archive/archive.h"
#include "decoding/load_state.h"

namespace tovrik {

// A pause longer than this ends a pass.
inline constexpr std::int64_t kPassPauseMs = 10 * 60 * 1000;
inline constexpr std::int64_t kDayMs = 24 * 60 * 60 * 1000;

// What the range dialog offers, read from the archive when it opens.
struct ArchiveOverview {
  std::uint64_t beacons = 0;             // all, those without a receive time included
  std::optional<std::int64_t> oldestMs;  // receive times, none when no beacon has one
  std::optional<std::int64_t> newestMs;
  std::optional<std::int64_t> lastPassStartMs;  // see Archive::LastPassStart
};

bool ReadOverview(Archive& archive, ArchiveOverview& overview, ArchiveError& error);

// The quick choices. The last pass: from its first beacon to the newest; the last 24 hours
// before `nowMs`; everything, beacons without a receive time included.
ArchiveRange LastPassRange(const ArchiveOverview& overview);
ArchiveRange Last24HoursRange(std::int64_t nowMs);
inline ArchiveRange EverythingRange() { return {}; }

struct ArchiveLoad {
  LoadState state;                      // in the order of their receive times
  std::optional<std::int64_t> firstMs;  // the receive times of its first and last beacon
  std::optional<std::int64_t> lastMs;   //   that have one
};

// Reads the beacons of `range` into `load` (which starts empty), decoding each frame as the
// readers do; each record's station is the archive's name for it. `stop`, polled between
// blocks, ends the read early (false, no error).
bool ReadArchiveLoad(Archive& archive, const ArchiveRange& range, ArchiveLoad& load,
                     ArchiveError& error, const std::function<bool()>& stop = {});

// The dates a load from the archive is named after: those of its first and last beacon,
// else those of the range; "…" for an end that is neither.
struct ArchiveLoadDates {
  std::string first, last;
};
ArchiveLoadDates DatesOf(const ArchiveLoad& load, const ArchiveRange& range);

// «archive 2018-12-22 … 2024-03-10: 84 beacons»; «archive 2024-03-10 … 2024-03-10: no beacons».
std::string ArchiveLoadText(const ArchiveLoadDates& dates, std::uint64_t beacons);
// "archive-2018-12-22_2024-03-10", the current file's name, which the exports take.
std::string ArchiveLoadName(const ArchiveLoadDates& dates);

}  // namespace tovrik
