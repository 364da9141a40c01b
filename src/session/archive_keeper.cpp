// The window's archive: see archive_keeper.h.
#include "session/archive_keeper.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <system_error>

#include "archive/share_ledger.h"
#include "config/conf.h"
#include "share/sids_fields.h"

namespace tovrik {

ArchiveKeeper::ArchiveKeeper(ArchiveKeeperSetup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), station_(OwnStationName(setup_.settings)) {
  if (!setup_.settings.syncUrl.empty()) {
    syncer_ = std::make_unique<ArchiveSyncer>(
        setup_.provider,
        ArchiveSyncer::Options{setup_.file, Options(), setup_.settings.syncUrl, {}},
        [this](const std::string& text) { Say(text); });
  }
  worker_ = std::thread([this] { Run(); });
}

ArchiveKeeper::~ArchiveKeeper() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
  liveSyncer_.reset();
  syncer_.reset();
}

ArchiveOptions ArchiveKeeper::Options(bool create) const {
  ArchiveOptions options;
  options.busyTimeoutMs = setup_.busyTimeoutMs;
  options.create = create;
  return options;
}

void ArchiveKeeper::Say(const std::string& text) {
  QMetaObject::invokeMethod(
      this, [this, text = QString::fromStdString(text)] { emit message(text); },
      Qt::QueuedConnection);
}

void ArchiveKeeper::Kick() {
  if (syncer_) syncer_->Kick();
}

void ArchiveKeeper::Post(Job job) {
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_all();
}

void ArchiveKeeper::WaitUntilIdle() {
  std::unique_lock lock(mutex_);
  drawing_ = false;
  wake_.notify_all();
  idle_.wait(lock, [this] { return (jobs_.empty() && !busy_) || stop_; });
}

void ArchiveKeeper::Run() {
#if defined(__linux__)
  // The window and its loads come first: the archive takes what they leave.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
#endif
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    if (stop_) break;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    job();
    job = nullptr;  // what the job held goes on this thread
    lock.lock();
    busy_ = false;
    idle_.notify_all();
  }
  jobs_.clear();
  idle_.notify_all();
  lock.unlock();
  archive_.reset();
}

Archive* ArchiveKeeper::WorkerArchive() {
  {
    const std::lock_guard lock(mutex_);
    if (failed_) return nullptr;
  }
  if (archive_) return archive_.get();
  std::error_code ec;
  std::filesystem::create_directories(setup_.file.parent_path(), ec);
  ArchiveError error;
  archive_ = setup_.provider->Open(setup_.file, Options(), error);
  if (archive_) return archive_.get();
  {
    const std::lock_guard lock(mutex_);
    failed_ = true;
  }
  Say(error.text + "; going on without the archive");
  return nullptr;
}

void ArchiveKeeper::ArchiveFiles(std::vector<ImportInput> inputs) {
  {
    const std::lock_guard lock(mutex_);
    drawing_ = true;
  }
  // Queued behind what the load has asked of the window so far, its replot among them.
  QMetaObject::invokeMethod(
      this,
      [this] {
        {
          const std::lock_guard lock(mutex_);
          drawing_ = false;
        }
        wake_.notify_all();
      },
      Qt::QueuedConnection);
  Post([this, inputs = std::move(inputs)] {
    {
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, std::chrono::milliseconds(kDrawingGraceMs),
                     [this] { return !drawing_ || stop_; });
    }
    Archive* archive = WorkerArchive();
    if (archive == nullptr) return;
    std::uint64_t beacons = 0, added = 0;
    ArchiveError error;
    const bool ok = ImportFiles(
        *archive, inputs, station_,
        [&](const ImportInput&, const FileImport& file) {
          beacons += file.read.beacons;
          added += file.added;
        },
        error,
        [this] {
          const std::lock_guard lock(mutex_);
          return stop_;
        });
    if (!ok) {
      {
        const std::lock_guard lock(mutex_);
        failed_ = true;
      }
      archive_.reset();
      Say(error.text + "; going on without the archive");
      return;
    }
    QMetaObject::invokeMethod(
        this, [this, beacons, added] { emit filesArchived(beacons, added); }, Qt::QueuedConnection);
    Kick();
  });
}

std::unique_ptr<LiveArchive> ArchiveKeeper::StartLive(const HostPort& address) {
  {
    const std::lock_guard lock(mutex_);
    if (failed_) return nullptr;
  }
  LiveArchive::Options options{setup_.file, Options(), LiveOrigin(address), station_,
                               setup_.liveInterval};
  auto live = std::make_unique<LiveArchive>(
      setup_.provider, std::move(options),
      [this](const std::string& text) { Say(text + "; the session goes on without the archive"); });
  if (!setup_.settings.syncUrl.empty()) {
    liveSyncer_ = std::make_unique<ArchiveSyncer>(
        setup_.provider,
        ArchiveSyncer::Options{setup_.file, Options(), setup_.settings.syncUrl,
                               setup_.syncInterval},
        [this](const std::string& text) { Say(text); });
  }
  return live;
}

void ArchiveKeeper::Retire(std::unique_ptr<LiveArchive> live) {
  // Both may wait for the disk or the team database: they end on the worker.
  std::shared_ptr<LiveArchive> archive(std::move(live));
  std::shared_ptr<ArchiveSyncer> syncer(std::move(liveSyncer_));
  Post([this, archive, syncer]() mutable {
    archive.reset();
    syncer.reset();
    Kick();
  });
}

void ArchiveKeeper::NoteShareAnswer(const ShareOutcome& answer) {
  {
    const std::lock_guard lock(mutex_);
    answers_.push_back(answer);
    if (answers_.size() > 1) return;  // a job to write them is on its way
  }
  Post([this] {
    std::vector<ShareOutcome> answers;
    {
      const std::lock_guard lock(mutex_);
      answers.swap(answers_);
    }
    Archive* archive = ledgerFailed_ ? nullptr : WorkerArchive();
    if (archive == nullptr) return;
    std::map<std::string, std::vector<LedgerEntry>> byServer;
    for (const ShareOutcome& outcome : answers) {
      if (auto entry =
              LedgerEntryOf(outcome.frameHex, outcome.timestamp, station_,
                            outcome.accepted ? ShareAnswer::kAccepted : ShareAnswer::kRefused)) {
        byServer[outcome.server].push_back(std::move(*entry));
      }
    }
    for (const auto& [server, entries] : byServer) {
      ArchiveError error;
      if (!archive->NoteShareAnswers(server, entries, error)) {
        Say(error.text + "; sharing goes on without the archive's ledger");
        ledgerFailed_ = true;
        return;
      }
    }
  });
}

void ArchiveKeeper::AskLedger(quint64 id, const std::string& server, const std::string& body) {
  Post([this, id, server, body] {
    bool accepted = false;
    Archive* archive = ledgerFailed_ ? nullptr : WorkerArchive();
    const auto entry =
        LedgerEntryOf(FormField(body, "frame"), FormField(body, "timestamp"), station_);
    if (archive != nullptr && entry) {
      std::vector<bool> found;
      ArchiveError error;
      if (archive->AcceptedBy(server, std::span(&*entry, 1), found, error)) {
        accepted = found.front();
      } else {
        Say(error.text + "; sharing goes on without the archive's ledger");
        ledgerFailed_ = true;
      }
    }
    QMetaObject::invokeMethod(
        this, [this, id, accepted] { emit ledgerAnswered(id, accepted); }, Qt::QueuedConnection);
  });
}

std::unique_ptr<ArchiveKeeper> KeeperFromConf(const std::filesystem::path& programFolder,
                                              const std::filesystem::path& dataFolder,
                                              std::vector<std::string>& warnings) {
  const Conf conf = ReadConf(ProgramConfFiles(programFolder));
  ArchiveKeeperSetup setup;
  setup.settings = ArchiveSettingsFromConf(conf.values, warnings);
  if (!setup.settings.enabled) return nullptr;
  if (dataFolder.empty()) {
    warnings.push_back("no home folder to keep the archive in; going on without it");
    return nullptr;
  }
  setup.provider = ArchiveProvider::FromModule();
  setup.file = ArchiveFile(dataFolder);
  return std::make_unique<ArchiveKeeper>(std::move(setup));
}

bool ArchiveKeeper::Overview(ArchiveOverview& overview, ArchiveError& error) {
  overview = {};
  auto archive = setup_.provider->Open(setup_.file, Options(false), error);
  if (!archive) {
    if (error.fault != ArchiveFault::kMissing) return false;
    error = {};
    return true;  // nothing archived yet
  }
  return ReadOverview(*archive, overview, error);
}

void ArchiveKeeper::ReadRange(const ArchiveRange& range) {
  Post([this, range] {
    auto outcome = std::make_shared<ArchiveReadOutcome>();
    outcome->range = range;
    if (Archive* archive = WorkerArchive()) {
      ReadArchiveLoad(*archive, range, outcome->load, outcome->error, [this] {
        const std::lock_guard lock(mutex_);
        return stop_;
      });
    } else {
      outcome->error = {ArchiveFault::kOther,
                        "the archive " + setup_.file.string() + " cannot be used in this run"};
    }
    QMetaObject::invokeMethod(
        this, [this, outcome] { emit rangeRead(outcome); }, Qt::QueuedConnection);
  });
}

}  // namespace tovrik
