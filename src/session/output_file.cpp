// Writing an output from the Qt side: see output_file.h.
#include "session/output_file.h"

#include <filesystem>
#include <string_view>
#include <vector>

#include "base/output_checks.h"
#include "session/fs_path.h"

namespace tovrik {

WriteResult WriteBytes(const QString& path, const QByteArray& bytes) {
  // The QByteArray is viewed in place as a string_view; the size is cast from qsizetype to size_t.
  return WriteFileAtomically(
      ToFsPath(path), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

bool IsOneOfTheFiles(const QString& path, const QStringList& files) {
  std::vector<std::filesystem::path> inputs;
  inputs.reserve(static_cast<std::size_t>(files.size()));
  // Each path is converted with ToFsPath, so IsOneOfTheInputs compares filesystem paths, not
  // QStrings.
  for (const QString& file : files) inputs.push_back(ToFsPath(file));
  return IsOneOfTheInputs(ToFsPath(path), inputs);
}

QString OutputStatus::Line() const {
  // A written output has no reason, so the line is the text alone.
  return reason.isEmpty() ? text : text + QStringLiteral(": ") + reason;
}

OutputStatus StatusOfWrite(const QString& path, const WriteResult& result, WrittenWords words) {
  // A failed write always reads "could not be written", with the writer's error as the reason,
  // whatever words were asked for.
  if (!result.ok) {
    return {false, path + QStringLiteral(" could not be written"),
            QString::fromStdString(result.error)};
  }
  switch (words) {
    case WrittenWords::kSaved:
      return {true, path + QStringLiteral(" saved"), {}};
    case WrittenWords::kConvertedAndSaved:
      return {true, path + QStringLiteral(" converted and saved"), {}};
    case WrittenWords::kHasBeenWritten:
      // This case falls through to the shared return below, as would any value the switch does not
      // list.
      break;
  }
  return {true, path + QStringLiteral(" has been written"), {}};
}

OutputStatus IsALoadedFileStatus(const QString& path) {
  return {false, path + QStringLiteral(" is one of the files loaded; nothing was written"), {}};
}

}  // namespace tovrik
