// The user's window-state file: see window_state_file.h.
#include "config/window_state_file.h"

#include "config/user_folders.h"

namespace tovrik {

std::filesystem::path UserWindowStateFile() {
  const std::filesystem::path conf = UserConfigFile();
  return conf.empty() ? conf : conf.parent_path() / "window-state.ini";
}

}  // namespace tovrik
