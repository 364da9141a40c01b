// The open-file layer of the load commands: an interface the window asks for the files of a
// load, its implementation with Qt's file dialog, and the rules the dialog's result keeps
// (filters, the 2048-character selection limit).
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

class QWidget;

namespace tovrik {

// Description and pattern pairs separated by "|", as the load commands offer them.
inline constexpr QStringView kKissFilter =
    u"Log Files (*.kss)|*.kss|Text Files (*.txt)|*.txt|All Files (*.*)|*.*";
inline constexpr QStringView kCsvFilter = u"CSV Files (*.csv)|*.csv|All Files (*.*)|*.*";

// The characters a selection may take when laid out as folder NUL name NUL ... NUL NUL.
inline constexpr qsizetype kSelectionBufferLength = 2048;

struct FileChoice {
  enum class Status { kChosen, kCancelled, kTooMany };
  Status status = Status::kCancelled;
  QStringList paths;  // full paths, when chosen
};

// Asks the user for the files of a load.
class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // `filter` as kKissFilter or kCsvFilter.
  virtual FileChoice Choose(QWidget* parent, QStringView filter) = 0;
};

// The open dialog of the platform, several files at once.
class DialogFileChooser : public FileChooser {
 public:
  FileChoice Choose(QWidget* parent, QStringView filter) override;
};

// The filter as Qt's name filters: one "Description (patterns)" per pair, the pattern "*.*"
// written "*" so that it matches names without an extension too.
QStringList NameFilters(QStringView filter);

// Whether `names` chosen in `folder` fit the selection buffer: folder NUL name NUL ... NUL NUL
// holds at most kSelectionBufferLength characters.
bool FitsSelectionBuffer(QStringView folder, const QStringList& names);

// What the dialog's selection of full paths means for the load: kCancelled for none, kTooMany
// when the names do not fit the selection buffer, else the paths in the platform's form.
FileChoice ChoiceFromSelection(const QStringList& paths);

}  // namespace tovrik
