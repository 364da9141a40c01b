// The command-line decoder's archive: see archive_cli.h.
#include "archive_cli.h"

#include <filesystem>
#include <mutex>

#include "archive/archive_import.h"
#include "archive/archive_load.h"
#include "archive/archive_syncer.h"
#include "archive/database_url.h"
#include "archive/live_archive.h"
#include "archive/share_ledger.h"
#include "base/loadable_module.h"
#include "base/utc_argument.h"
#include "cli_args.h"
#include "config/conf.h"
#include "config/user_folders.h"
#include "decoding/duplicates.h"
#include "share/sids_fields.h"

namespace tovrik {
namespace {

namespace fs = std::filesystem;
using Ull = unsigned long long;

// A live session's sink: the beacons go to the archive, which is synced now and then.
class LiveArchiving : public BeaconSink {
 public:
  // The syncer is only held here, so that it lives exactly as long as the sink. Beacons go to the
  // archive alone.
  LiveArchiving(std::unique_ptr<LiveArchive> archive, std::unique_ptr<ArchiveSyncer> syncer)
      : archive_(std::move(archive)), syncer_(std::move(syncer)) {}
  void OnBeacon(const DecodedBeacon& beacon) override { archive_->OnBeacon(beacon); }

 private:
  std::unique_ptr<LiveArchive> archive_;
  std::unique_ptr<ArchiveSyncer> syncer_;
};

// The share ledger in the archive, opened when first used. One connection, taken in turn by
// the sharing's worker (the answers) and the thread that offers beacons (the checks).
class ArchiveShareLedger : public CliShareLedger {
 public:
  using Opener = std::function<std::shared_ptr<Archive>()>;
  ArchiveShareLedger(Opener open, std::string station, std::FILE* err)
      : open_(std::move(open)), station_(std::move(station)), err_(err) {}

  // Bodies whose frame and timestamp give no ledger entry stay false. `indexes[j]` maps entry j
  // back to its body. For example, with three bodies where body 1 does not parse, `indexes` is
  // {0,2`}`, and `found` {true,false} gives {true,false,false}. Parsing runs before the lock is
  // taken.
  std::vector<bool> Accepted(const std::string& server,
                             std::span<const std::string_view> bodies) override {
    std::vector<bool> accepted(bodies.size(), false);
    std::vector<LedgerEntry> entries;
    std::vector<std::size_t> indexes;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      if (auto entry = LedgerEntryOf(FormField(bodies[i], "frame"),
                                     FormField(bodies[i], "timestamp"), station_)) {
        entries.push_back(std::move(*entry));
        indexes.push_back(i);
      }
    }
    const std::lock_guard lock(mutex_);
    Archive* archive = Usable();
    // Without a usable archive, or after a failed query below, every body counts as not accepted.
    if (archive == nullptr) return accepted;
    std::vector<bool> found;
    ArchiveError error;
    if (!archive->AcceptedBy(server, entries, found, error)) {
      GiveUp(error);
      return accepted;
    }
    for (std::size_t j = 0; j < indexes.size(); ++j) accepted[indexes[j]] = found[j];
    return accepted;
  }

  // Records the server's answer for one shared frame. A frame that gives no ledger entry is
  // dropped silently.
  void Note(const ShareOutcome& outcome) override {
    const auto entry =
        LedgerEntryOf(outcome.frameHex, outcome.timestamp, station_,
                      outcome.accepted ? ShareAnswer::kAccepted : ShareAnswer::kRefused);
    if (!entry) return;
    const std::lock_guard lock(mutex_);
    Archive* archive = Usable();
    ArchiveError error;
    if (archive != nullptr &&
        !archive->NoteShareAnswers(outcome.server, std::span(&*entry, 1), error)) {
      GiveUp(error);
    }
  }

 private:
  // mutex_ held.
  Archive* Usable() {
    // The archive is opened at most once. After GiveUp resets it, `tried_` stays true, so every
    // later call gets null and sharing goes on without the ledger.
    if (!tried_) {
      tried_ = true;
      archive_ = open_();  // a fault is said there
    }
    return archive_.get();
  }
  // Callers hold `mutex_`, so the reset cannot race the other thread's use of the connection.
  void GiveUp(const ArchiveError& error) {
    std::fprintf(err_, "tovrik-decode: %s; sharing goes on without the archive's ledger\n",
                 error.text.c_str());
    archive_.reset();
  }

  const Opener open_;
  const std::string station_;
  std::FILE* err_;
  std::mutex mutex_;
  bool tried_ = false;
  std::shared_ptr<Archive> archive_;
};

}  // namespace

// Unknown arguments return kNo so that the caller can offer them to other parsers. Flags taking a
// value advance `i` through TakeValue, which fills `error` when the value is missing.
OptionTaken TakeArchiveOption(std::span<const std::string> args, std::size_t& i,
                              ArchiveCliOptions& options, std::string& error) {
  const std::string& arg = args[i];
  const auto value = [&](std::string_view flag) { return TakeValue(args, i, flag, error); };
  const auto is = [&](std::string_view flag) { return IsOption(arg, flag); };
  if (arg == "--archive") {
    options.archive = true;
  } else if (arg == "--no-archive") {
    options.noArchive = true;
  } else if (arg == "--import") {
    options.import = true;
  } else if (arg == "--from-archive") {
    options.fromArchive = true;
  } else if (arg == "--download") {
    options.download = true;
  } else if (is("--since") || is("--until")) {
    const bool since = is("--since");
    const auto text = value(since ? "--since" : "--until");
    if (!text) return OptionTaken::kError;
    // The second argument is true for --until and false for --since.
    const auto ms = ParseUtcArgument(*text, !since);
    if (!ms) {
      error = "'" + *text +
              "' is no time: write 2024-03-10, \"2024-03-10 09:47:43\" or 2024-03-10T09:47:43Z";
      return OptionTaken::kError;
    }
    (since ? options.sinceMs : options.untilMs) = *ms;
  } else if (is("--sync")) {
    const auto url = value("--sync");
    if (!url) return OptionTaken::kError;
    if (!IsDatabaseUrl(*url)) {
      error = "--sync needs a postgresql:// address";
      return OptionTaken::kError;
    }
    if (!DatabaseUrlPassword(*url).empty()) {
      // The command line is in the process list, for every user of the machine to read.
      error = "--sync: the address holds a password; put it in ~/.pgpass or PGPASSWORD instead";
      return OptionTaken::kError;
    }
    options.syncUrl = *url;
  } else {
    return OptionTaken::kNo;
  }
  return OptionTaken::kYes;
}

// A non-empty callsign is run through ArchiveSettingsFromConf as a one-key conf, so it is read by
// the same rules as the conf file's CALLSIGN. Only that field is taken from the result.
CliArchive::CliArchive(const ArchiveCliOptions& options, std::optional<std::string> callsign,
                       std::FILE* err)
    : options_(options), err_(err), provider_(ArchiveProvider::FromModule()) {
  const Conf conf = ReadConf(ProgramConfFiles(ProgramFolder()));
  std::vector<std::string> warnings;
  settings_ = ArchiveSettingsFromConf(conf.values, warnings);
  for (const std::string& warning : warnings) Say(warning);
  if (callsign && !callsign->empty()) {
    ConfValues flag;
    flag["CALLSIGN"] = {*callsign, {}};
    settings_.callsign = ArchiveSettingsFromConf(flag, warnings).callsign;
  }
  const fs::path folder = UserDataFolder();
  // `file_` stays empty when there is no user data folder; Open and LiveSink check for that.
  if (!folder.empty()) file_ = ArchiveFile(folder);
}

CliArchive::~CliArchive() = default;

void CliArchive::Say(const std::string& text) const {
  std::fprintf(err_, "tovrik-decode: %s\n", text.c_str());
}

// With `create`, the parent folders are made first; their error is ignored, and a failure shows up
// in the open instead. The "going on" suffix is added only then, since a read-only open has no
// fallback here.
std::shared_ptr<Archive> CliArchive::Open(bool create) {
  if (file_.empty()) {
    Say("no home folder to keep the archive in; going on without it");
    return nullptr;
  }
  std::error_code ec;
  if (create) fs::create_directories(file_.parent_path(), ec);
  ArchiveOptions archiveOptions;
  archiveOptions.busyTimeoutMs = kArchiveBusyTimeoutMs;
  archiveOptions.create = create;
  ArchiveError error;
  auto archive = provider_->Open(file_, archiveOptions, error);
  if (!archive) Say(error.text + (create ? "; going on without the archive" : ""));
  return archive;
}

// `added` is keyed by each input's position, counted as the callback runs. The call returns false
// if the archive fails or any file could not be read.
bool CliArchive::Import(std::span<const std::string> files, std::optional<InputKind> format,
                        std::map<std::size_t, std::uint64_t>& added, bool printEachFile) {
  const std::shared_ptr<Archive> archive = Open(true);
  if (!archive) return false;
  std::vector<ImportInput> inputs;
  for (const std::string& file : files) {
    inputs.push_back({file, format.value_or(InputKindOfName(file))});
  }
  bool readFailed = false;
  std::size_t index = 0;
  ArchiveError error;
  const bool ok = ImportFiles(
      *archive, inputs, station(),
      [&](const ImportInput& input, const FileImport& file) {
        const std::string name = input.path.string();
        if (file.archived) added[index] = file.added;
        if (!file.read.ok()) {
          readFailed = true;
          if (printEachFile) {
            Say(name + " could not be read" +
                (file.read.error.empty() ? std::string() : ": " + file.read.error) +
                "; nothing of it was archived");
          }
        } else if (printEachFile) {
          Say(ImportText(name, file));
        }
        ++index;
      },
      error);
  if (!ok) Say(error.text + "; going on without the archive");
  return ok && !readFailed;
}

// The `say` lambda copies the error stream pointer instead of capturing `this`.
std::unique_ptr<BeaconSink> CliArchive::LiveSink(const HostPort& address) {
  if (file_.empty()) {
    Say("no home folder to keep the archive in; going on without it");
    return nullptr;
  }
  ArchiveOptions archiveOptions;
  archiveOptions.busyTimeoutMs = kArchiveBusyTimeoutMs;
  std::FILE* err = err_;
  const auto say = [err](const std::string& text) {
    std::fprintf(err, "tovrik-decode: %s\n", text.c_str());
  };
  auto live = std::make_unique<LiveArchive>(
      provider_, LiveArchive::Options{file_, archiveOptions, LiveOrigin(address), station()},
      [say](const std::string& text) { say(text + "; the session goes on without the archive"); });
  std::unique_ptr<ArchiveSyncer> syncer;
  // A syncer exists only when the settings name a sync address, and it is given a one-minute
  // period.
  if (!settings_.syncUrl.empty()) {
    syncer = std::make_unique<ArchiveSyncer>(
        provider_,
        ArchiveSyncer::Options{file_, archiveOptions, settings_.syncUrl, std::chrono::minutes(1)},
        say);
  }
  return std::make_unique<LiveArchiving>(std::move(live), std::move(syncer));
}

// The opener captures `this`, so the ledger must not outlive this CliArchive.
std::unique_ptr<CliShareLedger> CliArchive::ShareLedger() {
  if (!onByDefault()) return nullptr;
  return std::make_unique<ArchiveShareLedger>([this] { return Open(true); }, station(), err_);
}

// Returns an exit code, 0 or 1. Once a write fails, the `ok &&` chains skip every later write.
// `beacons` counts rows written: the kept ones with `unique`, otherwise all records.
int CliArchive::WriteRange(const CsvOptions& csv, bool unique,
                           const std::function<bool(std::string_view)>& write,
                           std::uint64_t& beacons) {
  const std::shared_ptr<Archive> archive = Open(false);
  if (!archive) return 1;
  const ArchiveRange range{options_.sinceMs, options_.untilMs};
  ArchiveLoad load;
  ArchiveError error;
  // The load is read whole: the archive's transaction sees one moment.
  if (!ReadArchiveLoad(*archive, range, load, error)) {
    Say(error.text);
    return 1;
  }
  const CsvLineWriter lines(csv);
  CsvBuffer buffer;
  bool ok = write(CsvHeader(csv));
  const auto& records = load.state.Records;
  if (unique) {
    const MergedRecords merge = MergeDuplicates(records, load.state.texts);
    for (const std::size_t index : merge.kept)
      ok = ok && buffer.Add(lines, records[index], load.state.texts, write);
    beacons = merge.kept.size();
    Say(std::to_string(merge.merged) + " duplicates merged");
  } else {
    for (const TelemetryRecord& record : records)
      ok = ok && buffer.Add(lines, record, load.state.texts, write);
    beacons = records.size();
  }
  ok = ok && buffer.Flush(write);
  // The summary counts every record read, before any merging.
  Say(ArchiveLoadText(DatesOf(load, range), records.size()));
  return ok ? 0 : 1;
}

// The redacted form of the address is the only one printed; the full `url` goes only to SyncTo.
// Progress is printed on each callback. Returns 0 on success and 1 on any failure.
int CliArchive::Sync(const std::string& url) {
  const std::shared_ptr<Archive> archive = Open(true);
  if (!archive) return 1;
  const std::string name = RedactDatabaseUrl(url);
  SyncCounts counts;
  ArchiveError error;
  const bool ok = archive->SyncTo(
      url,
      [&](const SyncCounts& so) {
        std::fprintf(err_, "tovrik-decode: %s: %llu beacons sent, %llu new there\n", name.c_str(),
                     static_cast<Ull>(so.sent), static_cast<Ull>(so.added));
        return true;
      },
      counts, error);
  if (!ok) {
    Say(error.text);
    return 1;
  }
  std::fprintf(err_, "tovrik-decode: synced to %s: %llu beacons sent, %llu new there\n",
               name.c_str(), static_cast<Ull>(counts.sent), static_cast<Ull>(counts.added));
  return 0;
}

}  // namespace tovrik
