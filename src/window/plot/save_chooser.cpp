// The save-file layer: see save_chooser.h.
#include "window/plot/save_chooser.h"

#include <QFileDialog>

namespace tovrik {

// Forwards every argument unchanged to Qt's static save dialog and passes its result back as is,
// including the empty string on cancel.
QString DialogSaveChooser::ChooseSavePath(QWidget* parent, const QString& title,
                                          const QString& suggestedPath, const QString& filter) {
  return QFileDialog::getSaveFileName(parent, title, suggestedPath, filter);
}

}  // namespace tovrik
