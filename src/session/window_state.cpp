// The user's window-state file: see window_state.h.
#include "session/window_state.h"

#include "config/user_folders.h"
#include "session/fs_path.h"

namespace tovrik {

QString WindowStateFile() {
  const std::filesystem::path path = UserWindowStateFile();
  // An empty path stays an empty QString, which OpenWindowState turns into no settings.
  return path.empty() ? QString() : FromFsPath(path);
}

std::unique_ptr<QSettings> OpenWindowState(const QString& path) {
  if (path.isEmpty()) return nullptr;
  // The caller owns the settings; they are kept in INI form at exactly `path`.
  return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

}  // namespace tovrik
