// Sharing from the command-line decoder: the dry run on the example log, the settings from
// conf.ini and flags, usage errors, a log shared to a server of the test's own, what waits
// for which server, the exit status, credentials never shown, and the real program: killed
// in the middle of a live session and started again, on a full disk, and mapping the HTTP
// module only when it shares.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "base/version.h"
#include "decode_cli.h"
#include "loopback_tnc.h"
#include "share/spool_file.h"
#include "share/spool_format.h"
#include "share_fixtures.h"
#include "support/child_run.h"
#include "support/cli_run.h"

extern char** environ;

namespace tovrik {
namespace {

namespace fs = std::filesystem;
using testing::NumberedHex;
using testing::SidsAction;
using testing::SidsTestServer;

const std::string kPass1 = std::string(TOVRIK_EXAMPLES_DIR) + "/pass1.kss";

// The decoder in the test's own process, its HTTP client too.
testing::CliRun Decode(const std::vector<std::string>& args,
                       const std::function<bool()>& stopRequested = {}) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = RunDecode(args, out, err, ".", stopRequested, testing::InProcessHttp());
  return {status, testing::Drain(out), testing::Drain(err)};
}

// The last line of `text`.
std::string LastLine(const std::string& text) {
  const std::size_t end = text.ends_with('\n') ? text.size() - 1 : text.size();
  const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1));
}

// The user's folders point into a temporary folder for the test's time.
class ShareCli : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name,
                          value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("XDG_CONFIG_HOME", (dir_ / "cfg").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
  }
  void WriteConf(std::string_view text) {
    fs::create_directories(dir_ / "cfg/tovrik-decoder");
    dir_.Write("cfg/tovrik-decoder/conf.ini", text);
  }
  fs::path DataFolder() const { return dir_ / "data/tovrik-decoder"; }

  testing::TempDir dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

std::vector<std::string> Station(const std::string& url = "") {
  std::vector<std::string> args{"--norad", "43880", "--callsign", "dl1abc",         "--lat",
                                "48.1372", "--lon", "-11.5761",   "--sat-callsign", "SAT1"};
  if (!url.empty()) args.insert(args.end(), {"--sids-url", url});
  return args;
}

std::vector<std::string> Args(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The lines written to `file` so far, read without moving the writer's position.
std::size_t LineCount(std::FILE* file) {
  std::size_t lines = 0;
  char buffer[4096];
  off_t at = 0;
  for (ssize_t n; (n = ::pread(fileno(file), buffer, sizeof buffer, at)) > 0; at += n) {
    lines += static_cast<std::size_t>(std::count(buffer, buffer + n, '\n'));
  }
  return lines;
}

// The dry run's blocks: "POST URL", then name=value lines, then an empty line.
std::vector<std::map<std::string, std::string>> Blocks(const std::string& out) {
  std::vector<std::map<std::string, std::string>> blocks(1);
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) {
      blocks.emplace_back();
    } else if (line.starts_with("POST ")) {
      blocks.back()["POST"] = line.substr(5);
    } else {
      blocks.back()[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
  }
  blocks.pop_back();
  return blocks;
}

TEST_F(ShareCli, DryRunOnTheExampleLogPrintsFieldsAServerAccepts) {
  const auto run = Decode(Args({"--share", "--dry-run"}, Args(Station(), {kPass1})));
  ASSERT_EQ(run.status, 0) << run.err;
  // Every beacon of the log, with the receive time the CSV export gives it.
  const auto csv = Decode({"-o", "-", kPass1});
  std::vector<std::string> times;
  std::istringstream lines(csv.out);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) times.push_back(line.substr(0, 19));
  const auto blocks = Blocks(run.out);
  ASSERT_EQ(blocks.size(), times.size());
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks.front().at("timestamp"), "2018-12-22T20:15:33.000Z");
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& b = blocks[i];
    EXPECT_EQ(b.size(), 9u);
    EXPECT_EQ(b.at("POST"), "https://db.satnogs.org/api/telemetry/");
    EXPECT_EQ(b.at("noradID"), "43880");
    EXPECT_EQ(b.at("source"), "DL1ABC");
    EXPECT_EQ(b.at("timestamp"), times[i].substr(0, 10) + "T" + times[i].substr(11) + ".000Z");
    EXPECT_TRUE(std::regex_match(b.at("frame"), std::regex("[0-9A-F]{92}")));
    EXPECT_EQ(b.at("locator"), "longLat");
    EXPECT_EQ(b.at("longitude"), "11.5761W");  // west of Greenwich: no minus sign, a W
    EXPECT_EQ(b.at("latitude"), "48.1372N");
    EXPECT_EQ(b.at("version"), std::string(kProgramVersion));
  }
  EXPECT_NE(
      run.err.find("dry run: " + std::to_string(blocks.size()) + " requests printed, nothing sent"),
      std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(DataFolder())) << "a dry run keeps no spool";
}

TEST_F(ShareCli, SettingsComeFromConfIniAndFlagsWin) {
  WriteConf(
      "sids_url = http://Example.org/Api/Telemetry/\r\nNORAD=1\r\nCALLSIGN=DL1ABC\r\n"
      "LATITUDE=-33.8688\r\nLONGITUDE=151.2093\r\nSAT_CALLSIGN=SAT1\r\n");
  const auto run = Decode({"--share", "--dry-run", "--norad=43880", kPass1});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto blocks = Blocks(run.out);
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks[0].at("POST"), "http://Example.org/Api/Telemetry/");
  EXPECT_EQ(blocks[0].at("noradID"), "43880");
  EXPECT_EQ(blocks[0].at("latitude"), "33.8688S");
  EXPECT_EQ(blocks[0].at("longitude"), "151.2093E");
}

// Fault: of a conf.ini longer than 64 KiB the line cut there counted: "NORAD=43880" cut to
// "NORAD=438" shared beacons as noradID=438, without a word.
TEST_F(ShareCli, ALineCutAt64KiBIsIgnoredAndSaid) {
  std::string text = "CALLSIGN=DL1ABC\nLATITUDE=48.1372\nLONGITUDE=-11.5761\nSAT_CALLSIGN=SAT1\n";
  text += std::string(64 * 1024 - text.size() - 10, '#') + "\nNORAD=43880\n";  // "NORAD=438"
  WriteConf(text);
  const auto run = Decode({"--share", "--dry-run", kPass1});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  const std::string conf = (dir_ / "cfg/tovrik-decoder/conf.ini").string();
  EXPECT_NE(run.err.find("tovrik-decode: " + conf +
                         ": cut at 64 KiB; what follows its last whole line is ignored\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("sharing needs settings that are missing: NORAD"), std::string::npos)
      << run.err;
}

TEST_F(ShareCli, BadOrMissingSettingsAreUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--share", kPass1},
       "sharing needs settings that are missing: NORAD, CALLSIGN, LATITUDE, LONGITUDE, "
       "SAT_CALLSIGN"},
      {Args({"--share", "--dry-run", "--norad", "0"}, Args(Station(), {kPass1})),
       "NORAD: '0' is not a catalogue number"},  // though a later flag sets it again
      {Args({"--share"}, Args(Station(), {"--lat", "91", kPass1})),
       "LATITUDE: '91' is not a number of degrees"},
      {Args({"--share"}, Args(Station(), {"--callsign", "no call", kPass1})),
       "CALLSIGN: 'no call' is not a call sign"},
      {Args({"--share"}, Args(Station(), {"--sids-url", "ftp://x/", kPass1})),
       "is not an http:// or https:// address"},
      {{"--dry-run", kPass1}, "--dry-run and the sharing settings go with --share"},
      {{"--norad", "5", kPass1}, "go with --share"},
      {Args({"--share", "-o", "x.csv"}, Args(Station(), {kPass1})), "writes no CSV"},
      {Args({"--share"}, Args(Station(), {"export.csv"})), "is a SatNOGS export"},
      {{"--share", "--norad"}, "--norad needs a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const auto run = Decode(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(DataFolder()));
  }
}

TEST_F(ShareCli, SharesALogsBeaconsThatCarryReceiveTimes) {
  using testing::Bytes;
  Bytes other = testing::NumberedBeacon(9);
  other[7] = 'X' << 1;
  const Bytes log = testing::Concat({
      testing::KissDataFrame(testing::NumberedBeacon(0)),  // no receive time yet
      testing::KissTimeFrame(testing::NumberedTime(1)),
      testing::KissDataFrame(testing::NumberedBeacon(1)),
      testing::KissDataFrame(other),
      testing::KissTimeFrame("2024-13-01 00:00:00"),  // no calendar time
      testing::KissDataFrame(testing::NumberedBeacon(2)),
      testing::KissTimeFrame(testing::NumberedTime(3)),
      testing::KissDataFrame(testing::NumberedBeacon(3)),
  });
  const fs::path file = dir_.Write("pass.kss", log);
  SidsTestServer server(testing::Station(), [](const testing::SidsRequest& r, int) {
    return r.fields.at("frame") == NumberedHex(3) ? SidsAction::kRefuse400 : SidsAction::kAccept;
  });
  const auto run = Decode(Args({"--share"}, Args(Station(server.url()), {file.string()})));
  EXPECT_EQ(run.status, 1) << "a refusal is an error for a cron job\n" << run.err;
  EXPECT_NE(run.err.find("pass.kss: 5 beacons, 2 to share (2 without a receive time, 1 from "
                         "other call signs)"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("shared 1, waiting 0, refused 1"), std::string::npos) << run.err;
  EXPECT_EQ(LastLine(run.err), "tovrik-decode: 1 beacon was refused; the server's answers are in " +
                                   (DataFolder() / "sids-refused.log").string());
  EXPECT_EQ(server.firstStored(), std::vector<std::string>{NumberedHex(1)});
  EXPECT_TRUE(server.faults().empty()) << server.faults().front();
  EXPECT_NE(testing::ReadFile(DataFolder() / "sids-refused.log").find(NumberedHex(3)),
            std::string::npos);
  EXPECT_TRUE(SpoolFile::List(DataFolder()).empty());
}

// Fault: a text time frame longer than a KISS frame is kept gave the file reader its receive
// time, but --share FILE lost it, and counted its beacon as one without a receive time.
TEST_F(ShareCli, ATimeFrameTooLongToKeepStillGivesASharedBeaconItsTime) {
  const std::string longTime = testing::NumberedTime(0) + " " + std::string(70'000, 'x');
  const fs::path file =
      dir_.Write("long.kss", testing::Concat({testing::KissTimeFrame(longTime),
                                              testing::KissDataFrame(testing::NumberedBeacon(0))}));
  const auto run = Decode(Args({"--share", "--dry-run"}, Args(Station(), {file.string()})));
  ASSERT_EQ(run.status, 0) << run.err;
  const auto blocks = Blocks(run.out);
  ASSERT_EQ(blocks.size(), 1u) << run.err;
  EXPECT_EQ(blocks[0].at("timestamp"), "2024-03-10T09:00:00.000Z");
  EXPECT_NE(run.err.find("long.kss: 1 beacons, 1 to share (0 without a receive time"),
            std::string::npos)
      << run.err;
}

TEST_F(ShareCli, LiveDryRunPrintsTheRequestsBesideTheCsv) {
  testing::Bytes block;
  for (int n = 0; n < 2; ++n) {
    for (const auto& f : {testing::KissTimeFrame(testing::NumberedTime(n)),
                          testing::KissDataFrame(testing::NumberedBeacon(n))}) {
      block.insert(block.end(), f.begin(), f.end());
    }
  }
  testing::LoopbackTnc tnc({block}, testing::LoopbackTnc::AfterBlock::kKeepOpen);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::atomic<bool> stop = false;
  int status = -1;
  std::thread run([&] {
    status = RunDecode(
        Args({"--no-archive", "--connect", tnc.address(), "--share", "--dry-run"}, Station()), out,
        err, ".", [&] { return stop.load(); }, testing::InProcessHttp());
  });
  testing::WaitFor([&] { return LineCount(out) == 3; });
  stop = true;
  run.join();
  const std::string csv = testing::Drain(out), messages = testing::Drain(err);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3) << csv;
  EXPECT_EQ(csv.find("noradID"), std::string::npos) << "standard output carries the CSV only";
  const auto blocks = Blocks(messages.substr(messages.find("POST ")));
  ASSERT_GE(blocks.size(), 2u) << messages;
  EXPECT_EQ(blocks[1].at("timestamp"), "2024-03-10T09:01:00.000Z");
  EXPECT_EQ(blocks[1].at("frame"), NumberedHex(1));
  EXPECT_NE(messages.find("dry run: 2 requests printed, nothing sent"), std::string::npos);
  EXPECT_FALSE(fs::exists(DataFolder()));
}

// The real program as a child process, its output in files.
class Child {
 public:
  // tovrik-decode with `args`.
  Child(const std::vector<std::string>& args, const fs::path& out, const fs::path& err)
      : Child(Args({TOVRIK_DECODE_BINARY}, args), out, err, true) {}
  // A whole command line, its program looked up on the PATH.
  Child(const std::vector<std::string>& command, const fs::path& out, const fs::path& err, bool) {
    std::vector<char*> argv;
    for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  pid_t pid() const { return pid_; }
  ~Child() {
    if (pid_ > 0) Signal(SIGKILL);
  }
  // Sends `signal` and waits; the exit status, or -signal when killed.
  int Signal(int signal) {
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
};

std::size_t LineCount(const fs::path& file) {
  const std::string text = testing::ReadFile(file);
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST_F(ShareCli, KilledInTheMiddleOfALiveSessionTheRestartDeliversTheRest) {
  std::vector<testing::Bytes> blocks(2);  // 100 beacons for each run of the program
  for (int n = 0; n < 200; ++n) {
    auto& block = blocks[n / 100];
    for (const auto& f : {testing::KissTimeFrame(testing::NumberedTime(n)),
                          testing::KissDataFrame(testing::NumberedBeacon(n))}) {
      block.insert(block.end(), f.begin(), f.end());
    }
  }
  testing::LoopbackTnc tnc(blocks, testing::LoopbackTnc::AfterBlock::kKeepOpen);
  std::atomic<bool> slow = true;
  SidsTestServer server(testing::Station(), [&](const testing::SidsRequest& r, int index) {
    if (r.fields.at("frame") == NumberedHex(10)) return SidsAction::kRefuse400;
    if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(20));  // kill in the middle
    return index % 41 == 5   ? SidsAction::kFail500
           : index % 37 == 7 ? SidsAction::kDrop
                             : SidsAction::kAccept;
  });
  const auto args =
      Args({"--no-archive", "--connect", tnc.address(), "--share"}, Station(server.url()));
  {
    Child first(args, dir_ / "out1.txt", dir_ / "err1.txt");
    ASSERT_TRUE(testing::WaitFor([&] {
      return LineCount(dir_ / "out1.txt") == 101 && server.storedCount() >= 30;
    })) << testing::ReadFile(dir_ / "err1.txt");
    EXPECT_EQ(first.Signal(SIGKILL), -SIGKILL);
  }
  const std::size_t storedAtKill = server.storedCount();
  ASSERT_LT(storedAtKill, 99u) << "killed in the middle";
  slow = false;
  Child second(args, dir_ / "out2.txt", dir_ / "err2.txt");
  // Done when the server has every beacon and the program has noted every answer.
  const auto nothingWaits = [&] {
    for (const fs::path& spool : SpoolFile::List(DataFolder())) {
      if (!ParseSpool(testing::ReadFile(spool)).waiting.empty()) return false;
    }
    return true;
  };
  const bool done = testing::WaitFor([&] { return server.storedCount() == 199 && nothingWaits(); });
  EXPECT_EQ(second.Signal(SIGINT), 130);  // stopped at once, its counts said
  ASSERT_TRUE(done) << testing::ReadFile(dir_ / "err2.txt");

  const std::string err = testing::ReadFile(dir_ / "err2.txt");
  EXPECT_NE(err.find("beacons left waiting by an earlier run are sent first"), std::string::npos);
  EXPECT_NE(err.find(", waiting 0, refused 0"), std::string::npos) << err;
  EXPECT_TRUE(server.faults().empty()) << server.faults().front();
  EXPECT_EQ(server.maxInFlight(), 1);
  const auto stored = server.stored();
  const auto dropped = server.dropped();
  int sentAgain = 0;  // without a dropped answer: the one in flight at the kill
  for (int n = 0; n < 200; ++n) {
    SCOPED_TRACE(n);
    const std::string hex = NumberedHex(n);
    const int times = stored.contains(hex) ? stored.at(hex) : 0;
    const int drops = dropped.contains(hex) ? dropped.at(hex) : 0;
    if (n == 10) {
      EXPECT_EQ(times, 0);
      continue;
    }
    EXPECT_GE(times, 1 + drops);
    sentAgain += times - 1 - drops;
  }
  EXPECT_LE(sentAgain, 1);
  EXPECT_NE(testing::ReadFile(DataFolder() / "sids-refused.log").find(NumberedHex(10)),
            std::string::npos);
  // Stopped at once, the program may leave its spool behind, but nothing waits in it.
  for (const fs::path& spool : SpoolFile::List(DataFolder())) {
    EXPECT_TRUE(ParseSpool(testing::ReadFile(spool)).waiting.empty()) << spool;
  }
}

// A KISS log of `count` numbered beacons, each after its time frame.
fs::path NumberedLog(const testing::TempDir& dir, int count, int first = 0) {
  testing::Bytes log;
  for (int n = first; n < first + count; ++n) {
    log = testing::Concat({log, testing::KissTimeFrame(testing::NumberedTime(n)),
                           testing::KissDataFrame(testing::NumberedBeacon(n))});
  }
  return dir.Write("pass-" + std::to_string(first) + ".kss", log);
}

// Fault: Ctrl+C on 100 beacons left 69 waiting; the same --share FILE again sent 169, so the
// server got 201 requests for 100 beacons. Without the archive, what the server took is known
// nowhere: the rerun sends it again, but what waits only once.
TEST_F(ShareCli, ARerunOfAnInterruptedShareDoesNotDoubleWhatWaits) {
  const fs::path log = NumberedLog(dir_, 100);
  std::atomic<bool> failing = true;
  SidsTestServer server(testing::Station(), [&](const testing::SidsRequest&, int index) {
    // The server fails for a while after 31 beacons, and the stop comes then: a request in
    // flight at the stop is one it did not take.
    return failing && index >= 31 ? SidsAction::kFail500 : SidsAction::kAccept;
  });
  const auto args = Args({"--share", "--no-archive"}, Args(Station(server.url()), {log.string()}));
  const auto first = Decode(args, [&] { return server.requests().size() > 31; });
  EXPECT_EQ(first.status, 1);
  ASSERT_EQ(server.storedCount(), 31u);
  EXPECT_NE(first.err.find("69 beacons wait in the spool; sharing sends them next time"),
            std::string::npos)
      << first.err;
  failing = false;
  const auto second = Decode(args);
  EXPECT_EQ(second.status, 0) << second.err;
  // What waited once, then what the server had already taken again.
  const auto stored = server.stored();
  ASSERT_EQ(stored.size(), 100u);
  for (int n = 0; n < 100; ++n) EXPECT_EQ(stored.at(NumberedHex(n)), n < 31 ? 2 : 1) << n;
  EXPECT_TRUE(server.faults().empty()) << server.faults().front();
  EXPECT_FALSE(fs::exists(DataFolder() / "archive.sqlite"));
}

// Fault: Ctrl+C on 100 beacons and the same --share FILE again gave the server 131 requests:
// the 69 that waited, then the 31 it had taken already. The archive's ledger knows those.
TEST_F(ShareCli, ARerunOfAnInterruptedShareSendsOnlyTheRest) {
  const fs::path log = NumberedLog(dir_, 100);
  std::atomic<bool> failing = true;
  SidsTestServer server(testing::Station(), [&](const testing::SidsRequest&, int index) {
    // The server fails for a while after 31 beacons, and Ctrl+C comes then: no request it
    // took is in flight, so each beacon it took is one the program has heard it take.
    return failing && index >= 31 ? SidsAction::kFail500 : SidsAction::kAccept;
  });
  const auto args = Args({"--share"}, Args(Station(server.url()), {log.string()}));
  {
    Child first(args, dir_ / "out1.txt", dir_ / "err1.txt");
    ASSERT_TRUE(testing::WaitFor([&] { return server.requests().size() > 31; }))
        << testing::ReadFile(dir_ / "err1.txt");
    EXPECT_EQ(first.Signal(SIGINT), 130) << testing::ReadFile(dir_ / "err1.txt");
  }
  ASSERT_EQ(server.storedCount(), 31u);
  EXPECT_NE(testing::ReadFile(dir_ / "err1.txt").find("69 beacons wait in the spool"),
            std::string::npos)
      << testing::ReadFile(dir_ / "err1.txt");
  failing = false;
  const std::size_t firstRequests = server.requests().size();
  const auto second =
      testing::RunChild(Args({TOVRIK_DECODE_BINARY}, args), std::chrono::minutes(2));
  EXPECT_EQ(second.status, 0) << second.output;
  EXPECT_NE(second.output.find("31 already shared with " + server.url() + ", not sent again"),
            std::string::npos)
      << second.output;
  EXPECT_EQ(server.requests().size() - firstRequests, 69u) << second.output;
  // Each beacon was taken once: 100 accepted requests in all.
  const auto stored = server.stored();
  EXPECT_EQ(stored.size(), 100u);
  EXPECT_TRUE(
      std::all_of(stored.begin(), stored.end(), [](const auto& s) { return s.second == 1; }));
  EXPECT_TRUE(server.faults().empty()) << server.faults().front();
}

// The ledger holds what a finished share took. With the archive off it is neither read nor
// written: that run shares everything again, and the next one still knows only the first.
TEST_F(ShareCli, TheLedgerSkipsWhatTheServerTookUnlessTheArchiveIsOff) {
  const fs::path log = NumberedLog(dir_, 5);
  SidsTestServer server(testing::Station(),
                        [](const testing::SidsRequest&, int) { return SidsAction::kAccept; });
  const auto args = Args({"--share"}, Args(Station(server.url()), {log.string()}));
  const auto run = [&](const std::vector<std::string>& more) {
    const auto child =
        testing::RunChild(Args(Args({TOVRIK_DECODE_BINARY}, more), args), std::chrono::minutes(2));
    EXPECT_EQ(child.status, 0) << child.output;
    return child.output;
  };
  const std::string already = "5 already shared with " + server.url();
  EXPECT_EQ(run({}).find(already), std::string::npos);
  EXPECT_EQ(server.requests().size(), 5u);
  EXPECT_EQ(run({"--no-archive"}).find(already), std::string::npos);
  EXPECT_EQ(server.requests().size(), 10u);
  const std::string third = run({});
  EXPECT_NE(third.find(already), std::string::npos) << third;
  EXPECT_NE(third.find("shared 0, waiting 0, refused 0"), std::string::npos) << third;
  EXPECT_EQ(server.requests().size(), 10u);
}

// Beacons an earlier run left waiting in its spool, that the server has accepted since (or
// whose answer was noted but the run stopped before its spool was): neither --share nor
// --send-waiting-to sends them again, and the spool is done with them.
TEST_F(ShareCli, WaitingBeaconsTheServerTookBeforeAreNotSentAgain) {
  SidsTestServer server(testing::Station(),
                        [](const testing::SidsRequest&, int) { return SidsAction::kAccept; });
  const auto run = [&](const std::vector<std::string>& args) {
    const auto child =
        testing::RunChild(Args({TOVRIK_DECODE_BINARY}, args), std::chrono::minutes(2));
    EXPECT_EQ(child.status, 0) << child.output;
    return child.output;
  };
  run(Args({"--share"}, Args(Station(server.url()), {NumberedLog(dir_, 3).string()})));
  ASSERT_EQ(server.requests().size(), 3u);

  // Beacons 0 to 2 were accepted; 3 and 4 are new, for this server and for an unknown one.
  std::string lines;
  int seq = 0;
  for (int n : {0, 1, 2, 3})
    lines += SpoolRecordLine(++seq, server.url(), testing::NumberedBody(n, ""));
  for (int n : {1, 4}) lines += SpoolRecordLine(++seq, "", testing::NumberedBody(n, ""));
  dir_.Write("data/tovrik-decoder/sids-spool-20200101-000000000-1.txt", lines);

  const std::string shared =
      run(Args({"--share"}, Args(Station(server.url()), {NumberedLog(dir_, 0).string()})));
  EXPECT_NE(shared.find("3 already shared with " + server.url() + ", not sent again"),
            std::string::npos)
      << shared;
  EXPECT_EQ(server.requests().size(), 4u) << shared;
  const std::string sent =
      run({"--share", "--send-waiting-to", server.url(), "--callsign", "dl1abc"});
  EXPECT_NE(sent.find("1 already shared with " + server.url() + ", not sent again"),
            std::string::npos)
      << sent;
  EXPECT_EQ(server.requests().size(), 5u) << sent;
  const auto stored = server.stored();
  for (int n = 0; n < 5; ++n) EXPECT_EQ(stored.at(NumberedHex(n)), 1) << n;
  EXPECT_TRUE(SpoolFile::List(DataFolder()).empty());
}

TEST_F(ShareCli, WaitingBeaconsAreListedSentAndSetAsidePerServer) {
  SidsTestServer a(testing::Station(),
                   [](const testing::SidsRequest&, int) { return SidsAction::kAccept; });
  SidsTestServer b(testing::Station(),
                   [](const testing::SidsRequest&, int) { return SidsAction::kAccept; });
  fs::create_directories(DataFolder());
  std::string lines;
  int seq = 0;
  for (int n : {1, 2}) lines += SpoolRecordLine(++seq, a.url(), testing::NumberedBody(n, ""));
  lines += SpoolRecordLine(++seq, b.urlWithCredentials(), testing::NumberedBody(3, ""));
  for (int n : {4, 5}) lines += SpoolRecordLine(++seq, "", testing::NumberedBody(n, ""));
  dir_.Write("data/tovrik-decoder/sids-spool-20200101-000000000-1.txt", lines);
  const std::string bShown = "http://***@" + b.url().substr(7);

  auto run = Decode({"--share", "--waiting"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> known{"2 " + a.url() + "\n", "1 " + bShown + "\n"};
  std::sort(known.begin(), known.end(), [](const std::string& x, const std::string& y) {
    return x.substr(2) < y.substr(2);  // by address; the unknown server last
  });
  EXPECT_EQ(run.out, known[0] + known[1] + "2 unknown\n");
  EXPECT_NE(run.err.find("--share --send-waiting-to URL sends them"), std::string::npos) << run.err;

  // A run for server A sends A's two only, and says what waits for others.
  run = Decode(Args({"--share"}, Args(Station(a.url()), {NumberedLog(dir_, 0).string()})));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(a.firstStored(), (std::vector<std::string>{NumberedHex(1), NumberedHex(2)}));
  EXPECT_NE(run.err.find("1 beacon waits for " + bShown + ", not this SIDS_URL"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("2 beacons of an older spool wait for an unknown server"),
            std::string::npos)
      << run.err;

  run = Decode({"--share", "--discard-waiting", bShown});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("1 beacon waiting for " + bShown + " set aside in"), std::string::npos)
      << run.err;
  EXPECT_NE(testing::ReadFile(DataFolder() / "sids-discarded.log").find(NumberedHex(3)),
            std::string::npos);
  EXPECT_EQ(Decode({"--share", "--waiting"}).out, "2 unknown\n");

  run = Decode({"--share", "--send-waiting-to", a.url(), "--sids-timeout", "5"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(a.firstStored(), (std::vector<std::string>{NumberedHex(1), NumberedHex(2),
                                                       NumberedHex(4), NumberedHex(5)}));
  EXPECT_TRUE(b.requests().empty());
  run = Decode({"--share", "--waiting"});
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("no beacons wait in"), std::string::npos);
  EXPECT_TRUE(SpoolFile::List(DataFolder()).empty());
  for (const char* log : {"sids-discarded.log", "sids-refused.log"}) {
    EXPECT_EQ(testing::ReadFile(DataFolder() / log).find("s3cret"), std::string::npos) << log;
  }
  EXPECT_EQ(Decode({"--share", "--waiting", "x.kss"}).status, 2);
  EXPECT_EQ(Decode({"--share", "--waiting", "--discard-waiting", "unknown"}).status, 2);
}

// --share FILE does not wait through a pause or for a web page: it ends with the beacons
// waiting, the reason, and exit status 1.
TEST_F(ShareCli, AShareOfFilesEndsOnAnAnswerThatNeedsTheUser) {
  struct Case {
    int status;
    std::string reason;
  };
  const Case cases[] = {
      {404, "sharing ended waiting: the server answers 404 Not Found: check SIDS_URL"},
      {401, "the server answers 401 Unauthorized: check SIDS_URL"},
      {200, "the server answers 200 OK with a web page (HTML)"},
  };
  const fs::path log = NumberedLog(dir_, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    fs::remove_all(DataFolder());
    const auto server =
        c.status == 200
            ? std::make_unique<SidsTestServer>(
                  testing::Station(),
                  [](const testing::SidsRequest&, int) { return SidsAction::kHtml200; })
            : std::make_unique<SidsTestServer>(
                  testing::Station(), SidsTestServer::StatusScript([&](const testing::SidsRequest&,
                                                                       int) { return c.status; }));
    const auto run = Decode(Args({"--share"}, Args(Station(server->url()), {log.string()})));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("shared 0, waiting 3, refused 0"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("3 beacons wait in the spool; sharing sends them next time"),
              std::string::npos)
        << run.err;
    EXPECT_NE(LastLine(run.err).find(c.reason), std::string::npos) << run.err;
  }
}

// Fault: a server that refused all 24 beacons left exit status 0, and a cron job never knew.
// A user and password in SIDS_URL were printed in the messages and in sids-refused.log.
TEST_F(ShareCli, RefusalsEndWithExitStatus1AndCredentialsAreNeverShown) {
  SidsTestServer server(testing::Station(),
                        [](const testing::SidsRequest&, int) { return SidsAction::kRefuse400; });
  const fs::path log = NumberedLog(dir_, 4);
  const auto run =
      Decode(Args({"--share"}, Args(Station(server.urlWithCredentials()), {log.string()})));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("shared 0, waiting 0, refused 4"), std::string::npos) << run.err;
  EXPECT_NE(LastLine(run.err).find("4 beacons were refused"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("http://***@127.0.0.1:"), std::string::npos) << run.err;
  const auto dryRun = Decode(
      Args({"--share", "--dry-run"}, Args(Station(server.urlWithCredentials()), {log.string()})));
  const std::string refused = testing::ReadFile(DataFolder() / "sids-refused.log");
  EXPECT_NE(refused.find(NumberedHex(3)), std::string::npos);
  for (const std::string* text : {&run.out, &run.err, &refused, &dryRun.out, &dryRun.err}) {
    EXPECT_EQ(text->find("s3cret"), std::string::npos) << *text;
  }
  EXPECT_EQ(server.requests().size(), 4u) << "the server got the credentials all the same";
}

// Binary time frames carry the receive time's milliseconds; they reach the request.
TEST_F(ShareCli, MillisecondsOfABinaryTimeFrameReachTheTimestamp) {
  testing::Bytes time{0x09};
  const std::uint64_t millis = 1748786527250;  // 2025-06-01 14:02:07.250
  for (int shift = 56; shift >= 0; shift -= 8)
    time.push_back(static_cast<std::uint8_t>(millis >> shift));
  const fs::path file = dir_.Write(
      "binary.kss", testing::Concat({testing::kFend, testing::KissEscape(time), testing::kFend,
                                     testing::KissDataFrame(testing::NumberedBeacon(0)),
                                     testing::KissTimeFrame("2025-06-01 14:02:08"),
                                     testing::KissDataFrame(testing::NumberedBeacon(1))}));
  const auto run = Decode(Args({"--share", "--dry-run"}, Args(Station(), {file.string()})));
  ASSERT_EQ(run.status, 0) << run.err;
  const auto blocks = Blocks(run.out);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].at("timestamp"), "2025-06-01T14:02:07.250Z");
  EXPECT_EQ(blocks[1].at("timestamp"), "2025-06-01T14:02:08.000Z");
  // The CSV keeps its text.
  const auto csv = Decode({"-o", "-", file.string()});
  EXPECT_NE(csv.out.find("\n2025-06-01 14:02:07;"), std::string::npos) << csv.out;
}

// The libraries a running program has mapped.
std::string MappedFiles(pid_t pid) {
  return testing::ReadFile("/proc/" + std::to_string(pid) + "/maps");
}

// A plain decode never maps libcurl and its TLS libraries; a run that shares loads them from
// the module.
TEST_F(ShareCli, OnlyARunThatSharesMapsTheHttpModule) {
  testing::Bytes block;
  for (int n = 0; n < 3; ++n) {
    block = testing::Concat({block, testing::KissTimeFrame(testing::NumberedTime(n)),
                             testing::KissDataFrame(testing::NumberedBeacon(n))});
  }
  SidsTestServer server(testing::Station(),
                        [](const testing::SidsRequest&, int) { return SidsAction::kAccept; });
  for (const bool share : {false, true}) {
    SCOPED_TRACE(share);
    testing::LoopbackTnc tnc({block}, testing::LoopbackTnc::AfterBlock::kKeepOpen);
    std::vector<std::string> args{"--connect", tnc.address()};
    if (share) args = Args(Args(args, {"--share"}), Station(server.url()));
    const fs::path out = dir_ / "out.txt";
    Child child(args, out, dir_ / "err.txt");
    ASSERT_TRUE(testing::WaitFor([&] {
      return LineCount(out) == 4 && (!share || server.storedCount() == 3);
    })) << testing::ReadFile(dir_ / "err.txt");
    const std::string maps = MappedFiles(child.pid());
    EXPECT_EQ(child.Signal(SIGTERM), 143);
    EXPECT_EQ(maps.find("tovrik-http.so") != std::string::npos, share) << maps;
    EXPECT_EQ(maps.find("libcurl") != std::string::npos, share);
    EXPECT_EQ(maps.find("libssl") != std::string::npos, share);
  }
}

// Fault: live sharing into a full data folder held the beacons in memory, sent none in 10
// minutes though the server was up, and SIGTERM lost all 6,043. The program runs in a mount
// namespace of its own on a tmpfs it fills, so that nothing leaks.
TEST_F(ShareCli, AFullDiskDuringALiveShareLosesNothingWhileTheServerAnswers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a mount namespace (unshare -m) and tmpfs";
  testing::Bytes block;
  for (int n = 0; n < 100; ++n) {
    block = testing::Concat({block, testing::KissTimeFrame(testing::NumberedTime(n)),
                             testing::KissDataFrame(testing::NumberedBeacon(n))});
  }
  testing::LoopbackTnc tnc({block}, testing::LoopbackTnc::AfterBlock::kKeepOpen);
  SidsTestServer server(testing::Station(),
                        [](const testing::SidsRequest&, int) { return SidsAction::kAccept; });
  const fs::path data = dir_ / "data";
  fs::create_directories(data);
  const std::vector<std::string> command =
      Args({"unshare", "-m", "sh", "-c",
            "mount -t tmpfs -o size=64k tmpfs \"$1\" && mkdir \"$1/tovrik-decoder\" && "
            "{ cat /dev/zero > \"$1/filler\" 2>/dev/null; shift; exec \"$@\"; }",
            "sh", data.string(), TOVRIK_DECODE_BINARY, "--no-archive", "--connect", tnc.address(),
            "--share"},
           Station(server.url()));
  Child child(command, dir_ / "out.txt", dir_ / "err.txt", true);
  const bool all = testing::WaitFor(
      [&] { return server.storedCount() == 100 && LineCount(dir_ / "out.txt") == 101; });
  // The server's answer to the last beacon reaches the program a moment after it is stored.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(child.Signal(SIGTERM), 143);
  const std::string err = testing::ReadFile(dir_ / "err.txt");
  ASSERT_TRUE(all) << err;
  EXPECT_NE(err.find("No space left on device; beacons are sent from memory"), std::string::npos)
      << err;
  EXPECT_NE(err.find("shared 100, waiting 0, refused 0"), std::string::npos) << err;
  EXPECT_EQ(err.find("lost"), std::string::npos) << err;
  EXPECT_TRUE(fs::is_empty(data)) << "the tmpfs was the program's own";
}

}  // namespace
}  // namespace tovrik
