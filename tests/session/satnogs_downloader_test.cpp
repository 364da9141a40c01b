// The window's download adapter against a SatNOGS DB of the test's own: a cancelled download
// ends for its owner at once, and what its thread still says afterwards is dropped, so the
// next download's news is its own.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "download_fixtures.h"
#include "net/curl_http_client.h"
#include "session/satnogs_downloader.h"
#include "support/temp_dirs.h"

namespace tovrik {
namespace {

using testing::DbAction;
using testing::DbRequest;
using testing::kTestToken;

constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

TEST(SatnogsDownloader, ACancelledDownloadsLateNewsIsDropped) {
  testing::TempDir dir;
  testing::SatnogsDbServer server(
      testing::NumberedDbFrames(100, UnixMillisecondsNow() - 2 * kDayMs), kTestToken);
  // The first run's second page is held until the server stops; the rest come at once.
  server.SetScript(
      [](const DbRequest&, int index) { return index == 1 ? DbAction::kHold : DbAction::kAnswer; });
  SatnogsDownloader downloader({testing::LinkedProvider(), dir / "archive.sqlite", {}});
  downloader.SetHttpClients([](std::string&) { return NewCurlHttpClient(); });
  SatnogsDownloadRequest request;
  request.dbUrl = server.url();
  request.token = kTestToken;
  request.norad = 43880;
  request.minRequestGap = std::chrono::milliseconds(1);

  QSignalSpy progressed(&downloader, &SatnogsDownloader::progressed);
  QSignalSpy finished(&downloader, &SatnogsDownloader::finished);
  QString error;
  ASSERT_TRUE(downloader.Start(request, &error)) << error.toStdString();
  EXPECT_FALSE(downloader.Start(request, &error));  // one at a time
  ASSERT_TRUE(progressed.wait(20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 2; }, 20000));
  downloader.Cancel();
  ASSERT_EQ(finished.count(), 1);  // at once, while the DB still holds its answer
  auto cancelled = finished.takeFirst().at(0).value<std::shared_ptr<SatnogsDownloadResult>>();
  EXPECT_EQ(cancelled->end, SatnogsDownloadEnd::kCancelled);
  EXPECT_EQ(cancelled->totals.newBeacons, 25);
  EXPECT_EQ(cancelled->message,
            "the download was cancelled; 25 new frames archived so far are kept");
  EXPECT_FALSE(downloader.running());

  // The next download, while the first one's thread may still be ending: only its own news.
  progressed.clear();
  ASSERT_TRUE(downloader.Start(request, &error)) << error.toStdString();
  ASSERT_TRUE(finished.wait(20000));
  QTest::qWait(100);  // anything the first thread said would be here by now
  ASSERT_EQ(finished.count(), 1);
  const auto done = finished.takeFirst().at(0).value<std::shared_ptr<SatnogsDownloadResult>>();
  EXPECT_EQ(done->end, SatnogsDownloadEnd::kDone) << done->message;
  // It fetches the gap the first one left: its 75 beacons and the one at its newer end,
  // already archived, in four pages, then one page of what came since.
  EXPECT_EQ(done->totals.frames, 76);
  EXPECT_EQ(done->totals.newBeacons, 75);
  EXPECT_EQ(done->newBeacons.RecordCount(), 75u);
  ASSERT_EQ(progressed.count(), 5);
  for (int i = 0; i < progressed.count(); ++i) {
    EXPECT_EQ(progressed.at(i).at(0).value<SatnogsDownloadProgress>().pages, i + 1);
  }
}

}  // namespace
}  // namespace tovrik
