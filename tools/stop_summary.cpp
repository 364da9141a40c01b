// The sharing counts said on a stop: see stop_summary.h.
#include "stop_summary.h"

#include <unistd.h>

#include <array>
#include <atomic>

namespace tovrik {
namespace {

// The one place a signal handler reads: lock-free atomics, no allocation.
std::atomic<bool> active{false};
// Each count is its own atomic, so a handler running during an update may see counts from two
// different updates mixed.
std::atomic<std::uint64_t> sharedCount{0}, waitingCount{0}, refusedCount{0}, inMemoryCount{0};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "read from a signal handler");

// Appends `value` in decimal at `out`; returns the end.
char* AppendNumber(char* out, std::uint64_t value) noexcept {
  // Twenty digits hold the largest 64-bit value. Digits are taken least significant first and
  // copied back in reverse: 305 is stored as 5, 0, 3 and written as "305". The do-while writes "0"
  // for zero.
  std::array<char, 20> digits{};
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

char* AppendText(char* out, const char* text) noexcept {
  while (*text != '\0') *out++ = *text++;
  return out;
}

}  // namespace

void SetStopSummary(std::uint64_t shared, std::uint64_t waiting, std::uint64_t refused,
                    std::uint64_t inMemory) noexcept {
  sharedCount = shared;
  waitingCount = waiting;
  refusedCount = refused;
  inMemoryCount = inMemory;
  // active is set after the counts, so a handler that sees it true never reads counts from before
  // the first update.
  active = true;
}

void ClearStopSummary() noexcept { active = false; }

void WriteStopSummary(int fd) noexcept {
  if (!active) return;
  // Beacons held in memory are part of the waiting count but reported as lost: waiting 10 with 3
  // in memory shows waiting 7 and 3 lost. The waiting count stops at 0 if more are in memory.
  const std::uint64_t lost = inMemoryCount;
  const std::uint64_t waiting = waitingCount >= lost ? waitingCount - lost : 0;
  std::array<char, 400> text{};
  char* end = AppendText(text.data(), "tovrik-decode: shared ");
  end = AppendNumber(end, sharedCount);
  end = AppendText(end, ", waiting ");
  end = AppendNumber(end, waiting);
  end = AppendText(end, ", refused ");
  end = AppendNumber(end, refusedCount);
  *end++ = '\n';
  if (lost > 0) {
    end = AppendText(end, "tovrik-decode: ");
    end = AppendNumber(end, lost);
    end =
        AppendText(end, lost == 1 ? " beacon held in memory is lost: the disk had no room for it\n"
                                  : " beacons held in memory are lost: the disk had no room "
                                    "for them\n");
  }
  if (waiting > 0) {
    end = AppendText(end, "tovrik-decode: ");
    end = AppendNumber(end, waiting);
    end = AppendText(end, waiting == 1
                              ? " beacon waits in the spool; sharing sends it next time\n"
                              : " beacons wait in the spool; sharing sends them next time\n");
  }
  // write is async-signal-safe under POSIX. A short or failed write is ignored, since a signal
  // handler has nothing else it can do.
  const ssize_t ignored = ::write(fd, text.data(), static_cast<std::size_t>(end - text.data()));
  (void)ignored;
}

}  // namespace tovrik
