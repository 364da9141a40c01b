// The save-file layer of the plot window's exports: an interface the window asks for the
// path to write, and its implementation with Qt's save dialog.
#pragma once

#include <QString>

class QWidget;

namespace tovrik {

// Asks the user where to write an export.
class SaveChooser {
 public:
  virtual ~SaveChooser() = default;
  // `suggestedPath`: the folder and name offered; `filter` as Qt's name filter
  // ("PNG images (*.png)"). Returns the chosen path, empty when cancelled.
  virtual QString ChooseSavePath(QWidget* parent, const QString& title,
                                 const QString& suggestedPath, const QString& filter) = 0;
};

// The save dialog of the platform; it asks before replacing a file.
class DialogSaveChooser : public SaveChooser {
 public:
  QString ChooseSavePath(QWidget* parent, const QString& title, const QString& suggestedPath,
                         const QString& filter) override;
};

}  // namespace tovrik
