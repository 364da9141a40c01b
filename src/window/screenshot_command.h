// The "S" command: a picture of the window's client area as it looks, without the two small
// buttons and without a selection, saved as a BMP and a palette PNG named after the current
// file in the screenshot folder.
#pragma once

#include <QObject>
#include <QString>
#include <initializer_list>
#include <vector>

class QWidget;

namespace tovrik {

class LoadSession;
class StatusLine;

class ScreenshotCommand : public QObject {
  Q_OBJECT

 public:
  // Pictures `client`, leaving out `hidden`; names them after `session`'s current file in
  // `folder` (a prefix, as written), which is made when `makeFolder` and missing.
  ScreenshotCommand(QWidget* client, std::initializer_list<QWidget*> hidden,
                    const LoadSession& session, StatusLine& statusLine);

  void SetFolder(const QString& folder, bool makeFolder);
  const QString& folder() const { return folder_; }
  // Takes and saves the picture; the outcome goes to the status line.
  void Run();

 private:
  QImage Capture();

  QWidget* client_;
  std::vector<QWidget*> hidden_;
  const LoadSession& session_;
  StatusLine& statusLine_;
  QString folder_;
  bool makeFolder_ = false;
};

}  // namespace tovrik
