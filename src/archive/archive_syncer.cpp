// The sync of the archive in the background: see archive_syncer.h.
#include "archive/archive_syncer.h"

namespace tovrik {

ArchiveSyncer::ArchiveSyncer(std::shared_ptr<ArchiveProvider> provider, Options options,
                             ArchiveMessage onMessage)
    : provider_(std::move(provider)),
      options_(std::move(options)),
      onMessage_(std::move(onMessage)),
      worker_([this] { Run(); }) {}

ArchiveSyncer::~ArchiveSyncer() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void ArchiveSyncer::Kick() {
  {
    const std::lock_guard lock(mutex_);
    ++asked_;
  }
  wake_.notify_all();
}

void ArchiveSyncer::SyncAndWait() {
  std::unique_lock lock(mutex_);
  const std::uint64_t ticket = ++asked_;
  wake_.notify_all();
  done_.wait(lock, [&] { return served_ >= ticket || stop_; });
}

std::uint64_t ArchiveSyncer::syncs() const {
  const std::lock_guard lock(mutex_);
  return syncs_;
}

SyncCounts ArchiveSyncer::counts() const {
  const std::lock_guard lock(mutex_);
  return counts_;
}

void ArchiveSyncer::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto asked = [&] { return stop_ || asked_ > served_; };
    if (options_.every.count() > 0) {
      wake_.wait_for(lock, options_.every, asked);
    } else {
      wake_.wait(lock, asked);
    }
    if (stop_) {
      served_ = asked_;
      done_.notify_all();
      return;
    }
    const std::uint64_t serving = asked_;
    lock.unlock();
    const bool ok = SyncOnce();
    lock.lock();
    if (ok) ++syncs_;
    served_ = serving;
    done_.notify_all();
  }
}

// On the worker, without the mutex.
bool ArchiveSyncer::SyncOnce() {
  ArchiveError error;
  if (!archive_) archive_ = provider_->Open(options_.file, options_.archive, error);
  SyncCounts counts;
  const bool ok = archive_ && archive_->SyncTo(
                                  options_.url,
                                  [this](const SyncCounts&) {
                                    const std::lock_guard lock(mutex_);
                                    return !stop_;
                                  },
                                  counts, error);
  {
    const std::lock_guard lock(mutex_);
    counts_.sent += counts.sent;
    counts_.added += counts.added;
  }
  if (ok) {
    failing_ = false;
    return true;
  }
  if (error.fault != ArchiveFault::kTeamDatabase) archive_.reset();
  if (!failing_ && onMessage_) {
    onMessage_(error.text + (error.fault == ArchiveFault::kTeamDatabase
                                 ? "; the archive keeps every beacon and syncs them later"
                                 : ""));
  }
  failing_ = true;
  return false;
}

}  // namespace tovrik
