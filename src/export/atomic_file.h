// Writes a file through a temporary file beside it, renamed into place once complete, so
// that a failure never leaves a half-written file or damages an earlier one.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tovrik {

struct WriteResult {
  bool ok = false;
  std::string error;  // why it failed, for the user
};

// Calls `produce(write)` with a `write(std::string_view)` that appends to the temporary
// file; on success the temporary file replaces `path`. On any failure `path` is untouched
// and the temporary file is removed. A device or pipe at `path` ("/dev/null", a FIFO) is
// written directly instead, since renaming would replace it.
WriteResult WriteFileAtomically(
    const std::filesystem::path& path,
    const std::function<void(const std::function<bool(std::string_view)>& write)>& produce);

// The error of a write whose producer abandoned it.
inline constexpr std::string_view kAbandonedError = "abandoned";

// The same, but `produce` returns whether the file is complete: when it returns false, the
// file is abandoned and `path` stays as it was.
WriteResult WriteFileAtomicallyUnless(
    const std::filesystem::path& path,
    const std::function<bool(const std::function<bool(std::string_view)>& write)>& produce);

// The same for a text already in memory.
WriteResult WriteFileAtomically(const std::filesystem::path& path, std::string_view content);

}  // namespace tovrik
