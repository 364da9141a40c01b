// Statistics of one channel over a time range of a plot: how many points, the lowest and the
// highest value with where they first occur, the mean, and how many are out of limits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "window/plot/limit_bytes.h"

namespace tovrik {

struct RangeStatistics {
  std::size_t count = 0;
  double lowest = 0;
  std::size_t lowestPoint = 0;  // the first point holding the lowest value
  double highest = 0;
  std::size_t highestPoint = 0;  // the first point holding the highest value
  double mean = 0;
  std::size_t outOfLimits = 0;  // points outside the channel's limits
};

// Summaries of a channel's raw bytes in blocks of kBlockSize points (lowest, highest, sum and
// how many lie below each byte value), so that the statistics of a range read a few summaries and
// scan only its two ends. Kept beside the bytes as they grow.
class ByteBlocks {
 public:
  static constexpr std::size_t kBlockSize = 4096;

  struct Block {
    std::uint8_t lowest = 255;
    std::uint8_t highest = 0;
    std::uint32_t sum = 0;
  };
  // below[v]: how many of a block's bytes are less than v; for a range's beacons out of
  // limits without a scan of the blocks that straddle a limit.
  using Below = std::array<std::uint16_t, 256>;

  // Summarises `raw` from its first byte.
  void Build(std::span<const std::uint8_t> raw);
  // `raw` is the bytes summarised before with more at the end: summarises those.
  void Extend(std::span<const std::uint8_t> raw);
  void Clear();

  // The bytes summarised so far.
  std::size_t size() const { return size_; }
  std::span<const Block> blocks() const { return blocks_; }
  std::span<const Below> below() const { return below_; }

 private:
  std::vector<Block> blocks_;  // the last one may be partial
  std::vector<Below> below_;   // one per block
  std::size_t size_ = 0;
};

// The statistics of `channel`'s `raw` bytes at the points whose `times` (ascending) lie in
// [lower, upper]; a count of 0 when none does. Points whose bytes lie outside `limits` are
// out of limits.
RangeStatistics StatisticsOf(std::span<const double> times, std::span<const std::uint8_t> raw,
                             std::size_t channel, double lower, double upper,
                             LimitBytes limits = {});
// The same with the summaries of `raw`'s blocks, which spare scanning all but the range's
// two partial blocks; blocks past what `blocks` summarises are scanned.
RangeStatistics StatisticsOf(std::span<const double> times, std::span<const std::uint8_t> raw,
                             const ByteBlocks& blocks, std::size_t channel, double lower,
                             double upper, LimitBytes limits = {});

}  // namespace tovrik
