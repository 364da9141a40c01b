// Reading and rewriting one "conf.ini": see conf_file.h.
#include "config/conf_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/errno_text.h"

namespace tovrik {
namespace {

namespace fs = std::filesystem;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The file a chain of links ends at; `path` itself when it is no link. A link to nothing
// names the file it would make.
fs::path FollowLinks(fs::path path) {
  std::error_code ec;
  for (int depth = 0; depth < 40 && fs::is_symlink(fs::symlink_status(path, ec)); ++depth) {
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

}  // namespace

ConfFileText ReadConfFile(const fs::path& path) {
  ConfFileText conf;
  // Non-blocking, so that a FIFO put in its place cannot hang the program.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return conf;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return conf;
  }
  conf.found = true;
  // One byte more than is kept: it tells whether the file goes on, and whether the last
  // line kept ends right there.
  conf.text.resize(kMaxConfBytes + 1);
  std::size_t got = 0;
  while (got < conf.text.size()) {
    const ssize_t n = ::read(fd, conf.text.data() + got, conf.text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      conf.error = ErrnoText(errno);
      break;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (!conf.error.empty()) {
    conf.text.clear();
    return conf;
  }
  conf.cut = got > kMaxConfBytes;
  if (conf.cut && !IsLineEnd(conf.text[kMaxConfBytes])) {
    const std::size_t lastEnd = conf.text.find_last_of("\r\n", kMaxConfBytes - 1);
    got = lastEnd == std::string::npos ? 0 : lastEnd + 1;
  }
  conf.text.resize(std::min(got, kMaxConfBytes));
  return conf;
}

WriteResult UpdateConfFile(const fs::path& path, std::span<const ConfSetting> settings,
                           std::optional<fs::perms> mode) {
  WriteResult result;
  if (path.empty()) {
    result.error = "could not be written: no file is named";
    return result;
  }
  const fs::path file = FollowLinks(path);
  result.error = OutputPathProblem(file, SpecialFiles::kRefuse);
  if (!result.error.empty()) {
    result.error = "could not be written: " + result.error;
    return result;
  }
  const ConfFileText before = ReadConfFile(file);
  if (before.cut) {
    result.error = "is longer than 64 KiB; it is left as it is";
    return result;
  }
  if (!before.error.empty()) {
    result.error = "could not be read: " + before.error;
    return result;
  }
  std::error_code ec;
  if (file.has_parent_path() && !fs::is_directory(file.parent_path(), ec) &&
      !fs::create_directories(file.parent_path(), ec) && ec) {
    result.error = "could not be written: its folder could not be made: " + ec.message();
    return result;
  }
  result =
      WriteFileAtomically(file, UpdateConfText(before.text, settings), SpecialFiles::kRefuse, mode);
  if (!result.ok) result.error = "could not be written: " + result.error;
  return result;
}

}  // namespace tovrik
