// Where sharing keeps its files: the user's "conf.ini", the data folder with the spool, and
// reading a "conf.ini" safely.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "share/share_settings.h"

namespace tovrik {

// The user's configuration file: $XDG_CONFIG_HOME/tovrik-decoder/conf.ini, by default
// ~/.config/tovrik-decoder/conf.ini; empty when neither variable names an absolute folder.
std::filesystem::path UserConfigFile();

// The user's data folder, which holds the spool and the live logs: $XDG_DATA_HOME/
// tovrik-decoder, by default ~/.local/share/tovrik-decoder; empty as above.
std::filesystem::path UserDataFolder();

inline constexpr std::size_t kMaxConfBytes = 64 * 1024;

struct ConfText {
  bool found = false;      // a regular file is there
  bool truncated = false;  // it is longer than kMaxConfBytes; only its start was read
  std::string text;
  std::string error;  // why a file that is there could not be read
};

// Reads a "conf.ini" only when it is a regular file, at most its first kMaxConfBytes.
ConfText ReadConfText(const std::filesystem::path& path);

// The sharing settings from "conf.ini" beside the program (`programFolder`, may be empty)
// and then the user's, which wins where both set a key. Bad values and unreadable files
// are errors.
ShareSettings LoadShareSettings(const std::filesystem::path& programFolder,
                                std::vector<std::string>& errors);

}  // namespace tovrik
