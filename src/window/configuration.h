// The window's settings from "conf.ini": the screenshot folder, whether the screenshot button
// is offered, and the TNC to offer when connecting; the one reader's settings (config/conf.h)
// in the window's terms.
#pragma once

#include <QString>
#include <QStringList>
#include <string_view>

#include "config/conf_text.h"

namespace tovrik {

struct Configuration {
  QString imagePath;              // prefix of screenshot paths, used exactly as written
  bool screenshotVisible = true;  // whether the button "S" is shown
  QString tncAddress{};           // "HOST:PORT" offered by "Connect to TNC...", as written
  bool imagePathSet = false;      // IMAGE_PATH was given
  QStringList warnings{};         // what reading the files had to say (a file cut, unreadable)
};

// Applies the window's keys of `values` to `defaults`: IMAGE_PATH sets the path; SCREENSHOT
// shows the button when its value is "yes" in any case and hides it otherwise; TNC sets the
// address. Values are taken in the system's 8-bit encoding.
Configuration ConfigurationFromConf(const ConfValues& values, Configuration defaults);

// The same for the settings of one file's `text` (conf_text.h).
Configuration ParseConfiguration(std::string_view text, Configuration defaults);

// The defaults for a program in `programFolder`: the folder with a trailing separator (in the
// platform's form) and the button shown.
Configuration DefaultConfiguration(const QString& programFolder);

// Reads "conf.ini" beside the program in `programFolder` and the user's `userConfFile` (none
// when empty), the user's winning key by key (ReadConf): only plain files (links followed),
// and at most their first 64 KiB. A missing or unreadable file, or anything else of that name
// (a pipe, a device, a folder), gives nothing; the warnings say which files were cut or could
// not be read.
Configuration ReadConfiguration(const QString& programFolder, const QString& userConfFile = {});

// Where screenshots go: IMAGE_PATH when given, else the program's folder when the user may
// write there, else a "tovrik-decoder" folder in the user's pictures folder (an installed
// program's folder is not the user's).
QString ScreenshotFolder(const Configuration& config, bool programFolderWritable,
                         const QString& picturesFolder);

}  // namespace tovrik
