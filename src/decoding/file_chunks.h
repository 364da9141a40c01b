// Reads a file in large chunks, from its start or from its end, for the readers that take
// their input in bulk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

#include "decoding/read_result.h"

namespace tovrik {

inline constexpr std::size_t kReadChunkSize = std::size_t{1} << 20;

// Takes one chunk of a file; returns false to stop reading.
using ChunkConsumer = std::function<bool(std::span<const std::uint8_t>)>;

// Calls `consume` with each chunk of the file in order; `consume` returns false to stop
// (then result.cancelled is set). Fills opened, error, bytes and cancelled of the result.
ReadResult ReadFileChunks(const std::filesystem::path& path, const ChunkConsumer& consume);

// The same from the end of the file to its start: the last chunk first, each chunk's bytes
// in the file's order. The file's size is taken when it is opened.
ReadResult ReadFileChunksBackwards(const std::filesystem::path& path, const ChunkConsumer& consume);

}  // namespace tovrik
