// Tests of the command-line decoder's options and outputs.
#include "decode_cli.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/version.h"
#include "support/cli_run.h"
#include "support/fixtures.h"

namespace tovrik {
namespace {

namespace fs = std::filesystem;
using testing::Concat;
using testing::KissDataFrame;
using testing::KissTimeFrame;
using testing::WorkedExample;

using testing::CliRun;
using testing::Decode;
using testing::Drain;

// The worked example's seven values as the default output prints them after the time field: one
// decimal, each field closed by ';', each line ended by CRLF. The --full test below shows the same
// beacon as 7.45, 21.25 and -2.25, so 7.5, 21.3 and -2.3 are those values at one decimal.
const std::string kExampleLine = "7.5;120.0;100.0;50.0;21.3;-2.3;10.0;\r\n";
// Header of the default output: a time column and seven value columns, without the callsigns and
// obc time columns that --full adds.
const std::string kHeader =
    "time;Batt Voltage;Batt Current;3V3 Bus Current;5V Bus Current;COMM Temperature;"
    "EPS Temperature;Battery Temperature;\r\n";

// A time frame followed by a data frame: the expected line takes its first field from the time
// frame, while the obc time column comes from the beacon itself, and --full prints two decimals.
TEST(DecodeCli, PrintsTheFullLineOfTheWorkedExample) {
  testing::TempDir dir;
  const auto log = dir.Write(
      "pass1.kss", Concat({KissTimeFrame("2018-12-22 20:15:33"), KissDataFrame(WorkedExample())}));
  // "-o -" sends the CSV to standard output, which the run captures in run.out.
  const CliRun run = Decode({"--full", "-o", "-", log.string()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "time;callsigns;obc time;Batt Voltage;Batt Current;3V3 Bus Current;5V Bus Current;"
            "COMM Temperature;EPS Temperature;Battery Temperature;\r\n"
            "2018-12-22 20:15:33;CQ     -> SAT1  ;2000-01-02 12:00:00;7.45;120.00;100.00;50.00;"
            "21.25;-2.25;10.00;\r\n");
  // Standard error gets one beacon count per input file, prefixed by the program's name.
  EXPECT_EQ(run.err, "tovrik-decode: " + log.string() + ": 1 beacons\n");
}

// Three inputs in two formats go into one output named after the last input, its extension swapped
// for _my.csv (c.CSV becomes c_my.csv), and the dot in the folder name is left alone. b.kss has no
// time frame, yet its line carries the time of a.kss, so the time is kept from one file to the
// next.
TEST(DecodeCli, DecodesTheFilesAsOneLoadIntoAFileBesideTheLast) {
  testing::TempDir dir;
  fs::create_directories(dir / "logs.2018");
  const auto first =
      dir.Write("logs.2018/a.kss",
                Concat({KissTimeFrame("2018-12-22 20:15:33"), KissDataFrame(WorkedExample())}));
  const auto second = dir.Write("logs.2018/b.kss", KissDataFrame(WorkedExample()));
  const auto export_ = dir.Write(
      "logs.2018/c.CSV", testing::SatnogsLine("2024-03-10 09:53:03", WorkedExample()) + "\r\n");
  // With "," passed to Decode, the expected values use a comma as decimal mark (7,5 where
  // kExampleLine has 7.5), while ';' still separates the fields.
  const CliRun run = Decode({first.string(), second.string(), export_.string()}, ",");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(testing::ReadFile(dir / "logs.2018/c_my.csv"),
            kHeader + "2018-12-22 20:15:33;7,5;120,0;100,0;50,0;21,3;-2,3;10,0;\r\n" +
                "2018-12-22 20:15:33;7,5;120,0;100,0;50,0;21,3;-2,3;10,0;\r\n" +
                "2024-03-10 09:53:03;7,5;120,0;100,0;50,0;21,3;-2,3;10,0;\r\n");
}

// A SatNOGS line in a .txt file yields only the header by default and with --format=kiss, and the
// beacon line only with --format csv; both the "--format X" and "--format=X" spellings are
// accepted, as is "-o-" written as one word.
TEST(DecodeCli, FormatOptionOverridesTheExtension) {
  testing::TempDir dir;
  const auto csvAsTxt =
      dir.Write("export.txt", testing::SatnogsLine("2024-03-10 09:53:03", WorkedExample()));
  EXPECT_EQ(Decode({"-o", "-", csvAsTxt.string()}).out, kHeader);
  EXPECT_EQ(Decode({"--format", "csv", "-o", "-", csvAsTxt.string()}).out,
            kHeader + "2024-03-10 09:53:03;" + kExampleLine);
  EXPECT_EQ(Decode({"--format=kiss", "-o-", csvAsTxt.string()}).out, kHeader);
}

// Status 2 marks a usage error, 1 an input or output that failed, 0 the help. The help case's
// empty errHas matches any message, since find of an empty view returns 0.
TEST(DecodeCli, ExitStatusSaysWhatWentWrong) {
  testing::TempDir dir;
  const auto good = dir.Write("good.kss", KissDataFrame(WorkedExample())).string();
  const std::string missing = (dir / "missing.kss").string();
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string_view errHas;
  } cases[] = {
      {"no file", {}, 2, "no input file"},
      {"unknown option", {"--bogus", good}, 2, "unknown option '--bogus'"},
      {"bad format", {"--format", "xml", good}, 2, "unknown format 'xml'"},
      {"format without value", {good, "--format"}, 2, "--format needs a value"},
      {"-o without path", {good, "-o"}, 2, "-o needs a path"},
      {"-o with an empty path", {"-o", "", good}, 2, "-o needs a path; \"\" names no file"},
      {"help", {"--help"}, 0, ""},
      {"unreadable input", {"-o", "-", missing, good}, 1, "missing.kss could not be read"},
      {"a folder as input", {"-o", "-", dir.path().string()}, 1, "is a folder"},
      {"output into a missing folder",
       {"-o", (dir / "no" / "x.csv").string(), good},
       1,
       "could not be written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = Decode(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.errHas), std::string::npos) << run.err;
  }
  // Help and version text go to standard output, not to standard error.
  EXPECT_TRUE(Decode({"--help"}).out.starts_with("usage: tovrik-decode"));
  EXPECT_EQ(Decode({"--version"}).out, "tovrik-decode " + std::string(kProgramVersion) + "\n");
  // The readable file is still decoded and written when another is missing.
  const CliRun partial = Decode({missing, good});
  // missing.kss comes before good.kss: the status is 1, yet good_my.csv is written beside the last
  // input. Its line starts with an empty time field (";") because good.kss has no time frame.
  EXPECT_EQ(partial.status, 1);
  EXPECT_EQ(testing::ReadFile(dir / "good_my.csv"), kHeader + ";" + kExampleLine);
  // The failed -o into dir/no/x.csv did not create that folder.
  EXPECT_FALSE(fs::exists(dir / "no"));
}

// Fault: a usage error printed the whole help after its one line, which scrolled away.
TEST(DecodeCli, AUsageErrorIsOneLineAndAPointerToTheHelp) {
  // Each case must leave standard output empty and end standard error with the one-line message
  // and the pointer to --help, with no usage text anywhere. The last case shows that the NORAD
  // range of 1 to 999999999 rejects 0.
  testing::TempDir dir;
  const auto good = dir.Write("good.kss", KissDataFrame(WorkedExample())).string();
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{}, "no input file"},
      {{"--bogus", good}, "unknown option '--bogus'"},
      {{"--connect", "nohost", "--full"}, "'nohost' is not HOST:PORT"},
      {{"--share", "--norad"}, "--norad needs a value"},
      {{"--share", "--norad", "0", good}, "NORAD: '0' is not a catalogue number (1 to 999999999)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const CliRun run = Decode(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // ends_with rather than equality, so lines written before the error message are allowed.
    EXPECT_TRUE(run.err.ends_with("tovrik-decode: " + c.line + "\nTry 'tovrik-decode --help'.\n"))
        << run.err;
    EXPECT_EQ(run.err.find("usage:"), std::string::npos) << run.err;
  }
}

// Fault: "-o a.kss a.kss" turned the log into a CSV file, and "x_my.csv x.kss" overwrote
// the export it had just read; both exited 0.
TEST(DecodeCli, AnOutputNeverReplacesAnInput) {
  // The output is matched against the inputs by the file it reaches, not by its spelling: a
  // symlink, a hard link and a path through sub/.. all reach a.kss. Each case must exit 1 and
  // leave the output's bytes as they were.
  testing::TempDir dir;
  fs::create_directories(dir / "sub");
  const std::string log = dir.Write("a.kss", KissDataFrame(WorkedExample())).string();
  const std::string x = dir.Write("x.kss", KissDataFrame(WorkedExample())).string();
  const std::string export_ =
      dir.Write("x_my.csv", testing::SatnogsLine("2024-03-10 09:53:03", WorkedExample())).string();
  fs::create_symlink(log, dir / "link.csv");
  fs::create_hard_link(log, dir / "hard.csv");
  // In the second case no -o is given, so the default output, x_my.csv beside x.kss, is the first
  // input.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string output;
  } cases[] = {
      {"-o the input", {"-o", log, log}, log},
      {"the export beside the last input is the first input", {export_, x}, export_},
      {"-o a link to the input", {"-o", (dir / "link.csv").string(), log}, log},
      {"-o the input spelled otherwise", {"-o", (dir / "sub/../a.kss").string(), x, log}, log},
      {"-o a hard link to the input", {"-o", (dir / "hard.csv").string(), log}, log},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = testing::ReadFile(c.output);
    const CliRun run = Decode(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(" is one of the inputs; nothing was written"), std::string::npos)
        << run.err;
    EXPECT_EQ(testing::ReadFile(c.output), before);
  }
  // The symlink itself is still a link and was not replaced by a plain file.
  EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
}

// The name made beside the input takes a plain file only: a pipe of that name would hold
// the decoder until someone read it.
TEST(DecodeCli, TheExportBesideTheInputIsNeverAPipe) {
  // A FIFO named pass_my.csv is made first. Opening it for writing would block with no reader, so
  // the decoder must fail with status 1 and leave the FIFO in place.
  testing::TempDir dir;
  const auto log = dir.Write("pass.kss", KissDataFrame(WorkedExample()));
  ASSERT_EQ(::mkfifo((dir / "pass_my.csv").c_str(), 0600), 0);
  const CliRun run = Decode({log.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("pass_my.csv could not be written: a pipe of that name exists, not a "
                         "plain file"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(fs::is_fifo(dir / "pass_my.csv"));
}

}  // namespace
}  // namespace tovrik
