// The sharing counts as the command-line decoder says them when Ctrl+C or SIGTERM stops it:
// kept where a signal handler can read them, and written with async-signal-safe calls only.
#pragma once

#include <cstdint>

namespace tovrik {

// The counts to say on a stop; the first call makes the line be said at all.
void SetStopSummary(std::uint64_t shared, std::uint64_t waiting, std::uint64_t refused) noexcept;
// No line any more (sharing said its own at its end).
void ClearStopSummary() noexcept;
// Writes «tovrik-decode: shared 3, waiting 1, refused 0» to `fd` when counts were set. Safe
// in a signal handler.
void WriteStopSummary(int fd) noexcept;

}  // namespace tovrik
