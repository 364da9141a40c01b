// The sharing counts said on a stop: see stop_summary.h.
#include "stop_summary.h"

#include <unistd.h>

#include <array>
#include <atomic>

namespace tovrik {
namespace {

// The one place a signal handler reads: lock-free atomics, no allocation.
std::atomic<bool> active{false};
std::atomic<std::uint64_t> sharedCount{0}, waitingCount{0}, refusedCount{0};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "read from a signal handler");

// Appends `value` in decimal at `out`; returns the end.
char* AppendNumber(char* out, std::uint64_t value) noexcept {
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

void SetStopSummary(std::uint64_t shared, std::uint64_t waiting, std::uint64_t refused) noexcept {
  sharedCount = shared;
  waitingCount = waiting;
  refusedCount = refused;
  active = true;
}

void ClearStopSummary() noexcept { active = false; }

void WriteStopSummary(int fd) noexcept {
  if (!active) return;
  std::array<char, 160> line{};
  char* end = AppendText(line.data(), "tovrik-decode: shared ");
  end = AppendNumber(end, sharedCount);
  end = AppendText(end, ", waiting ");
  end = AppendNumber(end, waitingCount);
  end = AppendText(end, ", refused ");
  end = AppendNumber(end, refusedCount);
  *end++ = '\n';
  const ssize_t ignored = ::write(fd, line.data(), static_cast<std::size_t>(end - line.data()));
  (void)ignored;
}

}  // namespace tovrik
