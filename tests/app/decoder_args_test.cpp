// The desktop program's command line: --help and --version answer without a display, an
// unknown option is one line and a pointer to the help, the rest are files; the manual page
// names the options the help names.
#include "app/decoder_args.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/version.h"
#include "support/man_page.h"

namespace tovrik {
namespace {

using Action = DecoderArgs::Action;

TEST(DecoderArgs, HelpAndVersionWinFilesAreKeptInOrder) {
  const struct {
    std::vector<std::string> args;
    Action action;
    std::vector<std::string> files;
    std::string error;
  } cases[] = {
      {{}, Action::kRun, {}, ""},
      {{"b.kss", "-", "a.csv"}, Action::kRun, {"b.kss", "-", "a.csv"}, ""},
      {{"--help"}, Action::kHelp, {}, ""},
      {{"a.kss", "-h"}, Action::kHelp, {}, ""},
      {{"--version", "a.kss"}, Action::kVersion, {}, ""},
      {{"--version", "--help"}, Action::kHelp, {}, ""},
      {{"--bogus", "--version"}, Action::kVersion, {}, ""},  // beside an option Qt knows
      {{"a.kss", "--bogus", "-x"}, Action::kUsageError, {}, "unknown option '--bogus'"},
      {{"--", "--help", "-x.kss"}, Action::kRun, {"--help", "-x.kss"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const DecoderArgs args = ReadDecoderArgs(c.args);
    EXPECT_EQ(args.action, c.action);
    EXPECT_EQ(args.files, c.files);
    EXPECT_EQ(args.error, c.error);
  }
  EXPECT_EQ(DecoderVersionText(), "tovrik-decoder " + std::string(kProgramVersion) + "\n");
}

struct ProgramRun {
  int status = -1;
  std::string output;
};

// The program run by the shell with `line` after it, standard error with standard output.
ProgramRun RunDecoder(const std::string& environment, const std::string& line) {
  const std::string command =
      environment + " '" + std::string(TOVRIK_DECODER_BINARY) + "' " + line + " 2>&1";
  ProgramRun run;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    run.output.append(buffer, n);
  }
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Fault: --help and --version were files to open, and needed a display to say so.
TEST(DecoderProgram, AnswersHelpAndVersionWithoutADisplay) {
  const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb";
  const ProgramRun version = RunDecoder(noDisplay, "--version");
  EXPECT_EQ(version.status, 0) << version.output;
  EXPECT_EQ(version.output, DecoderVersionText());
  const ProgramRun help = RunDecoder(noDisplay, "--help");
  EXPECT_EQ(help.status, 0) << help.output;
  EXPECT_EQ(help.output, kDecoderUsage);

  const ProgramRun bogus = RunDecoder("env QT_QPA_PLATFORM=offscreen", "--bogus");
  EXPECT_EQ(bogus.status, 2);
  // Qt may have said a word of its own before (no XDG_RUNTIME_DIR); ours is the end.
  EXPECT_TRUE(bogus.output.ends_with(
                  "\ntovrik-decoder: unknown option '--bogus'\nTry 'tovrik-decoder --help'.\n") ||
              bogus.output ==
                  "tovrik-decoder: unknown option '--bogus'\nTry 'tovrik-decoder --help'.\n")
      << bogus.output;
  EXPECT_EQ(bogus.output.find("usage:"), std::string::npos) << bogus.output;
}

TEST(DecoderManPage, NamesTheOptionsOfTheHelp) {
  const auto inHelp = testing::OptionsNamed(kDecoderUsage);
  const auto inPage = testing::OptionsNamed(
      testing::ManPageText(TOVRIK_SOURCE_DIR "/packaging/tovrik-decoder.1.in"));
  ASSERT_TRUE(inHelp.contains("--version") && inHelp.contains("-platform"));
  EXPECT_EQ(inPage, inHelp);
}

}  // namespace
}  // namespace tovrik
