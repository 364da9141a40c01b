// The sharing worker against a SiDS server of the test's own: each kind of answer, a live
// session of 200 beacons with the server failing at random, a restart, a full disk, the
// pause after failures and stopping in the middle of a request.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <random>

#include "decoding/kiss_reader.h"
#include "loopback_tnc.h"
#include "share/sids_sharer.h"
#include "share/spool_file.h"
#include "share_fixtures.h"
#include "support/recording_sink.h"
#include "tnc_client.h"

namespace tovrik {
namespace {

namespace fs = std::filesystem;
using testing::NumberedBody;
using testing::NumberedHex;
using testing::SidsAction;
using testing::SidsTestServer;
using testing::WaitFor;

// A sharer with short pauses that keeps what it reports.
class Recorded {
 public:
  Recorded(const std::string& url, const fs::path& folder,
           std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    SharerOptions options;
    options.url = url;
    options.folder = folder;
    options.timeout = timeout;
    options.backoff = Backoff(std::chrono::milliseconds(10), std::chrono::milliseconds(200));
    sharer = std::make_unique<SidsSharer>(
        options,
        [this](const ShareCounts& c) {
          std::lock_guard lock(mutex);
          counts = c;
        },
        [this](const std::string& m) {
          std::lock_guard lock(mutex);
          messages += m + "\n";
        });
    std::string error;
    EXPECT_TRUE(sharer->Start(error)) << error;
  }
  std::string Messages() {
    std::lock_guard lock(mutex);
    return messages;
  }
  // The counts last reported.
  ShareCounts Reported() {
    std::lock_guard lock(mutex);
    return counts;
  }

  std::mutex mutex;
  std::string messages;
  ShareCounts counts;
  std::unique_ptr<SidsSharer> sharer;
};

TEST(SidsSharer, EachAnswerIsTakenAsTheConventionSays) {
  struct Case {
    std::string name;
    SidsAction first;  // the answer to the first request; later ones are accepted
    std::size_t requests, shared, refused;
    std::string message;  // a part of what the user is told; empty: nothing
  };
  const Case cases[] = {
      {"accepted", SidsAction::kAccept, 1, 1, 0, ""},
      {"a server error is tried again", SidsAction::kFail500, 2, 1, 0,
       "answered 500 database down"},
      {"too many requests is tried again", SidsAction::kBusy429, 2, 1, 0, "answered 429"},
      {"a dropped answer is tried again", SidsAction::kDrop, 2, 1, 0, "no answer from"},
      {"a refusal is final", SidsAction::kRefuse400, 1, 0, 1, "refused a frame: 400 {\"frame\""},
      {"no answer within the timeout", SidsAction::kStall, 2, 1, 0, "timed out"},
      {"a redirect is named and the beacon waits", SidsAction::kRedirect, 2, 1, 0,
       "redirects (301) to https://example.org/new/: set SIDS_URL"},
      {"a web page is named", SidsAction::kHtml200, 1, 1, 0, "web page (HTML)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    SidsTestServer server(testing::Station(), [&](const testing::SidsRequest&, int index) {
      return index == 0 ? c.first : SidsAction::kAccept;
    });
    Recorded recorded(server.url(), dir.path(), std::chrono::milliseconds(300));
    recorded.sharer->Share(NumberedBody(1, server.url()));
    ASSERT_TRUE(WaitFor([&] { return recorded.sharer->counts().waiting == 0; }));
    recorded.sharer->Stop();
    EXPECT_EQ(server.requests().size(), c.requests);
    EXPECT_EQ(recorded.Reported(), (ShareCounts{c.shared, 0, c.refused}));
    EXPECT_TRUE(server.faults().empty()) << server.faults().front();
    const std::string messages = recorded.Messages();
    if (c.message.empty()) {
      EXPECT_EQ(messages, "");
    } else {
      EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    }
    const std::string log = testing::ReadFile(dir / kRefusedLogName);
    EXPECT_EQ(log.find(NumberedHex(1)) != std::string::npos, c.refused == 1) << log;
    if (c.refused == 1) {
      EXPECT_NE(log.find("refused 400: {\"frame\":[\"bad frame\"]}"), std::string::npos) << log;
    }
    EXPECT_TRUE(SpoolFile::List(dir.path()).empty()) << "nothing waits, nothing is left";
  }
}

TEST(SidsSharer, LiveSessionOf200BeaconsWithTheServerFailingAtRandom) {
  // The TNC sends 200 beacons of the satellite, each after its time frame, with packets of
  // other stations between them; the connection drops once in the middle.
  std::vector<testing::Bytes> blocks(2);
  testing::Bytes other = testing::NumberedBeacon(0);
  other[7] = 'X' << 1;  // "XAT1": another station's 46-byte packet
  for (int n = 0; n < 200; ++n) {
    testing::Bytes& block = blocks[n < 120 ? 0 : 1];
    for (const testing::Bytes& frame :
         {testing::KissTimeFrame(testing::NumberedTime(n)),
          testing::KissDataFrame(testing::NumberedBeacon(n)), testing::KissDataFrame(other)}) {
      block.insert(block.end(), frame.begin(), frame.end());
    }
  }
  testing::LoopbackTnc tnc(blocks, testing::LoopbackTnc::AfterBlock::kDrop);
  const std::string refusedHex = NumberedHex(77);
  std::mt19937 random(13);
  std::mutex randomMutex;
  SidsTestServer server(testing::Station(), [&](const testing::SidsRequest& r, int) {
    if (r.fields.at("frame") == refusedHex) return SidsAction::kRefuse400;
    std::lock_guard lock(randomMutex);
    const unsigned roll = random() % 100;
    return roll < 10   ? SidsAction::kFail500
           : roll < 15 ? SidsAction::kDrop
           : roll < 18 ? SidsAction::kBusy429
                       : SidsAction::kAccept;
  });
  testing::TempDir dir;
  Recorded recorded(server.url(), dir.path());
  const ShareSettings settings = testing::StationSettings(server.url());

  LoadState state;
  KissStreamDecoder decoder(state, UtcNowText);
  testing::CallingSink share([&](const DecodedBeacon& beacon) {
    if (!SourceIs(beacon.frame(), settings.satCallsign)) return;
    const auto iso = IsoTimestamp(beacon.rxTime());
    ASSERT_TRUE(iso);
    recorded.sharer->Share(FormEncode(MakeSidsFields(settings, beacon.frame(), *iso)));
  });
  decoder.AddSink(share);
  std::atomic<bool> stop = false;
  std::FILE* log = std::tmpfile();
  std::thread session([&] {
    TncSessionHooks hooks;
    hooks.onBytes = [&](std::span<const std::uint8_t> bytes) {
      decoder.Feed(bytes);
      state.Records.clear();
    };
    hooks.onConnectionLost = [&] { decoder.Restart(); };
    hooks.stopRequested = [&] { return stop.load(); };
    RunTncSession(*ParseHostPort(tnc.address()), hooks, log);
  });
  const bool done = WaitFor([&] {
    const ShareCounts c = recorded.sharer->counts();
    return c.shared + c.refused == 200;
  });
  stop = true;
  session.join();
  std::fclose(log);
  recorded.sharer->Stop();
  ASSERT_TRUE(done) << recorded.Messages();

  EXPECT_TRUE(server.faults().empty()) << server.faults().front();
  EXPECT_EQ(server.maxInFlight(), 1);
  EXPECT_EQ(recorded.Reported(), (ShareCounts{199, 0, 1}));
  const auto stored = server.stored();
  const auto dropped = server.dropped();
  std::vector<std::string> expectedOrder;
  for (int n = 0; n < 200; ++n) {
    SCOPED_TRACE(n);
    const std::string hex = NumberedHex(n);
    const int drops = dropped.contains(hex) ? dropped.at(hex) : 0;
    const int times = stored.contains(hex) ? stored.at(hex) : 0;
    if (n == 77) {
      EXPECT_EQ(times, 0);
      continue;
    }
    EXPECT_EQ(times, 1 + drops) << "accepted once, again only after a dropped answer";
    expectedOrder.push_back(hex);
  }
  EXPECT_EQ(server.firstStored(), expectedOrder) << "in the order received";
  EXPECT_FALSE(dropped.empty()) << "the script drops some answers";
  EXPECT_NE(testing::ReadFile(dir / kRefusedLogName).find(refusedHex), std::string::npos);
}

TEST(SidsSharer, WaitingBeaconsGoFirstAfterARestart) {
  std::atomic<bool> down = true;
  SidsTestServer server(testing::Station(), [&](const testing::SidsRequest&, int) {
    return down ? SidsAction::kFail500 : SidsAction::kAccept;
  });
  testing::TempDir dir;
  {
    Recorded first(server.url(), dir.path());
    for (int n = 0; n < 5; ++n) first.sharer->Share(NumberedBody(n, server.url()));
    ASSERT_TRUE(WaitFor([&] { return server.requests().size() >= 3; }));
    first.sharer->Stop();
    EXPECT_EQ(first.Reported(), (ShareCounts{0, 5, 0}));
  }
  ASSERT_EQ(SpoolFile::List(dir.path()).size(), 1u) << "the waiting beacons stay";
  down = false;
  Recorded second(server.url(), dir.path());
  EXPECT_NE(second.Messages().find("5 beacons left waiting by an earlier run"), std::string::npos);
  for (int n = 5; n < 8; ++n) second.sharer->Share(NumberedBody(n, server.url()));
  ASSERT_TRUE(WaitFor([&] { return second.sharer->counts().waiting == 0; }));
  second.sharer->Stop();
  std::vector<std::string> expected;
  for (int n = 0; n < 8; ++n) expected.push_back(NumberedHex(n));
  EXPECT_EQ(server.firstStored(), expected);
  EXPECT_EQ(second.Reported(), (ShareCounts{8, 0, 0}));
  EXPECT_TRUE(SpoolFile::List(dir.path()).empty());
}

TEST(SidsSharer, ThePauseGrowsWithFailuresInARowAndStartsShortAgain) {
  SidsTestServer server(testing::Station(), [](const testing::SidsRequest&, int index) {
    return index < 3 || index == 4 ? SidsAction::kFail500 : SidsAction::kAccept;
  });
  testing::TempDir dir;
  Recorded recorded(server.url(), dir.path());
  recorded.sharer->Share(NumberedBody(1, server.url()));
  ASSERT_TRUE(WaitFor([&] { return recorded.sharer->counts().shared == 1; }));
  recorded.sharer->Share(NumberedBody(2, server.url()));
  ASSERT_TRUE(WaitFor([&] { return recorded.sharer->counts().shared == 2; }));
  recorded.sharer->Stop();
  std::vector<std::string> pauses;
  const std::string messages = recorded.Messages();
  for (std::size_t at = 0; (at = messages.find("next try in ", at)) != std::string::npos;) {
    at += 12;
    pauses.push_back(messages.substr(at, messages.find('\n', at) - at));
  }
  EXPECT_EQ(pauses, (std::vector<std::string>{"10 ms", "20 ms", "40 ms", "10 ms"}));
}

TEST(SidsSharer, StopAbandonsARequestInFlightAndKeepsItsBeacon) {
  std::atomic<int> stallsEnded = 0;
  SidsTestServer server(testing::Station(), [&](const testing::SidsRequest&, int) {
    std::this_thread::sleep_for(std::chrono::seconds(2));  // answers late
    ++stallsEnded;
    return SidsAction::kAccept;
  });
  testing::TempDir dir;
  Recorded recorded(server.url(), dir.path(), std::chrono::seconds(30));
  recorded.sharer->Share(NumberedBody(1, server.url()));
  ASSERT_TRUE(WaitFor([&] { return server.requests().size() == 1; }));
  recorded.sharer->Stop();
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(stallsEnded.load(), 0);
  // A fault had the counts say "waiting 0" after a stop with a beacon still in the spool.
  EXPECT_EQ(recorded.sharer->counts(), (ShareCounts{0, 1, 0}));
  const auto files = SpoolFile::List(dir.path());
  ASSERT_EQ(files.size(), 1u);
  std::string error;
  auto adopted = SpoolFile::Adopt(files[0], error);
  ASSERT_TRUE(adopted);
  EXPECT_EQ(adopted->TakeAdopted().waiting.size(), 1u);
}

TEST(SidsSharer, AFullDiskHoldsBeaconsInMemoryUntilTheSpoolTakesThem) {
  testing::ScratchMount mount(64 * 1024);
  if (!mount.ok()) GTEST_SKIP() << "needs the right to mount a tmpfs";
  SidsTestServer server(testing::Station(),
                        [](const testing::SidsRequest&, int) { return SidsAction::kAccept; });
  Recorded recorded(server.url(), mount.dir().path());
  const fs::path filler = mount.dir() / "filler";
  {
    std::ofstream out(filler, std::ios::binary);
    const std::string block(4096, 'x');
    while (out.write(block.data(), block.size())) {
    }
  }
  EXPECT_FALSE(recorded.sharer->Share(NumberedBody(1, server.url())));
  EXPECT_FALSE(recorded.sharer->Share(NumberedBody(2, server.url())));
  EXPECT_EQ(recorded.sharer->counts().waiting, 2u);
  EXPECT_TRUE(server.requests().empty()) << "nothing is sent before it is in the spool";
  EXPECT_NE(recorded.Messages().find("held in memory until the spool can be written"),
            std::string::npos);
  fs::remove(filler);
  EXPECT_TRUE(recorded.sharer->Share(NumberedBody(3, server.url())));
  ASSERT_TRUE(WaitFor([&] { return recorded.sharer->counts().shared == 3; }));
  recorded.sharer->Stop();
  EXPECT_EQ(server.firstStored(),
            (std::vector<std::string>{NumberedHex(1), NumberedHex(2), NumberedHex(3)}));
}

}  // namespace
}  // namespace tovrik
