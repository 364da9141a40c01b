// A sharing spool on disk: one file per running program, locked by it for as long as it is
// open, so that only one process ever sends its beacons. A file whose program has ended or
// crashed is unlocked, and the next program that shares adopts it and sends what it holds.
// Files are read streaming, in pieces, however large they are.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "share/spool_format.h"

namespace tovrik {

// The logs beside the spools: refused beacons with the server's answer, damaged spool lines,
// and beacons set aside by hand, never to be sent.
inline constexpr std::string_view kRefusedLogName = "sids-refused.log";
inline constexpr std::string_view kDamagedLogName = "sids-damaged.log";
inline constexpr std::string_view kDiscardedLogName = "sids-discarded.log";

class SpoolFile {
 public:
  // Makes a new, empty spool in `folder` (created if needed), named after the time so that
  // names sort oldest first: "sids-spool-20260112-101500123-4711.txt".
  static std::unique_ptr<SpoolFile> Create(const std::filesystem::path& folder, std::string& error);

  // Takes over `file` when no running process holds it, reading what it holds; nothing when
  // another process holds it, it is gone, or `keepGoing` said stop while it was read. A line
  // cut short at its end is cut off (the contents tell what it held).
  static std::unique_ptr<SpoolFile> Adopt(const std::filesystem::path& file, std::string& error,
                                          const std::function<bool()>& keepGoing = {});

  // Reads `file` without taking it over or changing it; `inUse` tells whether a running
  // program holds it. False, with the reason, when it cannot be read.
  static bool Read(const std::filesystem::path& file, SpoolContents& contents, bool& inUse,
                   std::string& error);

  // The spool files in `folder`, oldest first.
  static std::vector<std::filesystem::path> List(const std::filesystem::path& folder);

  ~SpoolFile();
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;

  // Appends whole lines and flushes them to the disk before returning. On failure (a full
  // disk) the file is cut back to what it held before, and the error is given.
  bool Append(std::string_view lines, std::string& error);

  // Empties the file once everything in it has its end.
  bool Clear(std::string& error);

  // Deletes the file (an adopted one, once everything in it has its end) and lets go of it.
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

// The damaged lines and the torn end of `spool`'s contents as lines of sids-damaged.log,
// each with the time, the file, the line numbers and the bytes that started it (bytes other
// than printable ASCII written as \xHH); empty when there are none.
std::string DamagedLinesText(const std::filesystem::path& spool, const SpoolContents& contents);

// "1 damaged line", "3 damaged lines and a line cut short": what DamagedLinesText holds.
std::string DamagedLinesSummary(const SpoolContents& contents);

// Writes the damaged lines of `spool` (DamagedLinesText) to sids-damaged.log in `folder` and
// says so in `messages`, prefixed with `prefix`. False when they could not be written: the
// spool must stay then.
bool SetAsideDamagedLines(const std::filesystem::path& folder, const std::filesystem::path& spool,
                          const SpoolContents& contents, std::string_view prefix,
                          std::vector<std::string>& messages);

}  // namespace tovrik
