// The spool: damaged lines are never read back as beacons, a full disk leaves the file as
// it was, a file is held by one program only and taken over when that program is gone.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "share/spool_file.h"
#include "share/spool_format.h"
#include "support/temp_dirs.h"

namespace tovrik {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;

std::vector<std::uint64_t> WaitingSeqs(const SpoolContents& contents) {
  std::vector<std::uint64_t> seqs;
  for (const SpoolEntry& entry : contents.waiting) seqs.push_back(entry.seq);
  return seqs;
}

TEST(SpoolFormat, Crc32IsTheIeeeOne) { EXPECT_EQ(Crc32("123456789"), 0xCBF43926u); }

TEST(SpoolFormat, OnlyWholeCheckedLinesCount) {
  const std::string one = SpoolRecordLine(1, "noradID=1&frame=AA");
  const std::string two = SpoolRecordLine(2, "noradID=1&frame=BB");
  const std::string three = SpoolRecordLine(3, "noradID=1&frame=CC");
  const std::string doneTwo = SpoolDoneLine(2, SpoolAnswer::kAccepted);
  std::string flipped = two;
  flipped[20] = 'X';
  struct Case {
    std::string name, text;
    std::vector<std::uint64_t> waiting;
    std::uint64_t damaged;
  };
  const Case cases[] = {
      {"three records, the second answered", one + two + three + doneTwo, {1, 3}, 0},
      {"a refusal is an answer too", one + SpoolDoneLine(1, SpoolAnswer::kRefused), {}, 0},
      {"a record cut short by a crash is not read", one + two.substr(0, two.size() - 1), {1}, 0},
      {"cut inside its checksum", one + two.substr(0, two.size() - 4), {1}, 0},
      {"a changed byte fails the checksum", one + flipped + three, {1, 3}, 1},
      {"a line feed closing off a torn line leaves a damaged line",
       one + two.substr(0, 15) + "\n" + three,
       {1, 3},
       1},
      {"an answer cut short leaves its record waiting", one + doneTwo.substr(0, 5) + "\n", {1}, 1},
      {"a record written twice counts once", one + one, {1}, 0},
      {"an answer for no record is ignored", one + doneTwo, {1}, 0},
      {"a body with a blank is no record", SpoolRecordLine(4, "a b"), {}, 1},
      {"sequence numbers start at 1", SpoolRecordLine(0, "x=1"), {}, 1},
      {"an empty line", "\n", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SpoolContents contents = ParseSpool(c.text);
    EXPECT_EQ(WaitingSeqs(contents), c.waiting);
    EXPECT_EQ(contents.damagedLines, c.damaged);
  }
  const SpoolContents contents = ParseSpool(one + two + "B 3 x");
  EXPECT_EQ(contents.wholeBytes, one.size() + two.size());
  EXPECT_EQ(contents.lastSeq, 2u);
  EXPECT_EQ(contents.waiting[1].body, "noradID=1&frame=BB");
}

TEST(SpoolFile, HeldByOneProgramAndTakenOverWhenItIsGone) {
  TempDir dir;
  std::string error;
  std::unique_ptr<SpoolFile> spool = SpoolFile::Create(dir / "data", error);
  ASSERT_TRUE(spool) << error;
  const fs::path path = spool->path();
  EXPECT_EQ(SpoolFile::List(dir / "data"), std::vector<fs::path>{path});
  const std::uint64_t one = spool->TakeSeq(), two = spool->TakeSeq();
  ASSERT_TRUE(spool->Append(SpoolRecordLine(one, "a=1") + SpoolRecordLine(two, "a=2"), error));
  EXPECT_FALSE(SpoolFile::Adopt(path, error)) << "held by a running program";
  EXPECT_TRUE(error.empty());

  spool.reset();  // the program ends without deleting its spool, as a crash would
  std::unique_ptr<SpoolFile> adopted = SpoolFile::Adopt(path, error);
  ASSERT_TRUE(adopted) << error;
  SpoolContents contents = adopted->TakeAdopted();
  EXPECT_EQ(WaitingSeqs(contents), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(adopted->TakeSeq(), 3u);
  adopted->Remove();
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(SpoolFile::Adopt(path, error));
}

TEST(SpoolFile, TemporariesOfProgramsThatDiedMakingTheirSpoolAreRemoved) {
  TempDir dir;
  const fs::path stale = dir.Write(".sids-spool-20260101-000000000-1.tmp", "");
  const fs::path fresh = dir.Write(".sids-spool-20260101-000000000-2.tmp", "");
  fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(1));
  std::string error;
  ASSERT_TRUE(SpoolFile::Create(dir.path(), error)) << error;
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(fresh)) << "a program may be making it right now";
}

TEST(SpoolFile, AnswersAfterATornLineStartALineOfTheirOwn) {
  TempDir dir;
  std::string error;
  fs::path path;
  {
    auto spool = SpoolFile::Create(dir.path(), error);
    ASSERT_TRUE(spool);
    path = spool->path();
    ASSERT_TRUE(spool->Append(SpoolRecordLine(1, "a=1") + SpoolRecordLine(2, "a=2"), error));
  }
  const std::string torn = SpoolRecordLine(3, "a=3");
  std::ofstream(path, std::ios::app) << torn.substr(0, torn.size() / 2);  // the crash's half line

  auto adopted = SpoolFile::Adopt(path, error);
  ASSERT_TRUE(adopted);
  EXPECT_EQ(WaitingSeqs(adopted->TakeAdopted()), (std::vector<std::uint64_t>{1, 2}));
  ASSERT_TRUE(adopted->Append(SpoolDoneLine(1, SpoolAnswer::kAccepted), error));
  adopted.reset();
  EXPECT_EQ(WaitingSeqs(ParseSpool(ReadFile(path))), (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(ParseSpool(ReadFile(path)).damagedLines, 0u) << "the half line was cut off";
}

TEST(SpoolFile, AFullDiskLeavesTheSpoolAsItWas) {
  testing::ScratchMount mount(64 * 1024);
  if (!mount.ok()) GTEST_SKIP() << "needs the right to mount a tmpfs";
  std::string error;
  auto spool = SpoolFile::Create(mount.dir().path(), error);
  ASSERT_TRUE(spool) << error;
  const std::string first = SpoolRecordLine(spool->TakeSeq(), "a=1");
  ASSERT_TRUE(spool->Append(first, error));

  // Fill the disk to the last byte.
  const fs::path filler = mount.dir() / "filler";
  {
    std::ofstream out(filler, std::ios::binary);
    const std::string block(4096, 'x');
    while (out.write(block.data(), block.size())) {
    }
  }
  const std::string big = SpoolRecordLine(spool->TakeSeq(), "a=" + std::string(20000, '2'));
  EXPECT_FALSE(spool->Append(big, error));
  EXPECT_NE(error.find("No space left"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(spool->path()), first) << "no half line is left behind";

  fs::remove(filler);
  const std::string third = SpoolRecordLine(spool->TakeSeq(), "a=3");
  ASSERT_TRUE(spool->Append(big + third, error)) << error;
  const SpoolContents contents = ParseSpool(ReadFile(spool->path()));
  EXPECT_EQ(WaitingSeqs(contents), (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(contents.damagedLines, 0u);
}

TEST(SpoolFile, ASharedLogTakesWholeLinesFromEveryWriter) {
  TempDir dir;
  const fs::path log = dir / "sub/sids-refused.log";
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w) {
    writers.emplace_back([&, w] {
      std::string error;
      for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(
            AppendToSharedLog(log, std::string(100, static_cast<char>('a' + w)) + "\n", error));
      }
    });
  }
  for (auto& t : writers) t.join();
  std::ifstream in(log);
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    EXPECT_EQ(line, std::string(100, line[0]));
  }
  EXPECT_EQ(lines, 200);
}

}  // namespace
}  // namespace tovrik
