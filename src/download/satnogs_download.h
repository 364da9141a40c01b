// Downloading a satellite's frames from the SatNOGS DB into the archive: the telemetry API's
// pages, newest first, followed by their `Link: <URL>; rel="next"` headers, each page's
// beacons committed to the archive before the next is asked for. A range is noted as done
// only when its oldest page is in, so the next run without a start fetches the gap.
//   GET {db}/api/telemetry/?satellite=43880&start=2024-03-01T00:00:00.000Z&end=...
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/archive.h"
#include "config/satnogs_db_settings.h"
#include "decoding/load_state.h"
#include "net/http_client.h"

namespace tovrik {

struct SatnogsDownloadRequest {
  std::string dbUrl = kDefaultSatnogsDb;
  std::string token;  // never in a message
  int norad = 0;
  std::optional<std::int64_t> sinceMs;  // none: from the end of the last range done, or 30
                                        // days back
  std::optional<std::int64_t> untilMs;  // none: now
  std::chrono::milliseconds minRequestGap{1000};
  // 5xx answers, network errors and malformed pages: tried again after the shared back-off's
  // pauses, starting at `firstRetryPause`, `maxTries` times in all.
  std::chrono::milliseconds firstRetryPause{1000};
  int maxTries = 5;
  std::chrono::seconds maxRetryAfter{600};  // a longer Retry-After is cut to this
};

struct SatnogsDownloadProgress {
  int pages = 0;
  std::int64_t frames = 0;                // objects read
  std::int64_t newBeacons = 0;            // new in the archive
  std::int64_t skipped = 0;               // not a beacon, not hex, absurd time, malformed
  std::int64_t fromMs = 0, toMs = 0;      // the range asked
  std::optional<std::int64_t> reachedMs;  // the oldest timestamp reached so far
  int badPages = 0;                       // pages that were no JSON array, passed over
};

enum class SatnogsDownloadEnd { kDone, kNoFrames, kTokenRefused, kFailed, kCancelled };

struct SatnogsDownloadResult {
  SatnogsDownloadEnd end = SatnogsDownloadEnd::kFailed;
  std::string message;  // for the user, without the token
  SatnogsDownloadProgress totals;
  LoadState newBeacons;  // the new beacons, in receive-time order, as a load
};

class SatnogsDownload {
 public:
  SatnogsDownload(SatnogsDownloadRequest request, Archive& archive, HttpClient& http);

  using Progress = std::function<void(const SatnogsDownloadProgress&)>;
  // Downloads the range on the caller's thread; `onProgress` hears of each page.
  SatnogsDownloadResult Run(const Progress& onProgress);
  // From any thread: Run returns soon with kCancelled, what was archived kept.
  void Cancel() noexcept;

 private:
  struct Fetched;
  struct Range;
  Fetched Fetch(const std::string& url, SatnogsDownloadProgress& totals);
  // Fetches one range into the archive; true when its oldest page is in. On a stop, `result`
  // holds why.
  bool FetchRange(const Range& range, std::vector<std::pair<std::int64_t, std::string>>& fresh,
                  SatnogsDownloadResult& result);
  bool Wait(std::chrono::steady_clock::duration pause);  // false when cancelled meanwhile

  SatnogsDownloadRequest request_;
  Archive& archive_;
  HttpClient& http_;
  Progress onProgress_;  // during Run
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<std::chrono::steady_clock::time_point> lastRequest_;
};

// The archive's note of the end of the last range downloaded in full: milliseconds as text.
inline constexpr std::string_view kDownloadedUntilNote = "satnogs-db-until";
// The archive's note of a range not yet done: "START END OLDEST", milliseconds, where
// [OLDEST, END] is archived and [START, OLDEST] is the gap left; empty once it is done.
inline constexpr std::string_view kDownloadPartialNote = "satnogs-db-partial";
// How far back a first run without a start goes.
inline constexpr std::int64_t kFirstDownloadDays = 30;

// «1,234»: a count with its thousands set apart, as the download's messages write them.
std::string GroupedCount(std::int64_t count);

// The last range downloaded in full (its end), as the archive keeps it; none before a first
// run.
std::optional<std::int64_t> LastDownloadedUntil(Archive& archive, ArchiveError& error);

// What an interrupted run left undone: its range and the oldest timestamp it reached.
struct PartialDownload {
  std::int64_t startMs = 0, endMs = 0, oldestMs = 0;
};
std::optional<PartialDownload> LastPartialDownload(Archive& archive, ArchiveError& error);

}  // namespace tovrik
