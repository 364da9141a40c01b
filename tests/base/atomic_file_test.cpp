// Tests of writing through a temporary file: what replaces a file, what never does, and the
// cleanup.
#include "base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>

#include "base/pending_temporaries.h"
#include "support/as_nobody.h"
#include "support/fixtures.h"

namespace tovrik {
namespace {

namespace fs = std::filesystem;

std::size_t FilesIn(const fs::path& dir) {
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
  EXPECT_EQ(testing::ReadFile(blocker), "x");
  EXPECT_EQ(FilesIn(dir.path()), 2u);
}

TEST(WriteFileAtomically, KeepsTheEarlierFileOnAFullDisk) {
  testing::ScratchMount disk(64 * 1024);
  if (!disk.ok()) GTEST_SKIP() << "no right to mount a small tmpfs here";
  const auto file = disk.dir().Write("out.csv", "earlier");
  const WriteResult result = WriteFileAtomically(file, std::string(1 << 20, 'x'));
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.empty());
  EXPECT_EQ(testing::ReadFile(file), "earlier");
  EXPECT_EQ(FilesIn(disk.dir().path()), 1u);
}

TEST(WriteFileAtomically, KeepsTheEarlierFileInAReadOnlyFolder) {
  testing::ScratchMount disk(64 * 1024);
  if (!disk.ok()) GTEST_SKIP() << "no right to mount a small tmpfs here";
  const auto file = disk.dir().Write("out.csv", "earlier");
  ASSERT_TRUE(disk.MakeReadOnly());
  const WriteResult result = WriteFileAtomically(file, "new");
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.empty());
  EXPECT_EQ(testing::ReadFile(file), "earlier");
}

TEST(WriteFileAtomically, LeavesAReadOnlyFileAlone) {
  testing::TempDir dir;
  const auto file = dir.Write("out.csv", "earlier");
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
  const WriteResult result =
      WriteFileAtomically(fifo, "through the pipe", SpecialFiles::kWriteInto);
  char buffer[64] = {};
  const ssize_t received = ::read(reader, buffer, sizeof buffer);
  ::close(reader);
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(std::string(buffer, received > 0 ? received : 0), "through the pipe");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

// Fault: replacing a file gave the export the default mode, so a 600 export became 644.
TEST(WriteFileAtomically, AReplacedFileKeepsItsPermissionBits) {
  testing::TempDir dir;
  for (const fs::perms mode :
       {fs::perms(0600), fs::perms(0640), fs::perms(0664), fs::perms(0755)}) {
    SCOPED_TRACE(static_cast<int>(mode));
    const auto file = dir.Write("out.csv", "earlier");
    fs::permissions(file, mode);
    ASSERT_TRUE(WriteFileAtomically(file, "new").ok);
    EXPECT_EQ(fs::status(file).permissions(), mode);
    EXPECT_EQ(testing::ReadFile(file), "new");
  }
}

// A file written with a mode gets exactly that mode, whatever it replaces and whatever the
// umask, and the temporary never has more: a token written with 0600 over a 0644 file was
// readable by others while it was written, then kept the wider bits.
TEST(WriteFileAtomically, AFileWrittenWithAModeGetsExactlyThatMode) {
  struct Case {
    const char* name;
    std::optional<fs::perms> earlier;  // none: no earlier file
    fs::perms mode;
    mode_t umask;
  };
  const Case cases[] = {
      {"new file", std::nullopt, fs::perms(0600), 022},
      {"over a 644 file", fs::perms(0644), fs::perms(0600), 022},
      {"over a 666 file, no umask", fs::perms(0666), fs::perms(0600), 0},
      {"over a 600 file", fs::perms(0600), fs::perms(0600), 022},
      {"640 under a strict umask", fs::perms(0644), fs::perms(0640), 077},
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir.path() / "conf.ini";
    fs::remove(file);
    if (c.earlier) fs::permissions(dir.Write("conf.ini", "earlier"), *c.earlier);
    const mode_t umaskBefore = ::umask(c.umask);
    std::optional<fs::perms> whileWritten;
    const WriteResult result = WriteFileAtomically(
        file,
        [&](const auto& write) {
          write("SATNOGS_TOKEN=secret\n");
          for (const auto& entry : fs::directory_iterator(dir.path())) {
            if (entry.path() != file) whileWritten = entry.status().permissions();
          }
        },
        SpecialFiles::kRefuse, c.mode);
    ::umask(umaskBefore);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_TRUE(whileWritten.has_value());
    EXPECT_EQ(*whileWritten & (fs::perms::group_all | fs::perms::others_all) & ~c.mode,
              fs::perms::none);
    EXPECT_EQ(fs::status(file).permissions(), c.mode);
    EXPECT_EQ(testing::ReadFile(file), "SATNOGS_TOKEN=secret\n");
  }
}

// Fault: the temporary file was named after the output with 11 characters more, so an
// output name of 250 characters could not be written.
TEST(WriteFileAtomically, WritesEveryNameTheFolderAllows) {
  testing::TempDir dir;
  for (const std::size_t length : {std::size_t{245}, std::size_t{250}, std::size_t{255}}) {
    SCOPED_TRACE(length);
    const fs::path file = dir / (std::string(length - 4, 'n') + ".csv");
    const WriteResult result = WriteFileAtomically(file, "new");
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(testing::ReadFile(file), "new");
  }
  EXPECT_EQ(FilesIn(dir.path()), 3u);
}

// The window writes only plain files: a pipe of the export's name froze it.
TEST(WriteFileAtomically, RefusesAPipeOrDeviceUnlessToldToWriteIntoIt) {
  testing::TempDir dir;
  const auto fifo = dir / "export.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const fs::path& target : {fifo, fs::path("/dev/null")}) {
    SCOPED_TRACE(target);
    const WriteResult result = WriteFileAtomically(target, "x");
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.ends_with("of that name exists, not a plain file")) << result.error;
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(FilesIn(dir.path()), 1u);
  EXPECT_TRUE(WriteFileAtomically("/dev/null", "x", SpecialFiles::kWriteInto).ok);
}

// Fault: only the owner's write bit was looked at, so in a world-writable folder the user
// nobody replaced a file of root's with mode 644.
TEST(WriteFileAtomically, NeverReplacesAFileTheUserMayNotWrite) {
  testing::TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  const auto file = dir.Write("roots.csv", "root's");
  fs::permissions(file, fs::perms(0644));
  const std::optional<int> status = testing::RunAsNobody([&] {
    const WriteResult result = WriteFileAtomically(file, "nobody's");
    return !result.ok && result.error == "Permission denied" ? 0 : 1;
  });
  if (!status) GTEST_SKIP() << "needs root to run a part as the user nobody";
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(testing::ReadFile(file), "root's");
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

// What a program stopped by a signal does: the temporary file being written goes, and the
// earlier file stays.
TEST(WriteFileAtomically, TheTemporaryFileIsPendingWhileItIsWritten) {
  testing::TempDir dir;
  const auto file = dir.Write("out.csv", "earlier");
  std::size_t filesWhileWriting = 0;
  const WriteResult result = WriteFileAtomically(file, [&](const auto& write) {
    write("half");
    filesWhileWriting = FilesIn(dir.path());
    RemovePendingTemporaryFiles();
  });
  EXPECT_EQ(filesWhileWriting, 2u);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(testing::ReadFile(file), "earlier");
  EXPECT_EQ(FilesIn(dir.path()), 1u);
  RemovePendingTemporaryFiles();  // nothing is pending once a write is over
  EXPECT_TRUE(WriteFileAtomically(file, "new").ok);
  EXPECT_EQ(testing::ReadFile(file), "new");
}

}  // namespace
}  // namespace tovrik
