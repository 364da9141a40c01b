// The open-file layer: see file_chooser.h.
#include "window/file_chooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <algorithm>

namespace tovrik {

QStringList NameFilters(QStringView filter) {
  QStringList result;
  const QList<QStringView> parts = filter.split(u'|');
  // Walks the parts in description and pattern pairs; a trailing description with no pattern is
  // dropped. kCsvFilter splits into 4 parts and gives 2 filters.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].toString();
    const QString pattern = parts[i + 1].toString();
    // Only an exact "*.*" pattern is rewritten, for example "All Files (*.*)" becomes "All Files
    // (*)".
    if (pattern == u"*.*") description.replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
    result.append(description);
  }
  return result;
}

bool FitsSelectionBuffer(QStringView folder, const QStringList& names) {
  // For example, a 10-character folder with the names "a.kss" and "b.kss" needs 12 + 6 + 6 = 24
  // characters.
  qsizetype length = folder.size() + 2;  // the folder and the closing NUL NUL
  for (const QString& name : names) length += 1 + name.size();
  return length <= kSelectionBufferLength;
}

FileChoice ChoiceFromSelection(const QStringList& paths) {
  if (paths.isEmpty()) return {};
  // The folder is taken from the first path only, since one dialog selection comes from a single
  // folder.
  const QString folder = QDir::toNativeSeparators(QFileInfo(paths.front()).absolutePath());
  QStringList names;
  names.reserve(paths.size());
  for (const QString& path : paths) names.append(QFileInfo(path).fileName());
  // An over-long selection returns kTooMany with no paths, and nothing is loaded.
  if (!FitsSelectionBuffer(folder, names)) return {FileChoice::Status::kTooMany, {}};
  FileChoice choice{FileChoice::Status::kChosen, {}};
  for (const QString& path : paths) choice.paths.append(QDir::toNativeSeparators(path));
  return choice;
}

FileChoice DialogFileChooser::Choose(QWidget* parent, QStringView filter) {
  QFileDialog dialog(parent);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(NameFilters(filter));
  // A closed or cancelled dialog gives the default FileChoice, which is kCancelled.
  if (dialog.exec() != QDialog::Accepted) return {};
  return ChoiceFromSelection(dialog.selectedFiles());
}

}  // namespace tovrik
