// Downloading a satellite's frames from the SatNOGS DB into the archive: the telemetry API's
// pages, newest first, followed by their `Link: <URL>; rel="next"` headers, each page's
// beacons committed to the archive before the next is asked for. A range is noted as done
// only when its oldest page is in, so the next run without a start fetches the gap.
//   GET {db}/api/telemetry/?satellite=43880&start=2024-03-01T00:00:00.000Z&end=...
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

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
};

struct SatnogsDownloadProgress {
  int pages = 0;
  std::int64_t frames = 0;                // objects read
  std::int64_t newBeacons = 0;            // new in the archive
  std::int64_t skipped = 0;               // not a beacon, not hex, absurd time, malformed
  std::int64_t fromMs = 0, toMs = 0;      // the range asked
  std::optional<std::int64_t> reachedMs;  // the oldest timestamp reached so far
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
  SatnogsDownloadRequest request_;
  Archive& archive_;
  HttpClient& http_;
  std::atomic<bool> cancelled_{false};
};

// The last range downloaded in full (its end), as the archive keeps it; none before a first
// run.
std::optional<std::int64_t> LastDownloadedUntil(Archive& archive, ArchiveError& error);

}  // namespace tovrik
