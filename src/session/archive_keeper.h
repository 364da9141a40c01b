// The window's archive: the files of every load shown and the beacons of every live session
// go into it in the background, ranges of it are read back as a load, and it is synced to
// the team database after each load and every minute of a live session. One worker thread,
// at a lower priority than the window, does the jobs in order: a range asked for after a
// load is read once that load is archived. The archive's faults come back as one message
// each, on the owner's thread.
#pragma once

#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_import.h"
#include "archive/archive_load.h"
#include "archive/archive_provider.h"
#include "archive/archive_settings.h"
#include "archive/archive_syncer.h"
#include "archive/live_archive.h"
#include "base/host_port.h"
#include "share/sids_sharer.h"

namespace tovrik {

struct ArchiveKeeperSetup {
  std::shared_ptr<ArchiveProvider> provider;  // the module, or (tests) one linked in
  std::filesystem::path file;                 // the archive
  ArchiveSettings settings;
  int busyTimeoutMs = kArchiveBusyTimeoutMs;
  std::chrono::milliseconds liveInterval{1000};    // a live session's transactions
  std::chrono::milliseconds syncInterval{60'000};  // the sync while live
};

// A range read back: the load, what was asked for, and the fault if it failed.
struct ArchiveReadOutcome {
  ArchiveLoad load;
  ArchiveRange range;
  ArchiveError error;
};

class ArchiveKeeper : public QObject {
  Q_OBJECT

 public:
  explicit ArchiveKeeper(ArchiveKeeperSetup setup, QObject* parent = nullptr);
  ~ArchiveKeeper() override;  // the job in progress ends after its block, the rest is dropped

  const std::filesystem::path& file() const { return setup_.file; }
  // Where the archive comes from and how it is opened, for others that write to it.
  const ArchiveKeeperSetup& setup() const { return setup_; }
  ArchiveOptions Options(bool create = true) const;
  // Our station's name for our logs and live sessions.
  const std::string& station() const { return station_; }

  // Archives the files of a load once it is shown (the same readers, the same order). The
  // worker starts on them when the events already queued on the owner's thread have been
  // handled (the chart's replot among them), so that it does not compete with drawing the
  // load; at the latest after kDrawingGraceMs.
  void ArchiveFiles(std::vector<ImportInput> inputs);
  static constexpr int kDrawingGraceMs = 1000;

  // A live session's sink, which the session must not outlive; hand it back with Retire.
  std::unique_ptr<LiveArchive> StartLive(const HostPort& address);
  // Takes a live session's sink when the session has stopped: what waits is written in the
  // background, and the syncing of the live session ends.
  void Retire(std::unique_ptr<LiveArchive> live);

  // What the range dialog offers; on the caller's thread, with a connection of its own.
  bool Overview(ArchiveOverview& overview, ArchiveError& error);

  // Reads `range` in the background; rangeRead follows.
  void ReadRange(const ArchiveRange& range);

  // Notes a shared beacon's final answer in the share ledger, in the background: answers that
  // come while the worker is busy are written together.
  void NoteShareAnswer(const tovrik::ShareOutcome& outcome);

  // Asks the share ledger whether `server` accepted the beacon of the SiDS request `body`, in
  // the background; ledgerAnswered(id, ...) follows, false when the archive cannot tell.
  void AskLedger(quint64 id, const std::string& server, const std::string& body);

  // Syncs to the team database soon, when there is one: beacons came into the archive
  // otherwise than through the keeper (a download).
  void Kick();

  // Waits until every job asked for so far is done (tests, benchmarks); a load's archiving
  // waits for no drawing then.
  void WaitUntilIdle();

 signals:
  void rangeRead(std::shared_ptr<tovrik::ArchiveReadOutcome> outcome);
  // A fault of the archive or of the team database, said once.
  void message(const QString& text);
  void ledgerAnswered(quint64 id, bool accepted);
  // A load's files have been archived: the new beacons of each.
  void filesArchived(quint64 beacons, quint64 added);

 private:
  using Job = std::function<void()>;
  void Post(Job job);
  void Run();
  // On the worker: the archive, opened when first needed; null when it cannot be (said once).
  Archive* WorkerArchive();
  void Say(const std::string& text);

  const ArchiveKeeperSetup setup_;
  const std::string station_;
  std::unique_ptr<ArchiveSyncer> syncer_;      // after loads; null without ARCHIVE_SYNC
  std::unique_ptr<ArchiveSyncer> liveSyncer_;  // every minute while live

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  std::vector<ShareOutcome> answers_;  // for the ledger, not yet written
  bool busy_ = false;
  bool stop_ = false;
  bool failed_ = false;   // the worker's archive failed: said once, nothing more is archived
  bool drawing_ = false;  // a load is being drawn: its archiving waits

  std::shared_ptr<Archive> archive_;  // the worker's
  bool ledgerFailed_ = false;         // the worker's: the ledger could not be written (said)
  std::thread worker_;
};

// The program's keeper: the settings of both conf.ini files (the one beside the program in
// `programFolder`), the module, the archive in `dataFolder`. None when ARCHIVE=off or there is
// no data folder; bad settings are warnings.
std::unique_ptr<ArchiveKeeper> KeeperFromConf(const std::filesystem::path& programFolder,
                                              const std::filesystem::path& dataFolder,
                                              std::vector<std::string>& warnings);

}  // namespace tovrik
