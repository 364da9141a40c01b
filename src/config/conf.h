// The program's settings from "conf.ini", by one rule for every key: the file beside the
// program gives the defaults, and the user's file wins, key by key.
//   beside: "IMAGE_PATH=/shots/" "TNC=radio:8001"   user's: "TNC=[::1]:8001"
//   -> IMAGE_PATH=/shots/, TNC=[::1]:8001
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "config/conf_text.h"

namespace tovrik {

struct ConfFiles {
  std::filesystem::path beside;  // beside the program; none when empty
  std::filesystem::path user;    // the user's (UserConfigFile()); none when empty
};

// The files of a program in `programFolder` (none beside it when empty) and the user's.
ConfFiles ProgramConfFiles(const std::filesystem::path& programFolder);

struct Conf {
  ConfValues values;                  // the settings, each marked with its file
  std::vector<std::string> warnings;  // "PATH: cut at 64 KiB; ..." for each file cut
  std::vector<std::string> errors;    // "PATH: could not be read: ..." for each file that is
                                      // there but could not be read
};

// Reads both files (ReadConfFile) and merges them by the rule above. A file that is missing,
// or no plain file, gives nothing.
Conf ReadConf(const ConfFiles& files);

}  // namespace tovrik
