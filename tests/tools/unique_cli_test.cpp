// --unique: a KISS log and a SatNOGS export of the same pass, written once per transmission.
#include <gtest/gtest.h>

#include "decode_cli.h"
#include "support/cli_run.h"
#include "support/fixtures.h"

namespace tovrik {
namespace {

using testing::Beacon;
using testing::Concat;
using testing::Decode;
using testing::KissDataFrame;
using testing::KissTimeFrame;
using testing::SatnogsLine;

TEST(DecodeCliUnique, WritesEachTransmissionOnceAtItsEarliestReceiveTime) {
  testing::TempDir dir;
  // Two transmissions, 15 s apart on board; the log heard them a second after the stations
  // of the export, the second also by a second station; and a third only the log heard.
  const auto first = Beacon({90, 120, 4, 2, 145, 51, 100}, 86400);
  const auto second = Beacon({91, 120, 4, 2, 145, 51, 100}, 86415);
  const auto third = Beacon({92, 120, 4, 2, 145, 51, 100}, 86430);
  const auto log =
      dir.Write("pass.kss", Concat({KissTimeFrame("2024-03-10 09:41:04"), KissDataFrame(first),
                                    KissTimeFrame("2024-03-10 09:41:19"), KissDataFrame(second),
                                    KissTimeFrame("2024-03-10 09:41:34"), KissDataFrame(third)}));
  const auto export_ =
      dir.Write("pass.csv", SatnogsLine("2024-03-10 09:41:18", second) + "\r\n" +
                                SatnogsLine("2024-03-10 09:41:20", second) + "\r\n" +
                                SatnogsLine("2024-03-10 09:41:03", first) + "\r\n");
  const testing::CliRun unique = Decode({"--unique", "-o", "-", log.string(), export_.string()});
  EXPECT_EQ(unique.status, 0) << unique.err;
  EXPECT_EQ(unique.out, testing::kCsvHeader +
                            "2024-03-10 09:41:34;7.6;120.0;100.0;50.0;21.3;-2.3;10.0;\r\n"
                            "2024-03-10 09:41:03;7.5;120.0;100.0;50.0;21.3;-2.3;10.0;\r\n"
                            "2024-03-10 09:41:18;7.6;120.0;100.0;50.0;21.3;-2.3;10.0;\r\n")
      << "the kept records in reading order: the log's third, then the export's oldest first";
  EXPECT_NE(unique.err.find("tovrik-decode: 3 duplicates merged\n"), std::string::npos)
      << unique.err;

  // Fault: the count written said every beacon read (6), not the 3 lines the file holds.
  const auto written = dir / "u.csv";
  const testing::CliRun toFile =
      Decode({"--unique", "-o", written.string(), log.string(), export_.string()});
  EXPECT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_EQ(testing::ReadFile(written), unique.out);
  EXPECT_NE(toFile.err.find("tovrik-decode: " + written.string() + " has been written (3 beacons)"),
            std::string::npos)
      << toFile.err;

  const testing::CliRun all = Decode({"-o", "-", log.string(), export_.string()});
  EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 1 + 6) << "without it, every line";
  EXPECT_EQ(all.err.find("merged"), std::string::npos);
}

TEST(DecodeCliUnique, IsAUsageErrorWithALiveSession) {
  const testing::CliRun run = Decode({"--connect", "127.0.0.1:8001", "--unique"});
  EXPECT_EQ(run.status, 2);
}

}  // namespace
}  // namespace tovrik
