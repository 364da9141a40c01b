// Fuzzes the rule of a live session's log: whatever a TNC sends, in whatever chunks and with
// connections lost between them, reading the log back gives the records decoded live and
// the same latest receive time. The input's last 8 bytes seed the chunking, the rest is the
// stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "support/live_log_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint64_t seed = 0;
  if (size >= sizeof seed) {
    size -= sizeof seed;
    std::memcpy(&seed, data + size, sizeof seed);
  }
  const auto result = tovrik::testing::DecodeLiveAndReadBackTheLog(std::span(data, size), seed);
  if (!tovrik::testing::LogMatchesLive(result)) std::abort();
  return 0;
}
