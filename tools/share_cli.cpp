// Sharing beacons from the command-line decoder: see share_cli.h.
#include "share_cli.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "cli_messages.h"
#include "config/conf.h"
#include "config/user_folders.h"
#include "decoding/input_kind.h"
#include "decoding/kiss_reader.h"
#include "share/share_setup.h"
#include "share/sids_fields.h"
#include "stop_summary.h"

namespace tovrik {
namespace {

namespace fs = std::filesystem;

struct FlagKey {
  std::string_view flag;
  std::string_view key;
};

constexpr FlagKey kSettingFlags[] = {
    {"--sids-url", "SIDS_URL"},
    {"--norad", "NORAD"},
    {"--callsign", "CALLSIGN"},
    {"--lat", "LATITUDE"},
    {"--lon", "LONGITUDE"},
    {"--sat-callsign", "SAT_CALLSIGN"},
    {"--sids-timeout", "SIDS_TIMEOUT"},
};

// Beacons shared in one flush of the spool when a log is shared.
constexpr std::size_t kBatch = 1000;

using Ull = unsigned long long;

fs::path ProgramFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

// The settings from the conf.ini files and the flags; false (a usage error, printed) when a
// value is bad or one that sharing needs is missing.
bool ResolveSettings(const ShareCliOptions& options, ShareSettings& settings, std::FILE* err) {
  const Conf conf = ReadConf(ProgramConfFiles(ProgramFolder()));
  for (const std::string& warning : conf.warnings) {
    std::fprintf(err, "tovrik-decode: %s\n", warning.c_str());
  }
  std::vector<std::string> errors;
  settings = ShareSettingsFromConf(conf, errors);
  for (const auto& [key, value] : options.flags) {
    if (auto error = ApplyShareSetting(settings, key, value)) errors.push_back(*error);
  }
  if (errors.empty()) {
    const ShareSetup setup = SetUpSharing(settings);
    if (!setup.complete()) {
      errors.push_back("sharing needs settings that are missing: " + setup.missing +
                       " (set them in conf.ini or with flags; see --help)");
    }
  }
  for (const std::string& error : errors) std::fprintf(err, "tovrik-decode: %s\n", error.c_str());
  return errors.empty();
}

}  // namespace

// What the two ways of sharing have in common: the settings, the sharer or the dry run's
// printing, and the counts of beacons not shared.
class LiveShare::Impl {
 public:
  Impl(ShareSettings settings, bool dryRun, std::FILE* printTo, std::FILE* err)
      : settings_(std::move(settings)), dryRun_(dryRun), printTo_(printTo), err_(err) {}

  ~Impl() {
    Flush();
    if (sharer_) sharer_->Stop();
    PrintSummary();
  }

  bool Start() {
    if (dryRun_) return true;
    const fs::path folder = UserDataFolder();
    if (folder.empty()) {
      std::fprintf(err_, "tovrik-decode: no home folder to keep the sharing spool in\n");
      return false;
    }
    std::FILE* err = err_;
    sharer_ = std::make_unique<SidsSharer>(
        SetUpSharing(settings_, folder).options,
        [](const ShareCounts& counts) {
          SetStopSummary(counts.shared, counts.waiting, counts.refused);
        },
        [err](const std::string& message) {
          std::fprintf(err, "tovrik-decode: %s\n", message.c_str());
        });
    std::string error;
    if (!sharer_->Start(error)) {
      std::fprintf(err_, "tovrik-decode: sharing cannot start: %s\n", error.c_str());
      sharer_.reset();
      return false;
    }
    return true;
  }

  // Shares one beacon, or counts why not; batched beacons wait for Flush.
  void Offer(std::span<const std::uint8_t> frame, std::string_view rxTime, bool batch) {
    NotShared why{};
    const auto fields = BeaconFields(settings_, frame, rxTime, why);
    if (!fields) {
      ++(why == NotShared::kOtherSource ? otherSource_ : withoutTime_);
      return;
    }
    ++offered_;
    if (dryRun_) {
      std::fprintf(printTo_, "POST %s\n", settings_.url.c_str());
      for (const auto& [name, value] : *fields) {
        std::fprintf(printTo_, "%s=%s\n", name.c_str(), value.c_str());
      }
      std::fprintf(printTo_, "\n");
      std::fflush(printTo_);
      return;
    }
    batch_.push_back(FormEncode(*fields));
    if (!batch || batch_.size() >= kBatch) Flush();
  }

  void Flush() {
    if (sharer_ && !batch_.empty()) sharer_->Share(batch_);
    batch_.clear();
  }

  // Waits for every answer; false when stopped first.
  bool WaitUntilDone(const std::function<bool()>& stopRequested) {
    Flush();
    return !sharer_ || sharer_->WaitUntilDone(stopRequested);
  }

  std::uint64_t otherSource() const { return otherSource_; }
  std::uint64_t withoutTime() const { return withoutTime_; }

 private:
  void PrintSummary() {
    if (dryRun_) {
      std::fprintf(err_, "tovrik-decode: dry run: %llu requests printed, nothing sent\n",
                   static_cast<Ull>(offered_));
    } else if (sharer_) {
      ClearStopSummary();  // said here
      const ShareCounts counts = sharer_->counts();
      std::fprintf(err_, "tovrik-decode: shared %llu, waiting %llu, refused %llu\n",
                   static_cast<Ull>(counts.shared), static_cast<Ull>(counts.waiting),
                   static_cast<Ull>(counts.refused));
      if (counts.waiting > 0) {
        std::fprintf(err_,
                     "tovrik-decode: the waiting beacons stay in %s and are sent the next "
                     "time sharing runs\n",
                     UserDataFolder().c_str());
      }
      if (counts.refused > 0) {
        std::fprintf(err_, "tovrik-decode: the refused ones and the server's answers are in %s\n",
                     sharer_->refusedLog().c_str());
      }
    }
    if (otherSource_ + withoutTime_ > 0) {
      std::fprintf(err_,
                   "tovrik-decode: not shared: %llu beacons without a receive time, %llu from "
                   "call signs other than %s\n",
                   static_cast<Ull>(withoutTime_), static_cast<Ull>(otherSource_),
                   settings_.satCallsign.c_str());
    }
  }

  const ShareSettings settings_;
  const bool dryRun_;
  std::FILE* printTo_;
  std::FILE* err_;
  std::unique_ptr<SidsSharer> sharer_;
  std::vector<std::string> batch_;
  std::uint64_t offered_ = 0, otherSource_ = 0, withoutTime_ = 0;
};

namespace {

// Offers the beacons of a log in batches.
class BatchSink : public BeaconSink {
 public:
  explicit BatchSink(LiveShare::Impl& share) : share_(share) {}
  void OnBeacon(const DecodedBeacon& beacon) override {
    share_.Offer(beacon.frame(), beacon.rxTime(), true);
  }

 private:
  LiveShare::Impl& share_;
};

}  // namespace

OptionTaken TakeShareOption(std::span<const std::string> args, std::size_t& i,
                            ShareCliOptions& options, std::string& error) {
  const std::string& arg = args[i];
  if (arg == "--share") {
    options.share = true;
    return OptionTaken::kYes;
  }
  if (arg == "--dry-run") {
    options.dryRun = true;
    return OptionTaken::kYes;
  }
  for (const FlagKey& flag : kSettingFlags) {
    if (arg == flag.flag) {
      if (++i == args.size()) {
        error = arg + " needs a value";
        return OptionTaken::kError;
      }
      options.flags.emplace_back(flag.key, args[i]);
      return OptionTaken::kYes;
    }
    if (arg.starts_with(std::string(flag.flag) + "=")) {
      options.flags.emplace_back(flag.key, arg.substr(flag.flag.size() + 1));
      return OptionTaken::kYes;
    }
  }
  return OptionTaken::kNo;
}

int RunShareFiles(std::span<const std::string> files, bool forceKiss,
                  const ShareCliOptions& options, std::FILE* out, std::FILE* err,
                  const std::function<bool()>& stopRequested) {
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
  LiveShare::Impl share(std::move(settings), options.dryRun, out, err);
  if (!share.Start()) return 1;
  bool failed = false;
  for (const std::string& file : files) {
    const std::uint64_t otherBefore = share.otherSource(), untimedBefore = share.withoutTime();
    // Each log is read on its own: a receive time does not carry over into the next one.
    LoadState state;
    BatchSink sink(share);
    BeaconSink* const sinks[] = {&sink};
    const ReadResult result = DecodeKissFile(
        file, state,
        [&state](std::int64_t) {
          state.Records.clear();  // offered already
          return true;
        },
        sinks);
    share.Flush();
    if (!result.ok()) {
      std::fprintf(err, "tovrik-decode: %s could not be read: %s\n", file.c_str(),
                   result.error.c_str());
      failed = true;
      if (!result.opened) continue;
    }
    const std::uint64_t other = share.otherSource() - otherBefore;
    const std::uint64_t untimed = share.withoutTime() - untimedBefore;
    std::fprintf(err,
                 "tovrik-decode: %s: %llu beacons, %llu to share (%llu without a receive "
                 "time, %llu from "
                 "other call signs)\n",
                 file.c_str(), static_cast<Ull>(result.beacons),
                 static_cast<Ull>(result.beacons - other - untimed), static_cast<Ull>(untimed),
                 static_cast<Ull>(other));
  }
  share.WaitUntilDone(stopRequested);
  return failed ? 1 : 0;
}

std::unique_ptr<LiveShare> LiveShare::Start(const ShareCliOptions& options, std::FILE* err,
                                            int& status) {
  ShareSettings settings;
  if (!ResolveSettings(options, settings, err)) {
    status = TryHelp(err);
    return nullptr;
  }
  auto impl = std::make_unique<Impl>(std::move(settings), options.dryRun, err, err);
  if (!impl->Start()) {
    status = 1;
    return nullptr;
  }
  return std::unique_ptr<LiveShare>(new LiveShare(std::move(impl)));
}

LiveShare::LiveShare(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LiveShare::~LiveShare() = default;

void LiveShare::OnBeacon(const DecodedBeacon& beacon) {
  impl_->Offer(beacon.frame(), beacon.rxTime(), false);
}

}  // namespace tovrik
