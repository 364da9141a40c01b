// "conf.ini" beside the program: the screenshot folder, whether the screenshot button is
// offered, and the TNC to offer when connecting. Parsing is a pure function over the file's
// text; reading wraps it.
#pragma once

#include <QString>
#include <QStringView>

namespace tovrik {

struct Configuration {
  QString imagePath;              // prefix of screenshot paths, used exactly as written
  bool screenshotVisible = true;  // whether the button "S" is shown
  QString tncAddress{};           // "HOST:PORT" offered by "Connect to TNC...", as written
  bool imagePathSet = false;      // IMAGE_PATH was given
};

// Applies the settings in `text` to `defaults`. Lines end at CR LF, CR or LF; empty lines and
// lines starting with "#" are skipped; a setting is KEY=VALUE, the key compared without
// regard to case, key and value trimmed of spaces (tabs stay), the value everything after
// the first "=" with its letter case kept. IMAGE_PATH sets the path; SCREENSHOT shows the
// button when its value is "yes" in any case and hides it otherwise. TNC sets the address.
// The last line wins.
Configuration ParseConfiguration(QStringView text, Configuration defaults);

// The defaults for a program in `programFolder`: the folder with a trailing separator (in the
// platform's form) and the button shown.
Configuration DefaultConfiguration(const QString& programFolder);

// Reads "conf.ini" from `programFolder`, or from `userFolder` (the user's configuration
// folder) when there is none beside the program: only a plain file (links followed), and at
// most its first 64 KiB. A missing or unreadable file, or anything else of that name (a
// pipe, a device, a folder), leaves the defaults.
Configuration ReadConfiguration(const QString& programFolder, const QString& userFolder = {});

// Where screenshots go: IMAGE_PATH when given, else the program's folder when the user may
// write there, else a "tovrik-decoder" folder in the user's pictures folder (an installed
// program's folder is not the user's).
QString ScreenshotFolder(const Configuration& config, bool programFolderWritable,
                         const QString& picturesFolder);

}  // namespace tovrik
