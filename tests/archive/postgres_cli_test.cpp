// The command-line decoder with a team database, the real program against a real PostgreSQL
// 15 server: --sync says what it sent, and a live session with ARCHIVE_SYNC set puts the
// beacons a KISS server of the test's own sends into the team database.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "archive/database_url.h"
#include "postgres_server.h"
#include "share/loopback_tnc.h"
#include "support/fixtures.h"
#include "support/program_run.h"

namespace tovrik {
namespace {

namespace fs = std::filesystem;
using testing::LinesWithoutName;
using testing::Program;
using testing::TempDir;
using testing::WaitFor;

class TeamDatabaseCli : public testing::PostgresDatabaseTest {
 protected:
  TeamDatabaseCli() : PostgresDatabaseTest("cli") {}

  // The beacons of the team database; 0 before its tables are made.
  long TeamBeacons() const {
    if (Sql("SELECT to_regclass('public.beacon') IS NOT NULL") != std::vector<std::string>{"t"}) {
      return 0;
    }
    return std::stol(Sql("SELECT count(*) FROM beacon").at(0));
  }
  void WriteConf(std::string_view text) const {
    fs::create_directories(home_ / "cfg/tovrik-decoder");
    home_.Write("cfg/tovrik-decoder/conf.ini", text);
  }
  // Runs the program to its end; its standard error, every line of which names the program.
  std::string Run(const std::vector<std::string>& args, int expectedStatus = 0) {
    Program program(home_, args, "run" + std::to_string(++runs_));
    EXPECT_EQ(program.Wait(), expectedStatus) << program.err();
    const std::string err = program.err();
    EXPECT_EQ(LinesWithoutName(err), std::vector<std::string>{});
    return err;
  }

  TempDir home_;
  int runs_ = 0;
};

TEST_F(TeamDatabaseCli, SyncSaysWhatItSentAndARepeatSendsNothing) {
  Run({"--import", std::string(TOVRIK_EXAMPLES_DIR) + "/pass1.kss"});
  const std::string name = RedactDatabaseUrl(Url());
  EXPECT_EQ(Run({"--sync", Url()}), "tovrik-decode: " + name +
                                        ": 60 beacons sent, 60 new there\n"
                                        "tovrik-decode: synced to " +
                                        name + ": 60 beacons sent, 60 new there\n");
  EXPECT_EQ(Run({"--sync", Url()}),
            "tovrik-decode: synced to " + name + ": 0 beacons sent, 0 new there\n");
  EXPECT_EQ(TeamBeacons(), 60);
}

// ARCHIVE_SYNC: a --connect session archives what it receives and syncs every minute.
TEST_F(TeamDatabaseCli, ALiveSessionPutsWhatItReceivesIntoTheTeamDatabase) {
  constexpr int kBeacons = 150;
  WriteConf("CALLSIGN=dl1abc\nARCHIVE_SYNC=" + Url() + "\n");
  const std::string log = testing::KissLog(kBeacons);
  testing::LoopbackTnc tnc({{log.begin(), log.end()}}, testing::LoopbackTnc::AfterBlock::kKeepOpen);
  Program session(home_, {"--connect", tnc.address()}, "session");
  ASSERT_TRUE(WaitFor([&] { return session.lines() == kBeacons + 1; })) << session.err();
  // The first sync comes a minute into the session.
  EXPECT_TRUE(WaitFor([&] { return TeamBeacons() == kBeacons; }, std::chrono::seconds(150)))
      << TeamBeacons() << " beacons; " << session.err();
  EXPECT_EQ(session.Signal(SIGINT), 130);
  EXPECT_EQ(session.err(), "tovrik-decode: connected to " + tnc.address() + "\n")
      << "a sync that succeeds is silent";

  // Each of the server's beacons once, at its receive time, under our call sign and the
  // session's origin, with the values the channel table gives.
  const auto first = std::to_string(testing::kLogStart * 1000);
  const auto last = std::to_string((testing::kLogStart + kBeacons - 1) * 1000);
  EXPECT_EQ(Sql("SELECT count(DISTINCT rx_ms), min(rx_ms), max(rx_ms) FROM beacon"),
            std::vector<std::string>{std::to_string(kBeacons) + "|" + first + "|" + last});
  EXPECT_EQ(Sql("SELECT DISTINCT station, origin FROM beacon_values"),
            std::vector<std::string>{"DL1ABC|live " + tnc.address()});
  EXPECT_EQ(Sql("SELECT count(*) FROM beacon_values WHERE batt_voltage IS NULL"),
            std::vector<std::string>{"0"});
}

}  // namespace
}  // namespace tovrik
