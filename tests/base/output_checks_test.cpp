// Tests of the checks of an output path: plain files only, writable, never an input.
#include "base/output_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/as_nobody.h"
#include "support/fixtures.h"

namespace tovrik {
namespace {

namespace fs = std::filesystem;

// Each path is judged in both modes, and an empty text means the path may take the output. A
// folder or a read-only file fails in both modes. A pipe, or a link to a device, fails only with
// kRefuse. A new file, a plain file, or a link to a plain file passes in both.
TEST(OutputPathProblem, SaysWhyAPathCannotTakeAnOutput) {
  testing::TempDir dir;
  const fs::path plain = dir.Write("plain.csv", "x");
  const fs::path readOnly = dir.Write("read_only.csv", "x");
  // Only read bits are left, so no one has a write bit on this file.
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
  fs::create_directories(dir / "folder.csv");
  ASSERT_EQ(::mkfifo((dir / "fifo.csv").c_str(), 0600), 0);
  // This link points at /dev/null, so the expected device message shows that the link is followed
  // and its target is judged.
  fs::create_symlink("/dev/null", dir / "null.csv");
  fs::create_symlink(plain, dir / "link.csv");
  const struct {
    const char* name;
    fs::path path;
    std::string refused;      // with SpecialFiles::kRefuse
    std::string writtenInto;  // with SpecialFiles::kWriteInto
  } cases[] = {
      {"a new file", dir / "new.csv", "", ""},
      {"a plain file", plain, "", ""},
      {"a link to a plain file", dir / "link.csv", "", ""},
      {"a folder", dir / "folder.csv", "a folder of that name exists",
       "a folder of that name exists"},
      {"a read-only file", readOnly, "the file is read-only", "the file is read-only"},
      {"a pipe", dir / "fifo.csv", "a pipe of that name exists, not a plain file", ""},
      {"a link to a device", dir / "null.csv", "a device of that name exists, not a plain file",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OutputPathProblem(c.path, SpecialFiles::kRefuse), c.refused);
    EXPECT_EQ(OutputPathProblem(c.path, SpecialFiles::kWriteInto), c.writtenInto);
  }
}

// Fault: the owner's write bit decided, so in a world-writable folder the user nobody
// replaced a file of root's with mode 644.
TEST(OutputPathProblem, AFileTheUserMayNotWriteIsRefused) {
  testing::TempDir dir;
  // Everyone may write to the folder, so the user nobody may create new.csv there. Root's file
  // keeps mode 644, which gives others no write bit.
  fs::permissions(dir.path(), fs::perms::all);
  const fs::path rootsFile = dir.Write("roots.csv", "root's");
  fs::permissions(rootsFile, fs::perms(0644));
  // The lambda runs as the user nobody and returns 0 only when both checks hold. An empty result
  // means it could not be run that way.
  const std::optional<int> status = testing::RunAsNobody([&] {
    return OutputPathProblem(rootsFile, SpecialFiles::kRefuse) == "Permission denied" &&
                   OutputPathProblem(dir / "new.csv", SpecialFiles::kRefuse).empty()
               ? 0
               : 1;
  });
  if (!status) GTEST_SKIP() << "needs root to run a part as the user nobody";
  EXPECT_EQ(*status, 0);
}

// The inputs are one plain file and one symlink. An output counts as an input when it is the same
// file: the link's target, a spelling with "..", or a hard link.
TEST(IsOneOfTheInputs, ComparesFilesNotTheirPaths) {
  testing::TempDir dir;
  fs::create_directories(dir / "sub");
  const fs::path log = dir.Write("pass.kss", "log");
  const fs::path other = dir.Write("other.kss", "other");
  fs::create_symlink(log, dir / "link.kss");
  fs::create_hard_link(log, dir / "hard.kss");
  const std::vector<fs::path> inputs{other, dir / "link.kss"};
  const struct {
    const char* name;
    fs::path output;
    bool isInput;
  } cases[] = {
      {"an input's own path", other, true},
      {"the file an input links to", log, true},
      {"another spelling", dir / "sub" / ".." / "pass.kss", true},
      {"a hard link to an input", dir / "hard.kss", true},
      {"another file", dir.Write("new.csv", ""), false},
      {"a file that does not exist", dir / "missing.csv", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsOneOfTheInputs(c.output, inputs), c.isInput);
  }
  // An empty input list matches nothing. A missing output matches nothing, even when its path is
  // written exactly as an input's.
  EXPECT_FALSE(IsOneOfTheInputs(log, {}));
  EXPECT_FALSE(IsOneOfTheInputs(dir / "missing.csv", std::vector<fs::path>{dir / "missing.csv"}));
}

}  // namespace
}  // namespace tovrik
