// Sharing beacons from the command-line decoder: see share_cli.h.
#include "share_cli.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>

#include "base/loadable_module.h"
#include "cli_messages.h"
#include "config/conf.h"
#include "config/user_folders.h"
#include "decoding/input_kind.h"
#include "decoding/kiss_reader.h"
#include "net/url_text.h"
#include "share/share_setup.h"
#include "share/sids_fields.h"
#include "share/sids_sharer.h"
#include "share_waiting_cli.h"
#include "stop_summary.h"

namespace tovrik {
namespace {

namespace fs = std::filesystem;

// Beacons shared in one flush of the spool when a log is shared.
constexpr std::size_t kBatch = 1000;

using Ull = unsigned long long;

// The settings from the conf.ini files and the flags; false (a usage error, printed) when a
// value is bad or, when `complete`, one that sharing needs is missing.
bool ResolveSettings(const ShareCliOptions& options, ShareSettings& settings, std::FILE* err,
                     bool complete = true) {
  // Warnings from reading the conf.ini files are printed but never fail the settings; only the
  // entries in `errors` make this return false.
  const Conf conf = ReadConf(ProgramConfFiles(ProgramFolder()));
  for (const std::string& warning : conf.warnings) {
    std::fprintf(err, "tovrik-decode: %s\n", warning.c_str());
  }
  std::vector<std::string> errors;
  settings = ShareSettingsFromConf(conf, errors);
  // Flags are applied after the conf.ini values, so a flag overrides the same key from a file.
  // Each bad value adds its own error, so every one is reported in one run.
  for (const auto& [key, value] : options.flags) {
    if (auto error = ApplyShareSetting(settings, key, value)) errors.push_back(*error);
  }
  // Completeness is checked only when every value was accepted, so a message about missing
  // settings never comes on top of a bad value. RunShareWaiting passes complete=false because
  // sending an older spool needs only its URL.
  if (errors.empty() && complete) {
    const ShareSetup setup = SetUpSharing(settings);
    if (!setup.complete()) {
      errors.push_back("sharing needs settings that are missing: " + setup.missing +
                       " (set them in conf.ini or with flags; see --help)");
    }
  }
  for (const std::string& error : errors) {
    // An error may quote a URL given by the user, so credentials are stripped before it is
    // printed.
    std::fprintf(err, "tovrik-decode: %s\n", TextWithoutCredentials(error).c_str());
  }
  return errors.empty();
}

// An empty path is the failure value here: callers test folder.empty() and return 1, and the
// reason has already been printed.
fs::path SpoolFolder(std::FILE* err) {
  const fs::path folder = UserDataFolder();
  if (folder.empty())
    std::fprintf(err, "tovrik-decode: no home folder to keep the sharing spool in\n");
  return folder;
}

}  // namespace

// What the ways of sharing have in common: the settings, the sharer or the dry run's
// printing, the counts of beacons not shared, and the summary at the end.
class LiveShare::Impl {
 public:
  // In a dry run the ledger is dropped, so nothing is looked up in it or noted in it while nothing
  // is sent.
  Impl(ShareSettings settings, bool dryRun, std::FILE* printTo, std::FILE* err,
       CliShareLedger* ledger = nullptr)
      : settings_(std::move(settings)),
        dryRun_(dryRun),
        printTo_(printTo),
        err_(err),
        ledger_(dryRun ? nullptr : ledger) {}

  // Finish returns at once after its first call, so destroying an Impl after an explicit Finish
  // neither stops the sharer twice nor prints the summary twice.
  ~Impl() { Finish(); }

  // Starts sharing, and waits until the spools of earlier runs are read, so that nothing
  // already waiting is queued again. `sendUnknown`: an older spool's beacons go to this
  // server too.
  bool Start(const HttpClientFactory& http, const std::function<bool()>& stopRequested,
             bool sendUnknown = false) {
    // A dry run prints instead of sending, so it needs no spool folder, client or sharer. sharer_
    // stays null, and Flush, WaitUntilDone and Finish skip it.
    if (dryRun_) return true;
    const fs::path folder = SpoolFolder(err_);
    if (folder.empty()) return false;
    std::string error;
    // An empty factory counts as no client. `error` then stays empty, which is why the message
    // falls back to fixed text.
    std::unique_ptr<HttpClient> client = http ? http(error) : nullptr;
    if (!client) {
      std::fprintf(err_, "tovrik-decode: sharing cannot start: %s\n",
                   error.empty() ? "there is no HTTP client" : error.c_str());
      return false;
    }
    SharerOptions options = SetUpSharing(settings_, folder).options;
    options.sendUnknown = sendUnknown;
    // server_ is the key the ledger is asked with and the name shown in messages, so it must be
    // set before the sharer can call `accepted`.
    server_ = UrlWithoutCredentials(options.url);
    // The callbacks capture copies of these pointers rather than reading members, and they may run
    // on the sharer's thread.
    std::FILE* err = err_;
    CliShareLedger* ledger = ledger_;
    if (ledger != nullptr) {
      // Asked by the sharer, which queues only what the server does not have yet.
      options.accepted = [this, ledger](std::span<const std::string_view> bodies) {
        std::vector<bool> accepted = ledger->Accepted(server_, bodies);
        // Counts the true entries; for example, {true, false, true} adds 2. The counter is atomic
        // because the sharer may call this while SayAlreadyShared reads it.
        alreadyShared_ +=
            static_cast<std::uint64_t>(std::count(accepted.begin(), accepted.end(), true));
        return accepted;
      };
    }
    sharer_ = std::make_unique<SidsSharer>(
        options, std::move(client),
        [](const ShareState& state) {
          // Each state change refreshes the counts that WriteStopSummary prints on a stop. Finish
          // clears them before it prints its own summary.
          SetStopSummary(state.counts.shared, state.counts.waiting, state.counts.refused,
                         state.counts.inMemory);
        },
        [err](const std::string& message) {
          std::fprintf(err, "tovrik-decode: %s\n", message.c_str());
        },
        [ledger](const ShareOutcome& outcome) {
          if (ledger != nullptr) ledger->Note(outcome);
        });
    // On failure the sharer is dropped, so a later Finish returns status_ without stopping it or
    // printing counts.
    if (!sharer_->Start(error)) {
      std::fprintf(err_, "tovrik-decode: sharing cannot start: %s\n", error.c_str());
      sharer_.reset();
      return false;
    }
    // Blocks until the earlier spools are read, or until stopRequested says stop, so beacons
    // offered afterwards are not queued a second time.
    sharer_->WaitUntilReady(stopRequested);
    return true;
  }

  // Shares one beacon, or counts why not; batched beacons wait for Flush.
  void Offer(std::span<const std::uint8_t> frame, std::string_view rxTime,
             std::optional<std::uint16_t> rxMillis, bool batch) {
    NotShared why{};
    const auto fields = BeaconFields(settings_, frame, rxTime, rxMillis, why);
    if (!fields) {
      // A rejected beacon is counted by its reason: kOtherSource goes to otherSource_, and every
      // other reason goes to withoutTime_.
      ++(why == NotShared::kOtherSource ? otherSource_ : withoutTime_);
      return;
    }
    // Only beacons that have fields are counted; the dry run reports this number as the requests
    // printed.
    ++offered_;
    if (dryRun_) {
      std::fprintf(printTo_, "POST %s\n", UrlWithoutCredentials(settings_.url).c_str());
      for (const auto& [name, value] : *fields) {
        std::fprintf(printTo_, "%s=%s\n", name.c_str(), value.c_str());
      }
      std::fprintf(printTo_, "\n");
      std::fflush(printTo_);
      return;
    }
    batch_.push_back(FormEncode(*fields));
    // Live beacons (batch false) are sent at once. A log's beacons go out every kBatch: for
    // example, the 1000th beacon sends all 1000, and the rest wait for the Flush after the file.
    if (!batch || batch_.size() >= kBatch) Flush();
  }

  void Flush() {
    if (sharer_ && !batch_.empty()) sharer_->Share(batch_);
    batch_.clear();
  }

  // Says, once, how many beacons were not queued because the server has them.
  void SayAlreadyShared() {
    // Nothing is said for a count of zero. The flag keeps it to one line, although both
    // RunShareFiles and Finish call this.
    if (alreadyShared_ == 0 || alreadySharedSaid_) return;
    alreadySharedSaid_ = true;
    std::fprintf(err_, "tovrik-decode: %llu already shared with %s, not sent again\n",
                 static_cast<Ull>(alreadyShared_.load()), server_.c_str());
  }

  // Waits for every answer, until stopped or until the sharer waits for the user.
  void WaitUntilDone(const std::function<bool()>& stopRequested) {
    // The last partial batch is flushed first, so its answers are among those waited for.
    Flush();
    if (sharer_) sharer_->WaitUntilDone(stopRequested);
  }

  // Stops sharing and says what came of it; the exit status. Once.
  int Finish() {
    if (finished_) return status_;
    finished_ = true;
    Flush();
    if (dryRun_) {
      std::fprintf(err_, "tovrik-decode: dry run: %llu requests printed, nothing sent\n",
                   static_cast<Ull>(offered_));
      PrintNotShared();
      return status_;
    }
    if (!sharer_) return status_;
    // The sharer is stopped before its state is read, so the counts printed below are final.
    sharer_->Stop();
    ClearStopSummary();  // said here
    SayAlreadyShared();
    const ShareState state = sharer_->state();
    const ShareCounts& counts = state.counts;
    std::fprintf(err_, "tovrik-decode: shared %llu, waiting %llu, refused %llu\n",
                 static_cast<Ull>(counts.shared), static_cast<Ull>(counts.waiting),
                 static_cast<Ull>(counts.refused));
    PrintNotShared();
    // The reasons, the one that matters most last.
    std::vector<std::string> why;
    if (counts.refused > 0) {
      why.push_back(Beacons(counts.refused) + (counts.refused == 1 ? " was" : " were") +
                    " refused; the server's answers are in " + sharer_->refusedLog().string());
    }
    if (counts.lost > 0) {
      why.push_back(Beacons(counts.lost) + (counts.lost == 1 ? " was" : " were") +
                    " lost: the disk had no room for " + (counts.lost == 1 ? "it" : "them"));
    }
    if (counts.waiting > 0) {
      why.push_back(counts.waiting == 1 ? "1 beacon waits in the spool; sharing sends it next time"
                                        : Beacons(counts.waiting) +
                                              " wait in the spool; sharing sends them next time");
      // When the sharer ended needing the user, this is said only if beacons still wait, together
      // with its last failure.
      if (state.needsUser) why.push_back("sharing ended waiting: " + state.lastFailure);
    }
    for (const std::string& line : why) std::fprintf(err_, "tovrik-decode: %s\n", line.c_str());
    // Any refused, lost or waiting beacon makes the status 1. For example, shared 10 / waiting 0 /
    // refused 0 gives 0, while a single waiting beacon gives 1. A Fail call before this also keeps
    // 1.
    if (!why.empty()) status_ = 1;
    return status_;
  }

  // RunShareFiles calls this for an unreadable file; Finish can raise the status but never lowers
  // it back to 0.
  void Fail() { status_ = 1; }
  std::uint64_t otherSource() const { return otherSource_; }
  std::uint64_t withoutTime() const { return withoutTime_; }

 private:
  void PrintNotShared() {
    if (otherSource_ + withoutTime_ == 0) return;
    std::fprintf(err_,
                 "tovrik-decode: not shared: %llu beacons without a receive time, %llu from "
                 "call signs other than %s\n",
                 static_cast<Ull>(withoutTime_), static_cast<Ull>(otherSource_),
                 settings_.satCallsign.c_str());
  }

  const ShareSettings settings_;
  const bool dryRun_;
  std::FILE* printTo_;
  std::FILE* err_;
  CliShareLedger* const ledger_;
  std::string server_;  // the server, without credentials
  std::unique_ptr<SidsSharer> sharer_;
  std::vector<std::string> batch_;
  std::uint64_t offered_ = 0, otherSource_ = 0, withoutTime_ = 0;
  std::atomic<std::uint64_t> alreadyShared_ = 0;  // the ledger says the server has them
  bool alreadySharedSaid_ = false;
  bool finished_ = false;
  int status_ = 0;
};

namespace {

// Offers the beacons of a log in batches.
class BatchSink : public BeaconSink {
 public:
  explicit BatchSink(LiveShare::Impl& share) : share_(share) {}
  void OnBeacon(const DecodedBeacon& beacon) override {
    // batch is true, so a log's beacons gather into batches of kBatch instead of being sent one by
    // one.
    share_.Offer(beacon.frame(), beacon.rxTime(), beacon.record.RxMillis(), true);
  }

 private:
  LiveShare::Impl& share_;
};

}  // namespace

int RunShareFiles(std::span<const std::string> files, bool forceKiss,
                  const ShareCliOptions& options, const HttpClientFactory& http, std::FILE* out,
                  std::FILE* err, const std::function<bool()>& stopRequested,
                  CliShareLedger* ledger) {
  // Every name is checked before any setting is read or sharing starts, so one SatNOGS export
  // among the files ends the run with nothing sent.
  for (const std::string& file : files) {
    if (!forceKiss && InputKindOfName(file) == InputKind::kSatnogs) {
      std::fprintf(err,
                   "tovrik-decode: %s is a SatNOGS export: its frames came from the database "
                   "and are not shared again (--format kiss reads it as a KISS log)\n",
                   file.c_str());
      return TryHelp(err);
    }
  }
  ShareSettings settings;
  if (!ResolveSettings(options, settings, err)) return TryHelp(err);
  LiveShare::Impl share(std::move(settings), options.dryRun, out, err, ledger);
  if (!share.Start(http, stopRequested)) return 1;
  for (const std::string& file : files) {
    // The counters add up over the whole run; these snapshots let the line below report this
    // file's share alone.
    const std::uint64_t otherBefore = share.otherSource(), untimedBefore = share.withoutTime();
    // Each log is read on its own: a receive time does not carry over into the next one.
    LoadState state;
    BatchSink sink(share);
    BeaconSink* const sinks[] = {&sink};
    const ReadResult result = DecodeKissFile(
        file, state,
        [&state](std::int64_t) {
          // Returning true lets reading go on; the records are dropped because the sink has
          // already offered each beacon.
          state.ClearRecords();  // offered already
          return true;
        },
        sinks);
    // Flushed after each file, so its partial batch is queued before the next file's beacons.
    share.Flush();
    if (!result.ok()) {
      std::fprintf(err, "tovrik-decode: %s could not be read: %s\n", file.c_str(),
                   result.error.c_str());
      share.Fail();
      // A file that opened but failed partway still gets its count line; one that never opened is
      // skipped. Either way the exit status is already 1.
      if (!result.opened) continue;
    }
    const std::uint64_t other = share.otherSource() - otherBefore;
    const std::uint64_t untimed = share.withoutTime() - untimedBefore;
    // "to share" is beacons minus the two rejected counts: for example, 120 beacons with 15
    // untimed and 5 from other call signs gives 100.
    std::fprintf(err,
                 "tovrik-decode: %s: %llu beacons, %llu to share (%llu without a receive "
                 "time, %llu from "
                 "other call signs)\n",
                 file.c_str(), static_cast<Ull>(result.beacons),
                 static_cast<Ull>(result.beacons - other - untimed), static_cast<Ull>(untimed),
                 static_cast<Ull>(other));
  }
  share.SayAlreadyShared();
  share.WaitUntilDone(stopRequested);
  return share.Finish();
}

int RunShareWaiting(const ShareCliOptions& options, const HttpClientFactory& http, std::FILE* out,
                    std::FILE* err, const std::function<bool()>& stopRequested,
                    CliShareLedger* ledger) {
  if (options.sendWaitingTo) {
    ShareCliOptions withUrl = options;
    // The URL is added as the last SIDS_URL flag, so it overrides conf.ini and any --sids-url. A
    // bad value returns 2 without TryHelp's message.
    withUrl.flags.emplace_back("SIDS_URL", *options.sendWaitingTo);
    ShareSettings settings;
    if (!ResolveSettings(withUrl, settings, err, false)) return 2;
    LiveShare::Impl share(std::move(settings), false, out, err, ledger);
    // sendUnknown is true, so beacons of an older spool that names no server are sent to this URL.
    if (!share.Start(http, stopRequested, true)) return 1;
    share.WaitUntilDone(stopRequested);
    return share.Finish();
  }
  // Listing and discarding work on the spool folder alone: no settings are read and no client is
  // made.
  const fs::path folder = SpoolFolder(err);
  if (folder.empty()) return 1;
  if (options.discardWaiting) return DiscardWaitingBeacons(folder, *options.discardWaiting, err);
  return ListWaitingBeacons(folder, out, err);
}

std::unique_ptr<LiveShare> LiveShare::Start(const ShareCliOptions& options,
                                            const HttpClientFactory& http, std::FILE* err,
                                            int& status, CliShareLedger* ledger) {
  ShareSettings settings;
  if (!ResolveSettings(options, settings, err)) {
    status = TryHelp(err);
    return nullptr;
  }
  auto impl = std::make_unique<Impl>(std::move(settings), options.dryRun, err, err, ledger);
  if (!impl->Start(http, {})) {
    status = 1;
    return nullptr;
  }
  return std::unique_ptr<LiveShare>(new LiveShare(std::move(impl)));
}

LiveShare::LiveShare(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LiveShare::~LiveShare() = default;

void LiveShare::OnBeacon(const DecodedBeacon& beacon) {
  // batch is false, so each live beacon is queued as soon as it is decoded.
  impl_->Offer(beacon.frame(), beacon.rxTime(), beacon.record.RxMillis(), false);
}

int LiveShare::Finish() { return impl_->Finish(); }

}  // namespace tovrik
