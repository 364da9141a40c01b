// Whether an output path may be written: see output_checks.h.
#include "base/output_checks.h"

#include <cerrno>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>

#include "base/errno_text.h"
#define TOVRIK_HAVE_ACCESS 1
#endif

namespace tovrik {
namespace {

namespace fs = std::filesystem;

// Whether this user may write the existing file at `path`; the reason when not.
std::string WriteAccessProblem(const fs::path& path, fs::perms permissions) {
  constexpr fs::perms kAnyWrite =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  // Marked read-only for everyone: left alone even by a user who could write it anyway.
  if ((permissions & kAnyWrite) == fs::perms::none) return "the file is read-only";
#if TOVRIK_HAVE_ACCESS
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    return ErrnoText(errno, EACCES);
  }
#else
  (void)path;
#endif
  return {};
}

}  // namespace

std::string OutputPathProblem(const fs::path& path, SpecialFiles special) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (!fs::exists(status)) return {};  // a new file; its folder decides when it is made
  if (fs::is_directory(status)) return "a folder of that name exists";
  if (fs::is_regular_file(status)) return WriteAccessProblem(path, status.permissions());
  if (special == SpecialFiles::kWriteInto) return {};
  if (fs::is_fifo(status)) return "a pipe of that name exists, not a plain file";
  if (fs::is_character_file(status) || fs::is_block_file(status)) {
    return "a device of that name exists, not a plain file";
  }
  return "something other than a plain file of that name exists";
}

bool IsOneOfTheInputs(const fs::path& output, std::span<const fs::path> inputs) {
  std::error_code ec;
  if (!fs::exists(output, ec)) return false;
  for (const fs::path& input : inputs) {
    if (fs::equivalent(output, input, ec) && !ec) return true;
  }
  return false;
}

}  // namespace tovrik
