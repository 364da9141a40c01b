// The sync of the archive to the team database in the background: after each load (Kick) and
// every minute of a live session, on a thread of its own with its own connection to the
// archive. A team database that is down only delays the sync, since the archive keeps
// everything: that is said once, until a sync succeeds again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "archive/archive_provider.h"
#include "archive/live_archive.h"

namespace tovrik {

class ArchiveSyncer {
 public:
  struct Options {
    std::filesystem::path file;  // the archive
    ArchiveOptions archive;
    std::string url;                     // postgresql://...
    std::chrono::milliseconds every{0};  // 0: only when kicked
  };

  ArchiveSyncer(std::shared_ptr<ArchiveProvider> provider, Options options,
                ArchiveMessage onMessage);
  ~ArchiveSyncer();  // a sync in progress ends after its batch
  ArchiveSyncer(const ArchiveSyncer&) = delete;
  ArchiveSyncer& operator=(const ArchiveSyncer&) = delete;

  // Syncs soon; any thread.
  void Kick();
  // Syncs now and returns when done (tests, the end of a session).
  void SyncAndWait();

  std::uint64_t syncs() const;  // syncs that succeeded
  SyncCounts counts() const;    // in all, since the start

 private:
  void Run();
  bool SyncOnce();

  const std::shared_ptr<ArchiveProvider> provider_;
  const Options options_;
  const ArchiveMessage onMessage_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::uint64_t asked_ = 0;
  std::uint64_t served_ = 0;
  std::uint64_t syncs_ = 0;
  SyncCounts counts_;
  bool stop_ = false;
  bool failing_ = false;  // the last sync failed, and said so

  std::shared_ptr<Archive> archive_;  // the worker's
  std::thread worker_;
};

}  // namespace tovrik
