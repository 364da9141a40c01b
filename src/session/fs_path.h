// Paths between Qt and the file system: Qt's text form and std::filesystem's native form,
// through the platform's file-name encoding (wide characters on Windows).
#pragma once

#include <QString>
#include <filesystem>

namespace tovrik {

std::filesystem::path ToFsPath(const QString& path);
QString FromFsPath(const std::filesystem::path& path);

}  // namespace tovrik
