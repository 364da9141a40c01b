// Fuzzes the KISS deframer. The input's last 8 bytes seed the chunk sizes, the rest is the
// stream. The same bytes must give the same frames whatever the chunking: fed whole, byte by
// byte and in random chunks, and the same as a plain byte-at-a-time model of the framing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "decoding/kiss_deframer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using tovrik::KissDeframer;
namespace kiss = tovrik::kiss;

struct Outcome {
  std::vector<Bytes> frames;
  std::vector<Bytes> overlongStarts;  // what is kept of frames too long to be handed on
  std::uint64_t dropped = 0;
  bool operator==(const Outcome&) const = default;
};

// Feeds `stream` in chunks of the sizes `nextSize` gives (0 included) and finishes.
template <typename NextSize>
Outcome Deframe(std::span<const std::uint8_t> stream, NextSize nextSize) {
  KissDeframer deframer;
  Outcome outcome;
  auto sink = [&](std::span<const std::uint8_t> frame) {
    if (frame.empty() || frame.size() > KissDeframer::kMaxFrameLength) std::abort();
    outcome.frames.emplace_back(frame.begin(), frame.end());
  };
  auto overlong = [&](std::span<const std::uint8_t> start) {
    if (start.size() != KissDeframer::kMaxFrameLength) std::abort();
    outcome.overlongStarts.emplace_back(start.begin(), start.end());
  };
  std::size_t at = 0;
  while (at < stream.size()) {
    const std::size_t size = std::min(nextSize(), stream.size() - at);
    deframer.Feed(stream.subspan(at, size), sink, overlong);
    at += size;
  }
  deframer.Finish(sink, overlong);
  outcome.dropped = deframer.droppedFrames();
  return outcome;
}

// The framing rules one byte at a time, written plainly.
Outcome Model(std::span<const std::uint8_t> stream) {
  Outcome outcome;
  Bytes frame;
  bool inFrame = false, escape = false;
  auto end = [&] {
    if (escape) frame.push_back(kiss::kFesc);
    escape = false;
    if (frame.size() > KissDeframer::kMaxFrameLength) {
      ++outcome.dropped;
      outcome.overlongStarts.emplace_back(frame.begin(),
                                          frame.begin() + KissDeframer::kMaxFrameLength);
    } else if (!frame.empty()) {
      outcome.frames.push_back(frame);
    }
    frame.clear();
  };
  for (const std::uint8_t b : stream) {
    if (b == kiss::kFend) {
      if (inFrame) end();
      inFrame = true;
      continue;
    }
    if (!inFrame) continue;
    if (escape) {
      escape = false;
      if (b == kiss::kTfend) {
        frame.push_back(kiss::kFend);
        continue;
      }
      if (b == kiss::kTfesc) {
        frame.push_back(kiss::kFesc);
        continue;
      }
      frame.push_back(kiss::kFesc);
    }
    if (b == kiss::kFesc) {
      escape = true;
    } else {
      frame.push_back(b);
    }
  }
  if (inFrame) end();
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint64_t seed = 0;
  if (size >= sizeof seed) {
    size -= sizeof seed;
    std::memcpy(&seed, data + size, sizeof seed);
  }
  const std::span<const std::uint8_t> stream(data, size);

  const Outcome whole = Deframe(stream, [&] { return stream.size(); });
  if (whole != Model(stream)) std::abort();
  if (Deframe(stream, [] { return std::size_t{1}; }) != whole) std::abort();
  std::mt19937_64 random(seed);
  const std::size_t largest = 1 + (seed >> 56) % 64;
  auto randomSize = [&] { return static_cast<std::size_t>(random() % (largest + 1)); };
  if (Deframe(stream, randomSize) != whole) std::abort();
  return 0;
}
