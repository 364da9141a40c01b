// The user's own folders for both programs, by the XDG rules: the configuration folder that
// holds the user's "conf.ini" and the windows' remembered state, and the data folder that
// holds the live logs and the spool.
#pragma once

#include <filesystem>

namespace tovrik {

// The user's configuration file: $XDG_CONFIG_HOME/tovrik-decoder/conf.ini, by default
// ~/.config/tovrik-decoder/conf.ini; empty when neither variable names an absolute folder.
std::filesystem::path UserConfigFile();

// The file in which the windows remember what they were doing between runs (sharing on, the
// last TNC, a window's choices): $XDG_CONFIG_HOME/tovrik-decoder/window-state.ini, by
// default ~/.config/tovrik-decoder/window-state.ini; empty as above. Never conf.ini, which
// holds what the user edits.
std::filesystem::path UserWindowStateFile();

// The user's data folder, which holds the spool and the live logs: $XDG_DATA_HOME/
// tovrik-decoder, by default ~/.local/share/tovrik-decoder; empty as above.
std::filesystem::path UserDataFolder();

}  // namespace tovrik
