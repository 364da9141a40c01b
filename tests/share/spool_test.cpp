// The spool: damaged lines are never read back as beacons and are kept to be set aside, each
// beacon keeps its server, a spool read in pieces reads as a whole, CR LF reads as LF, a full
// disk leaves the file as it was, a file is held by one program only and taken over when
// that program is gone.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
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

constexpr std::string_view kUrl = "http://sids.example/api/telemetry/";

TEST(SpoolFormat, OnlyWholeCheckedLinesCount) {
  const std::string one = SpoolRecordLine(1, kUrl, "noradID=1&frame=AA");
  const std::string two = SpoolRecordLine(2, kUrl, "noradID=1&frame=BB");
  const std::string three = SpoolRecordLine(3, "", "noradID=1&frame=CC");  // an older spool's
  const std::string doneTwo = SpoolDoneLine(2, SpoolMark::kAccepted);
  std::string flipped = two;
  flipped[20] = 'X';
  const auto crlf = [](std::string line) { return line.insert(line.size() - 1, "\r"); };
  struct Case {
    std::string name, text;
    std::vector<std::uint64_t> waiting;
    std::uint64_t damaged;
  };
  const Case cases[] = {
      {"three records, the second answered", one + two + three + doneTwo, {1, 3}, 0},
      {"a refusal is an answer too", one + SpoolDoneLine(1, SpoolMark::kRefused), {}, 0},
      {"so is setting aside", one + SpoolDoneLine(1, SpoolMark::kSetAside), {}, 0},
      {"and the same beacon waiting elsewhere",
       one + SpoolDoneLine(1, SpoolMark::kSameAsWaiting),
       {},
       0},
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
      {"a body with a blank is no record", SpoolRecordLine(4, "", "a b"), {}, 1},
      {"nor a URL with one", SpoolRecordLine(4, "http://a b/", "a=1"), {}, 1},
      {"sequence numbers start at 1", SpoolRecordLine(0, kUrl, "x=1"), {}, 1},
      {"an empty line", "\n", {}, 1},
      {"CR LF line ends read as LF", crlf(one) + crlf(two) + crlf(doneTwo), {1}, 0},
      {"a CR inside a line is damage", one.substr(0, 5) + "\r" + one.substr(5), {}, 1},
      {"a line longer than a spool holds",
       "B 7 " + std::string(kMaxSpoolLine, 'a') + "\n" + one,
       {1},
       1},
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
  EXPECT_EQ(contents.waiting[1].url, kUrl);
  EXPECT_EQ(contents.tornBytes, 5u);
  EXPECT_EQ(contents.tornStart, "B 3 x");
  EXPECT_EQ(ParseSpool(three).waiting.at(0).url, "") << "an older spool names no server";
}

TEST(SpoolFormat, DamagedLinesComeInRunsWithTheirStart) {
  const std::string good = SpoolRecordLine(1, kUrl, "a=1");
  const std::string text = "bad one\n" + std::string(3 * kMaxSpoolLine, 'z') + "\n" + good + "\n" +
                           std::string(5, '\0') + "\n";
  const SpoolContents contents = ParseSpool(text);
  EXPECT_EQ(WaitingSeqs(contents), std::vector<std::uint64_t>{1});
  EXPECT_EQ(contents.damagedLines, 4u);
  ASSERT_EQ(contents.damaged.size(), 2u);
  EXPECT_EQ(contents.damaged[0].firstLine, 1u);
  EXPECT_EQ(contents.damaged[0].lines, 2u);
  EXPECT_EQ(contents.damaged[0].bytes, 7u + 3 * kMaxSpoolLine);
  EXPECT_EQ(contents.damaged[0].start, "bad one");
  EXPECT_EQ(contents.damaged[1].firstLine, 4u);
  EXPECT_EQ(contents.damaged[1].lines, 2u);
  const std::string logged = DamagedLinesText("/data/sids-spool-x.txt", contents);
  EXPECT_NE(logged.find("/data/sids-spool-x.txt lines 1 to 2 (196615 bytes) damaged: bad one...\n"),
            std::string::npos)
      << logged;
  EXPECT_NE(logged.find("lines 4 to 5 (5 bytes) damaged: ...\n"), std::string::npos) << logged;
  EXPECT_EQ(DamagedLinesSummary(contents), "4 damaged lines");
}

// Whatever the pieces a file is read in, it reads as one text.
TEST(SpoolFormat, ASpoolReadInPiecesReadsAsAWhole) {
  std::string text;
  for (int n = 1; n <= 40; ++n) {
    text += SpoolRecordLine(n, n % 3 == 0 ? "" : kUrl, "frame=" + std::to_string(n));
    if (n % 4 == 0) text += SpoolDoneLine(n - 1, SpoolMark::kAccepted);
    if (n % 7 == 0) text += "junk " + std::to_string(n) + "\r\n";
  }
  text += SpoolRecordLine(41, kUrl, "frame=41").substr(0, 9);
  const SpoolContents whole = ParseSpool(text);
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    SpoolReader reader;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t piece = std::min<std::size_t>(text.size() - at, 1 + random() % 97);
      reader.Feed(std::string_view(text).substr(at, piece));
      at += piece;
    }
    const SpoolContents pieces = reader.Finish();
    EXPECT_EQ(pieces.waiting, whole.waiting);
    EXPECT_EQ(pieces.damagedLines, whole.damagedLines);
    EXPECT_EQ(pieces.wholeBytes, whole.wholeBytes);
    EXPECT_EQ(pieces.tornBytes, whole.tornBytes);
  }
  EXPECT_EQ(whole.waiting.size(), 30u);
  EXPECT_EQ(whole.damagedLines, 5u);
}

TEST(SpoolFile, HeldByOneProgramAndTakenOverWhenItIsGone) {
  TempDir dir;
  std::string error;
  std::unique_ptr<SpoolFile> spool = SpoolFile::Create(dir / "data", error);
  ASSERT_TRUE(spool) << error;
  const fs::path path = spool->path();
  EXPECT_EQ(SpoolFile::List(dir / "data"), std::vector<fs::path>{path});
  const std::uint64_t one = spool->TakeSeq(), two = spool->TakeSeq();
  ASSERT_TRUE(
      spool->Append(SpoolRecordLine(one, kUrl, "a=1") + SpoolRecordLine(two, kUrl, "a=2"), error));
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
    ASSERT_TRUE(
        spool->Append(SpoolRecordLine(1, kUrl, "a=1") + SpoolRecordLine(2, kUrl, "a=2"), error));
  }
  const std::string torn = SpoolRecordLine(3, kUrl, "a=3");
  std::ofstream(path, std::ios::app) << torn.substr(0, torn.size() / 2);  // the crash's half line

  auto adopted = SpoolFile::Adopt(path, error);
  ASSERT_TRUE(adopted);
  EXPECT_EQ(WaitingSeqs(adopted->TakeAdopted()), (std::vector<std::uint64_t>{1, 2}));
  ASSERT_TRUE(adopted->Append(SpoolDoneLine(1, SpoolMark::kAccepted), error));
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
  const std::string first = SpoolRecordLine(spool->TakeSeq(), kUrl, "a=1");
  ASSERT_TRUE(spool->Append(first, error));

  // Fill the disk to the last byte.
  const fs::path filler = mount.dir() / "filler";
  {
    std::ofstream out(filler, std::ios::binary);
    const std::string block(4096, 'x');
    while (out.write(block.data(), block.size())) {
    }
  }
  const std::string big = SpoolRecordLine(spool->TakeSeq(), kUrl, "a=" + std::string(20000, '2'));
  EXPECT_FALSE(spool->Append(big, error));
  EXPECT_NE(error.find("No space left"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(spool->path()), first) << "no half line is left behind";

  fs::remove(filler);
  const std::string third = SpoolRecordLine(spool->TakeSeq(), kUrl, "a=3");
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
