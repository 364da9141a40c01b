/*
 * Streams text from a producer callback into a new temporary file beside the target, then renames
 * it over the target. On a failed write or an abandoned file, the temporary file is removed and
 * the target keeps its old contents. ProduceInto turns `fwrite` into the writer callback. It keeps
 * the first errno, so every later write returns false, and then it always flushes and closes the
 * file. WriteFileAtomicallyUnless refuses folders and read-only regular files, writes directly
 * into existing files that are not regular files, and otherwise takes the temporary-then-rename
 * path. The two WriteFileAtomically overloads adapt a void producer or a fixed text to it.
 */
#include "export/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

namespace tovrik {
namespace {

// An errno of 0 is mapped to EIO, so a failure that set no errno still gets a message rather than
// "Success".
std::string ErrnoText(int error) { return std::strerror(error != 0 ? error : EIO); }

// A fresh name beside `path` that no other file has yet ("x.csv" -> "x.csv.tmp-1a2b3c").
std::FILE* CreateTemporaryBeside(const std::filesystem::path& path,
                                 std::filesystem::path& temporary, std::string& error) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  // Only a name clash (EEXIST) leads to another try, with a fresh 24-bit suffix; any other fopen
  // error ends the loop at once.
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp-%06llx",
                  static_cast<unsigned long long>(random() & 0xFFFFFF));
    temporary = path;
    temporary += suffix;
    errno = 0;
    // The "x" flag makes fopen fail when the name already exists, so a file made by someone else
    // between tries is never opened or truncated.
    if (std::FILE* f = std::fopen(temporary.c_str(), "wbx")) return f;  // exclusive create
    if (errno != EEXIST) break;
  }
  // When all 16 tries clash, errno is still EEXIST, so the message reports that the file exists.
  error = ErrnoText(errno);
  return nullptr;
}

using Writer = std::function<bool(std::string_view)>;
using Producer = std::function<void(const Writer& write)>;
using AbandonableProducer = std::function<bool(const Writer& write)>;

// Returned by ProduceInto when the producer abandoned the file.
constexpr int kAbandoned = -1;

// Lets `produce` write into `file`, then closes it; returns the first error (0: none).
int ProduceInto(std::FILE* file, const AbandonableProducer& produce) {
  int writeError = 0;
  // After the first failed write, every later call returns false without writing, which lets the
  // producer stop early.
  const bool complete = produce([&](std::string_view text) {
    if (writeError != 0) return false;
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
      writeError = errno != 0 ? errno : EIO;
      return false;
    }
    return true;
  });
  if (writeError == 0 && std::fflush(file) != 0) writeError = errno != 0 ? errno : EIO;
  // fclose runs even after an error, so the FILE is always released; its own error is kept only
  // when no earlier error was recorded.
  if (std::fclose(file) != 0 && writeError == 0) writeError = errno != 0 ? errno : EIO;
  // A write error outranks abandonment: a producer that returns false after a failed write gets
  // the errno text, not kAbandoned.
  return writeError == 0 && !complete ? kAbandoned : writeError;
}

// Writes straight into `path`: for devices and pipes ("/dev/null", a FIFO), which renaming
// would replace by a plain file.
WriteResult WriteDirectly(const std::filesystem::path& path, const AbandonableProducer& produce) {
  WriteResult result;
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  const int error = file != nullptr ? ProduceInto(file, produce) : errno;
  result.ok = error == 0;
  if (error == kAbandoned) {
    result.error = kAbandonedError;
  } else if (!result.ok) {
    result.error = ErrnoText(error);
  }
  return result;
}

}  // namespace

WriteResult WriteFileAtomically(const std::filesystem::path& path, const Producer& produce) {
  // A void producer always counts as complete, so only write errors can stop the rename.
  return WriteFileAtomicallyUnless(path, [&produce](const Writer& write) {
    produce(write);
    return true;
  });
}

WriteResult WriteFileAtomicallyUnless(const std::filesystem::path& path,
                                      const AbandonableProducer& produce) {
  WriteResult result;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    result.error = "a folder of that name exists";
    return result;
  }
  const auto status = std::filesystem::status(path, ec);
  // status follows symlinks, so a link to a FIFO or device is also written directly.
  if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    return WriteDirectly(path, produce);
  }
  // Renaming would replace a file the user protected; leave it alone.
  if (!ec && std::filesystem::is_regular_file(status) &&
      (status.permissions() & std::filesystem::perms::owner_write) ==
          std::filesystem::perms::none) {
    result.error = "the file is read-only";
    return result;
  }
  std::filesystem::path temporary;
  std::FILE* file = CreateTemporaryBeside(path, temporary, result.error);
  if (file == nullptr) return result;

  const int writeError = ProduceInto(file, produce);
  if (writeError == 0) {
    // The temporary file sits in the same folder, so the rename stays on one filesystem and
    // replaces `path` in one step.
    std::filesystem::rename(temporary, path, ec);
    if (!ec) {
      result.ok = true;
      return result;
    }
    result.error = ec.message();
  } else {
    result.error = writeError == kAbandoned ? std::string(kAbandonedError) : ErrnoText(writeError);
  }
  // Any error from removing the temporary file is ignored, since the error already reported takes
  // priority.
  std::filesystem::remove(temporary, ec);
  return result;
}

WriteResult WriteFileAtomically(const std::filesystem::path& path, std::string_view content) {
  // The result of `write` is ignored here; a failure still shows, because ProduceInto keeps the
  // errno.
  return WriteFileAtomically(path, [content](const auto& write) { write(content); });
}

}  // namespace tovrik
