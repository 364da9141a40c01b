// Sharing beacons with a SiDS server from the command-line decoder: the options, sharing
// the beacons of KISS logs, and sharing a live session's beacons as they arrive.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decoding/beacon_sink.h"
#include "share/share_settings.h"

namespace tovrik {

inline constexpr std::string_view kShareUsage =
    "\n"
    "Sharing the satellite's beacons with a SiDS server (by default the SatNOGS DB):\n"
    "  tovrik-decode --share [--dry-run] [SETTINGS] FILE...\n"
    "  tovrik-decode --connect HOST:PORT --share [--dry-run] [SETTINGS] [--full]\n"
    "\n"
    "  --share            send each beacon to the server: those of KISS logs that carry\n"
    "                     receive times, or live ones as they arrive (CSV printed as before)\n"
    "  --dry-run          print each request's fields instead of sending them\n"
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
  std::vector<std::pair<std::string, std::string>> flags;  // conf.ini key and value
  bool any() const { return share || dryRun || !flags.empty(); }
};

enum class OptionTaken { kNo, kYes, kError };

// Takes args[i] when it is a sharing option, with its value (moving `i` on); kError with
// `error` set when its value is missing.
OptionTaken TakeShareOption(std::span<const std::string> args, std::size_t& i,
                            ShareCliOptions& options, std::string& error);

// Shares the beacons of KISS logs (`forceKiss`: --format kiss was given, so ".csv" files are
// KISS logs too) and waits for every answer, or until `stopRequested`. The dry run prints
// to `out`. Returns the exit status.
int RunShareFiles(std::span<const std::string> files, bool forceKiss,
                  const ShareCliOptions& options, std::FILE* out, std::FILE* err,
                  const std::function<bool()>& stopRequested);

// Shares a live session's beacons as they arrive, as a sink of its decoder; the dry run
// prints to `err`, since the CSV goes to standard output. Prints the counts when destroyed.
class LiveShare : public BeaconSink {
 public:
  // Nothing, with the exit status in `status`, when the settings are bad or incomplete or
  // sharing cannot start (the message printed).
  static std::unique_ptr<LiveShare> Start(const ShareCliOptions& options, std::FILE* err,
                                          int& status);
  ~LiveShare() override;

  // A beacon as it arrives.
  void OnBeacon(const DecodedBeacon& beacon) override;

  class Impl;

 private:
  explicit LiveShare(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tovrik
