// A sharing spool on disk: one file per running program, locked by it for as long as it is
// open, so that only one process ever sends its beacons. A file whose program has ended or
// crashed is unlocked, and the next program that shares adopts it and sends what it holds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "share/spool_format.h"

namespace tovrik {

class SpoolFile {
 public:
  // Makes a new, empty spool in `folder` (created if needed), named after the time so that
  // names sort oldest first: "sids-spool-20260112-101500123-4711.txt".
  static std::unique_ptr<SpoolFile> Create(const std::filesystem::path& folder, std::string& error);

  // Takes over `file` when no running process holds it, reading what it holds; nothing when
  // another process holds it or it is gone. A line cut short at its end is cut off.
  static std::unique_ptr<SpoolFile> Adopt(const std::filesystem::path& file, std::string& error);

  // The spool files in `folder`, oldest first.
  static std::vector<std::filesystem::path> List(const std::filesystem::path& folder);

  ~SpoolFile();
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;

  // Appends whole lines and flushes them to the disk before returning. On failure (a full
  // disk) the file is cut back to what it held before, and the error is given.
  bool Append(std::string_view lines, std::string& error);

  // Empties the file once everything in it has its answer.
  bool Clear(std::string& error);

  // Deletes the file (an adopted one, once everything in it has its answer) and lets go of it.
  void Remove();

  const std::filesystem::path& path() const noexcept { return path_; }
  // What the file held when it was adopted (once).
  SpoolContents TakeAdopted() noexcept { return std::move(adopted_); }
  // The sequence number for the next beacon.
  std::uint64_t TakeSeq() noexcept { return ++lastSeq_; }

 private:
  SpoolFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}

  int fd_ = -1;
  std::filesystem::path path_;
  std::uint64_t size_ = 0;    // the bytes of whole lines in the file
  bool damagedTail_ = false;  // a failed append could not be cut back
  std::uint64_t lastSeq_ = 0;
  SpoolContents adopted_;
};

// Appends `text` to the file at `path` (created if needed) under an exclusive lock, as a
// log that several processes share, and flushes it to the disk.
bool AppendToSharedLog(const std::filesystem::path& path, std::string_view text,
                       std::string& error);

}  // namespace tovrik
