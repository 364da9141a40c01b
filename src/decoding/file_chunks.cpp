// Reading a file in large chunks, forwards or backwards: see file_chunks.h.
#include "decoding/file_chunks.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

#include "base/errno_text.h"

namespace tovrik {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens a plain file for reading without buffering; on failure says why in `result`.
File OpenPlainFile(const std::filesystem::path& path, ReadResult& result) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (std::filesystem::is_directory(status)) {
    result.error = "is a folder, not a file";
    return nullptr;
  }
  // A pipe or device may never end (or never open): only plain files are read.
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    result.error = "is not a plain file";
    return nullptr;
  }
  errno = 0;
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    result.error = ErrnoText(errno);
    return nullptr;
  }
  std::setvbuf(file.get(), nullptr, _IONBF, 0);  // we read in large chunks ourselves
  result.opened = true;
  return file;
}

// Opens `path` as a plain file and has `read(file, result)` read it; a file that cannot be
// opened is said in the result.
template <typename Read>
ReadResult ReadPlainFile(const std::filesystem::path& path, Read&& read) {
  ReadResult result;
  if (const File file = OpenPlainFile(path, result)) read(file.get(), result);
  return result;
}

// Hands a chunk on; false, with the result marked cancelled, when the consumer stops.
bool HandOn(const ChunkConsumer& consume, std::span<const std::uint8_t> chunk, ReadResult& result) {
  result.bytes += chunk.size();
  if (consume(chunk)) return true;
  result.cancelled = true;
  return false;
}

}  // namespace

ReadResult ReadFileChunks(const std::filesystem::path& path, const ChunkConsumer& consume) {
  return ReadPlainFile(path, [&](std::FILE* file, ReadResult& result) {
    std::vector<std::uint8_t> buffer(kReadChunkSize);
    for (;;) {
      const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
      if (n > 0 && !HandOn(consume, {buffer.data(), n}, result)) break;
      if (n < buffer.size()) {
        if (std::ferror(file)) result.error = ErrnoText(errno);
        break;
      }
    }
  });
}

ReadResult ReadFileChunksBackwards(const std::filesystem::path& path,
                                   const ChunkConsumer& consume) {
  return ReadPlainFile(path, [&](std::FILE* file, ReadResult& result) {
    long end = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) end = std::ftell(file);
    if (end < 0) {
      result.error = ErrnoText(errno);
      return;
    }
    std::vector<std::uint8_t> buffer(kReadChunkSize);
    for (long position = end; position > 0;) {
      const long start = position - std::min<long>(position, static_cast<long>(buffer.size()));
      const auto size = static_cast<std::size_t>(position - start);
      errno = 0;
      if (std::fseek(file, start, SEEK_SET) != 0 ||
          std::fread(buffer.data(), 1, size, file) != size) {
        result.error = std::ferror(file) || errno != 0 ? ErrnoText(errno)
                                                       : "the file got shorter while it was read";
        break;
      }
      if (!HandOn(consume, {buffer.data(), size}, result)) break;
      position = start;
    }
  });
}

}  // namespace tovrik
