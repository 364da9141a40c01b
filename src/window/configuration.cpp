// Reading "conf.ini": see configuration.h.
#include "window/configuration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/trim.h"

namespace tovrik {
namespace {

// No setting needs more: the rest of a bigger file is not read.
constexpr qint64 kMaxConfigurationBytes = 64 * 1024;

// Spaces only: a tab around the key or the value is part of it.
QString TrimSpaces(QStringView text) {
  const QByteArray utf8 = text.toUtf8();
  const std::string_view trimmed =
      Trim(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), " ");
  return QString::fromUtf8(trimmed.data(), static_cast<qsizetype>(trimmed.size()));
}

void ApplyLine(QStringView line, Configuration& config) {
  if (line.isEmpty() || line.front() == u'#') return;
  const qsizetype equals = line.indexOf(u'=');
  if (equals < 0) return;
  const QString key = TrimSpaces(line.first(equals));
  const QString value = TrimSpaces(line.sliced(equals + 1));
  if (key.compare(u"IMAGE_PATH", Qt::CaseInsensitive) == 0) {
    config.imagePath = value;
    config.imagePathSet = true;
  } else if (key.compare(u"SCREENSHOT", Qt::CaseInsensitive) == 0) {
    config.screenshotVisible = value.compare(u"YES", Qt::CaseInsensitive) == 0;
  } else if (key.compare(u"TNC", Qt::CaseInsensitive) == 0) {
    config.tncAddress = value;
  }
}

}  // namespace

Configuration ParseConfiguration(QStringView text, Configuration defaults) {
  Configuration config = std::move(defaults);
  qsizetype start = 0;
  while (start <= text.size()) {
    qsizetype end = start;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    ApplyLine(text.sliced(start, end - start), config);
    if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() &&
        text[end + 1] == u'\n') {
      ++end;  // CR LF is one line end
    }
    start = end + 1;
  }
  return config;
}

Configuration DefaultConfiguration(const QString& programFolder) {
  QString folder = QDir::toNativeSeparators(programFolder);
  if (!folder.endsWith(QDir::separator())) folder += QDir::separator();
  return {folder, true};
}

QString ScreenshotFolder(const Configuration& config, bool programFolderWritable,
                         const QString& picturesFolder) {
  if (config.imagePathSet || programFolderWritable || picturesFolder.isEmpty()) {
    return config.imagePath;
  }
  return QDir::toNativeSeparators(QDir(picturesFolder).filePath(QStringLiteral("tovrik-decoder"))) +
         QDir::separator();
}

Configuration ReadConfiguration(const QString& programFolder, const QString& userFolder) {
  Configuration defaults = DefaultConfiguration(programFolder);
  QString path = QDir(programFolder).filePath(QStringLiteral("conf.ini"));
  if (!QFileInfo::exists(path) && !userFolder.isEmpty()) {
    path = QDir(userFolder).filePath(QStringLiteral("conf.ini"));
  }
  // A plain file only, and only its start: a pipe of that name would keep the window from
  // ever appearing, and a link to a device or a huge file would fill the memory.
  if (!QFileInfo(path).isFile()) return defaults;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.isSequential()) return defaults;
  return ParseConfiguration(QString::fromLocal8Bit(file.read(kMaxConfigurationBytes)),
                            std::move(defaults));
}

}  // namespace tovrik
