// One "conf.ini" on disk: read only when it is a plain file and only its first 64 KiB, cut
// at a whole line; rewritten through a temporary file, its other lines kept.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "base/atomic_file.h"
#include "config/conf_text.h"

namespace tovrik {

// No setting needs more: the rest of a bigger file is not read.
inline constexpr std::size_t kMaxConfBytes = 64 * 1024;

struct ConfFileText {
  bool found = false;  // a plain file is there (a link to one counts)
  bool cut = false;    // it is longer than kMaxConfBytes: `text` is its whole lines before that
  std::string text;
  std::string error;  // why a file that is there could not be read
};

// Reads the "conf.ini" at `path` when it is a plain file; a pipe, device or folder of that
// name is never opened for reading (it could block, or never end). Of a file longer than
// kMaxConfBytes only the lines that end within them are kept: the line cut there is
// dropped, so that "NORAD=43880" cut to "NORAD=438" sets nothing.
ConfFileText ReadConfFile(const std::filesystem::path& path);

// Writes `settings` into the "conf.ini" at `path` (UpdateConfText), keeping its other
// lines. The folder is made when missing; a link is followed, so the file it names is
// rewritten and the link stays. The file is replaced through a temporary one
// (WriteFileAtomically): a pipe, device or folder of that name, a file longer than
// kMaxConfBytes (its end would be lost) and one that cannot be read are left as they are,
// and the error says why ("is longer than 64 KiB; it is left as it is"). With `mode` the
// file gets exactly those permission bits, never wider for a moment (a secret such as
// SATNOGS_TOKEN goes in with 0600); without, a replaced file keeps its own.
WriteResult UpdateConfFile(const std::filesystem::path& path, std::span<const ConfSetting> settings,
                           std::optional<std::filesystem::perms> mode = std::nullopt);

}  // namespace tovrik
