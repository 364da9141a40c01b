// The program's settings from both "conf.ini" files: see conf.h.
#include "config/conf.h"

#include "config/conf_file.h"
#include "config/user_folders.h"

namespace tovrik {

ConfFiles ProgramConfFiles(const std::filesystem::path& programFolder) {
  return {programFolder.empty() ? programFolder : programFolder / "conf.ini", UserConfigFile()};
}

Conf ReadConf(const ConfFiles& files) {
  Conf conf;
  for (const std::filesystem::path& path : {files.beside, files.user}) {
    if (path.empty()) continue;
    const ConfFileText file = ReadConfFile(path);
    const std::string origin = path.string();
    if (!file.error.empty()) {
      conf.errors.push_back(origin + ": could not be read: " + file.error);
      continue;
    }
    if (file.cut) {
      conf.warnings.push_back(origin +
                              ": cut at 64 KiB; what follows its last whole line is ignored");
    }
    // The user's file comes second: its keys replace those beside the program.
    for (auto& [key, value] : ParseConf(file.text, origin)) conf.values[key] = std::move(value);
  }
  return conf;
}

}  // namespace tovrik
