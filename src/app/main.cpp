// The desktop program: shows the main window and runs until it and the About window close.
#include <QApplication>
#include <memory>

#include "window/file_chooser.h"
#include "window/form1.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  tovrik::Form1 form(std::make_unique<tovrik::DialogFileChooser>(),
                     QCoreApplication::applicationDirPath());
  form.show();
  return QApplication::exec();
}
