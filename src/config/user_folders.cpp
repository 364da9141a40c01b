// The user's folders by the XDG rules: see user_folders.h.
#include "config/user_folders.h"

#include <cstdlib>

namespace tovrik {
namespace {

constexpr const char* kProgramFolderName = "tovrik-decoder";

// $variable when it names an absolute folder, else $HOME/fallback; empty when neither.
std::filesystem::path XdgFolder(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
    return value;
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return std::filesystem::path(home) / fallback;
  }
  return {};
}

}  // namespace

std::filesystem::path UserConfigFile() {
  const auto base = XdgFolder("XDG_CONFIG_HOME", ".config");
  return base.empty() ? base : base / kProgramFolderName / "conf.ini";
}

std::filesystem::path UserWindowStateFile() {
  const auto base = XdgFolder("XDG_CONFIG_HOME", ".config");
  return base.empty() ? base : base / kProgramFolderName / "window-state.ini";
}

std::filesystem::path UserDataFolder() {
  const auto base = XdgFolder("XDG_DATA_HOME", ".local/share");
  return base.empty() ? base : base / kProgramFolderName;
}

}  // namespace tovrik
