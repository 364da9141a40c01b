// The sharing worker against a SiDS server of the test's own: each kind of answer, a live
// session of 200 beacons with the server failing at random, a restart, beacons that belong
// to other servers, damaged spools, a full disk, the pause after failures and stopping in
// the middle of a request.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <random>

#include "decoding/kiss_reader.h"
#include "loopback_tnc.h"
#include "net/curl_http_client.h"
#include "share/sids_sharer.h"
#include "share/spool_file.h"
#include "share_fixtures.h"
#include "support/child_run.h"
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
  // Builds the sharer, lets adjust override the defaults, and then starts it and waits until it is
  // ready. A failure there is an expectation failure, not an abort. The 10 ms to 200 ms backoff is
  // what the pause test reads as 10, 20 and 40 ms. Each callback takes the mutex, because the test
  // thread reads the same members.
  Recorded(const std::string& url, const fs::path& folder,
           std::chrono::milliseconds timeout = std::chrono::seconds(5),
           const std::function<void(SharerOptions&)>& adjust = {}) {
    SharerOptions options;
    options.url = url;
    options.folder = folder;
    options.timeout = timeout;
    options.backoff = Backoff(std::chrono::milliseconds(10), std::chrono::milliseconds(200));
    if (adjust) adjust(options);
    sharer = std::make_unique<SidsSharer>(
        options, NewCurlHttpClient(),
        [this](const ShareState& s) {
          std::lock_guard lock(mutex);
          // Each state carries the counts, so Reported always gives those of the latest report.
          counts = s.counts;
          states.push_back(s);
        },
        [this](const std::string& m) {
          std::lock_guard lock(mutex);
          messages += m + "\n";
        },
        [this](const ShareOutcome& o) {
          std::lock_guard lock(mutex);
          outcomes.push_back(o);
        });
    std::string error;
    EXPECT_TRUE(sharer->Start(error)) << error;
    EXPECT_TRUE(sharer->WaitUntilReady({}));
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
  // All states are scanned, not only the last, because a pause may be over before the test looks.
  bool EverPaused() {
    std::lock_guard lock(mutex);
    return std::any_of(states.begin(), states.end(), [](const ShareState& s) { return s.paused; });
  }

  // Guards every member below except sharer.
  std::mutex mutex;
  std::string messages;
  ShareCounts counts;
  std::vector<ShareState> states;
  std::vector<ShareOutcome> outcomes;
  // Declared last so it is destroyed first, before the members its callbacks write to.
  std::unique_ptr<SidsSharer> sharer;
};

TEST(SidsSharer, EachAnswerIsTakenAsTheConventionSays) {
  struct Case {
    std::string name;
    SidsAction first;  // the answer to the first request; later ones are accepted
    // requests is what the server sees; shared and refused are the counts expected at the end.
    std::size_t requests, shared, refused;
    std::string message;  // a part of what the user is told; empty: nothing
  };
  // Each answer that is tried again costs a second request, which is then accepted. A 400 is final
  // after one request. The stall case ends through the 300 ms timeout given below.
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
      // A captive portal's or a web app's page is no telemetry answer: the beacon waits.
      {"a web page on a 200 waits", SidsAction::kHtml200, 2, 1, 0,
       "the server answers 200 OK with a web page (HTML), not a telemetry answer: check "
       "SIDS_URL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    // index counts the requests this server has received, starting at 0.
    SidsTestServer server(testing::Station(), [&](const testing::SidsRequest&, int index) {
      return index == 0 ? c.first : SidsAction::kAccept;
    });
    Recorded recorded(server.url(), dir.path(), std::chrono::milliseconds(300));
    recorded.sharer->Share(NumberedBody(1, server.url()));
    // waiting reaches 0 once the single beacon is either shared or refused.
    ASSERT_TRUE(WaitFor([&] { return recorded.sharer->counts().waiting == 0; }));
    // A failure's reason stands until a beacon is accepted after it.
    EXPECT_EQ(recorded.sharer->state().lastFailure.empty(), c.refused == 0);
    recorded.sharer->Stop();
    EXPECT_EQ(server.requests().size(), c.requests);
    // The counts read shared, waiting, refused; nothing is left waiting in any case.
    EXPECT_EQ(recorded.Reported(), (ShareCounts{c.shared, 0, c.refused}));
    // The streamed message is evaluated only on failure, so front() is never read from an empty
    // list.
    EXPECT_TRUE(server.faults().empty()) << server.faults().front();
    const std::string messages = recorded.Messages();
    if (c.message.empty()) {
      EXPECT_EQ(messages, "");
    } else {
      EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    }
    // The refused log names a frame only when it was refused, together with the server's answer
    // body.
    const std::string log = testing::ReadFile(dir / kRefusedLogName);
    EXPECT_EQ(log.find(NumberedHex(1)) != std::string::npos, c.refused == 1) << log;
    if (c.refused == 1) {
      EXPECT_NE(log.find("refused 400: {\"frame\":[\"bad frame\"]}"), std::string::npos) << log;
    }
    // Once nothing waits, no spool file remains in the folder.
    EXPECT_TRUE(SpoolFile::List(dir.path()).empty()) << "nothing waits, nothing is left";
  }
}

// The rule for the statuses a server answers: accepted; refused, that beacon for good; later,
// after a pause that grows; or a pause for an address or a station that is wrong, which
// keeps every beacon waiting.
TEST(SidsSharer, EveryStatusIsTakenAsTheRuleSays) {
  enum class Rule { kAccepted, kRefused, kLater, kPause };
  // 2xx is accepted. 400 and 422 refuse the beacon. 408, 425, 429, 5xx and redirects are tried
  // again after the growing pause. 401, 403, 404, 405, 410 and 413 pause all sharing, because the
  // address or the station is wrong.
  const std::pair<int, Rule> cases[] = {
      {200, Rule::kAccepted}, {201, Rule::kAccepted}, {202, Rule::kAccepted},
      {204, Rule::kAccepted}, {400, Rule::kRefused},  {422, Rule::kRefused},
      {408, Rule::kLater},    {425, Rule::kLater},    {429, Rule::kLater},
      {500, Rule::kLater},    {502, Rule::kLater},    {503, Rule::kLater},
      {301, Rule::kLater},    {302, Rule::kLater},    {307, Rule::kLater},
      {401, Rule::kPause},    {403, Rule::kPause},    {404, Rule::kPause},
      {405, Rule::kPause},    {410, Rule::kPause},    {413, Rule::kPause},
  };
  for (const auto& [status, rule] : cases) {
    SCOPED_TRACE(status);
    testing::TempDir dir;
    SidsTestServer server(
        testing::Station(),
        SidsTestServer::StatusScript([status = status](const testing::SidsRequest&, int index) {
          // Only the first request gets the status under test; the retry is answered 201.
          return index == 0 ? status : 201;
        }));
    Recorded recorded(server.url(), dir.path(), std::chrono::seconds(5),
                      [](SharerOptions& o) { o.pause = std::chrono::milliseconds(50); });
    recorded.sharer->Share(NumberedBody(1, server.url()));
    ASSERT_TRUE(WaitFor([&] { return recorded.sharer->counts().waiting == 0; }));
    recorded.sharer->Stop();
    const bool refused = rule == Rule::kRefused;
    // An accepted or refused beacon needs one request; every other rule needs a second one.
    EXPECT_EQ(server.requests().size(), rule == Rule::kAccepted || refused ? 1u : 2u);
    EXPECT_EQ(recorded.Reported(), (ShareCounts{refused ? 0u : 1u, 0, refused ? 1u : 0u}));
    // Only a pausing status sets paused in any reported state; a later try alone does not.
    EXPECT_EQ(recorded.EverPaused(), rule == Rule::kPause);
    if (rule == Rule::kPause) {
      // The message quotes the status with its text and points at SIDS_URL.
      EXPECT_NE(
          recorded.Messages().find("the server answers " + StatusText(status) + ": check SIDS_URL"),
          std::string::npos)
          << recorded.Messages();
      EXPECT_NE(recorded.Messages().find("sharing pauses with 1 beacon waiting"),
                std::string::npos);
    }
    EXPECT_TRUE(server.faults().empty()) << server.faults().front();
  }
}

TEST(SidsSharer, LiveSessionOf200BeaconsWithTheServerFailingAtRandom) {
  // The TNC sends 200 beacons of the satellite, each after its time frame, with packets of
  // other stations between them; the connection drops once in the middle.
  std::vector<testing::Bytes> blocks(2);
  testing::Bytes other = testing::NumberedBeacon(0);
  other[7] = 'X' << 1;  // "XAT1": another station's 46-byte packet
  for (int n = 0; n < 200; ++n) {
    // Beacons 0 to 119 go in the first block and 120 to 199 in the second. kDrop closes the
    // connection after a block, so the session is cut between them.
    testing::Bytes& block = blocks[n < 120 ? 0 : 1];
    for (const testing::Bytes& frame :
         {testing::KissTimeFrame(testing::NumberedTime(n)),
          testing::KissDataFrame(testing::NumberedBeacon(n)), testing::KissDataFrame(other)}) {
      block.insert(block.end(), frame.begin(), frame.end());
    }
  }
  testing::LoopbackTnc tnc(blocks, testing::LoopbackTnc::AfterBlock::kDrop);
  const std::string refusedHex = NumberedHex(77);
  // A fixed seed makes the failure script the same on every run. The mutex serialises the
  // generator across server calls.
  std::mt19937 random(13);
  std::mutex randomMutex;
  SidsTestServer server(testing::Station(), [&](const testing::SidsRequest& r, int) {
    // Beacon 77 is always refused, whatever the roll.
    if (r.fields.at("frame") == refusedHex) return SidsAction::kRefuse400;
    std::lock_guard lock(randomMutex);
    // Of 100 rolls, 10 give a 500, 5 a dropped answer, 3 a 429, and 82 an acceptance.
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
    // Packets from other sources, such as XAT1, are never shared.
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
      // Records is cleared after each feed; the test reads none of them.
      state.Records.clear();
    };
    // The decoder starts afresh after the drop between the two blocks.
    hooks.onConnectionLost = [&] { decoder.Restart(); };
    hooks.stopRequested = [&] { return stop.load(); };
    RunTncSession(*ParseHostPort(tnc.address()), hooks, log);
  });
  // 200 is reached as 199 shared plus the one refusal.
  const bool done = WaitFor([&] {
    const ShareCounts c = recorded.sharer->counts();
    return c.shared + c.refused == 200;
  });
  // The session thread ends before the sharer stops, so no Share call can follow Stop.
  stop = true;
  session.join();
  std::fclose(log);
  recorded.sharer->Stop();
  ASSERT_TRUE(done) << recorded.Messages();

  EXPECT_TRUE(server.faults().empty()) << server.faults().front();
  // The server never saw two requests at once.
  EXPECT_EQ(server.maxInFlight(), 1);
  EXPECT_EQ(recorded.Reported(), (ShareCounts{199, 0, 1}));
  const auto stored = server.stored();
  const auto dropped = server.dropped();
  std::vector<std::string> expectedOrder;
  for (int n = 0; n < 200; ++n) {
    SCOPED_TRACE(n);
    const std::string hex = NumberedHex(n);
    // A dropped answer leaves the beacon stored on the server yet unknown to the sharer, so it is
    // sent again; hence 1 + drops.
    const int drops = dropped.contains(hex) ? dropped.at(hex) : 0;
    const int times = stored.contains(hex) ? stored.at(hex) : 0;
    if (n == 77) {
      EXPECT_EQ(times, 0);
      continue;
    }
    EXPECT_EQ(times, 1 + drops) << "accepted once, again only after a dropped answer";
    expectedOrder.push_back(hex);
  }
  // firstStored lists each frame at its first storage, which must follow the order of reception.
  EXPECT_EQ(server.firstStored(), expectedOrder) << "in the order received";
  // Checks that seed 13 actually exercised the dropped-answer path.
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
    // Three requests mean at least one retry has happened after a 500 before the stop.
    ASSERT_TRUE(WaitFor([&] { return server.requests().size() >= 3; }));
    first.sharer->Stop();
    EXPECT_EQ(first.Reported(), (ShareCounts{0, 5, 0}));
  }
  // All five waiting beacons sit in one spool file.
  ASSERT_EQ(SpoolFile::List(dir.path()).size(), 1u) << "the waiting beacons stay";
  down = false;
  Recorded second(server.url(), dir.path());
  // The second sharer reports the leftover beacons when it starts.
  EXPECT_NE(second.Messages().find("5 beacons left waiting by an earlier run"), std::string::npos);
  for (int n = 5; n < 8; ++n) second.sharer->Share(NumberedBody(n, server.url()));
  ASSERT_TRUE(WaitFor([&] { return second.sharer->counts().waiting == 0; }));
  second.sharer->Stop();
  std::vector<std::string> expected;
  for (int n = 0; n < 8; ++n) expected.push_back(NumberedHex(n));
  // The five left over are sent before the three new ones.
  EXPECT_EQ(server.firstStored(), expected);
  EXPECT_EQ(second.Reported(), (ShareCounts{8, 0, 0}));
  EXPECT_TRUE(SpoolFile::List(dir.path()).empty());
}

TEST(SidsSharer, ThePauseGrowsWithFailuresInARowAndStartsShortAgain) {
  // Requests 0 to 2 fail before beacon 1 is accepted on request 3. Request 4 fails again before
  // beacon 2 is accepted on request 5.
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
    // 12 is the length of "next try in ".
    at += 12;
    pauses.push_back(messages.substr(at, messages.find('\n', at) - at));
  }
  // The pause doubles from 10 ms for each failure in a row and returns to 10 ms after an
  // acceptance.
  EXPECT_EQ(pauses, (std::vector<std::string>{"10 ms", "20 ms", "40 ms", "10 ms"}));
}

// The handler sleeps 2 s while the timeout is 30 s, so only Stop can end the request.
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
  // No handler had finished its sleep, so Stop returned without waiting for the answer.
  EXPECT_EQ(stallsEnded.load(), 0);
  // A fault had the counts say "waiting 0" after a stop with a beacon still in the spool.
  EXPECT_EQ(recorded.sharer->counts(), (ShareCounts{0, 1, 0}));
  const auto files = SpoolFile::List(dir.path());
  ASSERT_EQ(files.size(), 1u);
  std::string error;
  // Reading the spool back shows the abandoned beacon is still there to be sent.
  auto adopted = SpoolFile::Adopt(files[0], error);
  ASSERT_TRUE(adopted);
  EXPECT_EQ(adopted->TakeAdopted().waiting.size(), 1u);
}

// Fills a small tmpfs to its last byte.
void FillDisk(const fs::path& filler) {
  std::ofstream out(filler, std::ios::binary);
  const std::string block(4096, 'x');
  while (out.write(block.data(), block.size())) {
  }
  out.clear();
  for (char c = 'x'; out.put(c) && out.flush();) {
  }
}

// The beacons waiting in the spools of `folder`, as a reader finds them.
std::vector<std::string> SpooledBodies(const fs::path& folder) {
  std::vector<std::string> bodies;
  for (const fs::path& spool : SpoolFile::List(folder)) {
    for (const SpoolEntry& entry : ParseSpool(testing::ReadFile(spool)).waiting) {
      bodies.push_back(entry.body);
    }
  }
  return bodies;
}

// Fault: with the disk full, beacons were held in memory and none was sent in 10 minutes,
// though the server was up; a stop then lost them all.
TEST(SidsSharer, AFullDiskStillSendsTheBeaconsAndSpoolsThemOnceItHasRoom) {
  // A 64 KiB tmpfs is small enough to fill quickly.
  testing::ScratchMount mount(64 * 1024);
  if (!mount.ok()) GTEST_SKIP() << "needs the right to mount a tmpfs (root)";
  std::atomic<bool> up = false;
  SidsTestServer server(testing::Station(), [&](const testing::SidsRequest&, int) {
    return up ? SidsAction::kAccept : SidsAction::kFail500;
  });
  Recorded recorded(server.url(), mount.dir().path());
  const fs::path filler = mount.dir() / "filler";
  // The disk is filled only after the sharer has started, so its start is unaffected.
  FillDisk(filler);
  // Share returns false when the beacon cannot be spooled.
  EXPECT_FALSE(recorded.sharer->Share(NumberedBody(1, server.url())));
  EXPECT_FALSE(recorded.sharer->Share(NumberedBody(2, server.url())));
  // The fourth count is the two beacons held in memory.
  EXPECT_EQ(recorded.sharer->counts(), (ShareCounts{0, 2, 0, 2}));
  EXPECT_NE(recorded.Messages().find("beacons are sent from memory"), std::string::npos)
      << recorded.Messages();
  ASSERT_TRUE(WaitFor([&] { return server.requests().size() >= 2; }))
      << "sent from memory while the disk is full";

  fs::remove(filler);
  // With room again, the memory beacons are written to the spool, in their original order.
  ASSERT_TRUE(WaitFor([&] { return recorded.sharer->counts().inMemory == 0; }));
  EXPECT_EQ(
      SpooledBodies(mount.dir().path()),
      (std::vector<std::string>{NumberedBody(1, server.url()), NumberedBody(2, server.url())}))
      << "in the spool once the disk has room";
  // The server accepts only after the beacons are on disk, so the spool is what gets sent.
  up = true;
  ASSERT_TRUE(WaitFor([&] { return recorded.sharer->counts().shared == 2; }));
  recorded.sharer->Stop();
  EXPECT_EQ(server.firstStored(), (std::vector<std::string>{NumberedHex(1), NumberedHex(2)}));
  EXPECT_EQ(recorded.sharer->counts(), (ShareCounts{2, 0, 0}));
}

TEST(SidsSharer, AStopWhileTheDiskIsFullSaysWhatIsLostNeverWaiting) {
  testing::ScratchMount mount(64 * 1024);
  if (!mount.ok()) GTEST_SKIP() << "needs the right to mount a tmpfs (root)";
  SidsTestServer server(testing::Station(),
                        [](const testing::SidsRequest&, int) { return SidsAction::kFail500; });
  Recorded recorded(server.url(), mount.dir().path());
  FillDisk(mount.dir() / "filler");
  recorded.sharer->Share(NumberedBody(1, server.url()));
  recorded.sharer->Share(NumberedBody(2, server.url()));
  // The server always fails, so both beacons are still in memory when the stop comes.
  recorded.sharer->Stop();
  const ShareCounts counts = recorded.sharer->counts();
  EXPECT_EQ(counts.waiting, 0u);
  EXPECT_EQ(counts.lost, 2u);
  EXPECT_NE(recorded.Messages().find("2 beacons held in memory are lost"), std::string::npos)
      << recorded.Messages();
}

// A spool left by an earlier run, written as `lines`.
fs::path WriteLeftover(const testing::TempDir& dir, std::string_view lines,
                       std::string_view name = "sids-spool-20200101-000000000-1.txt") {
  return dir.Write(name, lines);
}

// Fault: waiting beacons went to whichever server was set now, so beacons of a test run
// could reach the real SatNOGS DB.
TEST(SidsSharer, AWaitingBeaconGoesToItsOwnServerOnly) {
  SidsTestServer a(testing::Station(),
                   [](const testing::SidsRequest&, int) { return SidsAction::kAccept; });
  SidsTestServer b(testing::Station(),
                   [](const testing::SidsRequest&, int) { return SidsAction::kAccept; });
  testing::TempDir dir;
  // Beacon 1 is for a, beacons 2 and 4 are for b, and beacon 3 has no server.
  const fs::path spool = WriteLeftover(
      dir, SpoolRecordLine(1, a.url(), NumberedBody(1, a.url())) +
               SpoolRecordLine(2, b.url(), NumberedBody(2, b.url())) +
               SpoolRecordLine(3, "", NumberedBody(3, a.url())) +  // an older spool's: no server
               SpoolRecordLine(4, b.url(), NumberedBody(4, b.url())));
  {
    // Only beacon 1 is a's; the others are reported, not sent.
    Recorded forA(a.url(), dir.path());
    ASSERT_TRUE(WaitFor([&] { return forA.sharer->counts().shared == 1; }));
    forA.sharer->Stop();
    const std::string messages = forA.Messages();
    EXPECT_NE(messages.find("2 beacons wait for " + b.url() + ", not this SIDS_URL"),
              std::string::npos)
        << messages;
    EXPECT_NE(messages.find("1 beacon of an older spool waits for an unknown server"),
              std::string::npos)
        << messages;
    // elsewhere lists b's two beacons first, then the one with an empty server.
    EXPECT_EQ(forA.sharer->state().elsewhere,
              (std::vector<WaitingElsewhere>{{b.url(), 2}, {"", 1}}));
  }
  EXPECT_EQ(a.firstStored(), std::vector<std::string>{NumberedHex(1)});
  EXPECT_TRUE(b.requests().empty());
  ASSERT_TRUE(fs::exists(spool)) << "what waits for others stays";
  {
    // Ends at the close of the block without an explicit Stop.
    Recorded forB(b.url(), dir.path());
    ASSERT_TRUE(WaitFor([&] { return forB.sharer->counts().shared == 2; }));
  }
  EXPECT_EQ(b.firstStored(), (std::vector<std::string>{NumberedHex(2), NumberedHex(4)}));
  EXPECT_EQ(a.requests().size(), 1u) << "the older spool's beacon is never sent on a guess";
  {
    // With sendUnknown, the beacon without a server goes to the current URL.
    Recorded unknownToA(a.url(), dir.path(), std::chrono::seconds(5),
                        [](SharerOptions& options) { options.sendUnknown = true; });
    ASSERT_TRUE(WaitFor([&] { return unknownToA.sharer->counts().shared == 1; }));
  }
  EXPECT_EQ(a.firstStored(), (std::vector<std::string>{NumberedHex(1), NumberedHex(3)}));
  // The spool file is removed once nothing in it waits.
  EXPECT_FALSE(fs::exists(spool)) << "nothing waits in it any more";
  EXPECT_TRUE(a.faults().empty()) << a.faults().front();
}

// Fault: Ctrl+C, then the same --share FILE again, sent every beacon still waiting twice.
TEST(SidsSharer, ABeaconAlreadyWaitingForTheServerIsNotQueuedAgain) {
  SidsTestServer server(testing::Station(),
                        [](const testing::SidsRequest&, int) { return SidsAction::kAccept; });
  testing::TempDir dir;
  std::string lines;
  for (int n = 0; n < 5; ++n)
    lines += SpoolRecordLine(n + 1, server.url(), NumberedBody(n, server.url()));
  WriteLeftover(dir, lines);
  // Beacon 4 now waits in two spools.
  WriteLeftover(dir, SpoolRecordLine(1, server.url(), NumberedBody(4, server.url())),
                "sids-spool-20200101-000000000-2.txt");  // the same beacon in another spool
  Recorded recorded(server.url(), dir.path());
  std::vector<std::string> bodies;
  for (int n = 0; n < 10; ++n) bodies.push_back(NumberedBody(n, server.url()));
  bodies.push_back(NumberedBody(7, server.url()));  // twice in one batch
  // Ten distinct beacons, one of them given twice and five already waiting, must give exactly ten
  // requests.
  recorded.sharer->Share(bodies);
  ASSERT_TRUE(WaitFor([&] { return recorded.sharer->counts().waiting == 0; }));
  recorded.sharer->Stop();
  EXPECT_EQ(server.requests().size(), 10u);
  for (const auto& [hex, times] : server.stored()) EXPECT_EQ(times, 1) << hex;
  EXPECT_TRUE(SpoolFile::List(dir.path()).empty());
}

// Fault: one flipped character lost a beacon without a word and the file was removed; a
// spool converted to CR LF lost all its beacons.
TEST(SidsSharer, DamagedLinesAreSetAsideAndCrLfReadsAsLf) {
  SidsTestServer server(testing::Station(),
                        [](const testing::SidsRequest&, int) { return SidsAction::kAccept; });
  testing::TempDir dir;
  std::vector<std::string> records;
  for (int n = 0; n < 5; ++n) {
    records.push_back(SpoolRecordLine(n + 1, server.url(), NumberedBody(n, server.url())));
  }
  std::string flipped;
  for (const std::string& r : records) flipped += r;
  // The search starts after the first two records, so it finds the third record's noradID.
  const std::size_t at = flipped.find("noradID=43880", records[0].size() + records[1].size());
  // "noradID=" is 8 characters, so at + 8 is the first digit, and 4 becomes 5.
  flipped[at + 8] = '5';  // the third beacon's noradID: 53880
  std::string crlf;
  // Each record ends in '\n', which is replaced by "\r\n".
  for (const std::string& r : records) crlf += r.substr(0, r.size() - 1) + "\r\n";
  WriteLeftover(dir, flipped, "sids-spool-20200101-000000000-1.txt");
  WriteLeftover(dir, crlf, "sids-spool-20200101-000000000-2.txt");

  Recorded recorded(server.url(), dir.path());
  ASSERT_TRUE(WaitFor([&] { return recorded.sharer->counts().waiting == 0; }));
  recorded.sharer->Stop();
  // The damaged third beacon still arrives through the CR LF copy, so all five frames are stored.
  EXPECT_EQ(server.stored().size(), 5u) << "the CR LF spool's five";
  EXPECT_EQ(server.requests().size(), 5u) << "each beacon once: the CR LF spool holds the same";
  const std::string damaged = testing::ReadFile(dir / kDamagedLogName);
  // The damaged log names the file and the line number of the flipped record.
  EXPECT_NE(damaged.find("sids-spool-20200101-000000000-1.txt line 3 ("), std::string::npos)
      << damaged;
  EXPECT_NE(damaged.find("noradID=53880"), std::string::npos) << damaged;
  EXPECT_EQ(damaged.find("-2.txt"), std::string::npos) << "CR LF lines are whole lines";
  EXPECT_NE(recorded.Messages().find("1 damaged line, set aside in"), std::string::npos)
      << recorded.Messages();
  EXPECT_TRUE(SpoolFile::List(dir.path()).empty());
}

// Fault: a 2 GB sparse spool was read whole into memory, on the window's thread.
TEST(SidsSharer, ASparseSpoolIsReadPastItsHoles) {
  SidsTestServer server(testing::Station(),
                        [](const testing::SidsRequest&, int) { return SidsAction::kAccept; });
  testing::TempDir dir;
  const std::string first = SpoolRecordLine(1, server.url(), NumberedBody(1, server.url()));
  const std::string last = SpoolRecordLine(2, server.url(), NumberedBody(2, server.url()));
  const fs::path spool = WriteLeftover(dir, first);
  // 2^31 = 2147483648 bytes.
  constexpr std::uintmax_t kHole = std::uintmax_t{1} << 31;
  // Growing the file adds zeros without writing them, so the file has a hole.
  fs::resize_file(spool, first.size() + kHole);  // 2 GiB of zeros, a hole on the disk
  std::ofstream(spool, std::ios::app) << "\n" << last;
  Recorded recorded(server.url(), dir.path());
  ASSERT_TRUE(WaitFor([&] { return recorded.sharer->counts().shared == 2; }));
  recorded.sharer->Stop();
  EXPECT_EQ(server.firstStored(), (std::vector<std::string>{NumberedHex(1), NumberedHex(2)}));
  // The damaged log gives the line's length and its first bytes as escapes.
  EXPECT_NE(testing::ReadFile(dir / kDamagedLogName)
                .find("line 2 (" + std::to_string(kHole) + " bytes) damaged: \\x00\\x00"),
            std::string::npos);
}

TEST(SidsSharer, EveryAnswerIsReportedForALedger) {
  SidsTestServer server(testing::Station(), [](const testing::SidsRequest& r, int) {
    // Beacon 2 is refused and beacon 1 accepted, giving one outcome of each kind.
    return r.fields.at("frame") == NumberedHex(2) ? SidsAction::kRefuse400 : SidsAction::kAccept;
  });
  testing::TempDir dir;
  // The sharer gets the URL with credentials; the beacons still name the plain URL.
  Recorded recorded(server.urlWithCredentials(), dir.path());
  recorded.sharer->Share(NumberedBody(1, server.url()));
  recorded.sharer->Share(NumberedBody(2, server.url()));
  ASSERT_TRUE(WaitFor([&] { return recorded.sharer->counts().waiting == 0; }));
  recorded.sharer->Stop();
  std::lock_guard lock(recorded.mutex);
  ASSERT_EQ(recorded.outcomes.size(), 2u);
  EXPECT_TRUE(recorded.outcomes[0].accepted);
  EXPECT_FALSE(recorded.outcomes[1].accepted);
  EXPECT_EQ(recorded.outcomes[1].status, 400);
  EXPECT_EQ(recorded.outcomes[0].frameHex, NumberedHex(1));
  EXPECT_EQ(recorded.outcomes[0].timestamp, "2024-03-10T09:01:00.000Z");
  // The password from the URL appears in no outcome, message or log.
  EXPECT_EQ(recorded.outcomes[0].server.find("s3cret"), std::string::npos);
  EXPECT_EQ(recorded.messages.find("s3cret"), std::string::npos) << recorded.messages;
  EXPECT_EQ(testing::ReadFile(dir / kRefusedLogName).find("s3cret"), std::string::npos);
}

// Fault: with a DNS server that never answers, turning sharing off took 8.5 s and quitting
// 10.4 s, and each try of 3 s lasted 10 s: ending a try waited for libcurl's resolver thread.
// Without the fix the probe waits minutes for the lookup; the limit is no measure of speed.
TEST(SidsSharer, StoppingDoesNotWaitForANameLookupThatNeverReturns) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a mount namespace (unshare -m)";
  // A DNS server that takes every question and answers none.
  const int silent = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(53);
  address.sin_addr.s_addr = htonl(0x7F00004D);  // 127.0.0.77
  if (::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(silent);
    GTEST_SKIP() << "port 53 of 127.0.0.77 is taken";
  }
  testing::TempDir dir;
  const fs::path resolvConf =
      dir.Write("resolv.conf", "nameserver 127.0.0.77\noptions timeout:30 attempts:5\n");
  // unshare -m gives the child its own mount namespace, where the file is bound over
  // /etc/resolv.conf for it alone. The probe is then exec'd with a data folder and a .invalid
  // host, whose name needs that server.
  const testing::ChildRun run =
      testing::RunChild({"unshare", "-m", "sh", "-c",
                         "mount --bind \"$1\" /etc/resolv.conf && exec \"$2\" \"$3\" \"$4\"", "sh",
                         resolvConf.string(), TOVRIK_STOP_PROBE, (dir / "data").string(),
                         "http://sids.tovrik.invalid:8080/api/telemetry/"},
                        std::chrono::seconds(90));
  ::close(silent);
  EXPECT_FALSE(run.timedOut) << "a stop or a try waited for the name lookup\n" << run.output;
  EXPECT_EQ(run.status, 0) << run.output;
  // libcurl names the time it measured, which may fall a little short of the limit.
  EXPECT_NE(run.output.find("Resolving timed out after"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("the stop took"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace tovrik
