// Writes a file through a temporary file beside it, renamed into place once complete, so
// that a failure never leaves a half-written file or damages an earlier one.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/output_checks.h"

namespace tovrik {

struct WriteResult {
  bool ok = false;
  std::string error;  // why it failed, for the user
};

// Calls `produce(write)` with a `write(std::string_view)` that appends to the temporary
// file; on success the temporary file replaces `path`. On any failure `path` is untouched
// and the temporary file is removed.
//
// Before anything is made, `path` is checked (OutputPathProblem): a folder, a file this
// user may not write or a read-only one is refused with the reason. A pipe or device is
// refused too, unless `special` is kWriteInto: then it is written directly ("/dev/null", a
// FIFO), since renaming would replace it. A replaced file keeps its permission bits, unless
// `mode` is given: then the file gets exactly `mode` whatever the umask, and the temporary
// is made with it, so that a secret written with 0600 is never readable by others, not even
// while it is written over a file with wider bits. The temporary file has a short name of
// its own (".tovrik-" and six characters) in the same folder, so any name the folder allows
// can be written, and it is on the list of pending temporaries (pending_temporaries.h)
// while it exists.
WriteResult WriteFileAtomically(
    const std::filesystem::path& path,
    const std::function<void(const std::function<bool(std::string_view)>& write)>& produce,
    SpecialFiles special = SpecialFiles::kRefuse,
    std::optional<std::filesystem::perms> mode = std::nullopt);

// The error of a write whose producer abandoned it.
inline constexpr std::string_view kAbandonedError = "abandoned";

// The same, but `produce` returns whether the file is complete: when it returns false, the
// file is abandoned and `path` stays as it was.
WriteResult WriteFileAtomicallyUnless(
    const std::filesystem::path& path,
    const std::function<bool(const std::function<bool(std::string_view)>& write)>& produce,
    SpecialFiles special = SpecialFiles::kRefuse,
    std::optional<std::filesystem::perms> mode = std::nullopt);

// The same for a text already in memory.
WriteResult WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                                SpecialFiles special = SpecialFiles::kRefuse,
                                std::optional<std::filesystem::perms> mode = std::nullopt);

}  // namespace tovrik
