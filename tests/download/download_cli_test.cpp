// tovrik-decode --download, the real program with its modules against a SatNOGS DB of the
// test's own: killed with SIGKILL midway, a rerun gives the archive an uninterrupted run
// gives, and a run with nothing new asks once; the token is in none of its output.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/utc_argument.h"
#include "base/utc_time.h"
#include "download_fixtures.h"
#include "support/program_run.h"
#include "support/temp_dirs.h"

namespace tovrik {
namespace {

namespace fs = std::filesystem;
using testing::ArchivedRows;
using testing::DbAction;
using testing::DbRequest;
using testing::Expected;
using testing::kTestToken;
using testing::NumberedDbFrames;
using testing::Program;
using testing::ReadFile;
using testing::SatnogsDbServer;
using testing::TempDir;

// Fixture shared by the CLI tests: each test gets its own temporary home, which every Program run
// is started with, and one instant read from the clock that the frame times and arguments of a
// test are built from.
class DownloadCliTest : public ::testing::Test {
 protected:
  // Writes the config under the temporary home with the NORAD number and this test server's URL,
  // adding the token line only when withToken is set, then gives the file mode 0600.
  void WriteConf(const SatnogsDbServer& server, bool withToken) {
    fs::create_directories(home_ / "cfg" / "tovrik-decoder");
    const auto conf = home_.Write(
        "cfg/tovrik-decoder/conf.ini",
        "NORAD=43880\nSATNOGS_DB=" + server.url() + "\n" +
            (withToken ? std::string("SATNOGS_TOKEN=") + kTestToken + "\n" : std::string()));
    ::chmod(conf.c_str(), 0600);
  }
  // The archive file the runs are expected to fill under the temporary home; ArchivedRows reads
  // its rows back.
  fs::path Archive() const { return home_ / "data" / "tovrik-decoder" / "archive.sqlite"; }

  TempDir home_;
  const std::int64_t now_ = UnixMillisecondsNow();
};

TEST_F(DownloadCliTest, KilledMidwayARerunFinishesTheArchiveAndAQuietRunAsksOnce) {
  // 200 frames dated from five days back; 8 pages means 25 frames a page, so three whole pages
  // give the 75 checked below.
  const auto frames = NumberedDbFrames(200, now_ - 5 * 24 * 3600'000LL);  // 8 pages
  SatnogsDbServer server(frames, kTestToken);
  WriteConf(server, true);
  // Killed twice while a page is asked for: once in the first run's fourth page, once in
  // the rerun's third, the second page of the gap the first left.
  server.SetScript([](const DbRequest&, int index) {
    // Request indexes count across all runs from 0: the first run makes 0 to 3, so 3 is its fourth
    // request, and the rerun starts at 4, so 6 is its third. A held request stays unanswered,
    // which keeps the program waiting on it when it is killed.
    return index == 3 || index == 6 ? DbAction::kHold : DbAction::kAnswer;
  });
  // Starts a run, waits until the server has seen the given total of requests, held one included,
  // checks that no more came, then kills it and returns what it wrote to stderr.
  const auto killAt = [&](std::size_t requests, const std::string& name) {
    Program killed(home_, {"--download"}, name);
    testing::WaitFor([&] { return server.requests().size() >= requests; });
    EXPECT_EQ(server.requests().size(), requests) << killed.err();
    EXPECT_EQ(killed.Signal(SIGKILL), -SIGKILL);
    return killed.err();
  };
  const std::string first = killAt(4, "killed");
  EXPECT_NE(first.find("page 3: 75 frames, 75 new"), std::string::npos) << first;
  // The three answered pages survive the SIGKILL, as each was committed before the next request.
  EXPECT_EQ(ArchivedRows(Archive()).size(), 75u);  // three pages, each committed
  const std::string second = killAt(7, "killed-again");
  // One frame of that page was already archived, so 75 + 49 = 124 rows.
  EXPECT_NE(second.find("page 2: 50 frames, 49 new"), std::string::npos) << second;
  EXPECT_EQ(ArchivedRows(Archive()).size(), 124u);

  // Each rerun asks for the gap below the oldest frame reached, then for what came after
  // the first run's end.
  const auto asked = server.requests();
  const auto field = [&asked](std::size_t i, const char* name) {
    return ParseUtcArgument(asked.at(i).fields.at(name)).value_or(-1);
  };
  // The first request's start and end bound the range the first run set out to fetch.
  const std::int64_t start = field(0, "start"), end = field(0, "end");
  EXPECT_EQ(field(4, "start"), start);
  // The rerun's first request keeps the original start and ends at frames[125]'s time cut to whole
  // seconds, e.g. 1234567 ms becomes 1234000.
  EXPECT_EQ(field(4, "end"), frames[125].ms / 1000 * 1000);

  // An empty script answers every request from here on.
  server.SetScript({});
  Program rerun(home_, {"--download"}, "rerun");
  ASSERT_EQ(rerun.Wait(), 0) << rerun.err();
  EXPECT_EQ(ArchivedRows(Archive()), Expected(frames));
  // 200 - 124 = 76 frames were still missing; one more of the 77 fetched was already there.
  EXPECT_NE(rerun.err().find("SatNOGS DB: 77 frames, 76 new"), std::string::npos) << rerun.err();
  const auto finished = server.requests();
  ASSERT_EQ(finished.size(), asked.size() + 5);  // the gap's 4 pages, the new range's 1
  const auto rerunField = [&finished](std::size_t i, const char* name) {
    return ParseUtcArgument(finished.at(i).fields.at(name)).value_or(-1);
  };
  // The third run first requests the rest of the gap, from the same start to frames[76]'s second;
  // its fifth and last request starts at the first run's end.
  EXPECT_EQ(rerunField(asked.size(), "start"), start);
  EXPECT_EQ(rerunField(asked.size(), "end"), frames[76].ms / 1000 * 1000);
  EXPECT_EQ(rerunField(asked.size() + 4, "start"), end);
  EXPECT_FALSE(finished.back().fields.contains("cursor"));

  Program quiet(home_, {"--download"}, "quiet");
  ASSERT_EQ(quiet.Wait(), 0) << quiet.err();
  // A run with nothing new makes exactly one request, starting no earlier than the first run's
  // end.
  EXPECT_EQ(server.requests().size(), finished.size() + 1);
  EXPECT_GE(ParseUtcArgument(server.requests().back().fields.at("start")).value_or(-1), end);
  EXPECT_NE(quiet.err().find("the SatNOGS DB has no frames of 43880 from "), std::string::npos)
      << quiet.err();
  EXPECT_EQ(ArchivedRows(Archive()), Expected(frames));
}

TEST_F(DownloadCliTest, TheTokenIsInNoOutput) {
  const auto frames = NumberedDbFrames(30, now_ - 3600'000);
  SatnogsDbServer server(frames, kTestToken);
  // The config holds no token here; it reaches the program only through TOVRIK_SATNOGS_TOKEN.
  WriteConf(server, false);
  // Two hours back, which covers all 30 frames dated from one hour ago.
  const std::string since = "--since=" + UtcText((now_ - 2 * 3600'000) / 1000);
  const std::string env = std::string("TOVRIK_SATNOGS_TOKEN=") + kTestToken;

  Program toFile(home_, {"--download", since, "-o", (home_ / "new.csv").string()}, "file", {env});
  EXPECT_EQ(toFile.Wait(), 0) << toFile.err();
  Program toOut(home_, {"--download", since, "--full", "-o", "-"}, "stdout", {env});
  EXPECT_EQ(toOut.Wait(), 0) << toOut.err();
  Program refused(home_, {"--download", since}, "refused",
                  {"TOVRIK_SATNOGS_TOKEN=wrong" + std::string(kTestToken).substr(5)});
  EXPECT_EQ(refused.Wait(), 1);

  EXPECT_NE(toFile.err().find("token …3f9a (TOVRIK_SATNOGS_TOKEN)"), std::string::npos)
      << toFile.err();
  EXPECT_NE(refused.err().find("the SatNOGS DB refused the token: check SATNOGS_TOKEN"),
            std::string::npos);
  const std::string csv = ReadFile(home_ / "new.csv");
  // 31 line ends: the header and one per beacon.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 31) << csv;  // the header and 30 beacons
  const std::string printed = toOut.out();
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1)
      << "the second run found nothing new";

  // Every file the runs wrote, the archive included, and everything they printed.
  const std::string secret = std::string(kTestToken).substr(0, 36);
  for (const auto& entry : fs::recursive_directory_iterator(home_.path())) {
    if (!entry.is_regular_file() || entry.path().filename() == "conf.ini") continue;
    SCOPED_TRACE(entry.path().string());
    EXPECT_EQ(ReadFile(entry.path()).find(secret), std::string::npos);
  }
}

// Missing config values end with status 1 and misplaced or unknown arguments with status 2; none
// of these runs may reach the server.
TEST_F(DownloadCliTest, WhatIsMissingOrMisplacedIsSaidBeforeAnyRequest) {
  SatnogsDbServer server({}, kTestToken);
  const std::string url = "SATNOGS_DB=" + server.url() + "\n";
  const struct {
    std::vector<std::string> args;
    std::string conf;
    int status;
    std::string said;
  } cases[] = {
      {{"--download"}, url + "SATNOGS_TOKEN=abcd12345\n", 1, "NORAD, the satellite's catalogue"},
      {{"--download"}, url + "NORAD=43880\n", 1, "no SatNOGS DB token: put SATNOGS_TOKEN="},
      {{"--download", "pass1.kss"}, url, 2, "--download goes alone"},
      {{"--download", "--connect", "127.0.0.1:8001"}, url, 2, "--download goes alone"},
      {{"--download", "--import", "pass1.kss"}, url, 2, "--download goes alone"},
      {{"--download", "--no-archive"}, url, 2, "--no-archive goes with none of"},
      {{"--download", "--since", "yesterday"}, url, 2, "'yesterday' is no time"},
      {{"--since", "2024-03-10", "pass1.kss"}, url, 2, "go with --from-archive or --download"},
      {{"--download", "--token", "abcd12345"}, url, 2, "unknown option '--token'"},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    // Every case rewrites conf.ini in the same home, so no case sees an earlier case's config.
    fs::create_directories(home_ / "cfg" / "tovrik-decoder");
    ::chmod(home_.Write("cfg/tovrik-decoder/conf.ini", c.conf).c_str(), 0600);
    Program program(home_, c.args, "run" + std::to_string(run++));
    EXPECT_EQ(program.Wait(), c.status);
    EXPECT_NE(program.err().find(c.said), std::string::npos) << program.err();
  }
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace tovrik
