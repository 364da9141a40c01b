// The archive's faults: a file that is damaged, not SQLite, another program's database,
// locked beyond the busy timeout, or on a full or read-only disk. Each is said once, naming
// the file, and the file is never deleted or overwritten.
#include <gtest/gtest.h>

#include <fstream>

#include "archive/archive_import.h"
#include "archive_fixtures.h"

namespace tovrik {
namespace {

namespace fs = std::filesystem;
using testing::OpenTestArchive;
using testing::ReadFile;
using testing::TempDir;

const fs::path kPass1 = fs::path(TOVRIK_EXAMPLES_DIR) / "pass1.kss";

// Importing pass1.kss as a program does: the fault, if any.
ArchiveError ImportPass1(const fs::path& file, int busyTimeoutMs = 5000) {
  ArchiveError error;
  ArchiveOptions options;
  options.busyTimeoutMs = busyTimeoutMs;
  // The file is opened through the linked provider rather than OpenTestArchive, which would fail
  // the test on a refused open; here a refused open is the expected outcome, reported through
  // `error`.
  auto archive = testing::LinkedProvider()->Open(file, options, error);
  // When the open fails, its error is returned and nothing is imported. Otherwise the import's
  // error is returned, and the locked test relies on it testing false once the import goes
  // through.
  if (!archive) return error;
  const std::vector<ImportInput> inputs{{kPass1, InputKind::kKiss}};
  ImportFiles(*archive, inputs, "DL1ABC", {}, error);
  return error;
}

// An archive of pass1.kss whose pages after the first are overwritten: its tables are gone,
// its header says it is an archive.
void Damage(const fs::path& file) {
  {
    // The inner scope closes the archive before the raw bytes are rewritten, so no connection
    // holds the file while it is damaged.
    auto archive = OpenTestArchive(file);
    std::vector<ArchivedBeacon> rows;
    // 2000 rows make the file larger than 4096 bytes, so the length of the junk below is positive
    // and there are tables past the first 4096 bytes to destroy.
    for (std::uint32_t n = 0; n < 2000; ++n) rows.push_back({testing::NumberedFrame(n), n, 0});
    testing::AddRows(*archive, rows);
  }
  // Opening for both input and output does not truncate, so the first 4096 bytes stay as written
  // and the file keeps its size.
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(4096);
  const std::string junk(static_cast<std::size_t>(fs::file_size(file)) - 4096, '\x5A');
  f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

// A well-formed SQLite file holding an unrelated table: the archive must refuse it as
// kNotAnArchive with its own wording, not as damaged. The return codes are not checked.
void AnotherProgramsDatabase(const fs::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE contacts (name TEXT); INSERT INTO contacts VALUES ('Ada');",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

TEST(ArchiveFaults, SaidOnceNamingTheFileWhichStaysAsItWas) {
  // Each case builds the file, then names the fault and a phrase the error text must carry.
  const struct {
    const char* name;
    std::function<void(const fs::path&)> make;
    ArchiveFault fault;
    const char* words;
  } cases[] = {
      {"damaged", Damage, ArchiveFault::kDamaged, "is damaged"},
      {"not SQLite", [](const fs::path& file) { std::ofstream(file) << std::string(5000, 'x'); },
       ArchiveFault::kNotAnArchive, "is not an SQLite database"},
      {"another program's database", AnotherProgramsDatabase, ArchiveFault::kNotAnArchive,
       "another program's database"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir / "archive.sqlite";
    c.make(file);
    // The bytes before the import, compared afterwards to show that the refusal left the file
    // exactly as it was.
    const std::string before = ReadFile(file);
    const ArchiveError error = ImportPass1(file);
    EXPECT_EQ(error.fault, c.fault);
    // The message must carry the full path, not only the file name.
    EXPECT_NE(error.text.find(file.string()), std::string::npos) << error.text;
    EXPECT_NE(error.text.find(c.words), std::string::npos) << error.text;
    EXPECT_EQ(ReadFile(file), before);
    // No rollback journal may be left beside a file that was refused.
    EXPECT_FALSE(fs::exists(dir / "archive.sqlite-journal"));
  }
}

TEST(ArchiveFaults, LockedLongerThanTheBusyTimeout) {
  TempDir dir;
  const fs::path file = dir / "archive.sqlite";
  // Creating the archive and closing it at once leaves a valid archive whose only connection
  // afterwards is `other`.
  OpenTestArchive(file).reset();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock and keeps it until the ROLLBACK below, so the import can
  // only wait out its busy timeout.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  // A 200 ms timeout keeps the test short; the lock outlasts it because it is only released after
  // the import has given up.
  const ArchiveError error = ImportPass1(file, 200);
  EXPECT_EQ(error.fault, ArchiveFault::kLocked);
  EXPECT_NE(error.text.find(file.string() + " is locked by another program"), std::string::npos)
      << error.text;
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // Once the other program is done, it goes on.
  EXPECT_FALSE(ImportPass1(file));
}

TEST(ArchiveFaults, AFullDiskLeavesNothingHalfWritten) {
  // A 192 KiB tmpfs: enough for an empty archive, far too small for 20 000 beacons.
  testing::ScratchMount disk(192 * 1024);
  if (!disk.ok()) GTEST_SKIP() << "needs the right to mount a tmpfs (root)";
  const fs::path file = disk.dir() / "archive.sqlite";
  OpenTestArchive(file).reset();
  TempDir dir;
  const fs::path big = dir.Write("big.kss", testing::KissLog(20'000));
  ArchiveError error;
  {
    auto archive = OpenTestArchive(file);
    const std::vector<ImportInput> inputs{{big, InputKind::kKiss}};
    // The import must report failure, not stop quietly part way.
    EXPECT_FALSE(ImportFiles(*archive, inputs, "DL1ABC", {}, error));
  }
  EXPECT_EQ(error.fault, ArchiveFault::kFull);
  EXPECT_NE(error.text.find(file.string() + " cannot grow: the disk is full"), std::string::npos)
      << error.text;
  // Zero rather than -1: the file can still be queried, and the failed transaction kept none of
  // its rows.
  EXPECT_EQ(testing::CountBeacons(file), 0);
}

TEST(ArchiveFaults, AReadOnlyDisk) {
  testing::ScratchMount disk(1024 * 1024);
  if (!disk.ok()) GTEST_SKIP() << "needs the right to mount a tmpfs (root)";
  const fs::path existing = disk.dir() / "archive.sqlite";
  OpenTestArchive(existing).reset();
  // Read-only only after the archive exists, so one case finds an existing file that cannot be
  // written.
  ASSERT_TRUE(disk.MakeReadOnly());
  // Both an existing archive and a new one in a folder not yet made must give kReadOnly, each
  // message naming its own path.
  for (const fs::path& file : {existing, disk.dir() / "new" / "archive.sqlite"}) {
    SCOPED_TRACE(file);
    const ArchiveError error = ImportPass1(file);
    EXPECT_EQ(error.fault, ArchiveFault::kReadOnly) << error.text;
    EXPECT_NE(error.text.find(file.string()), std::string::npos) << error.text;
  }
}

}  // namespace
}  // namespace tovrik
