// The desktop program: answers --help and --version without a display, shows the main
// window, loads the files named on the command line (as a drop would), offers to resume
// what ran when the program last ended, and runs until the window and the About window close.
#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/decoder_args.h"
#include "window/file_chooser.h"
#include "window/form1.h"

namespace {

std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace

int main(int argc, char** argv) {
  // Before the application object, which needs a display.
  const tovrik::DecoderArgs asked = tovrik::ReadDecoderArgs(Arguments(argc, argv));
  if (asked.action == tovrik::DecoderArgs::Action::kHelp) {
    std::fwrite(tovrik::kDecoderUsage.data(), 1, tovrik::kDecoderUsage.size(), stdout);
    return 0;
  }
  if (asked.action == tovrik::DecoderArgs::Action::kVersion) {
    std::fputs(tovrik::DecoderVersionText().c_str(), stdout);
    return 0;
  }

  QApplication app(argc, argv);  // takes Qt's own options out of argv
  QCoreApplication::setApplicationName(QStringLiteral("tovrik-decoder"));  // the data folder
  const tovrik::DecoderArgs args = tovrik::ReadDecoderArgs(Arguments(argc, argv));
  if (args.action == tovrik::DecoderArgs::Action::kUsageError) {
    std::fprintf(stderr, "tovrik-decoder: %s\nTry 'tovrik-decoder --help'.\n", args.error.c_str());
    return 2;
  }
  tovrik::Form1 form(std::make_unique<tovrik::DialogFileChooser>(),
                     QCoreApplication::applicationDirPath());
  form.show();
  QStringList files;
  for (const std::string& file : args.files) files.append(QFile::decodeName(file.c_str()));
  form.OpenFiles(files);
  // Once the window is up; files named here are the load, so the TNC is not offered then.
  QTimer::singleShot(0, &form,
                     [&form, withLive = files.isEmpty()] { form.OfferToResume(withLive); });
  return QApplication::exec();
}
