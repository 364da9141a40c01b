// Sharing beacons with a SiDS server from the command-line decoder: the options, sharing
// the beacons of KISS logs, sharing a live session's beacons as they arrive, and what waits
// in the spools: listing it, sending an older spool's beacons, setting beacons aside.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decoding/beacon_sink.h"
#include "net/http_module.h"
#include "share/share_settings.h"
#include "share/sids_sharer.h"

namespace tovrik {

inline constexpr std::string_view kShareUsage =
    "\n"
    "Sharing the satellite's beacons with a SiDS server (by default the SatNOGS DB):\n"
    "  tovrik-decode --share [--dry-run] [SETTINGS] FILE...\n"
    "  tovrik-decode --connect HOST:PORT --share [--dry-run] [SETTINGS] [--full]\n"
    "  tovrik-decode --share --waiting\n"
    "  tovrik-decode --share --send-waiting-to URL [--sids-timeout SECONDS]\n"
    "  tovrik-decode --share --discard-waiting URL|unknown\n"
    "\n"
    "  --share            send each beacon to the server: those of KISS logs that carry\n"
    "                     receive times, or live ones as they arrive (CSV printed as before)\n"
    "  --dry-run          print each request's fields instead of sending them\n"
    "  --waiting          list the beacons waiting in the spool, by the server they are for\n"
    "  --send-waiting-to URL  send the beacons of an older spool, which name no server, to URL\n"
    "  --discard-waiting URL|unknown  set the beacons waiting for URL (or for no known\n"
    "                     server) aside in sids-discarded.log, never to be sent\n"
    "SETTINGS (also KEY=VALUE lines in conf.ini beside the program or in\n"
    "~/.config/tovrik-decoder/conf.ini; the flags win):\n"
    "  --sids-url URL         SIDS_URL      the server (default: the SatNOGS DB)\n"
    "  --norad NUMBER         NORAD         the satellite's catalogue number\n"
    "  --callsign CALL        CALLSIGN      this station's call sign\n"
    "  --lat DEGREES          LATITUDE      this station's latitude, north positive\n"
    "  --lon DEGREES          LONGITUDE     this station's longitude, east positive\n"
    "  --sat-callsign CALL    SAT_CALLSIGN  the satellite's source call sign; only its\n"
    "                                       beacons are shared\n"
    "  --sids-timeout SECONDS SIDS_TIMEOUT  the wait for an answer (default 30)\n";

struct ShareCliOptions {
  bool share = false;
  bool dryRun = false;
  bool listWaiting = false;                                // --waiting
  std::optional<std::string> discardWaiting;               // --discard-waiting URL|unknown
  std::optional<std::string> sendWaitingTo;                // --send-waiting-to URL
  std::vector<std::pair<std::string, std::string>> flags;  // conf.ini key and value
  bool any() const {
    return share || dryRun || listWaiting || discardWaiting || sendWaitingTo || !flags.empty();
  }
  // One of the commands on what waits, which read no files.
  bool onWaiting() const { return listWaiting || discardWaiting || sendWaitingTo; }
};

enum class OptionTaken { kNo, kYes, kError };

// What each server has accepted before, kept beside sharing (the archive's share ledger): a
// beacon a server accepted is not queued for it again, and every final answer is noted.
// Called from the sharing's worker thread as well as from the caller's.
class CliShareLedger {
 public:
  virtual ~CliShareLedger() = default;
  // For each request body for `server` (its address without credentials), whether that
  // server has accepted its beacon; all false when the ledger cannot tell.
  virtual std::vector<bool> Accepted(const std::string& server,
                                     std::span<const std::string_view> bodies) = 0;
  virtual void Note(const ShareOutcome& outcome) = 0;
};

// Takes args[i] when it is a sharing option, with its value (moving `i` on); kError with
// `error` set when its value is missing.
OptionTaken TakeShareOption(std::span<const std::string> args, std::size_t& i,
                            ShareCliOptions& options, std::string& error);

// Shares the beacons of KISS logs (`forceKiss`: --format kiss was given, so ".csv" files are
// KISS logs too) and waits for every answer, or until `stopRequested`. The dry run prints
// to `out`. Returns the exit status: 1 when a file could not be read, a beacon was refused
// or one could not be shared by the end (the last line says why). With a `ledger`, beacons the
// server accepted before are skipped, those of the files and those an earlier run left
// waiting, and said once.
int RunShareFiles(std::span<const std::string> files, bool forceKiss,
                  const ShareCliOptions& options, const HttpClientFactory& http, std::FILE* out,
                  std::FILE* err, const std::function<bool()>& stopRequested,
                  CliShareLedger* ledger = nullptr);

// --waiting, --send-waiting-to and --discard-waiting. Returns the exit status. With a
// `ledger`, --send-waiting-to skips the beacons the server accepted before.
int RunShareWaiting(const ShareCliOptions& options, const HttpClientFactory& http, std::FILE* out,
                    std::FILE* err, const std::function<bool()>& stopRequested,
                    CliShareLedger* ledger = nullptr);

// Shares a live session's beacons as they arrive, as a sink of its decoder; the dry run
// prints to `err`, since the CSV goes to standard output.
class LiveShare : public BeaconSink {
 public:
  // Nothing, with the exit status in `status`, when the settings are bad or incomplete or
  // sharing cannot start (the message printed). The `ledger`, when given, must outlive it.
  static std::unique_ptr<LiveShare> Start(const ShareCliOptions& options,
                                          const HttpClientFactory& http, std::FILE* err,
                                          int& status, CliShareLedger* ledger = nullptr);
  ~LiveShare() override;

  // A beacon as it arrives.
  void OnBeacon(const DecodedBeacon& beacon) override;

  // Stops sharing and says the counts: the exit status, 1 when a beacon was refused or could
  // not be shared (the last line says why). Once; the destructor does it otherwise.
  int Finish();

  class Impl;

 private:
  explicit LiveShare(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tovrik
