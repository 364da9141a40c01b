// Archiving files and live sessions: a file read twice adds nothing, the archive gives back
// the records the load gave, a file not read whole adds nothing (a kill -9 in the middle
// included), and several writers at once lose nothing.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <tuple>

#include "archive/archive_import.h"
#include "archive/archive_load.h"
#include "archive/live_archive.h"
#include "archive_fixtures.h"
#include "decoding/kiss_reader.h"
#include "decoding/satnogs_csv_reader.h"

namespace tovrik {
namespace {

namespace fs = std::filesystem;
using testing::CountBeacons;
using testing::OpenTestArchive;
using testing::TempDir;

const fs::path kExamples = TOVRIK_EXAMPLES_DIR;

// A record as the archive can give it back: every field, the station by name.
using RecordKey =
    std::tuple<std::string, std::string, int, long long, std::array<std::uint8_t, 7>, std::string>;

// A tuple so keys can be sorted and compared whole; decoded files and archive reads are both
// reduced to this form.
RecordKey KeyOf(const TelemetryRecord& r, const LoadState& state, std::string_view own) {
  // Records of kOwnStation take the name passed as `own`. The archive side passes "(none)", so a
  // record read back as kOwnStation would not match the file side's "DL1ABC".
  const std::string_view station =
      r.Station() == kOwnStation ? own : state.stations.Name(r.Station());
  return {std::string(state.Callsigns(r)),
          std::string(state.RxTime(r)),
          r.RxMillis().value_or(0),
          r.ObcSeconds() ? static_cast<long long>(*r.ObcSeconds()) : -1LL,
          r.Values.raw,
          std::string(station)};
}

// Sorted so the comparison ignores the order in which records were loaded or read.
std::vector<RecordKey> Keys(const LoadState& state, std::string_view own) {
  std::vector<RecordKey> keys;
  for (const TelemetryRecord& r : state.Records) keys.push_back(KeyOf(r, state, own));
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Collects the report of each file from the import's callback; `stop` is passed on unchanged, and
// a failed import fails the test.
std::vector<FileImport> Import(Archive& archive, const std::vector<ImportInput>& inputs,
                               const std::function<bool()>& stop = {}) {
  std::vector<FileImport> files;
  ArchiveError error;
  EXPECT_TRUE(ImportFiles(
      archive, inputs, "DL1ABC",
      [&](const ImportInput&, const FileImport& f) { files.push_back(f); }, error, stop))
      << error.text;
  return files;
}

TEST(ArchiveImport, AFileReadTwiceAddsNothingAndSaysSo) {
  TempDir dir;
  auto archive = OpenTestArchive(dir / "archive.sqlite");
  LoadState load;
  // Decoding the file directly gives the count the import must report.
  const std::uint64_t beacons = DecodeKissFile(kExamples / "pass1.kss", load).beacons;
  ASSERT_GT(beacons, 0u);
  const std::vector<ImportInput> pass1{{kExamples / "pass1.kss", InputKind::kKiss}};
  const auto first = Import(*archive, pass1);
  const auto second = Import(*archive, pass1);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(first[0].added, beacons);
  // The second import reads every beacon again but finds each one already filed.
  EXPECT_EQ(second[0].added, 0u);
  EXPECT_EQ(second[0].read.beacons, beacons);
  EXPECT_EQ(ImportText("pass1.kss", second[0]),
            "pass1.kss: " + std::to_string(beacons) + " beacons, 0 new in the archive");
  EXPECT_EQ(CountBeacons(dir / "archive.sqlite"), static_cast<std::int64_t>(beacons));
}

// What "Open from Archive" shows must be what the files showed: every field of every record,
// the receive time's milliseconds and each export line's observer included.
TEST(ArchiveImport, GivesBackTheRecordsTheLoadGave) {
  // pass3 appears both as KISS and as a SatNOGS export, so the same beacons arrive twice from
  // different readers.
  const std::vector<ImportInput> inputs{
      {kExamples / "pass1.kss", InputKind::kKiss},
      {kExamples / "binary_times.kss", InputKind::kKiss},
      {kExamples / "pass3.kss", InputKind::kKiss},
      {kExamples / "pass3_satnogs.csv", InputKind::kSatnogs},
      {kExamples / "satnogs_export.csv", InputKind::kSatnogs},
      {kExamples / "pass2.kss", InputKind::kKiss},
  };
  LoadState loaded;
  for (const ImportInput& input : inputs) {
    if (input.kind == InputKind::kKiss) {
      ASSERT_TRUE(DecodeKissFile(input.path, loaded).ok());
    } else {
      ASSERT_TRUE(DecodeSatnogsCsv(input.path, loaded).ok());
    }
  }
  std::vector<RecordKey> expected = Keys(loaded, "DL1ABC");
  // `expected` is sorted, so unique drops duplicates: a beacon loaded from two files is one row in
  // the archive.
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  // Guards against a comparison that passes only because both sides are nearly empty.
  ASSERT_GT(expected.size(), 100u);

  TempDir dir;
  auto archive = OpenTestArchive(dir / "archive.sqlite");
  Import(*archive, inputs);
  ArchiveLoad load;
  ArchiveError error;
  ASSERT_TRUE(ReadArchiveLoad(*archive, EverythingRange(), load, error)) << error.text;
  EXPECT_EQ(Keys(load.state, "(none)"), expected);
  // In the order of receive times.
  EXPECT_TRUE(std::is_sorted(load.state.Records.begin(), load.state.Records.end(),
                             [&](const TelemetryRecord& a, const TelemetryRecord& b) {
                               // The receive times are compared as text, as the load state gives
                               // them.
                               return load.state.RxTime(a) < load.state.RxTime(b);
                             }));
}

TEST(ArchiveImport, AFileNotReadWholeAddsNothing) {
  TempDir dir;
  const fs::path big = dir.Write("big.kss", testing::KissLog(40'000));  // over one read block
  auto archive = OpenTestArchive(dir / "archive.sqlite");
  // Asked before each file and after each block read: the third time is inside big.kss.
  int asked = 0;
  // Traced: call 1 comes before missing.kss, which opens no blocks; call 2 before big.kss; call 3
  // after big.kss's first block returns true and stops it. pass1.kss is never reached.
  const auto files = Import(*archive,
                            {{dir / "missing.kss", InputKind::kKiss},
                             {big, InputKind::kKiss},
                             {kExamples / "pass1.kss", InputKind::kKiss}},
                            [&] { return ++asked >= 3; });
  // Stopped while reading big.kss: the missing file is said, big.kss leaves nothing.
  ASSERT_EQ(files.size(), 2u);
  // The missing file is reported as not opened rather than ending the whole import.
  EXPECT_FALSE(files[0].read.opened);
  EXPECT_FALSE(files[1].archived);
  // Zero: big.kss was stopped before commit and pass1.kss never began.
  EXPECT_EQ(CountBeacons(dir / "archive.sqlite"), 0);
}

// A program killed in the middle of an import leaves the archive as it was, and usable.
TEST(ArchiveImport, KilledInTheMiddleLeavesNothingOfThatFile) {
  TempDir dir;
  const fs::path big = dir.Write("big.kss", testing::KissLog(40'000));
  const fs::path file = dir / "archive.sqlite";
  OpenTestArchive(file).reset();
  {
    auto archive = OpenTestArchive(file);
    // pass1.kss is committed first, so `before` is nonzero and the check below shows that earlier
    // rows survive the kill.
    Import(*archive, {{kExamples / "pass1.kss", InputKind::kKiss}});
  }
  const std::int64_t before = CountBeacons(file);
  // The pipe lets the child tell the parent that it is inside the transaction before being killed.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // The child opens its own archive after the fork, so it shares no SQLite connection with the
    // parent.
    auto archive = OpenTestArchive(file);
    ArchiveError error;
    const std::vector<ImportInput> inputs{{big, InputKind::kKiss}};
    int blocks = 0;
    // The stop callback serves as a hook counting blocks; it never asks to stop, and pause() waits
    // until the kill arrives.
    ImportFiles(*archive, inputs, "DL1ABC", {}, error, [&] {
      if (++blocks == 3) {  // well into the transaction
        const char byte = 1;
        (void)!::write(ready[1], &byte, 1);
        ::pause();
      }
      return false;
    });
    ::_exit(0);
  }
  char byte = 0;
  // The parent blocks until the child's byte arrives, so SIGKILL lands after three blocks,
  // mid-transaction. SIGKILL runs no handlers in the child, so only SQLite's own recovery can undo
  // the partial write.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(CountBeacons(file), before);
  // integrity_check gives the single row "ok" for a sound file.
  EXPECT_EQ(testing::Query(file, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  auto archive = OpenTestArchive(file);
  const auto files = Import(*archive, {{big, InputKind::kKiss}});
  ASSERT_EQ(files.size(), 1u);
  // All 40 000 count as new, so none of the killed child's rows were committed.
  EXPECT_EQ(files[0].added, 40'000u);
}

// A live session's beacons, one transaction a second.
class LiveFeed {
 public:
  explicit LiveFeed(LiveArchive& archive) : archive_(archive) {}
  void Beacon(std::uint32_t n, std::int64_t second) {
    // frame_ keeps the frame the record was decoded from, for the copy below; texts_ is reused
    // across beacons.
    const TelemetryRecord record =
        DecodeBeacon(frame_ = testing::NumberedFrame(n), testing::RxTimeText(second), texts_);
    // One byte longer than a beacon: byte 0 stays zero and the frame fills the rest.
    std::array<std::uint8_t, kBeaconLength + 1> kiss{};
    std::copy(frame_.begin(), frame_.end(), kiss.begin() + 1);
    archive_.OnBeacon(DecodedBeacon{record, texts_, kiss});
  }

 private:
  LiveArchive& archive_;
  RecordTexts texts_;
  BeaconFrame frame_{};
};

// A 100 ms interval makes the live session write often while other writers hold the file.
LiveArchive::Options LiveOptions(const fs::path& file) {
  LiveArchive::Options options;
  options.file = file;
  options.origin = "live 127.0.0.1:8001";
  options.station = "DL1ABC";
  options.interval = std::chrono::milliseconds(100);
  return options;
}

// The window, a live session and an import write at once: each waits its turn and nothing is
// lost. Three processes, one of them a live session writing several times a second.
TEST(ArchiveWriters, SeveralProgramsAtOnceLoseNothing) {
  TempDir dir;
  const fs::path file = dir / "archive.sqlite";
  // Distinct starting numbers keep a, b and shared from containing the same frames, so the final
  // total is a plain sum.
  const fs::path a = dir.Write("a.kss", testing::KissLog(10'000, 0));
  const fs::path b = dir.Write("b.kss", testing::KissLog(10'000, 100'000));
  const fs::path shared = dir.Write("shared.kss", testing::KissLog(2'000, 200'000));
  // Each child exits 1 if any expectation in it failed; _exit skips the atexit handlers and static
  // destructors the child inherited from the parent.
  const auto spawn = [&](const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
      body();
      ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    return child;
  };
  const auto importer = [&](const fs::path& own) {
    return [&, own] {
      // A 30 s busy timeout, well above the fixture's default, lets each importer wait for the
      // others instead of failing as locked.
      auto archive = OpenTestArchive(file, 30'000);
      Import(*archive, {{own, InputKind::kKiss}});
      // Both importers bring shared.kss; its 2 000 beacons must be counted once.
      Import(*archive, {{shared, InputKind::kKiss}});
    };
  };
  // The live child sends 300 beacons at times clear of the logs, sleeping 15 ms every 20 beacons
  // so its writes spread over several intervals.
  std::vector<pid_t> children{spawn(importer(a)), spawn(importer(b)), spawn([&] {
                                std::vector<std::string> messages;
                                {
                                  LiveArchive live(
                                      testing::LinkedProvider(), LiveOptions(file),
                                      [&](const std::string& m) { messages.push_back(m); });
                                  LiveFeed feed(live);
                                  for (std::uint32_t n = 0; n < 300; ++n) {
                                    feed.Beacon(1'000'000 + n, testing::kLogStart + 300'000 + n);
                                    if (n % 20 == 0)
                                      std::this_thread::sleep_for(std::chrono::milliseconds(15));
                                  }
                                }
                                // Any fault message from the live session would mean a write was
                                // refused rather than waited for.
                                EXPECT_TRUE(messages.empty());
                              })};
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // 22 300: a and b, shared once, and the 300 live beacons.
  EXPECT_EQ(CountBeacons(file), 10'000 + 10'000 + 2'000 + 300);
}

TEST(LiveArchive, WritesWhatCameBeforeItEnds) {
  TempDir dir;
  const fs::path file = dir / "archive.sqlite";
  std::vector<std::string> messages;
  {
    auto options = LiveOptions(file);
    options.interval = std::chrono::hours(1);  // only Flush and the end write
    LiveArchive live(testing::LinkedProvider(), options,
                     [&](const std::string& m) { messages.push_back(m); });
    LiveFeed feed(live);
    feed.Beacon(1, testing::kLogStart);
    feed.Beacon(2, testing::kLogStart + 1);
    // Flush writes the beacons received so far without waiting for the interval.
    live.Flush();
    EXPECT_EQ(live.written(), 2u);
    EXPECT_EQ(CountBeacons(file), 2);
    // Beacon 3 is written only when the session ends at the close of this scope.
    feed.Beacon(3, testing::kLogStart + 2);
  }
  EXPECT_EQ(CountBeacons(file), 3);
  EXPECT_TRUE(messages.empty());
  // Every live row is filed under the configured station and origin.
  EXPECT_EQ(testing::Query(file, "SELECT DISTINCT station, origin FROM beacon_values"),
            std::vector<std::string>{"DL1ABC|live 127.0.0.1:8001"});
}

TEST(LiveArchive, SaysAFaultOnceAndTheSessionGoesOn) {
  TempDir dir;
  // A plain file named like a folder, so the archive path beneath it can never be created.
  dir.Write("not-a-folder", "x");
  std::vector<std::string> messages;
  LiveArchive live(testing::LinkedProvider(), LiveOptions(dir / "not-a-folder" / "archive.sqlite"),
                   [&](const std::string& m) { messages.push_back(m); });
  LiveFeed feed(live);
  // Three beacons, each followed by a Flush, give three attempts; the fault must be said once.
  for (std::uint32_t n = 0; n < 3; ++n) {
    feed.Beacon(n, testing::kLogStart + n);
    live.Flush();
  }
  EXPECT_TRUE(live.failed());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find((dir / "not-a-folder" / "archive.sqlite").string()), std::string::npos)
      << messages[0];
}

}  // namespace
}  // namespace tovrik
