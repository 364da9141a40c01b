// Downloads against a SatNOGS DB of the test's own: every beacon lands once through 429s,
// a 500 and a malformed page; the pages follow the DB's cursors and keep their pace; a
// cancelled run is finished by the next, which asks for the gap it left and then what is
// new, and a page lost in that gap keeps the gap noted; a run with nothing new asks once; a
// refused token, an unknown satellite and a DB that keeps failing end with what was archived
// kept.
#include <gtest/gtest.h>

#include <thread>

#include "base/utc_argument.h"
#include "base/utc_time.h"
#include "decoding/satnogs_csv_reader.h"
#include "download/satnogs_download.h"
#include "download_fixtures.h"
#include "net/curl_http_client.h"
#include "support/temp_dirs.h"

namespace tovrik {
namespace {

using namespace std::chrono_literals;
using testing::ArchivedRows;
using testing::DbAction;
using testing::DbFrame;
using testing::DbRequest;
using testing::Expected;
using testing::kMinuteMs;
using testing::kTestToken;
using testing::NumberedDbFrames;
using testing::SatnogsDbServer;
using testing::TempDir;

// Each test gets its own temporary directory and archive file; now_ is read once when the fixture
// is built, so frame times and checked ranges share one clock.
class SatnogsDownloadTest : public ::testing::Test {
 protected:
  // Opens the archive anew for each run, so runs share only what the file holds. Gaps and retry
  // pauses are milliseconds to keep tests fast, and maxTries 3 is what the failure message counts
  // as "3 tries". Progress is copied out only when a vector is passed.
  SatnogsDownloadResult Download(const SatnogsDbServer& server, std::optional<std::int64_t> since,
                                 std::optional<std::int64_t> until, int norad = 43880,
                                 std::string token = kTestToken,
                                 std::vector<SatnogsDownloadProgress>* progress = nullptr) {
    const auto archive = testing::OpenTestArchive(file_);
    const auto http = NewCurlHttpClient();
    SatnogsDownloadRequest request;
    request.dbUrl = server.url() + "/";
    request.token = std::move(token);
    request.norad = norad;
    request.sinceMs = since;
    request.untilMs = until;
    request.minRequestGap = 2ms;
    request.firstRetryPause = 5ms;
    request.maxTries = 3;
    SatnogsDownload download(request, *archive, *http);
    return download.Run([&](const SatnogsDownloadProgress& p) {
      if (progress != nullptr) progress->push_back(p);
    });
  }

  // A run without a start, cancelled while the request of index `at` is asked.
  SatnogsDownloadResult CancelledAt(SatnogsDbServer& server, int at) {
    const auto archive = testing::OpenTestArchive(file_);
    const auto http = NewCurlHttpClient();
    SatnogsDownloadRequest request;
    request.dbUrl = server.url();
    request.token = kTestToken;
    request.norad = 43880;
    request.minRequestGap = 1ms;
    SatnogsDownload download(request, *archive, *http);
    // The script cancels the download and then holds that very request, so Run is stopped while it
    // waits for the answer; requests before `at` are answered, 25 frames each.
    server.SetScript([&download, at](const DbRequest&, int index) {
      if (index == at) download.Cancel();
      return index == at ? DbAction::kHold : DbAction::kAnswer;
    });
    SatnogsDownloadResult result = download.Run({});
    // The script refers to download, which dies on return, so it is cleared before any later
    // request could reach it.
    server.SetScript({});
    return result;
  }

  TempDir dir_;
  const std::filesystem::path file_ = dir_ / "archive.sqlite";
  const std::int64_t now_ = UnixMillisecondsNow();
};

TEST_F(SatnogsDownloadTest, AThousandFramesOverFortyPagesLandOnceThroughTheFaults) {
  // 1000 frames a minute apart from 20 days back all fall in a first run's 30 days, 25 a page, so
  // 40 pages.
  const std::vector<DbFrame> frames = NumberedDbFrames(1000, now_ - 20 * 24 * 3600'000LL);
  SatnogsDbServer server(frames, kTestToken);
  // Indexes 2, 6 and 11 each fail once and are asked again, which is why 43 requests carry 40
  // pages.
  server.SetScript([](const DbRequest&, int index) {
    switch (index) {
      case 2:
        return DbAction::kThrottle;
      case 6:
        return DbAction::kFail500;
      case 11:
        return DbAction::kMalformed;
      default:
        return DbAction::kAnswer;
    }
  });
  std::vector<SatnogsDownloadProgress> progress;
  const SatnogsDownloadResult result =
      Download(server, std::nullopt, std::nullopt, 43880, kTestToken, &progress);

  EXPECT_EQ(result.end, SatnogsDownloadEnd::kDone) << result.message;
  EXPECT_EQ(result.message, "SatNOGS DB: 1,000 frames, 1,000 new");
  EXPECT_EQ(ArchivedRows(file_), Expected(frames));
  EXPECT_EQ(server.pagesServed(), 40);
  EXPECT_EQ(result.totals.pages, 40);
  EXPECT_EQ(result.totals.newBeacons, 1000);
  EXPECT_EQ(result.totals.skipped, 0);
  ASSERT_EQ(progress.size(), 40u);
  EXPECT_EQ(progress[0].newBeacons, 25);
  // The first page holds frames 999 down to 975, so the oldest it reaches is frame 975, in whole
  // seconds.
  EXPECT_EQ(progress[0].reachedMs, frames[975].ms / 1000 * 1000);  // newest first
  EXPECT_EQ(progress.back().reachedMs, frames[0].ms / 1000 * 1000);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 43u);  // 40 pages, a 429, a 500 and a malformed page again
  for (const DbRequest& r : requests)
    EXPECT_EQ(r.authorization, std::string("Token ") + kTestToken);
  EXPECT_EQ(requests[0].fields.at("satellite"), "43880");
  // A first run goes 30 days back.
  const auto start = ParseUtcArgument(requests[0].fields.at("start"));
  const auto end = ParseUtcArgument(requests[0].fields.at("end"));
  ASSERT_TRUE(start && end);
  EXPECT_EQ(*end - *start, 30 * 24 * 3600'000LL);
  EXPECT_GE(*end, now_);
  // The 40th page is page 39, written cD273 (39 × 7), which the client must send back unchanged.
  EXPECT_EQ(requests.back().fields.at("cursor"), "cD273");  // the DB's own cursor, as given

  // The new beacons as a load, oldest first, each the record its export line gives.
  ASSERT_EQ(result.newBeacons.RecordCount(), 1000u);
  LoadState fromLine;
  const DbFrame& f = frames[0];
  // Frame 0 read from an export line, time|hex|station, must give the same record as the download;
  // frame 0 is even, so its station is DL1ABC-JN58.
  ASSERT_TRUE(HandleSatnogsLine(UtcText(f.ms / 1000) + "|" + f.hex + "|" + f.observer, fromLine));
  const TelemetryRecord& a = result.newBeacons.Records[0];
  const TelemetryRecord& b = fromLine.Records[0];
  EXPECT_EQ(result.newBeacons.RxTime(a), fromLine.RxTime(b));
  EXPECT_EQ(result.newBeacons.Callsigns(a), fromLine.Callsigns(b));
  EXPECT_EQ(a.ObcSeconds(), b.ObcSeconds());
  EXPECT_EQ(a.Values, b.Values);
  EXPECT_EQ(result.newBeacons.stations.Name(a.Station()), "DL1ABC-JN58");
  // The pages came newest first, but the load must be ordered oldest first.
  for (std::size_t i = 1; i < 1000; ++i) {
    ASSERT_LE(result.newBeacons.RxTime(result.newBeacons.Records[i - 1]),
              result.newBeacons.RxTime(result.newBeacons.Records[i]));
  }
}

// The program's client, noting when each request starts.
class TimedHttp : public HttpClient {
 public:
  HttpResponse Post(const HttpRequest& request) override { return http_->Post(request); }
  HttpResponse Get(const HttpRequest& request, const BodySink& onBody) override {
    starts.push_back(std::chrono::steady_clock::now());
    return http_->Get(request, onBody);
  }
  void Cancel() noexcept override { http_->Cancel(); }
  std::vector<std::chrono::steady_clock::time_point> starts;

 private:
  std::unique_ptr<HttpClient> http_ = NewCurlHttpClient();
};

TEST_F(SatnogsDownloadTest, RequestsKeepTheirGapAndAThrottledOneWaitsRetryAfter) {
  // 100 frames in the last three hours make four pages; the second request is throttled and asked
  // again, so five starts in all.
  const std::vector<DbFrame> frames = NumberedDbFrames(100, now_ - 3 * 3600'000);
  SatnogsDbServer server(frames, kTestToken);
  server.SetScript([](const DbRequest&, int index) {
    return index == 1 ? DbAction::kThrottle : DbAction::kAnswer;
  });
  const auto archive = testing::OpenTestArchive(file_);
  TimedHttp http;
  SatnogsDownloadRequest request;
  request.dbUrl = server.url();
  request.token = kTestToken;
  request.norad = 43880;
  request.minRequestGap = 150ms;
  SatnogsDownload download(request, *archive, http);
  EXPECT_EQ(download.Run({}).end, SatnogsDownloadEnd::kDone);
  ASSERT_EQ(http.starts.size(), 5u);               // four pages and the throttled one again
  EXPECT_GE(http.starts[2] - http.starts[1], 1s);  // Retry-After: 1
  // Every gap, the retried one included, is at least minRequestGap.
  for (std::size_t i = 1; i < http.starts.size(); ++i) {
    EXPECT_GE(http.starts[i] - http.starts[i - 1], 150ms) << i;
  }
}

TEST_F(SatnogsDownloadTest, ACancelledRunIsFinishedByTheNextAndAQuietRunAsksOnce) {
  const std::vector<DbFrame> frames = NumberedDbFrames(200, now_ - 5 * 24 * 3600'000LL);
  SatnogsDbServer server(frames, kTestToken);
  // Cancelled at index 3: three pages, frames 199 down to 125, are archived, and the range is not
  // marked done.
  const SatnogsDownloadResult cancelled = CancelledAt(server, 3);
  EXPECT_EQ(cancelled.end, SatnogsDownloadEnd::kCancelled);
  EXPECT_EQ(cancelled.totals.newBeacons, 75);
  EXPECT_EQ(cancelled.newBeacons.RecordCount(), 75u);
  {
    const auto archive = testing::OpenTestArchive(file_);
    ArchiveError error;
    EXPECT_FALSE(LastDownloadedUntil(*archive, error));  // its range is not done
  }
  EXPECT_EQ(ArchivedRows(file_).size(), 75u);

  server.SetScript({});
  const std::size_t beforeRerun = server.requests().size();
  // The rerun asks the gap from the cancelled range's start to frame 125; ends are inclusive, so
  // frames 0 to 125 return, 126 in six pages, 125 of them new.
  const SatnogsDownloadResult rerun = Download(server, std::nullopt, std::nullopt);
  EXPECT_EQ(rerun.end, SatnogsDownloadEnd::kDone) << rerun.message;
  EXPECT_EQ(rerun.totals.newBeacons, 125);
  EXPECT_EQ(ArchivedRows(file_), Expected(frames));
  // The gap first, from 30 days back to the oldest frame reached (frame 125), in 6 pages;
  // then the one empty page of what came after the cancelled run's end.
  const auto asked = server.requests();
  ASSERT_EQ(asked.size(), beforeRerun + 7);
  const auto field = [&](std::size_t i, const char* name) {
    return ParseUtcArgument(asked[beforeRerun + i].fields.at(name)).value_or(-1);
  };
  EXPECT_EQ(field(0, "end"), frames[125].ms / 1000 * 1000);
  EXPECT_LT(field(0, "start"), now_ - 29 * 24 * 3600'000LL);
  // The second range starts kFirstDownloadDays days after the gap's start, where the cancelled
  // run's range ended, and as a fresh range carries no cursor.
  EXPECT_EQ(field(6, "start"), field(0, "start") + kFirstDownloadDays * 24 * 3600'000LL);
  EXPECT_GE(field(6, "end"), field(6, "start"));
  EXPECT_FALSE(asked[beforeRerun + 6].fields.contains("cursor"));
  {
    const auto archive = testing::OpenTestArchive(file_);
    ArchiveError error;
    const auto until = LastDownloadedUntil(*archive, error);
    ASSERT_TRUE(until);
    EXPECT_GE(*until, now_);
  }

  const std::size_t beforeQuiet = server.requests().size();
  // Nothing arrived since the last run, so it asks one empty page and ends kNoFrames.
  const SatnogsDownloadResult quiet = Download(server, std::nullopt, std::nullopt);
  EXPECT_EQ(quiet.end, SatnogsDownloadEnd::kNoFrames) << quiet.message;
  EXPECT_EQ(server.requests().size(), beforeQuiet + 1);
  EXPECT_EQ(quiet.totals.newBeacons, 0);

  // Frames received since: only they are asked for and added.
  const std::vector<DbFrame> later = NumberedDbFrames(30, UnixMillisecondsNow() + 1000, 500);
  server.AddFrames(later);
  const SatnogsDownloadResult next =
      Download(server, std::nullopt, UnixMillisecondsNow() + 31 * kMinuteMs);
  EXPECT_EQ(next.totals.frames, 30);
  EXPECT_EQ(next.totals.newBeacons, 30);
  EXPECT_EQ(next.totals.pages, 2);
  EXPECT_EQ(ArchivedRows(file_).size(), 230u);
}

TEST_F(SatnogsDownloadTest, APageLostInTheGapKeepsTheGapForTheNextRun) {
  const std::vector<DbFrame> frames = NumberedDbFrames(200, now_ - 5 * 24 * 3600'000LL);
  SatnogsDbServer server(frames, kTestToken);
  // As in the test before, the cancel at index 3 leaves frames 125 to 199 archived.
  CancelledAt(server, 3);  // frames 125 to 199 archived

  // The gap's second page is malformed however often it is asked; the new range after it
  // is read, but the gap stays noted, from below its first page.
  server.SetScript([](const DbRequest& r, int) {
    // cD7 is the second page of any range, so in the gap it covers frames 100 down to 76 and fails
    // on every try, counted once as a bad page.
    return r.fields.contains("cursor") && r.fields.at("cursor") == "cD7" ? DbAction::kMalformed
                                                                         : DbAction::kAnswer;
  });
  const SatnogsDownloadResult lossy = Download(server, std::nullopt, std::nullopt);
  EXPECT_EQ(lossy.end, SatnogsDownloadEnd::kDone) << lossy.message;
  EXPECT_EQ(lossy.totals.badPages, 1);
  {
    const auto archive = testing::OpenTestArchive(file_);
    ArchiveError error;
    EXPECT_FALSE(LastDownloadedUntil(*archive, error));
    const auto partial = LastPartialDownload(*archive, error);
    ASSERT_TRUE(partial);
    // The gap's first page reached frames 125 down to 101, so the partial record stops at frame
    // 101, with the lost page's frames below it.
    EXPECT_EQ(partial->oldestMs, frames[101].ms / 1000 * 1000);
  }

  server.SetScript({});
  const std::size_t before = server.requests().size();
  // The rerun asks from the range's start to frame 101 inclusive, 102 frames in 5 pages, plus one
  // page for the new range; after it nothing partial remains.
  const SatnogsDownloadResult rerun = Download(server, std::nullopt, std::nullopt);
  EXPECT_EQ(rerun.end, SatnogsDownloadEnd::kDone) << rerun.message;
  EXPECT_EQ(ArchivedRows(file_), Expected(frames));
  EXPECT_EQ(server.requests().size(), before + 6);  // the gap's 5 pages, the new range's 1
  const auto archive = testing::OpenTestArchive(file_);
  ArchiveError error;
  EXPECT_TRUE(LastDownloadedUntil(*archive, error));
  EXPECT_FALSE(LastPartialDownload(*archive, error));
}

TEST_F(SatnogsDownloadTest, FailuresEndTheRunWithWhatWasArchivedKept) {
  const std::vector<DbFrame> frames = NumberedDbFrames(100, now_ - 3 * 3600'000);
  // since lies an hour before the oldest frame, so each block's range holds all 100 frames.
  const std::int64_t since = now_ - 4 * 3600'000;
  {
    SCOPED_TRACE("a wrong token");
    SatnogsDbServer server(frames, kTestToken);
    // The server answers 401 to any token but its own, which the run reports as kTokenRefused.
    const auto result = Download(server, since, now_, 43880, "wrong-token-0000");
    EXPECT_EQ(result.end, SatnogsDownloadEnd::kTokenRefused);
    EXPECT_EQ(result.message, "the SatNOGS DB refused the token: check SATNOGS_TOKEN");
  }
  {
    SCOPED_TRACE("an unknown satellite");
    SatnogsDbServer server(frames, kTestToken);
    // The server gives an empty page for any satellite but its own, so the run ends kNoFrames with
    // a message in whole seconds.
    const auto result = Download(server, since, now_, 99999);
    EXPECT_EQ(result.end, SatnogsDownloadEnd::kNoFrames);
    EXPECT_EQ(result.message, "the SatNOGS DB has no frames of 99999 from " +
                                  UtcText(since / 1000) + " to " + UtcText(now_ / 1000));
  }
  {
    SCOPED_TRACE("a DB failing from its third page on");
    // Removed so that the count of archived rows starts from zero.
    std::filesystem::remove(file_);
    SatnogsDbServer server(frames, kTestToken);
    // Pages 0 and 1 bring 50 frames; the third page fails on all three tries, so 5 requests, and
    // the run ends kFailed.
    server.SetScript([](const DbRequest&, int index) {
      return index >= 2 ? DbAction::kFail500 : DbAction::kAnswer;
    });
    const auto result = Download(server, since, now_);
    EXPECT_EQ(result.end, SatnogsDownloadEnd::kFailed);
    EXPECT_EQ(result.message,
              "the SatNOGS DB answered HTTP 500 (3 tries); 50 new frames archived so far are kept");
    EXPECT_EQ(ArchivedRows(file_).size(), 50u);
    EXPECT_EQ(server.requests().size(), 5u);
  }
  // The second page (cD7) is malformed or oversized on every try; pages 0, 2 and 3 still arrive,
  // 75 of 100 frames, and the run ends kDone without marking its range done.
  for (const auto& [what, action] : {std::pair{"a page that stays malformed", DbAction::kMalformed},
                                     std::pair{"a page too long to hold", DbAction::kHuge}}) {
    SCOPED_TRACE(what);
    std::filesystem::remove(file_);
    SatnogsDbServer server(frames, kTestToken);
    server.SetScript([action](const DbRequest& r, int) {
      return r.fields.contains("cursor") && r.fields.at("cursor") == "cD7" ? action
                                                                           : DbAction::kAnswer;
    });
    const auto result = Download(server, std::nullopt, now_);
    EXPECT_EQ(result.end, SatnogsDownloadEnd::kDone);
    EXPECT_EQ(result.totals.badPages, 1);
    EXPECT_EQ(result.message,
              "SatNOGS DB: 75 frames, 75 new; 1 page could not be read, so the next run asks for "
              "this range again");
    const auto archive = testing::OpenTestArchive(file_);
    ArchiveError error;
    EXPECT_FALSE(LastDownloadedUntil(*archive, error));
  }
}

TEST_F(SatnogsDownloadTest, ANextPageOnAnotherHostIsNotAskedWithTheToken) {
  const std::vector<DbFrame> frames = NumberedDbFrames(60, now_ - 3 * 3600'000);
  SatnogsDbServer server(frames, kTestToken);
  // The first page arrives with a next link on localhost at the same port; the run does not follow
  // it, so the server sees one request and its 25 frames are kept. The message's port is taken
  // after the last colon of the url.
  server.SetScript([](const DbRequest&, int) { return DbAction::kElsewhere; });
  const auto result = Download(server, now_ - 4 * 3600'000, now_);
  EXPECT_EQ(result.end, SatnogsDownloadEnd::kFailed);
  EXPECT_EQ(result.message, "the SatNOGS DB named a next page on another server (localhost:" +
                                server.url().substr(server.url().rfind(':') + 1) +
                                "), which is not asked, so that the token goes to the SatNOGS DB "
                                "only");
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(ArchivedRows(file_).size(), 25u);  // the page that named it is kept
}

TEST_F(SatnogsDownloadTest, FramesThatAreNoBeaconsAreCountedAndSkipped) {
  std::vector<DbFrame> frames = NumberedDbFrames(3, now_ - 3600'000);
  // "C0FFEE" and frame 0's bytes with one byte added both arrive as frames but give no beacon, so
  // 5 frames, 2 skipped, 3 new.
  frames.push_back({"C0FFEE", now_ - 1800'000, "DL1ABC-JN58"});
  frames.push_back({frames[0].hex + "00", now_ - 1700'000, "DL1ABC-JN58"});
  SatnogsDbServer server(frames, kTestToken);
  const auto result = Download(server, now_ - 2 * 3600'000, now_);
  EXPECT_EQ(result.end, SatnogsDownloadEnd::kDone);
  EXPECT_EQ(result.totals.frames, 5);
  EXPECT_EQ(result.totals.skipped, 2);
  EXPECT_EQ(result.totals.newBeacons, 3);
  EXPECT_EQ(ArchivedRows(file_).size(), 3u);
}

}  // namespace
}  // namespace tovrik
