// A live session's beacons into the archive: see live_archive.h.
#include "archive/live_archive.h"

#include <algorithm>

#include "archive/archive_import.h"

namespace tovrik {

LiveArchive::LiveArchive(std::shared_ptr<ArchiveProvider> provider, Options options,
                         ArchiveMessage onMessage)
    : provider_(std::move(provider)),
      options_(std::move(options)),
      onMessage_(std::move(onMessage)),
      worker_([this] { Run(); }) {}

LiveArchive::~LiveArchive() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void LiveArchive::OnBeacon(const DecodedBeacon& beacon) {
  ArchivedBeacon row;
  std::copy_n(beacon.frame().begin(), row.frame.size(), row.frame.begin());
  row.rxMs = ArchiveRxMs(beacon.record, beacon.texts);
  const std::lock_guard lock(mutex_);
  if (!failed_) pending_.push_back(row);
}

void LiveArchive::Flush() {
  std::unique_lock lock(mutex_);
  const std::uint64_t ticket = ++flushAsked_;
  wake_.notify_all();
  flushed_.wait(lock, [&] { return flushDone_ >= ticket; });
}

std::uint64_t LiveArchive::written() const {
  const std::lock_guard lock(mutex_);
  return writtenCount_;
}

bool LiveArchive::failed() const {
  const std::lock_guard lock(mutex_);
  return failed_;
}

void LiveArchive::Run() {
  std::vector<ArchivedBeacon> rows;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait_for(lock, options_.interval, [&] { return stop_ || flushAsked_ > flushDone_; });
    const bool stopping = stop_;
    const std::uint64_t asked = flushAsked_;
    rows.swap(pending_);
    lock.unlock();
    if (!rows.empty()) Write(rows);
    rows.clear();
    lock.lock();
    flushDone_ = asked;
    flushed_.notify_all();
    if (stopping && pending_.empty()) return;
  }
}

// On the worker, without the mutex.
void LiveArchive::Write(std::vector<ArchivedBeacon>& rows) {
  ArchiveError error;
  const auto fail = [&] {
    {
      const std::lock_guard lock(mutex_);
      failed_ = true;
      pending_.clear();
    }
    archive_.reset();
    if (onMessage_) onMessage_(error.text);
  };
  if (!archive_) {
    std::error_code ec;  // a folder that cannot be made is said by the open
    std::filesystem::create_directories(options_.file.parent_path(), ec);
    archive_ = provider_->Open(options_.file, options_.archive, error);
    if (!archive_) return fail();
  }
  std::unique_ptr<ArchiveWriter> writer = archive_->Begin(options_.origin, error);
  if (!writer) return fail();
  const auto station = writer->Station(options_.station);
  if (!station) {
    error = writer->error();
    return fail();
  }
  for (ArchivedBeacon& row : rows) {
    row.station = *station;
    if (!writer->Add(row)) break;
  }
  if (writer->error() || !writer->Commit()) {
    error = writer->error();
    return fail();
  }
  const std::lock_guard lock(mutex_);
  writtenCount_ += rows.size();
}

}  // namespace tovrik
