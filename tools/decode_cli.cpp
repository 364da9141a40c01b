// The command-line decoder: see decode_cli.h.
#include "decode_cli.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "archive_cli.h"
#include "base/atomic_file.h"
#include "base/errno_text.h"
#include "base/output_checks.h"
#include "base/version.h"
#include "cli_messages.h"
#include "decode_cli_options.h"
#include "decoding/duplicates.h"
#include "decoding/input_kind.h"
#include "decoding/kiss_reader.h"
#include "decoding/satnogs_csv_reader.h"
#include "download_cli.h"
#include "export/csv_export.h"
#include "export/output_naming.h"
#include "share_cli.h"
#include "tnc_client.h"

namespace tovrik {
namespace {

using Options = DecodeCliOptions;

// Decodes the files as one load and hands the CSV text on in pieces as it goes: the store
// is emptied after every piece, so the whole load is never held at once.
class StreamingDecode {
 public:
  // `archived` holds the new beacons each file gave the archive, when it was archived.
  StreamingDecode(const Options& options, const CsvOptions& csv, std::FILE* err,
                  const std::map<std::size_t, std::uint64_t>* archived = nullptr)
      : options_(options), lines_(csv), err_(err), header_(CsvHeader(csv)), archived_(archived) {}

  // Returns false when no input could be read at all.
  bool Run(const std::function<bool(std::string_view)>& write) {
    // Drain and Flush are called from inside the readers' callbacks and reach the output through
    // this pointer, so it is set before any file is read and is only valid while Run is running.
    write_ = &write;
    // The header goes out before any file is opened. If this first write fails, writeFailed_ stays
    // set, no record is formatted after it, and Drain returns false to the readers from then on.
    writeFailed_ = !write(header_);
    for (std::size_t index = 0; index < options_.files.size(); ++index) {
      const std::string& file = options_.files[index];
      // When --format is given it decides for every file. Otherwise each file is judged by its own
      // name, so one load may mix SatNOGS exports and KISS logs.
      const InputKind format = options_.format.value_or(InputKindOfName(file));
      // Both readers add to the same state_, which is what makes the files one load. The callback
      // lets a reader hand its records out whenever it chooses, instead of only at the end of the
      // file.
      const ReadResult result =
          format == InputKind::kSatnogs
              ? DecodeSatnogsCsv(file, state_, {}, [this] { return Drain(); })
              : DecodeKissFile(file, state_, [this](std::int64_t) { return Drain(); });
      // A last drain picks up the records the reader decoded after its final callback.
      Drain();
      // A file that opened but ended with an error still gets its count line below, and failed_
      // later makes the exit status 1. A file that never opened gets only the error line and adds
      // nothing to readable_.
      if (!result.opened || !result.error.empty()) {
        std::fprintf(err_, "tovrik-decode: %s could not be read: %s\n", file.c_str(),
                     result.error.c_str());
        failed_ = true;
        if (!result.opened) continue;
      } else {
        // Only files read without any error count here. Run's result, and so whether the output
        // file is kept at all, depends on this count being above zero.
        ++readable_;
      }
      std::fprintf(err_, "tovrik-decode: %s: %llu beacons", file.c_str(),
                   static_cast<unsigned long long>(result.beacons));
      if (archived_ != nullptr) {
        // The archive's counts are keyed by the file's position in options_.files, the same index
        // Import was given. A file with no entry in the map gets no archive figure on its line.
        if (const auto added = archived_->find(index); added != archived_->end()) {
          std::fprintf(err_, ", %llu new in the archive",
                       static_cast<unsigned long long>(added->second));
        }
      }
      if (result.droppedFrames > 0) {
        std::fprintf(err_, " (%llu frames too long to read were skipped)",
                     static_cast<unsigned long long>(result.droppedFrames));
      }
      std::fprintf(err_, "\n");
    }
    // With --unique, Drain has kept every record of the load in state_. Only now can duplicates
    // that span several files be merged and written.
    if (options_.unique) DrainUnique();
    Flush();
    return readable_ > 0;
  }

  bool failed() const { return failed_; }
  bool writeFailed() const { return writeFailed_; }
  // The beacons written: with --unique, each transmission once.
  std::uint64_t written() const { return written_; }

 private:
  // Formats the records decoded so far and lets go of them.
  bool Drain() {
    // With --unique, nothing is written until the whole load has been read.
    if (options_.unique) return true;  // a later file may still repeat any of them
    for (const TelemetryRecord& record : state_.Records) {
      // Once a write has failed, records are no longer formatted, but they are still counted and
      // cleared. Memory stays bounded, and the false return tells the reader.
      if (!writeFailed_ && !buffer_.Add(lines_, record, state_.texts, *write_)) writeFailed_ = true;
    }
    written_ += state_.Records.size();
    // Letting go of the records after each piece is what keeps a large load from being held in
    // memory at once.
    state_.ClearRecords();
    return !writeFailed_;
  }

  // Formats the records of the whole load, each transmission once.
  // The merger's flags, not a list of the kept records: millions of indices cost more to
  // write than to read the flags.
  void DrainUnique() {
    DuplicateMerger merger;
    merger.Add(state_.Records, state_.texts, 0);
    // There is one flag per record, in the same order as state_.Records. A nonzero flag marks the
    // copy that is kept, so the flag's index is also the record's index.
    const std::span<const std::uint8_t> kept = merger.keptFlags();
    for (std::size_t index = 0; index < kept.size(); ++index) {
      if (kept[index] != 0 && !writeFailed_ &&
          !buffer_.Add(lines_, state_.Records[index], state_.texts, *write_)) {
        writeFailed_ = true;
      }
    }
    // Only the kept copies count. Example: 10 records with 3 merged gives 7 written.
    written_ += state_.Records.size() - merger.merged();
    state_.ClearRecords();
    std::fprintf(err_, "tovrik-decode: %llu duplicates merged\n",
                 static_cast<unsigned long long>(merger.merged()));
  }

  // The CsvBuffer may still hold lines that Add has not yet passed to write. Without this last
  // flush, the tail of the CSV would be lost.
  void Flush() {
    if (!writeFailed_ && !buffer_.Flush(*write_)) writeFailed_ = true;
  }

  const Options& options_;
  const CsvLineWriter lines_;
  std::FILE* err_;
  std::string header_;
  CsvBuffer buffer_;
  LoadState state_;
  const std::map<std::size_t, std::uint64_t>* archived_;
  const std::function<bool(std::string_view)>* write_ = nullptr;
  int readable_ = 0;
  bool failed_ = false;
  bool writeFailed_ = false;
  std::uint64_t written_ = 0;
};

// Prints one line per beacon as it arrives, until stopped or the output fails.
int RunLive(const HostPort& address, const CsvOptions& csv, std::FILE* out, std::FILE* err,
            const std::function<bool()>& stopRequested, LiveShare* share, BeaconSink* archive) {
  // Only the first failure's errno is kept, for the final message. EIO is used when the stream
  // failed without setting errno.
  int writeError = 0;  // errno of the first failed write
  const auto write = [out, &writeError](std::string_view text) {
    errno = 0;
    // Each piece is flushed at once, so a beacon's line appears as soon as it arrives. errno is
    // cleared first so that an older value is not reported.
    if (std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0)
      return true;
    writeError = errno != 0 ? errno : EIO;
    return false;
  };
  bool writeFailed = !write(CsvHeader(csv));
  LoadState state;
  KissStreamDecoder decoder(state, UtcNowText);
  if (share != nullptr) decoder.AddSink(*share);  // spooled before printed
  if (archive != nullptr) decoder.AddSink(*archive);
  CsvLineWriter lines(csv);
  std::string text;
  int status = 0;
  if (!writeFailed) {
    TncSessionHooks hooks;
    // Each chunk from the TNC is fed to the decoder. The records it completes are formatted into
    // one text, written in a single call, and then dropped.
    hooks.onBytes = [&](std::span<const std::uint8_t> bytes) {
      decoder.Feed(bytes);
      text.clear();
      for (const TelemetryRecord& record : state.Records)
        lines.AppendLine(text, record, state.texts);
      state.ClearRecords();  // a long session keeps nothing
      if (!text.empty() && !writeFailed && !write(text)) writeFailed = true;
    };
    hooks.onConnectionLost = [&] { decoder.Restart(); };
    // A failed write ends the session as well as the caller's request does. stopRequested may be
    // empty, so it is tested before it is called.
    hooks.stopRequested = [&] { return writeFailed || (stopRequested && stopRequested()); };
    status = RunTncSession(address, hooks, err) ? 0 : 1;
  }
  // A write failure outranks the session's own status and is reported with the saved errno.
  if (writeFailed) {
    std::fprintf(err, "tovrik-decode: standard output could not be written: %s\n",
                 ErrnoText(writeError).c_str());
    return 1;
  }
  return status;
}

// Writes the CSV of a range of the archive to standard output or to -o PATH.
int RunFromArchive(const Options& options, const CsvOptions& csv, CliArchive& archive,
                   std::FILE* out, std::FILE* err) {
  std::uint64_t beacons = 0;
  // No -o, or "-", means standard output. WriteRange's status is returned unless the flush or the
  // stream's error flag shows that output was lost.
  if (!options.output || *options.output == "-") {
    const std::function<bool(std::string_view)> write = [out](std::string_view text) {
      return std::fwrite(text.data(), 1, text.size(), out) == text.size();
    };
    const int status = archive.WriteRange(csv, options.unique, write, beacons);
    if (std::fflush(out) != 0 || std::ferror(out)) {
      std::fprintf(err, "tovrik-decode: standard output could not be written\n");
      return 1;
    }
    return status;
  }
  const std::filesystem::path target = *options.output;
  int status = 0;
  // Returning false from the callback, when WriteRange's status is nonzero, abandons the file.
  // kWriteInto lets -o name a device or a FIFO.
  const WriteResult written = WriteFileAtomicallyUnless(
      target,
      [&](const auto& write) {
        status = archive.WriteRange(csv, options.unique, write, beacons);
        return status == 0;
      },
      SpecialFiles::kWriteInto);
  // An abandoned write means WriteRange failed, so its status is returned, or 1 if that status was
  // 0. Any other error belongs to the file itself.
  if (!written.ok && written.error != kAbandonedError) {
    std::fprintf(err, "tovrik-decode: %s could not be written: %s\n", target.c_str(),
                 written.error.c_str());
    return 1;
  }
  if (!written.ok) return status != 0 ? status : 1;
  std::fprintf(err, "tovrik-decode: %s has been written (%llu beacons)\n", target.c_str(),
               static_cast<unsigned long long>(beacons));
  return 0;
}

}  // namespace

int RunDecode(std::span<const std::string> args, std::FILE* out, std::FILE* err,
              std::string_view decimalSeparator, const std::function<bool()>& stopRequested,
              const HttpClientFactory& http) {
  Options options;
  std::string error;
  if (!ParseArguments(args, options, error)) return UsageError(err, error);
  // --version is checked before --help, so it wins when both are given.
  if (options.version) {
    std::fprintf(out, "tovrik-decode %.*s\n", static_cast<int>(kProgramVersion.size()),
                 kProgramVersion.data());
    return 0;
  }
  if (options.help) {
    // The help is three usage texts in a row: decoding, sharing and the archive.
    std::fwrite(kDecodeUsage.data(), 1, kDecodeUsage.size(), out);
    std::fwrite(kShareUsage.data(), 1, kShareUsage.size(), out);
    std::fwrite(kArchiveUsage.data(), 1, kArchiveUsage.size(), out);
    return 0;
  }
  CsvOptions csv;
  csv.full = options.full;
  csv.decimalSeparator = std::string(decimalSeparator);
  const ArchiveCliOptions& archiveOptions = options.archive;
  // --callsign, when given among the sharing flags, also names this station in the archive.
  CliArchive archive(archiveOptions, FlagValue(options.share, "CALLSIGN"), err);
  // Commands are dispatched in order: the waiting-beacon commands, --from-archive, --download,
  // --import, --sync alone, a live session, sharing files, and last a conversion.
  if (options.share.onWaiting()) {
    // Only sending the waiting beacons uses the ledger. Listing and discarding them run without
    // it.
    const auto ledger = options.share.sendWaitingTo ? archive.ShareLedger() : nullptr;
    return RunShareWaiting(options.share, http, out, err, stopRequested, ledger.get());
  }
  if (archiveOptions.fromArchive) return RunFromArchive(options, csv, archive, out, err);
  if (archiveOptions.download) {
    return RunDownload(
        {archiveOptions.sinceMs, archiveOptions.untilMs, options.output, options.unique, csv},
        archive, http, out, err, stopRequested);
  }
  if (archiveOptions.import) {
    std::map<std::size_t, std::uint64_t> added;
    const bool imported = archive.Import(options.files, options.format, added, true);
    // --sync still runs when the import failed. Either one failing gives exit status 1, whatever
    // nonzero status Sync returned.
    const int synced = archiveOptions.syncUrl ? archive.Sync(*archiveOptions.syncUrl) : 0;
    return imported && synced == 0 ? 0 : 1;
  }
  if (archiveOptions.syncUrl) return archive.Sync(*archiveOptions.syncUrl);
  // The archive's ledger of what each server accepted: none with the archive off.
  const std::unique_ptr<CliShareLedger> ledger =
      options.share.share && !options.share.dryRun ? archive.ShareLedger() : nullptr;
  if (options.connect) {
    std::unique_ptr<LiveShare> share;
    int status = 0;
    // When the share cannot start, LiveShare::Start has set the status to return, and the session
    // never opens.
    if (options.share.share &&
        !(share = LiveShare::Start(options.share, http, err, status, ledger.get()))) {
      return status;
    }
    std::unique_ptr<BeaconSink> archiving;
    // A live session archives when conf.ini leaves archiving on and --no-archive is absent, or
    // when --archive asks for it.
    if (archive.onByDefault() || archiveOptions.archive) {
      archiving = archive.LiveSink(*options.connect);
    }
    status = RunLive(*options.connect, csv, out, err, stopRequested, share.get(), archiving.get());
    // Sharing is finished even after a failed session. The session's nonzero status takes
    // precedence over sharing's.
    const int shareStatus = share ? share->Finish() : 0;
    return status != 0 ? status : shareStatus;
  }
  if (options.share.share) {
    // The flag is true only for an explicit --format kiss.
    return RunShareFiles(options.files, options.format == InputKind::kKiss, options.share, http,
                         out, err, stopRequested, ledger.get());
  }

  // A conversion archives its files only when asked to: scripts that convert files must not
  // grow a database by surprise.
  std::map<std::size_t, std::uint64_t> archived;
  // Import's result is ignored here. Its faults are said on err by CliArchive, and the
  // conversion's exit status does not reflect them.
  const auto archiveFiles = [&] {
    if (archiveOptions.archive) archive.Import(options.files, options.format, archived, false);
  };
  StreamingDecode decode(options, csv, err, archiveOptions.archive ? &archived : nullptr);
  // Only an explicit "-" goes to standard output. Without -o, the CSV is written beside the last
  // input.
  if (options.output == "-") {
    archiveFiles();
    const std::function<bool(std::string_view)> write = [out](std::string_view text) {
      return std::fwrite(text.data(), 1, text.size(), out) == text.size();
    };
    decode.Run(write);
    // fwrite may buffer, so the flush and the stream's error flag are checked as well before
    // success is reported.
    if (decode.writeFailed() || std::fflush(out) != 0 || std::ferror(out)) {
      std::fprintf(err, "tovrik-decode: standard output could not be written\n");
      return 1;
    }
    return decode.failed() ? 1 : 0;
  }
  // Without -o, the name comes from the last file given, with kCsvSuffix.
  const std::filesystem::path target = options.output
                                           ? std::filesystem::path(*options.output)
                                           : OutputPath(options.files.back(), kCsvSuffix);
  const std::vector<std::filesystem::path> inputs(options.files.begin(), options.files.end());
  // Writing here would replace an input with its own CSV. This check comes before archiveFiles, so
  // a refused command archives nothing.
  if (IsOneOfTheInputs(target, inputs)) {
    std::fprintf(err, "tovrik-decode: the output %s is one of the inputs; nothing was written\n",
                 target.c_str());
    return 1;
  }
  archiveFiles();
  // A device or pipe named with -o ("/dev/stdout", a FIFO) is written into; the name made
  // beside the input must be a plain file or a new one.
  const SpecialFiles special = options.output ? SpecialFiles::kWriteInto : SpecialFiles::kRefuse;
  // Run returns false when no file could be read, which abandons the write so that no header-only
  // file is left behind.
  const WriteResult written = WriteFileAtomicallyUnless(
      target, [&decode](const auto& write) { return decode.Run(write); }, special);
  if (!written.ok && written.error == kAbandonedError) {
    std::fprintf(err, "tovrik-decode: nothing could be read; %s was not written\n", target.c_str());
    return 1;
  }
  if (!written.ok) {
    std::fprintf(err, "tovrik-decode: %s could not be written: %s\n", target.c_str(),
                 written.error.c_str());
    return 1;
  }
  std::fprintf(err, "tovrik-decode: %s has been written (%llu beacons)\n", target.c_str(),
               static_cast<unsigned long long>(decode.written()));
  // The file is kept when some inputs failed, but failed() then makes the exit status 1.
  return decode.failed() ? 1 : 0;
}

}  // namespace tovrik
