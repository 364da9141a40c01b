// The load session: the records the window shows and where they came from. It runs loads
// on a worker thread and live sessions from a TNC, keeps the files of the load and the file
// the outputs are named after, and writes the CSV export and the report from the records.
// It has no widgets; it tells what happened through its signals.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <optional>

#include "archive/archive.h"
#include "base/host_port.h"
#include "decoding/load_state.h"
#include "session/load_plan.h"
#include "session/tnc_state.h"

namespace tovrik {

class ArchiveKeeper;
class BeaconSharing;
class LiveArchive;
class Loader;
class LiveSession;
struct ArchiveReadOutcome;
struct OutputStatus;

class LoadSession : public QObject {
  Q_OBJECT

 public:
  // Live sessions keep their logs in `liveLogFolder`.
  explicit LoadSession(QString liveLogFolder, QObject* parent = nullptr);
  ~LoadSession() override;

  const LoadState& store() const { return store_; }
  // The file the exports and the screenshot are named after: the last file the last load
  // read, or the log of the live session. Empty before any.
  const QString& currentFile() const { return currentFile_; }
  // The files of the last load in reading order (the live log for a live session).
  const QStringList& files() const { return files_; }
  // The kind of the load's last file: it decides the channel chosen when the load is in.
  LoadKind lastKind() const { return lastKind_; }
  // True while a load runs (from files or from the archive): loads and exports do not start
  // then.
  bool isLoading() const;
  // The folder of the live logs, where loads that are not files (from the archive, the
  // SatNOGS DB) are named to be.
  const QString& logFolder() const { return liveLogFolder_; }
  // The live session while one runs, else null.
  LiveSession* liveSession() const { return live_; }
  // Sharing of live beacons with a SiDS server, off until started.
  BeaconSharing& sharing() const { return *sharing_; }
  // The archive, when one is kept: every load shown and every live session go into it.
  ArchiveKeeper* archive() const { return archive_; }
  // Keeps the archive from now on (the session takes `keeper` as its child).
  void EnableArchive(ArchiveKeeper* keeper);

  // Reads `paths`, each with the reader of its kind, on a worker thread; a live session
  // ends first. False, doing nothing, when there are no paths or a load runs.
  bool Load(const QStringList& paths, const QList<LoadKind>& kinds);
  // Starts a live session from the TNC at `address`: the records start from none, and the
  // status line says what the session put aside. False with the reason when it cannot start;
  // the records shown stay then.
  bool Connect(const HostPort& address, QString* error);
  // Ends the live session, if one runs; its records stay.
  void Disconnect();
  // Reads the beacons of `range` from the archive as one load, once the loads before it are
  // archived; a live session ends first. False, doing nothing, without an archive or while a
  // load runs.
  bool LoadArchive(const ArchiveRange& range);
  // Shows `state`, a load made elsewhere (beacons downloaded into the archive), as a finished
  // load of SatNOGS beacons named after `file`, with `status` for the status line; a live
  // session ends first. False, doing nothing, while a load runs.
  bool ShowLoad(LoadState state, const QString& file, const QString& status,
                const QString& detail = {});
  // Ends whatever runs: the live session and a load (whose records are dropped).
  void StopAll();

  // Whether `path` is one of files() (the same file, however it is spelled).
  bool IsOneOfTheFiles(const QString& path) const;

  // The CSV export of all records beside currentFile(), values with `decimalSeparator`.
  // The outcome is said through statusChanged; true when written.
  bool WriteCsvExport(const QString& decimalSeparator);
  // The report of the record at `index` (0-based; none or out of range: empty values) beside
  // currentFile().
  bool WriteReport(std::optional<std::size_t> index, const QString& decimalSeparator);

 signals:
  // The records were replaced: a load started (none yet) or finished, or a live session began.
  void recordsReplaced();
  // Live records [first, RecordCount()) are new.
  void recordsAppended(qsizetype first);
  // A load has finished; recordsReplaced() came just before.
  void loadFinished();
  // A text for the status line and the detail behind it (a reason, the list of files).
  void statusChanged(const QString& text, const QString& detail);
  // Progress of the file being read: a line index or the share read.
  void progressChanged(const QString& text);
  // A load started or ended.
  void busyChanged(bool busy);
  // The live session's own messages: connecting, connected, lost and retrying.
  void liveStatusChanged(const QString& text);
  // The same as a state, for the display that counts down to the next attempt.
  void tncStateChanged(const tovrik::TncState& state);
  // A live session started or ended.
  void liveChanged(bool running);

 private:
  void BeginLoad(QStringList files, LoadKind lastKind);
  void OnArchiveRead(const std::shared_ptr<ArchiveReadOutcome>& outcome);
  bool CanExport();
  void OnLoadFinished();
  bool ReplacesAnInput(const std::filesystem::path& output);
  void Report(const OutputStatus& status);

  QString liveLogFolder_;
  Loader* loader_;
  LiveSession* live_ = nullptr;  // owned as a child while it runs
  BeaconSharing* sharing_;
  ArchiveKeeper* archive_ = nullptr;
  std::unique_ptr<LiveArchive> liveArchive_;  // the live session's, while one runs
  bool readingArchive_ = false;
  QList<LoadKind> kinds_;  // of files_, for the archive
  LoadState store_;
  QString currentFile_;
  QStringList files_;
  LoadKind lastKind_ = LoadKind::kKiss;
};

}  // namespace tovrik
