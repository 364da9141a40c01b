// A live session's beacons into the archive: held in memory as they arrive and written once
// a second in one transaction, on a thread of its own, so that the session never waits for
// the disk. A crash loses at most the last second, which the session's log still holds.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_provider.h"
#include "decoding/beacon_sink.h"

namespace tovrik {

// Said once from a worker thread of the archive: a fault of the archive, or of the team
// database, in words for the user.
using ArchiveMessage = std::function<void(const std::string&)>;

class LiveArchive : public BeaconSink {
 public:
  struct Options {
    std::filesystem::path file;  // the archive
    ArchiveOptions archive;
    std::string origin;   // "live 127.0.0.1:8001"
    std::string station;  // our station's name
    std::chrono::milliseconds interval{1000};
  };

  // The archive is opened on the worker thread, at the first beacon. A fault is said once
  // through `onMessage`; the session then goes on without the archive.
  LiveArchive(std::shared_ptr<ArchiveProvider> provider, Options options, ArchiveMessage onMessage);
  ~LiveArchive() override;  // writes what waits, then stops
  LiveArchive(const LiveArchive&) = delete;
  LiveArchive& operator=(const LiveArchive&) = delete;

  // A beacon of the session; any thread.
  void OnBeacon(const DecodedBeacon& beacon) override;

  // Writes what waits now, and returns once it is written (or failed).
  void Flush();

  std::uint64_t written() const;  // beacons written so far, new or not
  bool failed() const;            // the archive is given up for this session

 private:
  void Run();
  void Write(std::vector<ArchivedBeacon>& rows);

  const std::shared_ptr<ArchiveProvider> provider_;
  const Options options_;
  const ArchiveMessage onMessage_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable flushed_;
  std::vector<ArchivedBeacon> pending_;
  std::uint64_t flushAsked_ = 0;  // Flush calls so far, and those done
  std::uint64_t flushDone_ = 0;
  std::uint64_t writtenCount_ = 0;
  bool failed_ = false;
  bool stop_ = false;

  std::shared_ptr<Archive> archive_;  // the worker's
  std::thread worker_;
};

}  // namespace tovrik
