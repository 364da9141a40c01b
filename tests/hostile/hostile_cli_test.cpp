// Hostile inputs and failing outputs through the command-line decoder and the export
// writers: each must end with a clear message naming the file and what failed, the right
// exit status, no crash or hang, and no earlier file damaged.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "base/atomic_file.h"
#include "decode_cli.h"
#include "decoding/kiss_reader.h"
#include "export/tlm_report.h"
#include "support/cli_run.h"
#include "support/fixtures.h"

namespace tovrik {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::Concat;
using testing::kFend;
using testing::KissDataFrame;
using testing::KissTimeFrame;
using testing::TempDir;
using testing::WorkedExample;

using testing::CliRun;
using testing::Decode;
using testing::Drain;

// The decoder run in a child process that has dropped root for the unprivileged "nobody";
// nullopt when the child could not drop it.
std::optional<CliRun> DecodeAsNobody(std::vector<std::string> args) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
    const int status = RunDecode(args, out, err);
    std::fflush(nullptr);
    ::_exit(status);
  }
  int wstatus = 0;
  if (child < 0 || ::waitpid(child, &wstatus, 0) != child || !WIFEXITED(wstatus) ||
      WEXITSTATUS(wstatus) == 99) {
    std::fclose(out);
    std::fclose(err);
    return std::nullopt;
  }
  return CliRun{WEXITSTATUS(wstatus), Drain(out), Drain(err)};
}

const std::string kTime = "2018-12-22 20:15:33";
const std::string kHeader =
    "time;Batt Voltage;Batt Current;3V3 Bus Current;5V Bus Current;COMM Temperature;"
    "EPS Temperature;Battery Temperature;\r\n";
const std::string kExampleValues = "7.5;120.0;100.0;50.0;21.3;-2.3;10.0;\r\n";

Bytes RandomBytes(std::size_t count, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(count);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// Writes `count` bytes of `fill` after `head`, in pieces, without holding them in memory.
fs::path WriteBig(const fs::path& file, std::string_view head, std::size_t count, char fill,
                  std::string_view tail = {}) {
  std::ofstream out(file, std::ios::binary);
  out << head;
  const std::string piece(std::size_t{1} << 20, fill);
  for (std::size_t left = count; left > 0;) {
    const std::size_t n = std::min(left, piece.size());
    out.write(piece.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  out << tail;
  return file;
}

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// One row of the input table: the file it makes, what the decoder must say and do.
struct InputCase {
  const char* name;
  std::function<fs::path(const TempDir&)> make;
  int status;
  std::string errHas;  // after "FILE" in the message
  std::string out;     // the whole CSV written to standard output; empty: not checked
};

std::vector<InputCase> InputCases() {
  const Bytes beacon = Concat({KissTimeFrame(kTime), KissDataFrame(WorkedExample())});
  const std::string beaconLine = testing::SatnogsLine(kTime, WorkedExample());
  return {
      {"an empty KISS log", [](const TempDir& d) { return d.Write("empty.kss", ""); }, 0,
       ": 0 beacons", kHeader},
      {"an empty SatNOGS export", [](const TempDir& d) { return d.Write("empty.csv", ""); }, 0,
       ": 0 beacons", kHeader},
      {"random bytes as a KISS log",
       [](const TempDir& d) { return d.Write("noise.kss", RandomBytes(1 << 20, 1)); }, 0, ": ", ""},
      {"random bytes as a SatNOGS export",
       [](const TempDir& d) { return d.Write("noise.csv", RandomBytes(1 << 20, 2)); }, 0, ": ", ""},
      {"a KISS log that ends inside an escape",
       [=](const TempDir& d) {
         return d.Write("cut.kss", Concat({beacon, {0xC0, 0x00, 0x41, 0xDB}}));
       },
       0, ": 1 beacons", kHeader + kTime + ";" + kExampleValues},
      {"a KISS log cut inside a beacon (still being written)",
       [=](const TempDir& d) {
         Bytes log = Concat({beacon, beacon});
         log.resize(log.size() - 20);
         return d.Write("growing.kss", log);
       },
       0, ": 1 beacons", kHeader + kTime + ";" + kExampleValues},
      {"a frame of 10 MB between two beacons",
       [=](const TempDir& d) {
         return WriteBig(d / "huge_frame.kss", AsText(beacon) + '\0', 10u << 20, 'A',
                         AsText(Concat({kFend, KissDataFrame(WorkedExample())})));
       },
       0, ": 2 beacons (1 frames too long to read were skipped)",
       kHeader + kTime + ";" + kExampleValues + kTime + ";" + kExampleValues},
      {"a SatNOGS export of one 100 MB line without line end",
       [=](const TempDir& d) {
         return WriteBig(d / "one_line.csv", beaconLine.substr(0, 20), 100u << 20, 'A');
       },
       0, ": 0 beacons", kHeader},
      {"a 100 MB line after a beacon line",
       [=](const TempDir& d) {
         return WriteBig(d / "long_last.csv", beaconLine + "\r\n", 100u << 20, '|');
       },
       0, ": 1 beacons", kHeader + kTime + ";" + kExampleValues},
      {"a line of only |", [](const TempDir& d) { return d.Write("bar.csv", "|"); }, 0,
       ": 0 beacons", kHeader},
      {"non-ASCII bytes in a KISS time frame",
       [](const TempDir& d) {
         return d.Write("latin.kss", Concat({KissTimeFrame("\xC3\xA9\xFF" + kTime + "\xE9"),
                                             KissDataFrame(WorkedExample())}));
       },
       // Bytes before the date-time: not a time frame, so the beacon has no receive time.
       0, ": 1 beacons", kHeader + ";" + kExampleValues},
      {"non-ASCII bytes in a SatNOGS time",
       [=](const TempDir& d) {
         return d.Write("latin.csv", "2018-12-22 20:15\xB3\xFF\xE9|" + beaconLine.substr(20));
       },
       0, ": 1 beacons", kHeader + "2018-12-22 20:15\xB3\xFF\xE9;" + kExampleValues},
      {"a folder chosen instead of a KISS log",
       [](const TempDir& d) {
         fs::create_directories(d / "logs.kss");
         return d / "logs.kss";
       },
       1, " could not be read: is a folder, not a file", kHeader},
      {"a folder chosen instead of a SatNOGS export",
       [](const TempDir& d) {
         fs::create_directories(d / "export.csv");
         return d / "export.csv";
       },
       1, " could not be read: is a folder, not a file", kHeader},
      {"a file deleted between choosing and reading",
       [](const TempDir& d) {
         const fs::path file = d.Write("gone.kss", "x");
         fs::remove(file);
         return file;
       },
       1, " could not be read: No such file or directory", kHeader},
  };
}

TEST(HostileInput, EachEndsWithAClearMessageAndLeavesTheInputAsItWas) {
  for (const InputCase& c : InputCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path input = c.make(dir);
    const auto sizeBefore = fs::is_regular_file(input) ? fs::file_size(input) : 0;
    const CliRun run = Decode({"-o", "-", input.string()});
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(input.string() + c.errHas), std::string::npos) << run.err;
    if (!c.out.empty()) {
      EXPECT_EQ(run.out, c.out);
    }
    EXPECT_TRUE(run.out.starts_with(kHeader));
    if (c.status == 0) {
      EXPECT_TRUE(run.err.ends_with("\n") && run.err.find('\n') == run.err.size() - 1) << run.err;
    }
    if (fs::is_regular_file(input)) {
      EXPECT_EQ(fs::file_size(input), sizeBefore);
    }
  }
}

TEST(HostileInput, AFrameOf10MBIsDroppedAndCounted) {
  // The deframer buffers no more than its limit: the 10 MB frame is dropped, not decoded.
  TempDir dir;
  const fs::path log = WriteBig(dir / "huge.kss", "\xC0", 10u << 20, 'A', "\xC0");
  LoadState state;
  const ReadResult result = DecodeKissFile(log, state);
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(result.droppedFrames, 1u);
  EXPECT_EQ(result.frames, 0u);
}

TEST(HostileInput, AFileWithoutReadPermissionIsReportedAndTheOthersDecoded) {
  TempDir dir;
  const fs::path locked = dir.Write("locked.kss", KissDataFrame(WorkedExample()));
  const fs::path open = dir.Write("open.kss", KissDataFrame(WorkedExample()));
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_write);
  std::optional<CliRun> run;
  if (::geteuid() == 0) {
    run = DecodeAsNobody({"-o", "-", locked.string(), open.string()});
    if (!run) GTEST_SKIP() << "running as root and could not drop to uid 65534 in a child";
  } else {  // not root: chmod alone shows it
    fs::permissions(locked, fs::perms::none);
    run = Decode({"-o", "-", locked.string(), open.string()});
  }
  EXPECT_EQ(run->status, 1);
  EXPECT_NE(run->err.find(locked.string() + " could not be read: Permission denied"),
            std::string::npos)
      << run->err;
  EXPECT_NE(run->err.find(open.string() + ": 1 beacons"), std::string::npos) << run->err;
  EXPECT_EQ(run->out, kHeader + ";" + kExampleValues);
}

TEST(HostileInput, APathWithSpacesAndNonAsciiLettersIsReadAndWrittenBeside) {
  TempDir dir;
  fs::create_directories(dir / "Bodenstation Köln");
  const fs::path log = dir.Write("Bodenstation Köln/pass ü 1 Ω.kss",
                                 Concat({KissTimeFrame(kTime), KissDataFrame(WorkedExample())}));
  const CliRun run = Decode({log.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  const fs::path written = dir / "Bodenstation Köln/pass ü 1 Ω_my.csv";
  EXPECT_NE(run.err.find(log.string() + ": 1 beacons"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(written.string() + " has been written"), std::string::npos) << run.err;
  EXPECT_EQ(testing::ReadFile(written), kHeader + kTime + ";" + kExampleValues);
}

// A log of `count` beacons.
Bytes KissLog(std::size_t count) {
  Bytes log = KissTimeFrame(kTime);
  const Bytes frame = KissDataFrame(WorkedExample());
  for (std::size_t i = 0; i < count; ++i) log.insert(log.end(), frame.begin(), frame.end());
  return log;
}

std::size_t FilesIn(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

// One row of the output table: where the export goes, and what the message must say.
struct OutputCase {
  const char* name;
  fs::path target;
  std::string reason;
};

// Every export that fails must name its file and the reason, and leave an earlier file of
// the same name and its folder as they were: the CSV through the decoder, the report
// through the writer the window uses.
void ExpectFailedExportsLeaveEverythingAlone(const OutputCase& c, const fs::path& log) {
  SCOPED_TRACE(c.name);
  const fs::path folder = c.target.parent_path();
  const bool earlier = fs::is_regular_file(c.target);
  const std::string before = earlier ? testing::ReadFile(c.target) : "";
  const std::size_t files = fs::exists(folder) ? FilesIn(folder) : 0;

  const CliRun run = Decode({"-o", c.target.string(), log.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(c.target.string() + " could not be written: " + c.reason),
            std::string::npos)
      << run.err;

  ReportContent content;
  content.recordCount = 5000;
  const WriteResult report =
      WriteFileAtomically(c.target, FormatTlmReport(content) + std::string(256 << 10, ' '));
  EXPECT_FALSE(report.ok);
  EXPECT_EQ(report.error, c.reason);

  EXPECT_EQ(fs::is_regular_file(c.target), earlier);
  if (earlier) {
    EXPECT_EQ(testing::ReadFile(c.target), before);
  }
  if (fs::exists(folder)) {
    EXPECT_EQ(FilesIn(folder), files) << "a temporary file was left";
  }
}

TEST(HostileOutput, ExportsThatCannotBeWrittenSaySoAndDamageNothing) {
  TempDir dir;
  const fs::path log = dir.Write("pass.kss", KissLog(5000));
  const fs::path readOnlyFile = dir.Write("pass_my.csv", "earlier export\r\n");
  fs::permissions(readOnlyFile, fs::perms::owner_read | fs::perms::group_read);
  fs::create_directories(dir / "folder.csv");
  const OutputCase cases[] = {
      {"into a missing folder", dir / "missing" / "pass_my.csv", "No such file or directory"},
      {"over a read-only file of the same name", readOnlyFile, "the file is read-only"},
      {"over a folder of the same name", dir / "folder.csv", "a folder of that name exists"},
  };
  for (const OutputCase& c : cases) ExpectFailedExportsLeaveEverythingAlone(c, log);
}

// Fault: "-o /dev/null" replaced the device by a plain file (as root) through the rename.
TEST(HostileOutput, AnExportToANullDeviceLeavesTheDevice) {
  TempDir dir;
  const fs::path null = dir / "null";
  if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "no right to make a device node (needs root) for a copy of /dev/null";
  }
  const fs::path log = dir.Write("pass.kss", KissLog(10));
  const CliRun run = Decode({"-o", null.string(), log.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_character_file(null));
  EXPECT_EQ(FilesIn(dir.path()), 2u);
}

TEST(HostileOutput, AnExportIntoAReadOnlyFolderSaysSoAndDamagesNothing) {
  testing::ScratchMount disk(1 << 20);
  if (!disk.ok())
    GTEST_SKIP() << "no right to mount a small tmpfs (needs root) for a read-only folder";
  TempDir dir;
  const fs::path log = dir.Write("pass.kss", KissLog(10));
  disk.dir().Write("pass_my.csv", "earlier export\r\n");
  ASSERT_TRUE(disk.MakeReadOnly());
  ExpectFailedExportsLeaveEverythingAlone(
      {"into a read-only folder", disk.dir() / "pass_my.csv", "Read-only file system"}, log);
  ExpectFailedExportsLeaveEverythingAlone(
      {"a new file in a read-only folder", disk.dir() / "new_my.csv", "Read-only file system"},
      log);
}

TEST(HostileOutput, AnExportOntoAFullDiskSaysSoAndKeepsTheEarlierFile) {
  testing::ScratchMount disk(64 << 10);
  if (!disk.ok()) GTEST_SKIP() << "no right to mount a small tmpfs (needs root) for a full disk";
  TempDir dir;
  const fs::path log = dir.Write("pass.kss", KissLog(5000));  // about 300 kB of CSV
  disk.dir().Write("pass_my.csv", "earlier export\r\n");
  ExpectFailedExportsLeaveEverythingAlone(
      {"onto a full disk", disk.dir() / "pass_my.csv", "No space left on device"}, log);
}

// Fault: when no input of a load can be read, the decoder still writes an export of no
// beacons over the earlier export beside the input. Enabled once RunDecode writes nothing
// when no input could be read.
TEST(HostileOutput, AFailedReadLeavesAnEarlierExportBesideTheInputAlone) {
  TempDir dir;
  const fs::path earlier = dir.Write("gone_my.csv", "earlier export\r\n");
  const CliRun run = Decode({(dir / "gone.kss").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("gone.kss could not be read: No such file or directory"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(testing::ReadFile(earlier), "earlier export\r\n");
}

}  // namespace
}  // namespace tovrik
