// The sharing counts as the command-line decoder says them when Ctrl+C or SIGTERM stops it:
// kept where a signal handler can read them, and written with async-signal-safe calls only.
#pragma once

#include <cstdint>

namespace tovrik {

// The counts to say on a stop; the first call makes the lines be said at all. `inMemory` of
// the `waiting` are held in memory only, and lost by the stop.
void SetStopSummary(std::uint64_t shared, std::uint64_t waiting, std::uint64_t refused,
                    std::uint64_t inMemory = 0) noexcept;
// No lines any more (sharing said its own at its end).
void ClearStopSummary() noexcept;
// Writes «tovrik-decode: shared 31, waiting 69, refused 0», then what the stop lost, and
// «tovrik-decode: 69 beacons wait in the spool; sharing sends them next time», to `fd` when
// counts were set. Safe in a signal handler.
void WriteStopSummary(int fd) noexcept;

}  // namespace tovrik
