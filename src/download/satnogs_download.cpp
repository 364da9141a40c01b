// Downloading from the SatNOGS DB into the archive: see satnogs_download.h.
#include "download/satnogs_download.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>
#include <vector>

#include "base/backoff.h"
#include "base/utc_time.h"
#include "decoding/satnogs_csv_reader.h"
#include "decoding/station_table.h"
#include "download/satnogs_page.h"
#include "net/url_text.h"

namespace tovrik {
namespace {

using std::chrono::steady_clock;

// Set as the timeout of every request Fetch sends; a retry sends a new request with the same
// limit.
constexpr std::chrono::seconds kRequestTimeout{60};
// Counted apart from `tries` and reset at each Fetch, so a page's 429 answers never use up
// `maxTries`.
constexpr int kMaxThrottles = 30;  // 429s in a row for one page before giving up
// Passed to each Fetch's Backoff together with `firstRetryPause`; the max there keeps this second
// argument no smaller than the first pause.
constexpr std::chrono::seconds kMaxRetryPause{30};

// ASCII only: bytes outside 'A'..'Z' are kept as they are, so "LiNk" gives "link". Header names
// and hosts are compared through it.
std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  return lower;
}

// "https://db.satnogs.org" of "https://user@db.satnogs.org:443/api/...": scheme and authority.
std::string_view Origin(std::string_view url) {
  // Without "://" the origin is empty, and HostOf then gives an empty host.
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  return url.substr(0, url.find_first_of("/?#", scheme + 3));
}

// The host and port of a URL, without user and password, in lower case.
std::string HostOf(std::string_view url) {
  std::string_view authority = Origin(url);
  // With no scheme, the authority is empty and find gives npos; npos + 3 wraps to 2, and the min
  // with the size of 0 keeps remove_prefix in range.
  authority.remove_prefix(std::min(authority.size(), authority.find("://") + 3));
  // The last "@" is taken, so a password holding "@" is dropped too. The port stays, so two URLs
  // share a host only when their port text matches as well.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  return LowerCase(authority);
}

// Retry-After in seconds; none for an HTTP date or nonsense, which the back-off then paces.
std::optional<std::chrono::seconds> RetryAfter(const HttpResponse& response) {
  // An empty text fails the check below, the same as an unparsable one.
  const std::string text = response.Header("Retry-After");
  long long seconds = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // The whole text must be the number: "120 " fails on its trailing space, an HTTP date fails in
  // from_chars, and "-5" is parsed and then refused as negative.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || seconds < 0) {
    return std::nullopt;
  }
  // Capped at one day here. Fetch then cuts the pause to `maxRetryAfter`.
  return std::chrono::seconds(std::min<long long>(seconds, 24 * 3600));
}

// Every Link header, with its name in any case, is joined into one list. NextPageUrl starts each
// entry at its "<", so the ", " between them only keeps the list readable.
std::string LinkHeaders(const HttpResponse& response) {
  std::string links;
  for (const auto& [name, value] : response.headers) {
    if (LowerCase(name) != "link") continue;
    if (!links.empty()) links += ", ";
    links += value;
  }
  return links;
}

// "2024-03-10 09:47:43": a range end as the messages show it.
std::string RangeText(std::int64_t ms) { return UtcText(ms >= 0 ? ms / 1000 : (ms - 999) / 1000); }

// The export line the SatNOGS DB would write for a frame: "YYYY-MM-DD HH:MM:SS|HEX|OBSERVER".
// Building it lets the frame become exactly the record its export line becomes.
std::string ExportLine(const SatnogsPageFrame& frame) {
  // Upper-case hex, two digits per byte: 0xA5 becomes "A5".
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Truncated to the whole second, as the export line carries no milliseconds.
  std::string line = UtcText(frame.timestampMs / 1000);
  line += '|';
  for (std::uint8_t byte : frame.frame) {
    line += kDigits[byte >> 4];
    line += kDigits[byte & 0x0F];
  }
  line += '|';
  for (char c : frame.observer) {
    // A "|" or a line end would split the line differently from the observer's name.
    line += c == '|' || static_cast<unsigned char>(c) < 0x20 ? '_' : c;
  }
  return line;
}

}  // namespace

// Commas are inserted from the right, three digits apart: "1234567" gets one at 4 and then at 1,
// giving "1,234,567". A negative count gets its sign back afterwards.
std::string GroupedCount(std::int64_t count) {
  std::string digits = std::to_string(count < 0 ? -count : count);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return count < 0 ? "-" + digits : digits;
}

// A missing note gives none, with `error` set only when the archive failed. The caller must tell
// these cases apart by checking `error`.
std::optional<std::int64_t> LastDownloadedUntil(Archive& archive, ArchiveError& error) {
  const auto note = archive.Note(kDownloadedUntilNote, error);
  if (!note) return std::nullopt;
  std::int64_t ms = 0;
  // The whole note must be one integer. An emptied note or trailing text reads as no range done.
  const auto [end, ec] = std::from_chars(note->data(), note->data() + note->size(), ms);
  if (ec != std::errc() || end != note->data() + note->size()) return std::nullopt;
  return ms;
}

// An empty note means the last partial range was finished, because FetchRange clears the note with
// "".
std::optional<PartialDownload> LastPartialDownload(Archive& archive, ArchiveError& error) {
  const auto note = archive.Note(kDownloadPartialNote, error);
  if (!note || note->empty()) return std::nullopt;
  PartialDownload partial;
  const char* at = note->data();
  const char* const end = note->data() + note->size();
  // Read in the order FetchRange writes them, "START END OLDEST", e.g. "1000 5000 3000". Spaces
  // before each number are skipped.
  for (std::int64_t* field : {&partial.startMs, &partial.endMs, &partial.oldestMs}) {
    while (at != end && *at == ' ') ++at;
    const auto [past, ec] = std::from_chars(at, end, *field);
    if (ec != std::errc()) return std::nullopt;
    at = past;
  }
  // Trailing text is refused, as is an oldest point past the end. Either makes the note read as no
  // partial download.
  if (at != end || partial.oldestMs > partial.endMs) return std::nullopt;
  return partial;
}

// What asking for one page gave: the page and the next one's URL, or the end of the run.
struct SatnogsDownload::Fetched {
  // When this is set, `page` and `next` are of no use; otherwise `message` stays empty.
  std::optional<SatnogsDownloadEnd> end;  // set when the run ends here
  std::string message;
  SatnogsPage page;
  std::string next;
};

// The archive and the HTTP client are held by reference and must outlive the download.
SatnogsDownload::SatnogsDownload(SatnogsDownloadRequest request, Archive& archive, HttpClient& http)
    : request_(std::move(request)), archive_(archive), http_(http) {}

// The flag is set before the mutex is taken and released, so a Wait that read the flag as false is
// already blocked when notify_all comes. Without this the wake-up could be lost. http_.Cancel then
// stops a Get that is in progress.
void SatnogsDownload::Cancel() noexcept {
  cancelled_ = true;
  { const std::lock_guard lock(mutex_); }
  wake_.notify_all();
  http_.Cancel();
}

// A pause of zero or less, e.g. when `minRequestGap` has already passed, does not wait but still
// reports a cancel.
bool SatnogsDownload::Wait(steady_clock::duration pause) {
  std::unique_lock lock(mutex_);
  if (pause > steady_clock::duration::zero()) {
    wake_.wait_for(lock, pause, [this] { return cancelled_.load(); });
  }
  return !cancelled_;
}

SatnogsDownload::Fetched SatnogsDownload::Fetch(const std::string& url,
                                                SatnogsDownloadProgress& totals) {
  Fetched fetched;
  // Moves `fetched` out, so it is called only in return statements.
  const auto end = [&fetched](SatnogsDownloadEnd how, std::string message) {
    fetched.end = how;
    fetched.message = std::move(message);
    return std::move(fetched);
  };
  // A new back-off for each Fetch, so each page's retries start again at `firstRetryPause`.
  Backoff backoff(request_.firstRetryPause,
                  std::max<std::chrono::milliseconds>(request_.firstRetryPause, kMaxRetryPause));
  int tries = 0;
  int throttles = 0;
  std::string body;
  while (true) {
    // `lastRequest_` lasts across pages and ranges, so retries too are spaced by `minRequestGap`.
    // The very first request waits for nothing.
    if (lastRequest_ && !Wait(*lastRequest_ + request_.minRequestGap - steady_clock::now())) {
      return end(SatnogsDownloadEnd::kCancelled, {});
    }
    // Needed for the first request, which skips Wait.
    if (cancelled_) return end(SatnogsDownloadEnd::kCancelled, {});
    // Stamped before sending, so the gap runs from the start of each request.
    lastRequest_ = steady_clock::now();

    HttpRequest request;
    request.url = url;
    // The token goes only in this header. The messages below pass the URL and errors through the
    // credential-free text helpers.
    request.headers = {"Authorization: Token " + request_.token, "Accept: application/json"};
    request.timeout = kRequestTimeout;
    // The cap is kept by the sink below, which then still has the answer's Link header.
    request.maxBodyBytes = std::numeric_limits<std::size_t>::max();
    body.clear();
    bool oversized = false;
    HttpResponse head;
    const HttpResponse response =
        http_.Get(request, [&](const HttpResponse& answer, std::string_view piece) {
          // A non-200 body is read through but not kept.
          if (answer.status != 200) return true;  // only its status is of use
          // Checked before the append, so `body` never goes past kMaxPageBytes.
          if (body.size() + piece.size() > kMaxPageBytes) {
            oversized = true;
            // The headers are kept here so the next page can still be named once the body is given
            // up.
            head.headers = answer.headers;
            return false;
          }
          body.append(piece);
          return true;
        });
    if (response.cancelled || cancelled_) return end(SatnogsDownloadEnd::kCancelled, {});

    std::string failure;  // a failure worth another try
    // An oversized page is not asked for again. It goes on with its error and its next link, so
    // the run passes over it.
    if (oversized) {
      fetched.page.error =
          "the page is longer than " + std::to_string(kMaxPageBytes >> 20) + " MiB";
      fetched.next = NextPageUrl(LinkHeaders(head));
      return fetched;
    } else if (!response.answered()) {
      failure = "the SatNOGS DB could not be reached: " + TextWithoutCredentials(response.error);
    } else if (response.status == 401 || response.status == 403) {
      return end(SatnogsDownloadEnd::kTokenRefused,
                 "the SatNOGS DB refused the token: check SATNOGS_TOKEN");
    } else if (response.status == 429) {
      if (++throttles > kMaxThrottles) {
        return end(SatnogsDownloadEnd::kFailed,
                   "the SatNOGS DB kept asking to wait (HTTP 429); what came before is archived");
      }
      const auto after = RetryAfter(response);
      // A Retry-After of 900 s with `maxRetryAfter` at 600 s waits 600 s. Without a usable
      // Retry-After, the back-off's next pause is used.
      const auto pause = after ? std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::min<std::chrono::seconds>(*after, request_.maxRetryAfter))
                               : backoff.Failed();
      if (!Wait(pause)) return end(SatnogsDownloadEnd::kCancelled, {});
      // Skips the count of tries below.
      continue;
    } else if (response.status >= 500) {
      failure = "the SatNOGS DB answered HTTP " + std::to_string(response.status);
    } else if (response.status != 200) {
      return end(SatnogsDownloadEnd::kFailed, "the SatNOGS DB answered HTTP " +
                                                  std::to_string(response.status) + " to " +
                                                  UrlWithoutCredentials(url));
    } else {
      fetched.page = ParseSatnogsPage(body);
      fetched.next = NextPageUrl(LinkHeaders(response));
      // On the last allowed try, a malformed page is returned anyway, so FetchRange counts it as a
      // bad page and does not end the run.
      if (fetched.page.wellFormed || tries + 1 >= request_.maxTries) return fetched;
      failure = fetched.page.error;  // a page cut short or a proxy's error page: ask again
    }
    // `tries` counts failures: with `maxTries` 5, the fifth failure ends the run.
    if (++tries >= request_.maxTries) {
      return end(SatnogsDownloadEnd::kFailed, failure + " (" + std::to_string(tries) + " tries); " +
                                                  GroupedCount(totals.newBeacons) +
                                                  " new frames archived so far are kept");
    }
    // The wait for `minRequestGap` at the top of the loop applies after this pause as well.
    if (!Wait(backoff.Failed())) return end(SatnogsDownloadEnd::kCancelled, {});
  }
}

// One range asked of the DB. Without a start given, its progress is noted page by page: the
// archive then holds [oldest reached, `noteEnd`] of [`noteStart`, `noteEnd`].
struct SatnogsDownload::Range {
  // `from`/`to` are what is asked of the DB. `noteStart`/`noteEnd` are what the partial note
  // records. `noted` says whether that note is kept up page by page.
  std::int64_t fromMs = 0, toMs = 0;
  std::int64_t noteStart = 0, noteEnd = 0;
  bool noted = false;
  std::optional<std::int64_t> doneUntil;  // as the archive had it
  bool mayFinish = true;  // false after a range left undone: its gap must stay noted
};

bool SatnogsDownload::FetchRange(const Range& range,
                                 std::vector<std::pair<std::int64_t, std::string>>& fresh,
                                 SatnogsDownloadResult& result) {
  SatnogsDownloadProgress& totals = result.totals;
  ArchiveError error;
  const auto failed = [&result](std::string message) {
    result.end = SatnogsDownloadEnd::kFailed;
    result.message = std::move(message);
    return false;
  };
  std::string dbUrl = request_.dbUrl;
  while (!dbUrl.empty() && dbUrl.back() == '/') dbUrl.pop_back();
  // Only the first URL is built here; every later one comes from a Link header.
  std::string url = dbUrl + "/api/telemetry/?satellite=" + std::to_string(request_.norad) +
                    "&start=" + FormatIsoMilliseconds(range.fromMs) +
                    "&end=" + FormatIsoMilliseconds(range.toMs);
  const std::string host = HostOf(dbUrl);

  // Once a bad page is met, neither note moves again for this range, so a rerun asks for the gap
  // from the last good point.
  bool whole = true;  // every page of the range so far was read
  bool done = false;
  std::optional<std::int64_t> oldest;  // of this range
  while (!url.empty()) {
    Fetched fetched = Fetch(url, totals);
    if (fetched.end) {
      result.end = *fetched.end;
      result.message = fetched.end == SatnogsDownloadEnd::kCancelled
                           ? "the download was cancelled; " + GroupedCount(totals.newBeacons) +
                                 " new frames archived so far are kept"
                           : std::move(fetched.message);
      break;
    }
    const SatnogsPage& page = fetched.page;
    ++totals.pages;
    if (!page.wellFormed) {
      ++totals.badPages;
      whole = false;
    }
    std::string next = std::move(fetched.next);
    if (next.starts_with('/')) next = std::string(Origin(dbUrl)) + next;
    // The page's frames are still archived. The set message then stops the loop after the commit.
    if (!next.empty() && HostOf(next) != host) {
      result.end = SatnogsDownloadEnd::kFailed;
      result.message = "the SatNOGS DB named a next page on another server (" + HostOf(next) +
                       "), which is not asked, so that the token goes to the SatNOGS DB only";
      whole = false;
      next.clear();
    }

    // One writer for each page: the page's beacons and notes go in with the same Commit before the
    // next page is asked for.
    std::unique_ptr<ArchiveWriter> writer = archive_.Begin(kSatnogsDbOrigin, error);
    if (!writer) return failed(error.text);
    // The station is looked up only when the observer differs from the previous frame's.
    std::string lastName;
    std::uint32_t station = 0;
    for (const SatnogsPageFrame& frame : page.frames) {
      ArchivedBeacon row;
      std::string line = ExportLine(frame);
      // The frame is taken from the export line, so it matches what importing that line would
      // give.
      if (!SatnogsLineFrame(line, row.frame)) {
        ++totals.skipped;  // not a beacon
        continue;
      }
      // E.g. 1709977663987 becomes 1709977663000.
      row.rxMs = frame.timestampMs / 1000 * 1000;  // to the second, as the export line has it
      std::string_view name = SatnogsObserver(line);
      if (name.empty()) name = kSatnogsStation;
      // Cut before the cache compares names, so names equal after the cut share one station.
      name = name.substr(0, StationTable::kMaxNameLength);
      if (lastName.empty() || name != lastName) {
        const auto id = writer->Station(name);
        if (!id) return failed(writer->error().text);
        lastName.assign(name);
        station = *id;
      }
      row.station = station;
      // When Add stores nothing new and `added()` stays the same, the line is not kept among the
      // new ones.
      const std::uint64_t before = writer->added();
      if (!writer->Add(row)) return failed(writer->error().text);
      if (writer->added() > before) fresh.emplace_back(row.rxMs, std::move(line));
    }
    // Every frame of the page counts, including the ones skipped above.
    for (const SatnogsPageFrame& frame : page.frames) {
      oldest = std::min(oldest.value_or(frame.timestampMs), frame.timestampMs);
      totals.reachedMs = std::min(totals.reachedMs.value_or(frame.timestampMs), frame.timestampMs);
    }
    // Pages come newest first: the range is done once its oldest page is in. Until then the
    // archive holds its newest part, noted with the page, so that a rerun asks for the gap.
    bool noted = true;
    if (range.mayFinish && next.empty() && whole && result.message.empty()) {
      done = true;
      // The note never moves back: with `noteEnd` at 5000 and an earlier done-until of 8000, 8000
      // is kept.
      const std::int64_t until = std::max(range.noteEnd, range.doneUntil.value_or(range.noteEnd));
      noted = writer->SetNote(kDownloadedUntilNote, std::to_string(until)) &&
              (!range.noted || writer->SetNote(kDownloadPartialNote, ""));
    } else if (range.mayFinish && range.noted && whole && oldest) {
      noted = writer->SetNote(kDownloadPartialNote, std::to_string(range.noteStart) + " " +
                                                        std::to_string(range.noteEnd) + " " +
                                                        std::to_string(*oldest));
    }
    if (!noted || !writer->Commit()) return failed(writer->error().text);

    // A bad page's count of objects is not known.
    if (page.wellFormed) {  // a bad page's objects are not known
      totals.frames += page.objects;
      totals.skipped += page.skipped;
    }
    totals.newBeacons += static_cast<std::int64_t>(writer->added());
    if (onProgress_) onProgress_(totals);
    // Set by a next page on another host. The page is in, and the range stays undone.
    if (!result.message.empty()) break;
    // A cancel is acted on only when a next page is left; on the last page the range finishes as
    // usual.
    if (cancelled_ && !next.empty()) {
      result.end = SatnogsDownloadEnd::kCancelled;
      result.message = "the download was cancelled; " + GroupedCount(totals.newBeacons) +
                       " new frames archived so far are kept";
      break;
    }
    url = std::move(next);
  }
  return done;
}

SatnogsDownloadResult SatnogsDownload::Run(const Progress& onProgress) {
  SatnogsDownloadResult result;
  SatnogsDownloadProgress& totals = result.totals;
  // Read once, so the range's end does not move during the run.
  const std::int64_t now = UnixMillisecondsNow();
  ArchiveError error;
  const auto failed = [&result](std::string message) -> SatnogsDownloadResult {
    result.end = SatnogsDownloadEnd::kFailed;
    result.message = std::move(message);
    return std::move(result);
  };

  const auto doneUntil = LastDownloadedUntil(archive_, error);
  if (error) return failed(error.text);
  // With an explicit start, any partial note is ignored and left as it is.
  const auto partial = request_.sinceMs ? std::nullopt : LastPartialDownload(archive_, error);
  if (error) return failed(error.text);
  totals.toMs = request_.untilMs.value_or(now);
  // A first run goes 30 × 24 × 3600 × 1000 = 2,592,000,000 ms back from the end.
  totals.fromMs = request_.sinceMs ? *request_.sinceMs
                  : doneUntil      ? *doneUntil
                                   : totals.toMs - kFirstDownloadDays * 24 * 3600 * 1000;

  // After an interrupted run, the gap it left comes first; its end was archived already.
  std::vector<Range> ranges;
  // E.g. a note of "1000 5000 3000" with a done-until of 1000 gives the gap 1000..3000, noted as
  // 1000 5000. Next comes 5000..now.
  if (partial) {
    const std::int64_t gapStart = doneUntil.value_or(partial->startMs);
    // The fields are from, to, noteStart, noteEnd, noted and doneUntil; `mayFinish` keeps its
    // default of true.
    ranges.push_back({gapStart, partial->oldestMs, gapStart, partial->endMs, true, doneUntil});
    // Widened so the messages show the whole span asked for.
    totals.fromMs = gapStart;
    const std::int64_t from = std::max(partial->endMs, doneUntil.value_or(partial->endMs));
    if (from <= totals.toMs) ranges.push_back({from, totals.toMs, from, totals.toMs, true, {}});
  } else {
    // Only a run without a start notes its progress.
    ranges.push_back(
        {totals.fromMs, totals.toMs, totals.fromMs, totals.toMs, !request_.sinceMs, doneUntil});
  }
  const std::string range = " from " + RangeText(totals.fromMs) + " to " + RangeText(totals.toMs);
  // E.g. an `untilMs` earlier than the done-until note.
  if (totals.fromMs > totals.toMs) {
    result.end = SatnogsDownloadEnd::kNoFrames;
    result.message = "nothing to download" + range + ": the start is after the end";
    return result;
  }

  onProgress_ = onProgress;
  std::vector<std::pair<std::int64_t, std::string>> fresh;  // the new beacons' export lines
  bool whole = true;
  for (std::size_t i = 0; i < ranges.size() && result.message.empty(); ++i) {
    if (i > 0) {
      // Read again because the gap range may have moved the done-until note.
      ranges[i].doneUntil = LastDownloadedUntil(archive_, error);
      if (error) return failed(error.text);
      // If the gap was left undone, the later range writes neither note, so the gap stays noted.
      ranges[i].mayFinish = whole;
    }
    // `whole` comes second so FetchRange runs even after a range left undone.
    whole = FetchRange(ranges[i], fresh, result) && whole;
  }
  onProgress_ = nullptr;

  if (result.message.empty()) {
    if (totals.frames == 0 && totals.badPages == 0) {
      result.end = SatnogsDownloadEnd::kNoFrames;
      result.message = "the SatNOGS DB has no frames of " + std::to_string(request_.norad) + range;
    } else {
      result.end = SatnogsDownloadEnd::kDone;
      result.message = "SatNOGS DB: " + GroupedCount(totals.frames) + " frames, " +
                       GroupedCount(totals.newBeacons) + " new";
      if (!whole && totals.badPages > 0) {
        result.message += "; " + std::to_string(totals.badPages) +
                          (totals.badPages == 1 ? " page" : " pages") +
                          " could not be read, so the next run asks for this range again";
      }
    }
  }

  // Oldest first: the pages came newest first.
  std::reverse(fresh.begin(), fresh.end());
  std::stable_sort(fresh.begin(), fresh.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  ReserveRecords(result.newBeacons, fresh.size());
  // Each kept line is read as an imported line would be.
  for (const auto& [ms, line] : fresh) HandleSatnogsLine(line, result.newBeacons);
  result.newBeacons.TotalRecords = static_cast<std::int32_t>(
      std::min<std::size_t>(fresh.size(), static_cast<std::size_t>(INT32_MAX)));
  return result;
}

}  // namespace tovrik
