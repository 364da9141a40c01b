#include "decoding/file_chunks.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

namespace tovrik {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

}  // namespace

ReadResult ReadFileChunks(const std::filesystem::path& path,
                          const std::function<bool(std::span<const std::uint8_t>)>& consume) {
  ReadResult result;
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (std::filesystem::is_directory(status)) {
    result.error = "is a folder, not a file";
    return result;
  }
  // A pipe or device may never end (or never open): only plain files are read.
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    result.error = "is not a plain file";
    return result;
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    result.error = std::strerror(errno);
    return result;
  }
  std::setvbuf(file.get(), nullptr, _IONBF, 0);  // we read in large chunks ourselves
  result.opened = true;
  std::vector<std::uint8_t> buffer(kReadChunkSize);
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file.get());
    if (n > 0) {
      result.bytes += n;
      if (!consume(std::span<const std::uint8_t>(buffer.data(), n))) {
        result.cancelled = true;
        break;
      }
    }
    if (n < buffer.size()) {
      if (std::ferror(file.get())) {
        result.error = std::strerror(errno != 0 ? errno : EIO);
      }
      break;
    }
  }
  return result;
}

}  // namespace tovrik
