// The window's side of downloads from the SatNOGS DB: "File" > "Download from SatNOGS DB..."
// opens the dialog, runs the download off the window's thread into the archive, and opens
// the new beacons as a load, with «SatNOGS DB: 1,234 frames, 1,180 new» in the status line.
// A download that fails, is cancelled or brings nothing new leaves the load shown as it was;
// its reason stands in the dialog and the status line.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "config/conf.h"
#include "net/http_module.h"
#include "window/satnogs_download_dialog.h"

class QWidget;

namespace tovrik {

class LoadSession;
class SatnogsDownloader;

class SatnogsDownloadCommand : public QObject {
  Q_OBJECT

 public:
  // The settings come from `conf` (and TOVRIK_SATNOGS_TOKEN); the downloads go into the
  // session's archive. `mayEndLive` asks whether a live session may end for the load.
  SatnogsDownloadCommand(LoadSession& session, ConfFiles conf, std::function<bool()> mayEndLive,
                         QWidget* window);
  ~SatnogsDownloadCommand() override;

  // The menu item: opens the dialog (raises it when open).
  void Run();

  // The dialog while it is open; null otherwise.
  SatnogsDownloadDialog* dialog() const { return dialog_; }
  bool running() const;

  // Where the HTTP clients come from, the least time between two requests and the conf.ini
  // files from now on (tests).
  void SetHttpClients(HttpClientFactory http);
  void SetMinRequestGap(std::chrono::milliseconds gap) { minRequestGap_ = gap; }
  void SetConfFiles(ConfFiles conf) { conf_ = std::move(conf); }

 signals:
  // A text for the status line and the detail behind it.
  void said(const QString& text, const QString& detail);
  // A download has ended, its beacons opened or not.
  void downloadEnded();

 private:
  SatnogsDbSettings ReadSettings() const;
  bool MakeDownloader();
  void OnDownloadAsked();
  void OnFinished(const std::shared_ptr<SatnogsDownloadResult>& result);

  LoadSession& session_;
  ConfFiles conf_;
  std::function<bool()> mayEndLive_;
  QWidget* window_;
  HttpClientFactory http_;
  std::chrono::milliseconds minRequestGap_{1000};
  SatnogsDownloader* downloader_ = nullptr;  // made on first use, with the archive
  QPointer<SatnogsDownloadDialog> dialog_;
};

}  // namespace tovrik
