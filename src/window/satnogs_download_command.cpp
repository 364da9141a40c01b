// The window's side of downloads from the SatNOGS DB: see satnogs_download_command.h.
#include "window/satnogs_download_command.h"

#include <QDateTime>
#include <QDir>
#include <cstdlib>

#include "session/archive_keeper.h"
#include "session/fs_path.h"
#include "session/load_session.h"
#include "session/satnogs_downloader.h"

namespace tovrik {

SatnogsDownloadCommand::SatnogsDownloadCommand(LoadSession& session, ConfFiles conf,
                                               std::function<bool()> mayEndLive, QWidget* window)
    : QObject(window),
      session_(session),
      conf_(std::move(conf)),
      mayEndLive_(std::move(mayEndLive)),
      window_(window) {}

SatnogsDownloadCommand::~SatnogsDownloadCommand() {
  delete dialog_;  // before the downloader it talks to
  delete downloader_;
}

bool SatnogsDownloadCommand::running() const {
  return downloader_ != nullptr && downloader_->running();
}

void SatnogsDownloadCommand::SetHttpClients(HttpClientFactory http) {
  http_ = std::move(http);
  if (downloader_ != nullptr && http_) downloader_->SetHttpClients(http_);
}

SatnogsDbSettings SatnogsDownloadCommand::ReadSettings() const {
  return ReadSatnogsDbSettings(conf_, std::getenv(kSatnogsTokenVariable));
}

// The downloads land in the window's archive, opened as its background archiving opens it.
bool SatnogsDownloadCommand::MakeDownloader() {
  if (downloader_ != nullptr) return true;
  const ArchiveKeeper* keeper = session_.archive();
  if (keeper == nullptr) return false;
  downloader_ = new SatnogsDownloader(
      {keeper->setup().provider, keeper->setup().file, keeper->Options()}, nullptr);
  if (http_) downloader_->SetHttpClients(http_);
  connect(downloader_, &SatnogsDownloader::progressed, this,
          [this](const SatnogsDownloadProgress& progress) {
            if (dialog_) dialog_->ShowProgress(progress);
          });
  connect(downloader_, &SatnogsDownloader::finished, this, &SatnogsDownloadCommand::OnFinished);
  return true;
}

void SatnogsDownloadCommand::Run() {
  if (dialog_) {
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
    return;
  }
  if (!MakeDownloader()) {
    emit said(tr("the archive is off (ARCHIVE=off in conf.ini): downloads go into it"), {});
    return;
  }
  SatnogsDownloadDialogSetup setup;
  setup.readSettings = [this] { return ReadSettings(); };
  setup.userConf = FromFsPath(conf_.user);
  ArchiveError error;
  setup.lastUntilMs = downloader_->LastDownloadedUntil(error);
  if (error) {
    emit said(QString::fromStdString(error.text), {});
    return;
  }
  setup.nowMs = QDateTime::currentMSecsSinceEpoch();
  // Not modal: the window stays usable while the download runs.
  dialog_ = new SatnogsDownloadDialog(std::move(setup), window_);
  dialog_->setAttribute(Qt::WA_DeleteOnClose);
  // Closed, it is gone for the command at once: the next Run makes a fresh one, with the
  // range from the end of this download.
  connect(dialog_, &QDialog::finished, this, [this] { dialog_ = nullptr; });
  connect(dialog_, &SatnogsDownloadDialog::downloadAsked, this,
          &SatnogsDownloadCommand::OnDownloadAsked);
  connect(dialog_, &SatnogsDownloadDialog::cancelAsked, this, [this] { downloader_->Cancel(); });
  dialog_->show();
}

void SatnogsDownloadCommand::OnDownloadAsked() {
  if (!dialog_ || running()) return;
  if (!mayEndLive_()) return;
  const SatnogsDbSettings& settings = dialog_->settings();
  SatnogsDownloadRequest request;
  request.dbUrl = settings.dbUrl;
  request.token = settings.token;
  request.norad = settings.norad;
  request.sinceMs = dialog_->sinceMs();
  request.untilMs = dialog_->untilMs();
  request.minRequestGap = minRequestGap_;
  QString error;
  if (!downloader_->Start(std::move(request), &error)) {
    dialog_->ShowMessage(error);
    return;
  }
  dialog_->SetRunning(true);
}

void SatnogsDownloadCommand::OnFinished(const std::shared_ptr<SatnogsDownloadResult>& result) {
  if (dialog_) dialog_->SetRunning(false);
  // «SatNOGS DB: 1,234 frames, 1,180 new», or why it did not end so, in the download's words.
  const QString text = QString::fromStdString(result->message);
  const QString archive = FromFsPath(session_.archive()->file());
  // What came is in the archive, that of a failed or cancelled download too: the team
  // database has it soon.
  if (result->totals.newBeacons > 0) session_.archive()->Kick();
  if (result->end != SatnogsDownloadEnd::kDone) {
    if (dialog_) {
      dialog_->ShowProgress(result->totals);
      dialog_->ShowMessage(text);
    }
    emit said(text, archive);
    emit downloadEnded();
    return;
  }
  if (dialog_) dialog_->accept();
  // Nothing new leaves the load shown as it was; a load that runs now is not replaced.
  const bool shown =
      result->totals.newBeacons > 0 &&
      session_.ShowLoad(std::move(result->newBeacons),
                        QDir(session_.logFolder()).filePath(SatnogsDownloadName(result->totals)),
                        text, archive);
  if (!shown) emit said(text, archive);
  emit downloadEnded();
}

}  // namespace tovrik
