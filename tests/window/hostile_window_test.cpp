// Hostile inputs and failing outputs through the window: whatever is chosen, the load ends,
// the window says what went wrong, nothing crashes and no earlier file is damaged.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <optional>
#include <random>

#include "support/temp_dirs.h"
#include "window/channel_chart.h"
#include "window/form1.h"
#include "window_fixtures.h"

namespace tovrik {
namespace {

using testing::Child;
using testing::KissBeaconFrame;
using testing::KissFrame;
using testing::WindowUnderTest;
using testing::WriteFixture;

// Fills `size` bytes from a Mersenne Twister seeded with `seed`, so each noise fixture is the same
// on every run; each 32-bit draw is cut down to its low byte by the char cast.
std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// One timed beacon as a KISS log holds: a time frame followed by a beacon frame; the cases below
// build their logs from it and count records in units of it.
const std::string kBeacon =
    KissFrame("2018-12-22 20:15:33") + KissBeaconFrame(testing::ExampleBeacon());

struct InputCase {
  const char* name;
  LoadKind kind;
  std::function<QString(const QTemporaryDir&)> make;  // the path chosen
  // When empty, the test skips the record count and checks only the status and that the load
  // ended.
  std::optional<std::size_t> records;                 // none: noise may hold beacons by chance
  // Only a substring of the status is checked, so the full path before the file name may vary.
  QString statusEnd;                                  // what the status line names
};

// Each case writes its fixture into the window's own data folder, so paths differ per run but file
// names are fixed.
std::vector<InputCase> InputCases() {
  const std::string line =
      testing::SatnogsLine("2018-12-22 20:15:33", testing::ExampleBeacon()) + "\r\n";
  return {
      {"an empty KISS log", LoadKind::kKiss,
       [](const QTemporaryDir& d) { return WriteFixture(d, "empty.kss", ""); }, 0, "empty.kss"},
      {"an empty SatNOGS export", LoadKind::kSatnogs,
       [](const QTemporaryDir& d) { return WriteFixture(d, "empty.csv", ""); }, 0, "empty.csv"},
      {"random bytes as a KISS log", LoadKind::kKiss,
       [](const QTemporaryDir& d) { return WriteFixture(d, "noise.kss", RandomBytes(1 << 20, 1)); },
       std::nullopt, "noise.kss"},
      {"random bytes as a SatNOGS export", LoadKind::kSatnogs,
       [](const QTemporaryDir& d) { return WriteFixture(d, "noise.csv", RandomBytes(1 << 20, 2)); },
       std::nullopt, "noise.csv"},
      {"a KISS log ending inside an escape", LoadKind::kKiss,
       [](const QTemporaryDir& d) {
         // The length 4 is given explicitly so the zero byte inside the literal is kept instead of
         // ending the string; one record is expected, so only the leading beacon counts.
         return WriteFixture(d, "cut.kss", kBeacon + std::string("\xC0\x00\x41\xDB", 4));
       },
       1, "cut.kss"},
      {"a frame of 10 MB between two beacons", LoadKind::kKiss,
       [](const QTemporaryDir& d) {
         // The additions group left to right, each adding one char to a std::string; 10 << 20 is
         // 10 MiB of 'A'. Two records are expected, so the oversized frame is dropped while both
         // beacons around it are still read.
         return WriteFixture(d, "huge.kss",
                             kBeacon + '\xC0' + '\0' + std::string(10 << 20, 'A') + kBeacon);
       },
       2, "huge.kss"},
      {"a SatNOGS export of one 100 MB line without line end", LoadKind::kSatnogs,
       [=](const QTemporaryDir& d) {
         // Keeps only the first 20 characters of a valid line (its time stamp and one more) and
         // then 100 MiB with no "\r\n", so the reader meets one unterminated line and must yield 0
         // records.
         return WriteFixture(d, "line.csv", line.substr(0, 20) + std::string(100 << 20, 'A'));
       },
       0, "line.csv"},
      {"a line of only |", LoadKind::kSatnogs,
       [](const QTemporaryDir& d) { return WriteFixture(d, "bar.csv", "|"); }, 0, "bar.csv"},
      {"a folder chosen instead of a file", LoadKind::kKiss,
       [](const QTemporaryDir& d) {
         // The folder carries a .kss name, so only opening it can fail, not the choice of kind.
         QDir(d.path()).mkdir("logs.kss");
         // The path names the folder itself, not a file inside it.
         return d.filePath("logs.kss");
       },
       0, "logs.kss could not be opened"},
      {"a file deleted between choosing and reading", LoadKind::kSatnogs,
       [](const QTemporaryDir& d) { return d.filePath("gone.csv"); }, 0,
       "gone.csv could not be opened"},
      {"a path with spaces and non-ASCII letters", LoadKind::kKiss,
       [](const QTemporaryDir& d) {
         QDir(d.path()).mkdir(QString::fromUtf8("Pässe 2018"));
         return WriteFixture(d, QString::fromUtf8("Pässe 2018/Überflug 1.kss"), kBeacon);
       },
       1, QString::fromUtf8("Überflug 1.kss")},
  };
}

// Each case gets its own WindowUnderTest, so a failed load cannot leave state for the next case.
TEST(HostileWindow, EveryInputEndsItsLoadWithAClearStatus) {
  for (const InputCase& c : InputCases()) {
    SCOPED_TRACE(c.name);
    WindowUnderTest w;
    const QString path = c.make(w.dataFolder);
    // Load must accept the path even when it cannot be opened; the failure is expected in the
    // status line instead.
    ASSERT_TRUE(w.Load(c.kind, {path}));
    // Skipped for the random-noise cases, whose record count is left open.
    if (c.records) {
      EXPECT_EQ(w.form->store().RecordCount(), *c.records);
    }
    EXPECT_TRUE(Child<QLineEdit>(*w.form, "Text4")->text().contains(c.statusEnd))
        << Child<QLineEdit>(*w.form, "Text4")->text().toStdString();
    // Every case, failing or not, must leave the window out of its loading state.
    EXPECT_FALSE(w.form->isLoading());
  }
}

TEST(HostileWindow, AFileWithoutReadPermissionIsNamed) {
  // Permission bits do not stop root, so the unreadable file would load and the expected status
  // could not appear.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permissions";
  WindowUnderTest w;
  const QString path = WriteFixture(w.dataFolder, "secret.kss", kBeacon);
  // Leaves only the owner's write bit, so the file exists but cannot be opened for reading.
  QFile::setPermissions(path, QFileDevice::WriteOwner);
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {path}));
  // Here the whole status is compared: the chosen path in full followed by the reason.
  EXPECT_EQ(Child<QLineEdit>(*w.form, "Text4")->text(), path + " could not be opened");
}

// The time frame carries non-ASCII bytes after its date-time; the label shows only the date-time,
// while LastRxTime keeps every byte as received.
TEST(HostileWindow, NonAsciiBytesAfterATimeFramesDateTimeAreKept) {
  WindowUnderTest w;
  const QString path = WriteFixture(
      w.dataFolder, "latin.kss",
      KissFrame("2018-12-22 20:15:33 \xE9t\xE9") + KissBeaconFrame(testing::ExampleBeacon()));
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {path}));
  EXPECT_EQ(Child<QLabel>(*w.form, "Label6")->text(), QString::fromUtf8("2018-12-22 20:15:33"));
  EXPECT_EQ(w.form->store().LastRxTime, "2018-12-22 20:15:33 \xE9t\xE9");
}

// The export name comes from the log name: pass1.kss leads to pass1_my.csv in the same folder.
TEST(HostileWindow, ExportsNeverDamageAnEarlierFile) {
  WindowUnderTest w;
  const QString log = WriteFixture(w.dataFolder, "pass1.kss", kBeacon);
  const QString earlier = WriteFixture(w.dataFolder, "pass1_my.csv", "earlier export");
  // Read-only for the owner, so writing over the earlier export must fail.
  QFile::setPermissions(earlier, QFileDevice::ReadOwner);
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {log}));
  Child<QAction>(*w.form, "WriteCSVFile")->trigger();
  EXPECT_EQ(Child<QLineEdit>(*w.form, "Text4")->text(),
            w.dataFolder.filePath("pass1_my.csv") + " could not be written");
  QFile file(earlier);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The earlier bytes must be unchanged, so a failed export may not truncate the file before
  // writing.
  EXPECT_EQ(file.readAll(), "earlier export");
}

TEST(HostileWindow, AFullDiskKeepsTheEarlierExport) {
  // A 256 KiB tmpfs; mounting needs rights the test may lack, hence the skip.
  testing::ScratchMount disk(256 * 1024);
  if (!disk.ok()) GTEST_SKIP() << "no right to mount a small tmpfs here";
  std::string log;
  // 213 kB of log fits the 256 KiB disk, but adding 171 kB of CSV does not, so the export must
  // fail part way.
  for (int i = 0; i < 3000; ++i) log += kBeacon;  // 213 kB of log, 171 kB of CSV lines
  disk.dir().Write("pass1.kss", log);
  disk.dir().Write("pass1_my.csv", "earlier export");
  const QString folder = QString::fromStdString(disk.dir().path().string());
  WindowUnderTest w;
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {folder + "/pass1.kss"}));
  ASSERT_EQ(w.form->store().RecordCount(), 3000u);
  Child<QAction>(*w.form, "WriteCSVFile")->trigger();
  EXPECT_EQ(Child<QLineEdit>(*w.form, "Text4")->text(),
            folder + "/pass1_my.csv could not be written");
  QFile earlier(folder + "/pass1_my.csv");
  ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
  EXPECT_EQ(earlier.readAll(), "earlier export");
  // Only pass1.kss and pass1_my.csv may remain, so any partial output must have been removed.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);  // no temporary file left
}

// Exporting into a FIFO named like the export froze the window; a log named like the report
// was replaced by it. Neither is written now, and the status line says why.
TEST(HostileWindow, OutputsGoOnlyToPlainFilesThatAreNoInput) {
  // Each case loads one log, runs one export command and checks the status and that the loaded log
  // is untouched.
  const struct {
    const char* name;
    const char* log;      // the file loaded
    const char* blocker;  // what stands where the output goes: "fifo", "folder" or none
    const char* command;
    const char* output;
    const char* statusEnd;
  } cases[] = {
      {"a FIFO named like the export", "p.kss", "fifo", "WriteCSVFile", "p_my.csv",
       "could not be written"},
      {"a folder named like the report", "p.kss", "folder", "WriteTLMFile", "p.tlm",
       "could not be written"},
      {"a log named like its report", "beacons.tlm", nullptr, "WriteTLMFile", "beacons.tlm",
       " is one of the files loaded; nothing was written"},
      {"a log named like its export", "x_my.csv", nullptr, "WriteCSVFile", "x_my_my.csv",
       "has been written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowUnderTest w;
    const QString output = w.dataFolder.filePath(c.output);
    // "fifo" creates a named pipe at the output path; any other non-null blocker creates a folder
    // there.
    if (c.blocker != nullptr && std::string_view(c.blocker) == "fifo") {
      ASSERT_EQ(::mkfifo(QFile::encodeName(output).constData(), 0600), 0);
    } else if (c.blocker != nullptr) {
      ASSERT_TRUE(QDir().mkpath(output));
    }
    const QString log = WriteFixture(w.dataFolder, c.log, kBeacon);
    // OpenFiles picks the kind from the name, so beacons.tlm is read as a KISS log and x_my.csv as
    // a SatNOGS export.
    ASSERT_TRUE(w.form->OpenFiles({log}) && w.WaitForLoad());
    Child<QAction>(*w.form, c.command)->trigger();
    const QString status = Child<QLineEdit>(*w.form, "Text4")->text();
    // The status must begin with the full output path and end with the case's reason.
    EXPECT_TRUE(status.startsWith(output) && status.endsWith(c.statusEnd)) << status.toStdString();
    QFile kept(log);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The loaded log must still hold exactly the one beacon it was written with.
    EXPECT_EQ(kept.readAll().toStdString(), kBeacon);
  }
}

// A file that opens but cannot be read used to show as loaded.
TEST(HostileWindow, AReadErrorIsSaidAfterTheLoad) {
  WindowUnderTest w;
  // Load must still start and end; the failure shows only in the status.
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {"/proc/self/mem"}));
  EXPECT_TRUE(
      Child<QLineEdit>(*w.form, "Text4")->text().startsWith("/proc/self/mem could not be read: "))
      << Child<QLineEdit>(*w.form, "Text4")->text().toStdString();
}

}  // namespace
}  // namespace tovrik
