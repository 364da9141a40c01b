// The desktop program: shows the main window, loads the files named on the command line (as
// a drop would) and runs until the window and the About window close.
#include <QApplication>
#include <QFile>
#include <QStringList>
#include <memory>

#include "window/file_chooser.h"
#include "window/form1.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);  // takes Qt's own options out of argv
  QCoreApplication::setApplicationName(QStringLiteral("tovrik-decoder"));  // the data folder
  tovrik::Form1 form(std::make_unique<tovrik::DialogFileChooser>(),
                     QCoreApplication::applicationDirPath());
  form.show();
  QStringList files;
  for (int i = 1; i < argc; ++i) files.append(QFile::decodeName(argv[i]));
  form.OpenFiles(files);
  return QApplication::exec();
}
