// The sync to a team database, against a real PostgreSQL 15 server of the test's own: a sync
// repeated adds nothing, two stations syncing at once lose and double nothing, a database
// that is down only delays the sync, and no message ever holds the password.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <thread>

#include "archive/archive_import.h"
#include "archive/archive_syncer.h"
#include "archive/database_url.h"
#include "archive/store/archive_schema.h"
#include "archive_fixtures.h"
#include "decoding/channels.h"
#include "postgres_server.h"

namespace tovrik {
namespace {

namespace fs = std::filesystem;
using testing::OpenTestArchive;
using testing::TempDir;

const fs::path kExamples = TOVRIK_EXAMPLES_DIR;

class TeamDatabase : public testing::PostgresDatabaseTest {
 protected:
  TeamDatabase() : PostgresDatabaseTest("team") {}

  // An archive holding `files`, our station "DL1ABC".
  static std::unique_ptr<Archive> ArchiveOf(const fs::path& file,
                                            const std::vector<ImportInput>& inputs) {
    auto archive = OpenTestArchive(file);
    ArchiveError error;
    EXPECT_TRUE(ImportFiles(*archive, inputs, "DL1ABC", {}, error)) << error.text;
    return archive;
  }

  static SyncCounts Sync(Archive& archive, const std::string& url) {
    SyncCounts counts;
    ArchiveError error;
    EXPECT_TRUE(archive.SyncTo(url, {}, counts, error)) << error.text;
    return counts;
  }
};

TEST_F(TeamDatabase, SyncedTwiceHoldsEachBeaconOnceWithTheArchivesValues) {
  TempDir dir;
  const fs::path file = dir / "archive.sqlite";
  auto archive = ArchiveOf(file, {{kExamples / "pass1.kss", InputKind::kKiss},
                                  {kExamples / "pass3_satnogs.csv", InputKind::kSatnogs}});
  const SyncCounts first = Sync(*archive, Url());
  EXPECT_EQ(first.sent, 120u);
  EXPECT_EQ(first.added, 120u);
  const SyncCounts second = Sync(*archive, Url());
  EXPECT_EQ(second.added, 0u);
  EXPECT_EQ(Sql("SELECT count(*) FROM beacon"), std::vector<std::string>{"120"});

  // The same rows, stations, origins and values as the archive, through the same view.
  std::string columns = "rx_ms, station, origin, encode(frame, 'hex')";
  std::string sqliteColumns = "rx_ms, station, origin, lower(hex(frame))";
  for (const Channel& channel : kChannels) {
    columns += ", round(" + ChannelColumn(channel.caption) + "::numeric, 6)";
    sqliteColumns += ", printf('%.6f', " + ChannelColumn(channel.caption) + ")";
  }
  const auto team = Sql("SELECT " + columns + " FROM beacon_values ORDER BY rx_ms, station");
  const auto local = testing::Query(
      file, "SELECT " + sqliteColumns + " FROM beacon_values ORDER BY rx_ms, station");
  EXPECT_EQ(team, local);
}

// A new team database gets everything, though the archive has synced to another before.
TEST_F(TeamDatabase, ANewDatabaseGetsEverything) {
  TempDir dir;
  auto archive = ArchiveOf(dir / "archive.sqlite", {{kExamples / "pass2.kss", InputKind::kKiss}});
  EXPECT_EQ(Sync(*archive, Url()).added, 24u);
  const std::string other = database_ + "b";
  server_->Sql("postgres", "CREATE DATABASE " + other);
  EXPECT_EQ(Sync(*archive, server_->Url(other)).added, 24u);
}

// A sync stopped after the team database took a batch but before the archive noted it sends
// that batch again, and another station's archive may hold beacons the team has: the rows
// there already are skipped, the rest added.
TEST_F(TeamDatabase, BeaconsTheTeamHasAlreadyAreSkippedAndTheRestAdded) {
  TempDir dir;
  const fs::path file = dir / "first.sqlite";
  auto first = ArchiveOf(file, {{kExamples / "pass1.kss", InputKind::kKiss}});
  EXPECT_EQ(Sync(*first, Url()).added, 60u);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "DELETE FROM note WHERE key LIKE 'sync %'", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const SyncCounts again = Sync(*first, Url());
  EXPECT_EQ(again.sent, 60u);
  EXPECT_EQ(again.added, 0u);

  // The same station's pass1 again, with pass2 new to the team.
  auto second = ArchiveOf(dir / "second.sqlite", {{kExamples / "pass1.kss", InputKind::kKiss},
                                                  {kExamples / "pass2.kss", InputKind::kKiss}});
  const SyncCounts more = Sync(*second, Url());
  EXPECT_EQ(more.sent, 84u);
  EXPECT_EQ(more.added, 24u);
  EXPECT_EQ(Sql("SELECT count(*), count(DISTINCT (rx_ms, station_id, frame)) FROM beacon"),
            std::vector<std::string>{"84|84"});
}

// Two stations that heard the same pass sync at the same moment.
TEST_F(TeamDatabase, TwoArchivesSyncingAtOnceLoseAndDoubleNothing) {
  TempDir dir;
  const fs::path a = dir.Write("a.kss", testing::KissLog(20'000, 0));
  const fs::path b = dir.Write("b.kss", testing::KissLog(20'000, 50'000));
  const fs::path both = dir.Write("both.kss", testing::KissLog(30'000, 100'000));
  auto first = ArchiveOf(dir / "first.sqlite", {{a, InputKind::kKiss}, {both, InputKind::kKiss}});
  auto second = ArchiveOf(dir / "second.sqlite", {{both, InputKind::kKiss}, {b, InputKind::kKiss}});
  SyncCounts counts[2];
  std::thread one([&] { counts[0] = Sync(*first, Url()); });
  std::thread two([&] { counts[1] = Sync(*second, Url()); });
  one.join();
  two.join();
  EXPECT_EQ(counts[0].sent, 50'000u);
  EXPECT_EQ(counts[1].sent, 50'000u);
  EXPECT_EQ(counts[0].added + counts[1].added, 70'000u);
  EXPECT_EQ(Sql("SELECT count(*), count(DISTINCT (rx_ms, station_id, frame)) FROM beacon"),
            std::vector<std::string>{"70000|70000"});
  EXPECT_EQ(Sql("SELECT count(*) FROM station"), std::vector<std::string>{"1"});
}

TEST_F(TeamDatabase, ADatabaseThatIsDownOnlyDelaysTheSync) {
  TempDir dir;
  const fs::path file = dir / "archive.sqlite";
  ArchiveOf(file, {{kExamples / "pass1.kss", InputKind::kKiss}}).reset();
  std::vector<std::string> messages;
  std::mutex mutex;
  ArchiveSyncer syncer(testing::LinkedProvider(), {file, {}, Url(), {}},
                       [&](const std::string& text) {
                         const std::lock_guard lock(mutex);
                         messages.push_back(text);
                       });
  server_->Stop();
  syncer.SyncAndWait();
  syncer.SyncAndWait();
  const bool started = server_->Start();
  ASSERT_TRUE(started);
  syncer.SyncAndWait();
  EXPECT_EQ(syncer.counts().added, 60u);
  const std::lock_guard lock(mutex);
  ASSERT_EQ(messages.size(), 1u);  // said once while down
  EXPECT_NE(
      messages[0].find("the team database " + RedactDatabaseUrl(Url()) + " could not be reached"),
      std::string::npos)
      << messages[0];
  EXPECT_NE(messages[0].find("syncs them later"), std::string::npos) << messages[0];
}

// The password comes from PGPASSWORD or ~/.pgpass; whatever goes wrong, no message holds it.
TEST_F(TeamDatabase, NoMessageHoldsThePassword) {
  const std::string secret = "Hunter2-Secret-4711";
  server_->Sql("postgres", "CREATE ROLE station LOGIN PASSWORD '" + secret + "'");
  server_->Sql("postgres", "ALTER DATABASE " + database_ + " OWNER TO station");
  server_->Sql(database_, "ALTER SCHEMA public OWNER TO station");
  TempDir dir;
  auto archive = ArchiveOf(dir / "archive.sqlite", {{kExamples / "pass2.kss", InputKind::kKiss}});
  const std::string url = server_->Url(database_, "station");
  const std::string host = url.substr(url.find('?'));
  const struct {
    const char* name;
    std::string url;
    const char* environment;
    bool synced;
  } cases[] = {
      {"from PGPASSWORD", url, secret.c_str(), true},
      {"a wrong one in PGPASSWORD", url, "Wrong-Secret-0815", false},
      {"in the address", "postgresql://station:" + secret + "x@/" + database_ + host, nullptr,
       false},
      {"as a parameter", url + "&password=" + secret + "x", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.environment != nullptr) {
      ::setenv("PGPASSWORD", c.environment, 1);
    } else {
      ::unsetenv("PGPASSWORD");
    }
    SyncCounts counts;
    ArchiveError error;
    EXPECT_EQ(archive->SyncTo(c.url, {}, counts, error), c.synced) << error.text;
    for (const std::string& word : {secret, std::string("Wrong-Secret-0815")}) {
      EXPECT_EQ(error.text.find(word), std::string::npos) << error.text;
    }
    if (!c.synced) {
      EXPECT_NE(error.text.find("postgresql://station@/" + database_), std::string::npos)
          << error.text;
    }
  }
  ::unsetenv("PGPASSWORD");
  EXPECT_EQ(Sql("SELECT count(*) FROM beacon"), std::vector<std::string>{"24"});
}

}  // namespace
}  // namespace tovrik
