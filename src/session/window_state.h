// The user's window-state file: what the windows remember between runs (sharing on, the last
// TNC, a window's choices), kept as QSettings in INI form beside the user's conf.ini, never in
// it, since conf.ini holds what the user edits.
#pragma once

#include <QSettings>
#include <QString>
#include <memory>

namespace tovrik {

// ~/.config/tovrik-decoder/window-state.ini by the XDG rules (UserWindowStateFile); empty when
// the user has no home folder.
QString WindowStateFile();

// The settings of the file at `path`, which the first write makes with its folder; null when
// `path` is empty (nothing is remembered then). Each window keeps its keys in a group of its
// own ("station", "plot").
std::unique_ptr<QSettings> OpenWindowState(const QString& path);

}  // namespace tovrik
