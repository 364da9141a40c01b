// The user's folders and reading "conf.ini": see share_paths.h.
#include "share/share_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/errno_text.h"

namespace tovrik {
namespace {

constexpr const char* kProgramFolderName = "tovrik-decoder";

// $variable when it names an absolute folder, else $HOME/fallback; empty when neither.
std::filesystem::path XdgFolder(const char* variable, const char* fallback) {
  // A variable that is unset, empty or relative is ignored, and $HOME is used instead.
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
    return value;
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return std::filesystem::path(home) / fallback;
  }
  return {};
}

}  // namespace

std::filesystem::path UserConfigFile() {
  const auto base = XdgFolder("XDG_CONFIG_HOME", ".config");
  // An empty base stays empty instead of becoming a relative "tovrik-decoder/conf.ini".
  return base.empty() ? base : base / kProgramFolderName / "conf.ini";
}

std::filesystem::path UserDataFolder() {
  const auto base = XdgFolder("XDG_DATA_HOME", ".local/share");
  return base.empty() ? base : base / kProgramFolderName;
}

ConfText ReadConfText(const std::filesystem::path& path) {
  ConfText conf;
  // Non-blocking, so that a FIFO put in its place cannot hang the program.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // A file that cannot be opened, missing or not, is not found and carries no error.
  if (fd < 0) return conf;
  struct stat info {};
  // A folder, FIFO or other non-regular file counts as not found.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return conf;
  }
  conf.found = true;
  // One byte more than the limit is read to detect a longer file. A 70000-byte file reads 65537
  // bytes, is marked truncated and keeps 65536.
  conf.text.resize(kMaxConfBytes + 1);
  std::size_t got = 0;
  while (got < conf.text.size()) {
    const ssize_t n = ::read(fd, conf.text.data() + got, conf.text.size() - got);
    // A read interrupted by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The bytes read before the error are kept along with the error.
      conf.error = ErrnoText(errno);
      break;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  conf.truncated = got > kMaxConfBytes;
  conf.text.resize(std::min(got, kMaxConfBytes));
  return conf;
}

ShareSettings LoadShareSettings(const std::filesystem::path& programFolder,
                                std::vector<std::string>& errors) {
  ShareSettings settings;
  std::vector<std::filesystem::path> files;
  // The program folder's file goes first, so the user's file, applied later, overrides it key by
  // key.
  if (!programFolder.empty()) files.push_back(programFolder / "conf.ini");
  if (auto user = UserConfigFile(); !user.empty()) files.push_back(std::move(user));
  for (const auto& file : files) {
    const ConfText conf = ReadConfText(file);
    // An unreadable file is skipped whole; a missing one yields empty text and sets nothing.
    if (!conf.error.empty()) {
      errors.push_back(file.string() + ": could not be read: " + conf.error);
      continue;
    }
    ApplyShareConf(conf.text, file.string() + ": ", settings, errors);
  }
  return settings;
}

}  // namespace tovrik
