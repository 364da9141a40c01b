// What a reader reports about one input: whether it could be read, and what it found.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tovrik {

// The error of a reader that ran out of memory; the records so far stay.
inline constexpr const char* kOutOfMemory = "not enough memory for all its beacons";

struct ReadResult {
  bool opened = false;              // the input could be opened for reading
  bool cancelled = false;           // the progress callback asked to stop
  std::string error;                // why reading failed (empty when it did not)
  std::uint64_t bytes = 0;          // bytes read
  std::uint64_t frames = 0;         // KISS frames, or SatNOGS lines worked
  std::uint64_t beacons = 0;        // records appended
  std::uint64_t droppedFrames = 0;  // KISS frames too long to carry anything we read

  bool ok() const noexcept { return opened && error.empty() && !cancelled; }
};

// Called now and then while a reader works: the KISS reader passes the bytes read so far,
// the SatNOGS reader the index of the line it is about to work (counting down to 0).
// Returning false stops the reader.
using Progress = std::function<bool(std::int64_t)>;

}  // namespace tovrik
