// The temporary files being written at this moment, kept where a signal handler can reach
// them: a program stopped by Ctrl+C or a termination request removes them before it ends.
#pragma once

#include <filesystem>

namespace tovrik {

// Removes every temporary file being written now. Async-signal-safe: made to be called
// from a handler of SIGINT or SIGTERM just before the program ends.
void RemovePendingTemporaryFiles() noexcept;

// Keeps `path` on the list while it lives. A path longer than the list's room, or more
// files at once than it has slots for, is not kept (the file is then only removed by its
// writer).
class PendingTemporary {
 public:
  explicit PendingTemporary(const std::filesystem::path& path) noexcept;
  ~PendingTemporary();
  PendingTemporary(const PendingTemporary&) = delete;
  PendingTemporary& operator=(const PendingTemporary&) = delete;

 private:
  int slot_ = -1;
};

}  // namespace tovrik
