// Statistics of a time range: see range_statistics.h.
#include "window/plot/range_statistics.h"

#include <algorithm>
#include <cmath>

#include "decoding/channels.h"
#include "window/plot/column_decimation.h"

namespace tovrik {
namespace {

// The mean of the values is taken from the mean of the raw bytes, which holds because every
// channel's conversion is a straight line through its 256 values.
constexpr bool ConversionIsAffine(std::size_t channel) {
  const double base = ConvertChannel(channel, 0);
  const double step = ConvertChannel(channel, 1) - base;
  for (int r = 0; r < 256; ++r) {
    const double off = ConvertChannel(channel, static_cast<std::uint8_t>(r)) - (base + step * r);
    if (off > 1e-9 || off < -1e-9) return false;
  }
  return true;
}

constexpr bool AllConversionsAffine() {
  for (std::size_t c = 0; c < kChannelCount; ++c) {
    if (!ConversionIsAffine(c)) return false;
  }
  return true;
}
static_assert(AllConversionsAffine(), "the mean below needs straight-line conversions");

// The lowest, highest and sum of some bytes.
struct Summary {
  std::uint8_t lowest = 255;
  std::uint8_t highest = 0;
  std::uint64_t sum = 0;

  void Add(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) {
      lowest = std::min(lowest, b);
      highest = std::max(highest, b);
      sum += b;
    }
  }
  void Add(const ByteBlocks::Block& block) {
    lowest = std::min(lowest, block.lowest);
    highest = std::max(highest, block.highest);
    sum += block.sum;
  }
};

ByteBlocks::Block BlockOf(std::span<const std::uint8_t> bytes) {
  Summary summary;
  summary.Add(bytes);
  return {summary.lowest, summary.highest, static_cast<std::uint32_t>(summary.sum)};
}

ByteBlocks::Below BelowOf(std::span<const std::uint8_t> bytes) {
  std::array<std::uint16_t, 256> counts{};
  for (const std::uint8_t b : bytes) ++counts[b];
  ByteBlocks::Below below{};
  std::uint16_t running = 0;
  for (std::size_t v = 0; v < below.size(); ++v) {
    below[v] = running;
    running = static_cast<std::uint16_t>(running + counts[v]);
  }
  return below;
}

constexpr std::size_t kBlock = ByteBlocks::kBlockSize;

}  // namespace

void ByteBlocks::Build(std::span<const std::uint8_t> raw) {
  Clear();
  Extend(raw);
}

void ByteBlocks::Extend(std::span<const std::uint8_t> raw) {
  if (raw.size() < size_) {  // not the bytes summarised before: start again
    Build(raw);
    return;
  }
  blocks_.resize(size_ / kBlock);  // a partial last block is summarised again
  below_.resize(blocks_.size());
  for (std::size_t at = blocks_.size() * kBlock; at < raw.size(); at += kBlock) {
    const std::span<const std::uint8_t> block = raw.subspan(at, std::min(kBlock, raw.size() - at));
    blocks_.push_back(BlockOf(block));
    below_.push_back(BelowOf(block));
  }
  size_ = raw.size();
}

void ByteBlocks::Clear() {
  blocks_.clear();
  below_.clear();
  size_ = 0;
}

RangeStatistics StatisticsOf(std::span<const double> times, std::span<const std::uint8_t> raw,
                             std::size_t channel, double lower, double upper, LimitBytes limits) {
  return StatisticsOf(times, raw, ByteBlocks(), channel, lower, upper, limits);
}

RangeStatistics StatisticsOf(std::span<const double> times, std::span<const std::uint8_t> raw,
                             const ByteBlocks& blocks, std::size_t channel, double lower,
                             double upper, LimitBytes limits) {
  RangeStatistics stats;
  const IndexRange range = PointsIn(times.first(std::min(times.size(), raw.size())), lower, upper);
  if (range.empty()) return stats;
  // The whole blocks inside the range, [firstBlock, endBlock), of those summarised; the bytes
  // before and after them are scanned.
  const std::size_t summarised = blocks.size() <= raw.size() ? blocks.size() / kBlock : 0;
  const std::size_t firstBlock = (range.begin + kBlock - 1) / kBlock;
  const std::size_t endBlock = std::max(firstBlock, std::min(range.end / kBlock, summarised));
  const std::size_t headEnd = firstBlock < endBlock ? firstBlock * kBlock : range.end;
  const std::size_t tailBegin = firstBlock < endBlock ? endBlock * kBlock : range.end;
  const std::span<const std::uint8_t> head = raw.subspan(range.begin, headEnd - range.begin);
  const std::span<const std::uint8_t> tail = raw.subspan(tailBegin, range.end - tailBegin);
  const std::span<const ByteBlocks::Block> inside =
      firstBlock < endBlock ? blocks.blocks().subspan(firstBlock, endBlock - firstBlock)
                            : std::span<const ByteBlocks::Block>();

  Summary summary;
  summary.Add(head);
  for (const ByteBlocks::Block& block : inside) summary.Add(block);
  summary.Add(tail);

  // The first point holding `value`, which the range holds.
  const auto firstOf = [&](std::uint8_t value, auto holds) {
    const std::size_t inHead = FindByte(head, value);
    if (inHead < head.size()) return range.begin + inHead;
    for (std::size_t b = 0; b < inside.size(); ++b) {
      if (!holds(inside[b])) continue;
      const std::size_t at = (firstBlock + b) * kBlock;
      return at + FindByte(raw.subspan(at, kBlock), value);
    }
    return tailBegin + FindByte(tail, value);
  };
  stats.count = range.size();
  stats.outOfLimits = CountOutside(head, limits) + CountOutside(tail, limits);
  for (std::size_t b = 0; b < inside.size(); ++b) {
    // The bytes within the limits are one run: a block whose lowest and highest lie in it
    // holds none outside, one wholly below or above it holds only such.
    const ByteBlocks::Block& block = inside[b];
    if (!limits.Outside(block.lowest) && !limits.Outside(block.highest)) continue;
    if (limits.noneWithin || block.highest < limits.first || block.lowest > limits.last) {
      stats.outOfLimits += kBlock;
      continue;
    }
    // Straddling a limit: those below the first byte within and those above the last.
    const ByteBlocks::Below& below = blocks.below()[firstBlock + b];
    stats.outOfLimits += below[limits.first];
    if (limits.last < 255) stats.outOfLimits += kBlock - below[limits.last + 1];
  }
  stats.lowest = ConvertChannel(channel, summary.lowest);
  stats.lowestPoint = firstOf(summary.lowest, [&](const ByteBlocks::Block& block) {
    return block.lowest == summary.lowest;
  });
  stats.highest = ConvertChannel(channel, summary.highest);
  stats.highestPoint = firstOf(summary.highest, [&](const ByteBlocks::Block& block) {
    return block.highest == summary.highest;
  });
  // Between the values of the two bytes around the mean byte: exact when that is whole.
  const double meanRaw = static_cast<double>(summary.sum) / static_cast<double>(stats.count);
  const double below = std::floor(meanRaw);
  const auto byte = static_cast<std::uint8_t>(below);
  const double value = ConvertChannel(channel, byte);
  stats.mean =
      byte == 255 ? value
                  : value + (ConvertChannel(channel, static_cast<std::uint8_t>(byte + 1)) - value) *
                                (meanRaw - below);
  return stats;
}

}  // namespace tovrik
