// The "S" command: see screenshot_command.h.
#include "window/screenshot_command.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>

#include "session/load_session.h"
#include "session/output_file.h"
#include "window/screenshot.h"
#include "window/status_line.h"

namespace tovrik {

// The command is a child of `client` and is deleted with it; `hidden` is copied into a vector, so
// the initializer list need not outlive this call.
ScreenshotCommand::ScreenshotCommand(QWidget* client, std::initializer_list<QWidget*> hidden,
                                     const LoadSession& session, StatusLine& statusLine)
    : QObject(client),
      client_(client),
      hidden_(hidden),
      session_(session),
      statusLine_(statusLine) {}

void ScreenshotCommand::SetFolder(const QString& folder, bool makeFolder) {
  folder_ = folder;
  makeFolder_ = makeFolder;
}

QImage ScreenshotCommand::Capture() {
  // A selected range in a line edit would show its highlight in the picture; the selections are
  // not restored afterwards.
  for (QLineEdit* box : client_->findChildren<QLineEdit*>()) box->deselect();
  std::vector<bool> shown;
  // Each widget's visibility is noted before it is hidden, so afterwards only the widgets that
  // were shown are shown again.
  for (QWidget* widget : hidden_) {
    shown.push_back(!widget->isHidden());
    widget->hide();
  }
  QImage picture = client_->grab().toImage();
  for (std::size_t i = 0; i < hidden_.size(); ++i) hidden_[i]->setVisible(shown[i]);
  return picture;
}

void ScreenshotCommand::Run() {
  // While a file is loading the command does nothing at all, not even a status message.
  if (session_.isLoading()) return;
  if (session_.currentFile().isEmpty()) {
    statusLine_.Show(QStringLiteral("no input file"));
    return;
  }
  const QString bmpPath = ScreenshotBmpPath(folder_, session_.currentFile());
  const QString pngPath = ScreenshotPngPath(bmpPath);
  // If either output path is one of the session's own files the command stops before any folder or
  // file is made, so a screenshot never overwrites an input.
  for (const QString& path : {bmpPath, pngPath}) {
    if (session_.IsOneOfTheFiles(path)) {
      statusLine_.Show(IsALoadedFileStatus(path).text);
      return;
    }
  }
  // The result of mkpath is not checked here; a folder that could not be made shows up as the BMP
  // write's failure.
  if (makeFolder_) QDir().mkpath(QFileInfo(bmpPath).absolutePath());  // on first use
  const QImage picture = Capture();
  const OutputStatus bmp =
      StatusOfWrite(bmpPath, SaveImageFile(picture, bmpPath, "BMP"), WrittenWords::kSaved);
  statusLine_.Show(bmp.text, bmp.reason);
  // The PNG is tried only once the BMP is written. Its failure opens a message box with the whole
  // line, while success replaces the BMP's status text.
  if (!bmp.written) return;
  const OutputStatus png =
      StatusOfWrite(pngPath, SaveImageFile(ToPaletteImage(picture), pngPath, "PNG"),
                    WrittenWords::kConvertedAndSaved);
  if (!png.written) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Error"), png.Line(), QMessageBox::Ok,
                    client_->window());
    box.exec();
    return;
  }
  statusLine_.Show(png.text);
}

}  // namespace tovrik
