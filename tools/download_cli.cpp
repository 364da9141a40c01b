// The command-line decoder's download from the SatNOGS DB: see download_cli.h.
#include "download_cli.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "base/atomic_file.h"
#include "base/loadable_module.h"
#include "base/utc_time.h"
#include "config/conf.h"
#include "config/satnogs_db_settings.h"
#include "decoding/duplicates.h"
#include "download/satnogs_download.h"
#include "net/url_text.h"

namespace tovrik {
namespace {

namespace fs = std::filesystem;

void Say(std::FILE* err, const std::string& text) {
  std::fprintf(err, "tovrik-decode: %s\n", text.c_str());
}

// Seconds are floored so that negative times round down. Example: -1 ms gives (-1 - 999) / 1000 =
// -1 s, where -1 / 1000 would give 0.
std::string TimeText(std::int64_t ms) { return UtcText(ms >= 0 ? ms / 1000 : (ms - 999) / 1000); }

// «page 3: 75 frames, 70 new, 2 skipped, reached 2024-03-08 10:00:00»
std::string ProgressText(const SatnogsDownloadProgress& p) {
  std::string text = "page " + std::to_string(p.pages) + ": " + GroupedCount(p.frames) +
                     " frames, " + GroupedCount(p.newBeacons) + " new";
  // Skipped frames and the time reached are shown only when present.
  if (p.skipped > 0) text += ", " + GroupedCount(p.skipped) + " skipped";
  if (p.reachedMs) text += ", reached " + TimeText(*p.reachedMs);
  return text;
}

// The new beacons as CSV through `write`, each transmission once with --unique.
bool WriteBeacons(const DownloadCliOptions& options, const LoadState& load,
                  const std::function<bool(std::string_view)>& write, std::uint64_t& written) {
  const CsvLineWriter lines(options.csv);
  CsvBuffer buffer;
  bool ok = write(CsvHeader(options.csv));
  const auto& records = load.Records;
  // With --unique, merge.kept lists the indices of the kept records, and only those are counted as
  // written.
  if (options.unique) {
    const MergedRecords merge = MergeDuplicates(records, load.texts);
    for (const std::size_t index : merge.kept)
      ok = ok && buffer.Add(lines, records[index], load.texts, write);
    written = merge.kept.size();
  } else {
    for (const TelemetryRecord& record : records)
      ok = ok && buffer.Add(lines, record, load.texts, write);
    written = records.size();
  }
  // The buffer's remainder is flushed only when every earlier write succeeded.
  return ok && buffer.Flush(write);
}

int WriteCsv(const DownloadCliOptions& options, const LoadState& load, std::FILE* out,
             std::FILE* err) {
  std::uint64_t written = 0;
  // RunDownload calls this only when -o was given, so output is always set here.
  if (*options.output == "-") {
    const std::function<bool(std::string_view)> write = [out](std::string_view text) {
      return std::fwrite(text.data(), 1, text.size(), out) == text.size();
    };
    const bool ok = WriteBeacons(options, load, write, written);
    if (!ok || std::fflush(out) != 0 || std::ferror(out)) {
      Say(err, "standard output could not be written");
      return 1;
    }
    return 0;
  }
  const fs::path target = *options.output;
  // Any failure, including an abandoned write, is reported as the file not being written.
  const WriteResult result = WriteFileAtomicallyUnless(
      target, [&](const auto& write) { return WriteBeacons(options, load, write, written); },
      SpecialFiles::kWriteInto);
  if (!result.ok) {
    Say(err, target.string() + " could not be written: " + result.error);
    return 1;
  }
  Say(err, target.string() + " has been written (" + std::to_string(written) + " beacons)");
  return 0;
}

}  // namespace

int RunDownload(const DownloadCliOptions& options, CliArchive& archive,
                const HttpClientFactory& http, std::FILE* out, std::FILE* err,
                const std::function<bool()>& stopRequested) {
  // The token comes from the conf files or the environment variable. Warnings are printed but do
  // not stop the download.
  const SatnogsDbSettings settings =
      ReadSatnogsDbSettings(ProgramConfFiles(ProgramFolder()), std::getenv(kSatnogsTokenVariable));
  for (const std::string& warning : settings.warnings) Say(err, warning);
  // A NORAD number of 0 means the setting is missing.
  if (settings.norad == 0) {
    Say(err,
        "NORAD, the satellite's catalogue number, is not set in conf.ini; nothing was "
        "downloaded");
    return 1;
  }
  if (settings.token.empty()) {
    Say(err, std::string("no SatNOGS DB token: put SATNOGS_TOKEN=... (from your SatNOGS DB "
                         "profile page) in ~/.config/tovrik-decoder/conf.ini, or set ") +
                 kSatnogsTokenVariable + "; nothing was downloaded");
    return 1;
  }
  const std::shared_ptr<Archive> store = archive.OpenForWriting();
  // OpenForWriting has already said why the archive could not be opened.
  if (!store) return 1;
  std::string error;
  // The factory sets error when it returns no client.
  const std::unique_ptr<HttpClient> client = http(error);
  if (!client) {
    Say(err, error);
    return 1;
  }

  SatnogsDownloadRequest request;
  request.dbUrl = settings.dbUrl;
  request.token = settings.token;
  request.norad = settings.norad;
  request.sinceMs = options.sinceMs;
  request.untilMs = options.untilMs;
  SatnogsDownload download(std::move(request), *store, *client);
  // The URL is shown without credentials and the token only by its tail, which is enough to tell
  // which one is in use.
  Say(err, "SatNOGS DB " + UrlWithoutCredentials(settings.dbUrl) + ", NORAD " +
               std::to_string(settings.norad) + ", token " + TokenTail(settings.token) +
               (settings.tokenSource == SatnogsDbSettings::TokenSource::kEnvironment
                    ? std::string(" (") + kSatnogsTokenVariable + ")"
                    : std::string()));

  // The run blocks this thread; a stop request is watched beside it.
  std::atomic<bool> finished{false};
  // The watcher polls every 50 ms and cancels the download at most once. It is joined before
  // download, which it uses, goes out of scope.
  std::thread watcher;
  if (stopRequested) {
    watcher = std::thread([&] {
      while (!finished) {
        if (stopRequested()) {
          download.Cancel();
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  }
  bool saidRange = false;
  const SatnogsDownloadResult result = download.Run([&](const SatnogsDownloadProgress& p) {
    if (!saidRange) {
      // The first progress report also names the whole range being downloaded.
      Say(err, "from " + TimeText(p.fromMs) + " to " + TimeText(p.toMs) + ", newest first");
      saidRange = true;
    }
    Say(err, ProgressText(p));
  });
  // Setting this flag ends the watcher's loop once Run has returned, so the join cannot wait
  // forever.
  finished = true;
  if (watcher.joinable()) watcher.join();

  Say(err, result.message);
  // Finishing and finding no frames both count as success.
  int status =
      result.end == SatnogsDownloadEnd::kDone || result.end == SatnogsDownloadEnd::kNoFrames ? 0
                                                                                             : 1;
  // With -o, the new beacons are written even when the download ended early. A failed write makes
  // the status 1.
  if (options.output && WriteCsv(options, result.newBeacons, out, err) != 0) status = 1;
  return status;
}

}  // namespace tovrik
