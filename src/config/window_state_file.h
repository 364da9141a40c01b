// The user's window-state file, in which the windows remember their choices (QSettings, INI):
// beside the user's "conf.ini", never in it.
//   ~/.config/tovrik-decoder/window-state.ini
#pragma once

#include <filesystem>

namespace tovrik {

// The window-state file in the folder of UserConfigFile(); empty when there is none.
std::filesystem::path UserWindowStateFile();

}  // namespace tovrik
