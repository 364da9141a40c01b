// A sharing spool on disk: see spool_file.h.
#include "share/spool_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "base/errno_text.h"
#include "base/utc_time.h"
#include "net/url_text.h"

namespace tovrik {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "sids-spool-";
constexpr std::string_view kSuffix = ".txt";
constexpr std::string_view kTempPrefix = ".sids-spool-";
constexpr std::string_view kTempSuffix = ".tmp";
// A temporary file this old, and unlocked, was left by a program that died making it.
constexpr auto kStaleTempAge = std::chrono::minutes(1);
// The piece a spool is read in.
constexpr std::size_t kReadPiece = 256 * 1024;

// Writes all of `text`, retrying after interruptions.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Flushes a folder, so that a file made or renamed in it survives a crash.
void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// "20260112-101500123-4711": UTC time with milliseconds, and the process.
std::string TimeAndProcessName() {
  return FileNameStampMs(UnixMillisecondsNow()) + "-" + std::to_string(::getpid());
}

bool SameFile(int fd, const fs::path& path) {
  struct stat open {
  }, named{};
  return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Deletes temporary files that a program left when it died between making and naming its spool.
void RemoveStaleTemporaries(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) continue;
    std::error_code timeError;
    const auto age = fs::file_time_type::clock::now() - entry.last_write_time(timeError);
    if (timeError || age < kStaleTempAge) continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, entry.path())) {
      ::unlink(entry.path().c_str());
    }
    ::close(fd);
  }
}

// Reads the spool behind `fd` in pieces. Holes of a sparse file are zeros, never a line
// feed, and are not read at all. False, with errno's text, when it cannot be read; `stopped`
// when `keepGoing` said stop.
bool ReadStreaming(int fd, SpoolContents& contents, const std::function<bool()>& keepGoing,
                   bool& stopped, std::string& error) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = ErrnoText(errno);
    return false;
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  std::vector<char> buffer(kReadPiece);
  SpoolReader reader;
  for (std::uint64_t offset = 0; offset < size;) {
    if (keepGoing && !keepGoing()) {
      stopped = true;
      return true;
    }
    const off_t data = ::lseek(fd, static_cast<off_t>(offset), SEEK_DATA);
    if (data < 0 && errno == ENXIO) {  // a hole up to the end
      reader.FeedZeros(size - offset);
      break;
    }
    if (data > static_cast<off_t>(offset)) {
      const std::uint64_t hole =
          std::min<std::uint64_t>(static_cast<std::uint64_t>(data), size) - offset;
      reader.FeedZeros(hole);
      offset += hole;
      continue;
    }
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kReadPiece, size - offset));
    const ssize_t n = ::pread(fd, buffer.data(), want, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = ErrnoText(errno);
      return false;
    }
    if (n == 0) break;  // cut shorter meanwhile
    reader.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    offset += static_cast<std::uint64_t>(n);
  }
  contents = reader.Finish();
  return true;
}

// A damaged line's start as a log shows it: printable ASCII as it is, other bytes as \xHH.
std::string Printable(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      text += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
      text += escaped;
    }
  }
  return text;
}

}  // namespace

std::unique_ptr<SpoolFile> SpoolFile::Create(const fs::path& folder, std::string& error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    error = "cannot make the folder " + folder.string() + ": " + ec.message();
    return nullptr;
  }
  RemoveStaleTemporaries(folder);
  // Made and locked under a temporary name first, so that no other program can take the
  // new file for one left behind.
  const std::string name = TimeAndProcessName();
  const fs::path temp = folder / (std::string(kTempPrefix) + name + std::string(kTempSuffix));
  const fs::path path = folder / (std::string(kPrefix) + name + std::string(kSuffix));
  const int fd = ::open(temp.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot make " + temp.string() + ": " + ErrnoText(errno);
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
    error = "cannot make " + path.string() + ": " + ErrnoText(errno);
    ::unlink(temp.c_str());
    ::close(fd);
    return nullptr;
  }
  SyncFolder(folder);
  return std::unique_ptr<SpoolFile>(new SpoolFile(fd, path));
}

std::unique_ptr<SpoolFile> SpoolFile::Adopt(const fs::path& file, std::string& error,
                                            const std::function<bool()>& keepGoing) {
  const int fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) error = "cannot open " + file.string() + ": " + ErrnoText(errno);
    return nullptr;
  }
  // Held by a running program, or deleted by the one that held it until now.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !SameFile(fd, file)) {
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<SpoolFile> spool(new SpoolFile(fd, file));
  bool stopped = false;
  if (!ReadStreaming(fd, spool->adopted_, keepGoing, stopped, error)) {
    error = "cannot read " + file.string() + ": " + error;
    return nullptr;
  }
  if (stopped) return nullptr;
  spool->lastSeq_ = spool->adopted_.lastSeq;
  spool->size_ = spool->adopted_.wholeBytes;
  if (spool->adopted_.tornBytes > 0) {
    // A line cut short: cut it off, so that the answers written from now on start a line.
    if (::ftruncate(fd, static_cast<off_t>(spool->size_)) != 0 || ::fsync(fd) != 0) {
      spool->damagedTail_ = true;
    }
  }
  return spool;
}

bool SpoolFile::Read(const fs::path& file, SpoolContents& contents, bool& inUse,
                     std::string& error) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + file.string() + ": " + ErrnoText(errno);
    return false;
  }
  inUse = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
  bool stopped = false;
  const bool read = ReadStreaming(fd, contents, {}, stopped, error);
  ::close(fd);
  if (!read) error = "cannot read " + file.string() + ": " + error;
  return read;
}

std::vector<fs::path> SpoolFile::List(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(kPrefix) && name.ends_with(kSuffix)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

SpoolFile::~SpoolFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool SpoolFile::Append(std::string_view lines, std::string& error) {
  if (fd_ < 0) {
    error = "the spool is closed";
    return false;
  }
  if (damagedTail_) {
    // The end of a failed append is still there: a line feed closes it off as a damaged
    // line, which reading skips.
    if (!WriteAll(fd_, "\n")) {
      error = "cannot write " + path_.string() + ": " + ErrnoText(errno);
      return false;
    }
    damagedTail_ = false;
    struct stat info {};
    size_ = ::fstat(fd_, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : size_;
  }
  if (WriteAll(fd_, lines) && ::fdatasync(fd_) == 0) {
    size_ += lines.size();
    return true;
  }
  error = "cannot write " + path_.string() + ": " + ErrnoText(errno);
  if (::ftruncate(fd_, static_cast<off_t>(size_)) != 0 || ::fdatasync(fd_) != 0) {
    damagedTail_ = true;
  }
  return false;
}

bool SpoolFile::Clear(std::string& error) {
  if (size_ == 0 && !damagedTail_) return true;
  if (::ftruncate(fd_, 0) != 0 || ::fsync(fd_) != 0) {
    error = "cannot empty " + path_.string() + ": " + ErrnoText(errno);
    return false;
  }
  size_ = 0;
  damagedTail_ = false;
  return true;
}

void SpoolFile::Remove() {
  if (fd_ < 0) return;
  ::unlink(path_.c_str());  // while still locked: no other program takes it meanwhile
  ::close(fd_);
  fd_ = -1;
}

bool AppendToSharedLog(const fs::path& path, std::string_view text, std::string& error) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot open " + path.string() + ": " + ErrnoText(errno);
    return false;
  }
  const bool ok = ::flock(fd, LOCK_EX) == 0 && WriteAll(fd, text) && ::fdatasync(fd) == 0;
  if (!ok) error = "cannot write " + path.string() + ": " + ErrnoText(errno);
  ::close(fd);
  return ok;
}

}  // namespace tovrik

namespace tovrik {

std::string DamagedLinesText(const fs::path& spool, const SpoolContents& contents) {
  std::string text;
  const std::string head = UtcNowText() + " " + spool.string();
  for (const DamagedRun& run : contents.damaged) {
    text += head + (run.lines == 1 ? " line " + std::to_string(run.firstLine)
                                   : " lines " + std::to_string(run.firstLine) + " to " +
                                         std::to_string(run.firstLine + run.lines - 1));
    text += " (" + std::to_string(run.bytes) +
            " bytes) damaged: " + TextWithoutCredentials(Printable(run.start)) +
            (run.bytes > run.start.size() ? "...\n" : "\n");
  }
  if (contents.tornBytes > 0) {
    text += head + " a line cut short at the end (" + std::to_string(contents.tornBytes) +
            " bytes): " + TextWithoutCredentials(Printable(contents.tornStart)) +
            (contents.tornBytes > contents.tornStart.size() ? "...\n" : "\n");
  }
  return text;
}

std::string DamagedLinesSummary(const SpoolContents& contents) {
  std::string text;
  if (contents.damagedLines > 0) {
    text = std::to_string(contents.damagedLines) +
           (contents.damagedLines == 1 ? " damaged line" : " damaged lines");
  }
  if (contents.tornBytes > 0)
    text += (text.empty() ? "" : " and ") + std::string("a line cut short");
  return text;
}

bool SetAsideDamagedLines(const fs::path& folder, const fs::path& spool,
                          const SpoolContents& contents, std::string_view prefix,
                          std::vector<std::string>& messages) {
  const std::string damaged = DamagedLinesText(spool, contents);
  if (damaged.empty()) return true;
  const fs::path log = folder / kDamagedLogName;
  std::string error;
  if (AppendToSharedLog(log, damaged, error)) {
    messages.push_back(std::string(prefix) + spool.string() + ": " + DamagedLinesSummary(contents) +
                       ", set aside in " + log.string());
    return true;
  }
  messages.push_back(std::string(prefix) + spool.string() + ": " + DamagedLinesSummary(contents) +
                     " could not be set aside (" + error + "); the file stays");
  return false;
}

}  // namespace tovrik
