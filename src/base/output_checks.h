// Whether an output path may be written: what stands at that path now, whether this user may
// replace it, and whether it is one of the inputs the output is made from.
#pragma once

#include <filesystem>
#include <span>
#include <string>

namespace tovrik {

// What an output does with a path that names something other than a plain file.
enum class SpecialFiles {
  kRefuse,     // only a plain file, or a new one, is written; a pipe or device is an error
  kWriteInto,  // a device or pipe ("/dev/null", a FIFO) is written as it is, never replaced
};

// Why `path` may not be written as an output, or an empty text when it may. The path is
// followed through symbolic links. Refused: a folder; with kRefuse a pipe, device or
// socket; an existing plain file that no one may write (read-only) or that this user may
// not write (the access(W_OK) rule, which knows the user's groups and root, not the owner's
// write bit).
std::string OutputPathProblem(const std::filesystem::path& path, SpecialFiles special);

// True when `output` is the same file as one of `inputs`: the same device and inode, through
// symbolic links and whatever the paths' spelling. A path that does not exist is none.
bool IsOneOfTheInputs(const std::filesystem::path& output,
                      std::span<const std::filesystem::path> inputs);

}  // namespace tovrik
