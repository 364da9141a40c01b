// The mission archive: every beacon the station has seen, one row each (its frame, receive
// time and station), in a file of its own that several programs write at once. This is its
// interface; the implementation (SQLite, and the sync to PostgreSQL) lives in a module that
// a program loads only when it archives (see archive_provider.h).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/beacon_decoder.h"

namespace tovrik {

// The receive time of a beacon whose source gave none. The archive keeps receive times as
// milliseconds since 1970 UTC in a column that is never NULL, so that "no time" is one value
// and the key (frame, receive time, station) holds for it as for any other.
inline constexpr std::int64_t kNoRxTime = std::numeric_limits<std::int64_t>::min();

// The origin of beacons downloaded from the SatNOGS DB.
inline constexpr std::string_view kSatnogsDbOrigin = "satnogs-db";

using BeaconFrame = std::array<std::uint8_t, kBeaconLength>;

// One beacon as the archive keeps it. `station` is an id the archive gave its station's name
// (ArchiveWriter::Station, Archive::Stations).
struct ArchivedBeacon {
  BeaconFrame frame{};
  std::int64_t rxMs = kNoRxTime;
  std::uint32_t station = 0;
};

// Why the archive could not be used: each fault is said once, naming the file.
enum class ArchiveFault {
  kNone,
  kNotAnArchive,  // not SQLite, or another program's database
  kDamaged,       // SQLite found it malformed
  kLocked,        // another program held it longer than the busy timeout
  kFull,          // the disk is full
  kReadOnly,      // the file or its folder cannot be written
  kMissing,       // opened for reading only, and there is none yet
  kTeamDatabase,  // a sync: the team database could not be reached or refused the rows
  kOther,         // any other failure (input/output error, out of memory, a newer layout)
};

struct ArchiveError {
  ArchiveFault fault = ArchiveFault::kNone;
  std::string text;  // "the archive /x/archive.sqlite is damaged (...)"; no password in it

  explicit operator bool() const noexcept { return fault != ArchiveFault::kNone; }
};

struct ArchiveOptions {
  int busyTimeoutMs = 30'000;  // how long a write waits for another program's transaction
  bool create = true;          // a missing file is made; else it is kMissing
};

// A range of receive times, both ends included, in milliseconds since 1970 UTC. A range
// open at both ends is everything, beacons without a receive time included; any other range
// holds only beacons with one.
struct ArchiveRange {
  std::optional<std::int64_t> fromMs;
  std::optional<std::int64_t> toMs;

  bool everything() const noexcept { return !fromMs && !toMs; }
};

// The share ledger's word on one beacon for one server.
enum class ShareAnswer : std::uint8_t { kAccepted, kRefused };

struct LedgerEntry {
  BeaconFrame frame{};
  std::int64_t rxMs = kNoRxTime;
  std::string station;  // the station that shared it: ours
  ShareAnswer answer = ShareAnswer::kAccepted;
};

// What a sync to a team database did.
struct SyncCounts {
  std::uint64_t sent = 0;   // beacons offered to the team database
  std::uint64_t added = 0;  // of those, new there
};

// Called during a sync with the counts so far; returning false stops it between batches.
using SyncProgress = std::function<bool(const SyncCounts&)>;

// One write transaction: beacons added through it are all kept by Commit, or none (the
// destructor rolls back what was not committed). At most one is open per Archive.
class ArchiveWriter {
 public:
  virtual ~ArchiveWriter() = default;

  // The id of the station named `name`, added when new.
  virtual std::optional<std::uint32_t> Station(std::string_view name) = 0;
  // Adds a beacon unless the archive holds it already (the same frame, receive time and
  // station); false when the write failed, and the transaction is then lost.
  virtual bool Add(const ArchivedBeacon& beacon) = 0;
  // Sets a note of the archive (Archive::Note) in this transaction.
  virtual bool SetNote(std::string_view key, std::string_view value) = 0;
  virtual bool Commit() = 0;

  virtual std::uint64_t added() const noexcept = 0;  // new beacons so far
  virtual const ArchiveError& error() const noexcept = 0;
};

class Archive {
 public:
  virtual ~Archive() = default;

  virtual const std::filesystem::path& path() const noexcept = 0;

  // Starts a write transaction for beacons of `origin` (a file's path, "live HOST:PORT",
  // "satnogs-db"), waiting for other programs' transactions up to the busy timeout.
  virtual std::unique_ptr<ArchiveWriter> Begin(std::string_view origin, ArchiveError& error) = 0;

  // The beacons of `range` in the order of their receive times (none first), handed on in
  // blocks; `onBlock` returns false to stop.
  virtual bool Read(const ArchiveRange& range,
                    const std::function<bool(std::span<const ArchivedBeacon>)>& onBlock,
                    ArchiveError& error) = 0;
  // The names of the stations by id.
  virtual bool Stations(std::vector<std::pair<std::uint32_t, std::string>>& stations,
                        ArchiveError& error) = 0;
  // The count of beacons in `range`.
  virtual std::optional<std::uint64_t> Count(const ArchiveRange& range, ArchiveError& error) = 0;
  // The oldest and newest receive time; none when no beacon has one.
  virtual bool TimeSpan(std::optional<std::int64_t>& oldestMs,
                        std::optional<std::int64_t>& newestMs, ArchiveError& error) = 0;
  // The receive time of the first beacon of the last pass: back from the newest beacon to
  // the first pause longer than `pauseMs`. None when no beacon has a receive time.
  virtual std::optional<std::int64_t> LastPassStart(std::int64_t pauseMs, ArchiveError& error) = 0;

  // A small text the archive keeps for its users under `key` (what a sync or a download
  // reached); none when unset.
  virtual std::optional<std::string> Note(std::string_view key, ArchiveError& error) = 0;

  // The share ledger: notes the answers of the SiDS server `server`, in one transaction; a
  // later answer for the same beacon replaces the earlier one.
  virtual bool NoteShareAnswers(std::string_view server, std::span<const LedgerEntry> entries,
                                ArchiveError& error) = 0;
  // For each beacon of `entries` (answers ignored), whether `server` has accepted it.
  virtual bool AcceptedBy(std::string_view server, std::span<const LedgerEntry> entries,
                          std::vector<bool>& accepted, ArchiveError& error) = 0;

  // Copies the beacons that the PostgreSQL database at `url` lacks into it, creating its
  // tables when needed; safe to repeat and to interrupt. Messages never hold the password.
  virtual bool SyncTo(const std::string& url, const SyncProgress& progress, SyncCounts& counts,
                      ArchiveError& error) = 0;
};

// What the module offers: opening (and creating) an archive file.
class ArchiveBackend {
 public:
  virtual ~ArchiveBackend() = default;
  // Opens `file`, creating it and its tables when it does not exist. A file that is not an
  // archive, or is damaged, is never changed.
  virtual std::unique_ptr<Archive> Open(const std::filesystem::path& file,
                                        const ArchiveOptions& options, ArchiveError& error) = 0;
};

// The module's one C symbol: returns its backend, which lives as long as the module.
inline constexpr const char* kArchiveModuleName = "tovrik-archive.so";
inline constexpr const char* kArchiveBackendSymbol = "TovrikArchiveBackend";
using ArchiveBackendEntry = ArchiveBackend*();

}  // namespace tovrik
