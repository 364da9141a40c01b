// The command-line decoder's archive, the real program with its module: --import says what
// was new, a plain conversion grows no database, --from-archive writes a range, a damaged
// archive is said and the run goes on, and a live session killed with SIGKILL keeps what it
// had received more than a second before.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive_fixtures.h"
#include "share/loopback_tnc.h"
#include "support/program_run.h"
#include "support/temp_dirs.h"

namespace tovrik {
namespace {

namespace fs = std::filesystem;
using testing::CommittedBeacons;
using testing::CountBeacons;
using testing::LinesWithoutName;
using testing::Program;
using testing::Query;
using testing::ReadFile;
using testing::TempDir;
using testing::WaitFor;

const fs::path kExamples = TOVRIK_EXAMPLES_DIR;

class ArchiveCli : public ::testing::Test {
 protected:
  // Runs the program to its end; its standard error.
  std::string Run(const std::vector<std::string>& args, int expectedStatus = 0) {
    Program program(home_, args, "run" + std::to_string(++runs_));
    EXPECT_EQ(program.Wait(), expectedStatus) << program.err();
    out_ = program.out();
    const std::string err = program.err();
    EXPECT_EQ(LinesWithoutName(err), std::vector<std::string>{}) << "every line names the program";
    return err;
  }
  void WriteConf(std::string_view text) const {
    fs::create_directories(home_ / "cfg/tovrik-decoder");
    home_.Write("cfg/tovrik-decoder/conf.ini", text);
  }
  fs::path ArchiveFile() const { return home_ / "data/tovrik-decoder/archive.sqlite"; }

  TempDir home_;
  std::string out_;  // of the last run
  int runs_ = 0;
};

std::string Example(const char* name) { return (kExamples / name).string(); }

TEST_F(ArchiveCli, AFileImportedTwiceAddsNothingTheSecondTimeAndSaysSo) {
  const std::string pass1 = Example("pass1.kss");
  const std::string pass2 = Example("pass2.kss");
  EXPECT_EQ(Run({"--import", pass1}),
            "tovrik-decode: " + pass1 + ": 60 beacons, 60 new in the archive\n");
  EXPECT_EQ(Run({"--import", pass1, pass2}),
            "tovrik-decode: " + pass1 + ": 60 beacons, 0 new in the archive\ntovrik-decode: " +
                pass2 + ": 24 beacons, 24 new in the archive\n");
  EXPECT_TRUE(out_.empty()) << "--import writes no CSV";
  EXPECT_EQ(CountBeacons(ArchiveFile()), 84);
}

// A plain conversion maps neither SQLite nor libpq: the module is loaded when a run archives.
TEST_F(ArchiveCli, APlainConversionLoadsNoDatabaseLibrary) {
  for (const bool archive : {false, true}) {
    SCOPED_TRACE(archive ? "--archive" : "plain");
    std::vector<std::string> args{Example("pass1.kss"), "-o", "-"};
    if (archive) args.insert(args.begin(), "--archive");
    Program program(home_, args, archive ? "archive" : "plain", {"LD_DEBUG=files"});
    EXPECT_EQ(program.Wait(), 0);
    const std::string loaded = program.err();
    for (const char* library : {"libsqlite3.so", "libpq.so", "tovrik-archive.so"}) {
      EXPECT_EQ(loaded.find(library) != std::string::npos, archive) << library;
    }
  }
}

// Scripts that convert files must not grow a database by surprise.
TEST_F(ArchiveCli, OnlyAConversionAskedToArchivesItsFiles) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* conf;
    int status;
    std::int64_t archived;  // -1: no archive file
  } cases[] = {
      {"a plain conversion", {"-o", "-"}, "", 0, -1},
      {"--archive", {"--archive", "-o", "-"}, "", 0, 60},
      {"--archive with ARCHIVE=off: the command says more than the default",
       {"--archive", "-o", "-"},
       "ARCHIVE=off\n",
       0,
       60},
      {"--archive with --no-archive", {"--archive", "--no-archive"}, "", 2, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home_ / "data");
    WriteConf(c.conf);
    std::vector<std::string> args = c.args;
    args.push_back(Example("pass1.kss"));
    const std::string err = Run(args, c.status);
    if (c.archived < 0) {
      EXPECT_FALSE(fs::exists(ArchiveFile())) << err;
    } else {
      EXPECT_EQ(CountBeacons(ArchiveFile()), c.archived) << err;
      EXPECT_NE(err.find("pass1.kss: 60 beacons, 60 new in the archive"), std::string::npos) << err;
    }
    if (c.status == 0) {
      EXPECT_EQ(std::count(out_.begin(), out_.end(), '\n'), 61) << err;
    }
  }
}

TEST_F(ArchiveCli, FromArchiveWritesTheRangeAsTheFilesWouldBe) {
  Run({"--import", Example("pass1.kss"), Example("pass2.kss")});
  Run({Example("pass2.kss"), "-o", "-"});
  const std::string pass2Csv = out_;

  const struct {
    const char* name;
    std::vector<std::string> range;
    std::size_t lines;
    const char* status;
  } cases[] = {
      {"everything", {}, 85, "tovrik-decode: archive 2018-12-22 … 2024-03-10: 84 beacons\n"},
      {"one day",
       {"--since", "2024-03-10", "--until", "2024-03-10"},
       25,
       "tovrik-decode: archive 2024-03-10 … 2024-03-10: 24 beacons\n"},
      {"ISO ends, both included",
       {"--since", "2018-12-22T20:15:33Z", "--until", "2018-12-22 20:35:13"},
       61,
       "tovrik-decode: archive 2018-12-22 … 2018-12-22: 60 beacons\n"},
      {"after the last", {"--since", "2024-03-10T09:47:44Z"}, 1, ": no beacons"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"--from-archive"};
    args.insert(args.end(), c.range.begin(), c.range.end());
    const std::string err = Run(args);
    EXPECT_EQ(static_cast<std::size_t>(std::count(out_.begin(), out_.end(), '\n')), c.lines);
    EXPECT_NE(err.find(c.status), std::string::npos) << err;
  }
  Run({"--from-archive", "--since", "2024-03-10"});
  EXPECT_EQ(out_, pass2Csv) << "the same lines as the file gives";
  const fs::path csv = home_ / "range.csv";
  const std::string toFile = Run({"--from-archive", "--since", "2024-03-10", "-o", csv.string()});
  EXPECT_EQ(ReadFile(csv), pass2Csv);
  EXPECT_NE(toFile.find("tovrik-decode: " + csv.string() + " has been written (24 beacons)\n"),
            std::string::npos)
      << toFile;
  const std::string unique = Run({"--from-archive", "--unique"});
  EXPECT_NE(unique.find(" duplicates merged\n"), std::string::npos) << unique;

  const std::string bad = Run({"--from-archive", "--since", "yesterday"}, 2);
  EXPECT_NE(bad.find("'yesterday' is no time"), std::string::npos) << bad;
}

// Not SQLite, or damaged: said once, naming the file, which stays as it was; the conversion
// goes on.
TEST_F(ArchiveCli, AnArchiveThatCannotBeUsedIsSaidOnceAndTheRunGoesOn) {
  fs::create_directories(ArchiveFile().parent_path());
  const std::string garbage(5000, 'x');
  home_.Write("data/tovrik-decoder/archive.sqlite", garbage);
  const std::string err = Run({"--archive", Example("pass1.kss"), "-o", "-"});
  EXPECT_EQ(std::count(out_.begin(), out_.end(), '\n'), 61);
  const std::string name = ArchiveFile().string();
  ASSERT_NE(err.find(name), std::string::npos) << err;
  EXPECT_EQ(err.find(name, err.find(name) + 1), std::string::npos) << "said once: " << err;
  EXPECT_NE(err.find("going on without the archive"), std::string::npos) << err;
  EXPECT_EQ(ReadFile(ArchiveFile()), garbage);

  const std::string imported = Run({"--import", Example("pass1.kss")}, 1);
  EXPECT_NE(imported.find(name), std::string::npos) << imported;
  EXPECT_EQ(ReadFile(ArchiveFile()), garbage);
}

// A live session archives once a second: killed with SIGKILL, it has lost nothing it had
// received a second and more before, and its archive is whole.
TEST_F(ArchiveCli, ALiveSessionKilledKeepsWhatCameASecondBefore) {
  WriteConf("CALLSIGN=dl1abc\n");
  const std::string log = testing::KissLog(200);
  std::vector<std::vector<std::uint8_t>> blocks(2);
  const std::size_t half = log.size() / 2;  // each beacon is the same length: 100 a block
  blocks[0].assign(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(half));
  blocks[1].assign(log.begin() + static_cast<std::ptrdiff_t>(half), log.end());
  testing::LoopbackTnc tnc(blocks, testing::LoopbackTnc::AfterBlock::kKeepOpen);
  {
    Program first(home_, {"--connect", tnc.address()}, "first");
    ASSERT_TRUE(WaitFor([&] { return first.lines() == 101; })) << first.err();
    // Committed while the session runs, whatever the machine's load: opening the archive
    // may take longer than the second a session holds beacons in memory.
    ASSERT_TRUE(WaitFor([&] { return CommittedBeacons(ArchiveFile()) == 100; })) << first.err();
    EXPECT_EQ(first.Signal(SIGKILL), -SIGKILL);
  }
  EXPECT_EQ(CountBeacons(ArchiveFile()), 100);
  {
    Program second(home_, {"--connect", tnc.address()}, "second");
    ASSERT_TRUE(WaitFor([&] { return second.lines() == 101; })) << second.err();
    EXPECT_EQ(second.Signal(SIGKILL), -SIGKILL);  // at once: the last second may be lost
  }
  EXPECT_EQ(Query(ArchiveFile(), "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  const std::int64_t kept = CountBeacons(ArchiveFile());
  EXPECT_GE(kept, 100);
  EXPECT_LE(kept, 200);
  // Only the server's beacons, each once, under our call sign and the session's origin.
  const auto first = std::to_string(testing::kLogStart * 1000);
  const auto last = std::to_string((testing::kLogStart + 199) * 1000);
  EXPECT_EQ(Query(ArchiveFile(),
                  "SELECT count(*) FROM beacon WHERE rx_ms BETWEEN " + first + " AND " + last),
            std::vector<std::string>{std::to_string(kept)});
  EXPECT_EQ(Query(ArchiveFile(),
                  "SELECT DISTINCT s.name, o.name FROM beacon b JOIN station s ON "
                  "s.id = b.station_id JOIN origin o ON o.id = b.origin_id"),
            std::vector<std::string>{"DL1ABC|live " + tnc.address()});
}

// Live sessions archive by default; ARCHIVE=off or --no-archive turn that off.
TEST_F(ArchiveCli, ALiveSessionArchivesUnlessTurnedOff) {
  const struct {
    const char* name;
    const char* conf;
    const char* flag;
    std::int64_t archived;  // -1: no archive file
  } cases[] = {
      {"by default", "", nullptr, 5},
      {"ARCHIVE=off", "ARCHIVE=off\n", nullptr, -1},
      {"--no-archive", "", "--no-archive", -1},
  };
  const std::string log = testing::KissLog(5);
  testing::LoopbackTnc tnc(std::vector<std::vector<std::uint8_t>>(3, {log.begin(), log.end()}),
                           testing::LoopbackTnc::AfterBlock::kKeepOpen);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home_ / "data");
    WriteConf(c.conf);
    std::vector<std::string> args{"--connect", tnc.address()};
    if (c.flag != nullptr) args.insert(args.begin(), c.flag);
    Program program(home_, args, c.name);
    ASSERT_TRUE(WaitFor([&] { return program.lines() == 6; })) << program.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // written once a second
    EXPECT_EQ(program.Signal(SIGINT), 130) << program.err();
    if (c.archived < 0) {
      EXPECT_FALSE(fs::exists(ArchiveFile())) << program.err();
    } else {
      EXPECT_EQ(CountBeacons(ArchiveFile()), c.archived) << program.err();
    }
  }
}

}  // namespace
}  // namespace tovrik
