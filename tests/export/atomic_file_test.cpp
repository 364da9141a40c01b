/*
 * Tests WriteFileAtomically on a temporary folder or a small scratch mount: replacing an earlier
 * file, targets that cannot be written, a full disk, a read-only folder, a read-only file and a
 * FIFO target. Each failing case expects `ok` false, a non-empty `error`, and the earlier content
 * left as it was. Several cases also count the folder's entries with FilesIn, so that a leftover
 * temporary file would show up as one entry too many. The mount-based cases skip themselves when
 * no tmpfs can be mounted.
 */
#include "export/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace tovrik {
namespace {

namespace fs = std::filesystem;

std::size_t FilesIn(const fs::path& dir) {
  // Counts every entry directly in `dir`, folders included, by walking a directory_iterator up to
  // the default-constructed end iterator; it does not descend into subfolders.
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

TEST(WriteFileAtomically, ReplacesAnEarlierFileWhole) {
  testing::TempDir dir;
  const auto file = dir.Write("out.csv", "old content");
  const WriteResult result = WriteFileAtomically(file, "new");
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(testing::ReadFile(file), "new");
  EXPECT_EQ(FilesIn(dir.path()), 1u);  // no temporary file left
}

TEST(WriteFileAtomically, FailsWithoutTouchingAnythingWhenTheTargetCannotBeWritten) {
  testing::TempDir dir;
  const auto blocker = dir.Write("plainfile", "x");
  // Creates the folder that the "target is a folder" case points at; its name ends in .csv like an
  // ordinary export.
  fs::create_directories(dir / "folder.csv");
  const struct {
    const char* name;
    fs::path target;
  } cases[] = {
      {"missing folder", dir / "missing" / "out.csv"},
      {"folder is a file", blocker / "out.csv"},
      {"target is a folder", dir / "folder.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const WriteResult result = WriteFileAtomically(c.target, "content");
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
  }
  // After all three cases, the plain file that stood in for a folder still holds its one byte.
  EXPECT_EQ(testing::ReadFile(blocker), "x");
  // Only "plainfile" and "folder.csv" may remain; a created "missing" folder or a leftover
  // temporary file would raise the count.
  EXPECT_EQ(FilesIn(dir.path()), 2u);
}

TEST(WriteFileAtomically, KeepsTheEarlierFileOnAFullDisk) {
  testing::ScratchMount disk(64 * 1024);
  if (!disk.ok()) GTEST_SKIP() << "no right to mount a small tmpfs here";
  const auto file = disk.dir().Write("out.csv", "earlier");
  // The 1 MiB text (1 << 20 bytes) is sixteen times the 64 KiB mount, so the write cannot fit.
  const WriteResult result = WriteFileAtomically(file, std::string(1 << 20, 'x'));
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.empty());
  EXPECT_EQ(testing::ReadFile(file), "earlier");
  // Only out.csv remains, so no partly written temporary file is left on the full mount.
  EXPECT_EQ(FilesIn(disk.dir().path()), 1u);
}

TEST(WriteFileAtomically, KeepsTheEarlierFileInAReadOnlyFolder) {
  testing::ScratchMount disk(64 * 1024);
  if (!disk.ok()) GTEST_SKIP() << "no right to mount a small tmpfs here";
  const auto file = disk.dir().Write("out.csv", "earlier");
  // ASSERT, because the rest of the test means nothing if the mount did not become read-only.
  ASSERT_TRUE(disk.MakeReadOnly());
  const WriteResult result = WriteFileAtomically(file, "new");
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.empty());
  EXPECT_EQ(testing::ReadFile(file), "earlier");
}

TEST(WriteFileAtomically, LeavesAReadOnlyFileAlone) {
  testing::TempDir dir;
  const auto file = dir.Write("out.csv", "earlier");
  // Replaces the mode with read bits only, so no one has write permission; the test expects this
  // exact message, not a system error text.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
  const WriteResult result = WriteFileAtomically(file, "new");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "the file is read-only");
  EXPECT_EQ(testing::ReadFile(file), "earlier");
}

// Fault: a pipe or device at the target (a FIFO, "/dev/null") was replaced by a plain file
// through the rename.
TEST(WriteFileAtomically, WritesIntoAPipeAndLeavesItAPipe) {
  testing::TempDir dir;
  const auto fifo = dir / "export.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reading end is open first, so that opening the pipe for writing does not wait; the
  // text fits the pipe's buffer.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const WriteResult result = WriteFileAtomically(fifo, "through the pipe");
  // Zeroed 64-byte buffer; the 16-character text fits with room to spare.
  char buffer[64] = {};
  // The reader was opened non-blocking, so this returns -1 at once if nothing arrived rather than
  // waiting.
  const ssize_t received = ::read(reader, buffer, sizeof buffer);
  ::close(reader);
  EXPECT_TRUE(result.ok) << result.error;
  // A negative `received` is clamped to 0 so that the string is built with a valid length.
  EXPECT_EQ(std::string(buffer, received > 0 ? received : 0), "through the pipe");
  // The path must still be a FIFO and the folder must hold only it, so no plain file took its
  // place.
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

}  // namespace
}  // namespace tovrik
