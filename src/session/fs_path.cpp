// Paths between Qt and the file system: see fs_path.h.
#include "session/fs_path.h"

#include <QByteArray>
#include <QFile>

namespace tovrik {

std::filesystem::path ToFsPath(const QString& path) {
#if defined(_WIN32)
  return std::filesystem::path(path.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString FromFsPath(const std::filesystem::path& path) {
#if defined(_WIN32)
  return QString::fromStdWString(path.wstring());
#else
  return QFile::decodeName(QByteArray::fromStdString(path.string()));
#endif
}

}  // namespace tovrik
