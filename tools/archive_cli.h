// The command-line decoder's archive: its options, archiving files (--import, or beside a
// conversion with --archive), a live session's beacons, the CSV of a range of the archive
// (--from-archive) and the sync to a team database (--sync).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_provider.h"
#include "archive/archive_settings.h"
#include "base/host_port.h"
#include "decoding/beacon_sink.h"
#include "decoding/input_kind.h"
#include "export/csv_export.h"
#include "share_cli.h"

namespace tovrik {

inline constexpr std::string_view kArchiveUsage =
    "\n"
    "The archive of every beacon seen (~/.local/share/tovrik-decoder/archive.sqlite); live\n"
    "sessions are archived unless ARCHIVE=off in conf.ini:\n"
    "  tovrik-decode --import FILE...\n"
    "  tovrik-decode --from-archive [--since T] [--until T] [--full] [--unique] [-o PATH]\n"
    "  tovrik-decode --sync postgresql://USER@HOST/DATABASE\n"
    "  tovrik-decode --download [--since T] [--until T] [--full] [--unique] [-o PATH]\n"
    "\n"
    "  --import           archive the beacons of the files, without conversion\n"
    "  --archive          archive the files of a conversion too\n"
    "  --no-archive       archive nothing in this run\n"
    "  --from-archive     write the archived beacons as CSV (standard output unless -o)\n"
    "  --since T, --until T  the range of receive times, both included; T in UTC:\n"
    "                     2024-03-10, \"2024-03-10 09:47:43\" or 2024-03-10T09:47:43Z\n"
    "  --download         archive the satellite's (NORAD) frames from the SatNOGS DB\n"
    "                     (SATNOGS_DB), from where the last download ended or 30 days\n"
    "                     back; with -o, also write the new beacons as CSV. The API token:\n"
    "                     SATNOGS_TOKEN in ~/.config/tovrik-decoder/conf.ini, or the\n"
    "                     TOVRIK_SATNOGS_TOKEN environment variable\n"
    "  --sync URL         copy the beacons a PostgreSQL database lacks into it; the password\n"
    "                     comes from ~/.pgpass or PGPASSWORD, never from the URL\n";

struct ArchiveCliOptions {
  bool archive = false;      // --archive
  bool noArchive = false;    // --no-archive
  bool import = false;       // --import
  bool fromArchive = false;  // --from-archive
  bool download = false;     // --download
  std::optional<std::int64_t> sinceMs, untilMs;
  std::optional<std::string> syncUrl;  // --sync

  bool range() const { return sinceMs || untilMs; }
};

// Takes args[i] when it is an archive option, with its value (moving `i` on); kError with
// `error` set when its value is missing or bad. An error never repeats a password.
OptionTaken TakeArchiveOption(std::span<const std::string> args, std::size_t& i,
                              ArchiveCliOptions& options, std::string& error);

// The archive of one run: the settings of conf.ini and the flags, the module loaded when it
// is first opened, each fault said once on `err`.
class CliArchive {
 public:
  // `callsign` is the --callsign flag's value, if given.
  CliArchive(const ArchiveCliOptions& options, std::optional<std::string> callsign, std::FILE* err);
  ~CliArchive();

  // Whether archiving is on when the command archives unless told not to (a live session).
  bool onByDefault() const { return settings_.enabled && !options_.noArchive; }
  const ArchiveSettings& settings() const { return settings_; }
  std::string station() const { return OwnStationName(settings_); }

  // Archives `files` as one load, each file's new beacons into `added` (by its index). False
  // when the archive failed (said) or a file could not be read.
  bool Import(std::span<const std::string> files, std::optional<InputKind> format,
              std::map<std::size_t, std::uint64_t>& added, bool printEachFile);

  // A sink for a live session's beacons from `address`, written once a second, and synced
  // every minute when ARCHIVE_SYNC is set.
  std::unique_ptr<BeaconSink> LiveSink(const HostPort& address);

  // The archive's share ledger for sharing in this run, opened when first asked; none when
  // archiving is off. A fault is said once, and sharing then goes on without it.
  std::unique_ptr<CliShareLedger> ShareLedger();

  // Writes the beacons of the range as CSV through `write`. Returns the exit status.
  int WriteRange(const CsvOptions& csv, bool unique,
                 const std::function<bool(std::string_view)>& write, std::uint64_t& beacons);

  // Syncs to `url`, the progress on `err`. Returns the exit status.
  int Sync(const std::string& url);

  // The archive opened for writing, made when missing; none when it cannot be (said).
  std::shared_ptr<Archive> OpenForWriting() { return Open(true); }

 private:
  std::shared_ptr<Archive> Open(bool create);
  void Say(const std::string& text) const;

  const ArchiveCliOptions options_;
  std::FILE* err_;
  ArchiveSettings settings_;
  std::filesystem::path file_;
  std::shared_ptr<ArchiveProvider> provider_;
};

}  // namespace tovrik
