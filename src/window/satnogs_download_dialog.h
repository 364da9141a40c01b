// "File" > "Download from SatNOGS DB...": the range of frames to fetch (from the end of the
// last download, else 30 days back, to now; UTC), the state of the user's API token with a
// field to save one, and, while the download runs, a progress bar with its pages and frames
// and the button to cancel it. The token itself is never shown: at most «token …3f9a».
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "config/satnogs_db_settings.h"
#include "download/satnogs_download.h"

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tovrik {

// «token …3f9a», «token …3f9a (from TOVRIK_SATNOGS_TOKEN)», or where to put one:
// «No token: put SATNOGS_TOKEN=… in /home/u/.config/tovrik-decoder/conf.ini (your SatNOGS DB
// profile page shows it), or save it below».
QString TokenStateText(const SatnogsDbSettings& settings, const QString& userConf);
// «page 3: 75 frames, 70 new, back to 2024-03-09 12:00:00 UTC».
QString DownloadProgressText(const SatnogsDownloadProgress& progress);
// How much of the range asked the pages have covered, in thousandths: they come newest first.
int DownloadCoveredPermille(const SatnogsDownloadProgress& progress);

struct SatnogsDownloadDialogSetup {
  std::function<SatnogsDbSettings()> readSettings;  // read again once a token is saved
  QString userConf;                                 // where a token is saved
  std::optional<std::int64_t> lastUntilMs;          // the end of the last download done
  std::int64_t nowMs = 0;
};

class SatnogsDownloadDialog : public QDialog {
  Q_OBJECT

 public:
  explicit SatnogsDownloadDialog(SatnogsDownloadDialogSetup setup, QWidget* parent = nullptr);

  const SatnogsDbSettings& settings() const { return settings_; }
  // The range as chosen: a field the user has not changed is none, so that the download takes
  // its own default (the end of the last range done; now).
  std::optional<std::int64_t> sinceMs() const;
  std::optional<std::int64_t> untilMs() const;

  // The download runs (the range and the token are fixed, Cancel cancels it) or not.
  void SetRunning(bool running);
  void ShowProgress(const SatnogsDownloadProgress& progress);
  // A download that did not land its beacons: why, in the download's words.
  void ShowMessage(const QString& text);
  // Saves the token of the token field in the user's conf.ini, readable by the user only.
  bool SaveToken();

 signals:
  void downloadAsked();
  void cancelAsked();

 protected:
  void reject() override;

 private:
  void ShowSettings();
  // Grows the dialog to show every row whole once rows appear or texts grow: wrapped lines
  // need more height than the dialog had, and Qt would clip them.
  void FitRows();

  SatnogsDownloadDialogSetup setup_;
  SatnogsDbSettings settings_;
  bool running_ = false;
  bool fromChanged_ = false;
  bool toChanged_ = false;
  QLabel* summary_;
  QDateTimeEdit* from_;
  QDateTimeEdit* to_;
  QLabel* tokenState_;
  QLineEdit* tokenField_;
  QPushButton* saveToken_;
  QProgressBar* progress_;
  QLabel* counts_;
  QLabel* message_;
  QPushButton* start_;
  QPushButton* cancel_;
};

}  // namespace tovrik
