// Writing a file through a temporary one beside it: see atomic_file.h.
#include "base/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <system_error>

#include "base/errno_text.h"
#include "base/pending_temporaries.h"

namespace tovrik {
namespace {

namespace fs = std::filesystem;

// Holds off SIGINT and SIGTERM in this thread while it lives, so that a temporary file is
// made and put on the pending list together, or not at all.
class TerminationSignalsHeld {
 public:
  TerminationSignalsHeld() noexcept {
    sigset_t termination;
    sigemptyset(&termination);
    sigaddset(&termination, SIGINT);
    sigaddset(&termination, SIGTERM);
    held_ = ::pthread_sigmask(SIG_BLOCK, &termination, &previous_) == 0;
  }
  ~TerminationSignalsHeld() {
    if (held_) ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
  TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

 private:
  sigset_t previous_;
  bool held_ = false;
};

struct Temporary {
  fs::path path;
  std::FILE* file = nullptr;
  std::unique_ptr<PendingTemporary> pending;
};

// A fresh file beside `path` that no other file has yet ("/data/.tovrik-1a2b3c"), made with
// `permissions` when they are given (those asked for, or of the file it is to replace): the
// umask can only take bits off them at creation, and fchmod then sets them exactly.
bool CreateTemporaryBeside(const fs::path& path, std::optional<fs::perms> permissions,
                           Temporary& temporary, std::string& error) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const auto mode =
      static_cast<mode_t>(permissions ? *permissions & fs::perms::mask : fs::perms(0666));
  std::random_device seed;
  std::mt19937_64 random(seed());
  int lastError = 0;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, ".tovrik-%06llx",
                  static_cast<unsigned long long>(random() & 0xFFFFFF));
    const fs::path candidate = folder / name;
    const TerminationSignalsHeld held;
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      lastError = errno;
      if (lastError == EEXIST) continue;
      break;
    }
    temporary.pending = std::make_unique<PendingTemporary>(candidate);
    temporary.path = candidate;
    // The permission bits asked for, whatever the umask took off.
    if ((permissions && ::fchmod(fd, mode) != 0) ||
        (temporary.file = ::fdopen(fd, "wb")) == nullptr) {
      lastError = errno;
      ::close(fd);
      ::unlink(candidate.c_str());
      temporary.pending.reset();
      break;
    }
    return true;
  }
  error = ErrnoText(lastError);
  return false;
}

using Writer = std::function<bool(std::string_view)>;
using Producer = std::function<void(const Writer& write)>;
using AbandonableProducer = std::function<bool(const Writer& write)>;

// Returned by ProduceInto when the producer abandoned the file.
constexpr int kAbandoned = -1;

// Lets `produce` write into `file`, then closes it; returns the first error (0: none).
int ProduceInto(std::FILE* file, const AbandonableProducer& produce) {
  int writeError = 0;
  const bool complete = produce([&](std::string_view text) {
    if (writeError != 0) return false;
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
      writeError = errno != 0 ? errno : EIO;
      return false;
    }
    return true;
  });
  if (writeError == 0 && std::fflush(file) != 0) writeError = errno != 0 ? errno : EIO;
  if (std::fclose(file) != 0 && writeError == 0) writeError = errno != 0 ? errno : EIO;
  return writeError == 0 && !complete ? kAbandoned : writeError;
}

WriteResult ResultOf(int error) {
  WriteResult result;
  result.ok = error == 0;
  if (error == kAbandoned) {
    result.error = kAbandonedError;
  } else if (!result.ok) {
    result.error = ErrnoText(error);
  }
  return result;
}

// Writes straight into `path`: for devices and pipes ("/dev/null", a FIFO), which renaming
// would replace by a plain file.
WriteResult WriteDirectly(const fs::path& path, const AbandonableProducer& produce) {
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  return ResultOf(file != nullptr ? ProduceInto(file, produce) : errno);
}

}  // namespace

WriteResult WriteFileAtomically(const fs::path& path, const Producer& produce, SpecialFiles special,
                                std::optional<fs::perms> mode) {
  return WriteFileAtomicallyUnless(
      path,
      [&produce](const Writer& write) {
        produce(write);
        return true;
      },
      special, mode);
}

WriteResult WriteFileAtomicallyUnless(const fs::path& path, const AbandonableProducer& produce,
                                      SpecialFiles special, std::optional<fs::perms> mode) {
  WriteResult result;
  result.error = OutputPathProblem(path, special);
  if (!result.error.empty()) return result;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (fs::exists(status) && !fs::is_regular_file(status)) return WriteDirectly(path, produce);

  std::optional<fs::perms> permissions = mode;
  if (!permissions && fs::is_regular_file(status)) permissions = status.permissions();
  Temporary temporary;
  if (!CreateTemporaryBeside(path, permissions, temporary, result.error)) return result;

  result = ResultOf(ProduceInto(temporary.file, produce));
  if (result.ok) {
    fs::rename(temporary.path, path, ec);
    if (!ec) return result;
    result.ok = false;
    result.error = ec.message();
  }
  fs::remove(temporary.path, ec);
  return result;
}

WriteResult WriteFileAtomically(const fs::path& path, std::string_view content,
                                SpecialFiles special, std::optional<fs::perms> mode) {
  return WriteFileAtomically(
      path, [content](const auto& write) { write(content); }, special, mode);
}

}  // namespace tovrik
