// The window's settings from "conf.ini": see configuration.h.
#include "window/configuration.h"

#include <QDir>

#include "config/conf.h"
#include "session/fs_path.h"

namespace tovrik {
namespace {

// Decodes the bytes in the system's 8-bit encoding; the length is passed explicitly, so a NUL
// inside the text does not cut it short.
QString FromLocal(const std::string& text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

Configuration ConfigurationFromConf(const ConfValues& values, Configuration defaults) {
  // A key that is absent leaves its default untouched; duplicates were already settled by the
  // ConfValues map.
  Configuration config = std::move(defaults);
  if (const auto path = values.find("IMAGE_PATH"); path != values.end()) {
    config.imagePath = FromLocal(path->second.text);
    // The flag is set even when the value is empty, so ScreenshotFolder then returns that empty
    // path as written instead of falling back.
    config.imagePathSet = true;
  }
  if (const auto shown = values.find("SCREENSHOT"); shown != values.end()) {
    // The comparison is case-insensitive, so "yes" or "YES" shows the button, while "no", "1" or
    // an empty value hides it.
    config.screenshotVisible =
        FromLocal(shown->second.text).compare(u"YES", Qt::CaseInsensitive) == 0;
  }
  if (const auto tnc = values.find("TNC"); tnc != values.end()) {
    config.tncAddress = FromLocal(tnc->second.text);
  }
  return config;
}

Configuration ParseConfiguration(std::string_view text, Configuration defaults) {
  return ConfigurationFromConf(ParseConf(text), std::move(defaults));
}

Configuration DefaultConfiguration(const QString& programFolder) {
  QString folder = QDir::toNativeSeparators(programFolder);
  // For example "/opt/prog" becomes "/opt/prog/"; a folder that already ends in the separator is
  // left as it is.
  if (!folder.endsWith(QDir::separator())) folder += QDir::separator();
  // Aggregate initialisation fills imagePath and screenshotVisible; the other members keep their
  // initialisers.
  return {folder, true};
}

QString ScreenshotFolder(const Configuration& config, bool programFolderWritable,
                         const QString& picturesFolder) {
  // A given path, a writable program folder, or an unknown pictures folder all return imagePath as
  // it stands, which by default is the program folder.
  if (config.imagePathSet || programFolderWritable || picturesFolder.isEmpty()) {
    return config.imagePath;
  }
  // For example a pictures folder "/home/u/Pictures" gives "/home/u/Pictures/tovrik-decoder/".
  return QDir::toNativeSeparators(QDir(picturesFolder).filePath(QStringLiteral("tovrik-decoder"))) +
         QDir::separator();
}

Configuration ReadConfiguration(const QString& programFolder, const QString& userConfFile) {
  ConfFiles files;
  files.beside = ToFsPath(QDir(programFolder).filePath(QStringLiteral("conf.ini")));
  if (!userConfFile.isEmpty()) files.user = ToFsPath(userConfFile);
  const Conf conf = ReadConf(files);
  Configuration config = ConfigurationFromConf(conf.values, DefaultConfiguration(programFolder));
  for (const std::string& warning : conf.warnings) config.warnings.append(FromLocal(warning));
  // Errors are appended after the warnings into the same list, so the window reports both the same
  // way.
  for (const std::string& error : conf.errors) config.warnings.append(FromLocal(error));
  return config;
}

}  // namespace tovrik
