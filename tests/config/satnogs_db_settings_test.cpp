// The SatNOGS DB settings: where the token may come from and which wins, the warnings for a
// token every user could read, the server and satellite, and that no message holds the token.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/satnogs_db_settings.h"
#include "support/temp_dirs.h"

namespace tovrik {
namespace {

using testing::TempDir;
using Source = SatnogsDbSettings::TokenSource;

// This token is used throughout. Messages may show at most its last four characters, through
// TokenTail.
constexpr char kToken[] = "0123456789abcdef0123456789abcdef01233f9a";

// The environment value wins unless it is empty; otherwise the user's file is used. A token in the
// file beside the program is never used and brings a warning. An empty key counts as no token.
TEST(SatnogsDbSettings, TheTokenComesFromTheUsersFileOrTheEnvironmentOnly) {
  const std::string token = kToken;
  struct Case {
    const char* what;
    std::optional<std::string> beside, user;  // none: no file
    const char* environment;
    std::string token;
    Source source;
    std::vector<std::string> warningsHold;  // one text each warning must hold, in order
  };
  // The environment field is the value passed as the environment variable; nullptr means the
  // variable is unset.
  const Case cases[] = {
      {"none anywhere", std::nullopt, "NORAD=43880\n", nullptr, "", Source::kNone, {}},
      {"the user's file",
       std::nullopt,
       "SATNOGS_TOKEN=" + token + "\n",
       nullptr,
       token,
       Source::kUserConf,
       {}},
      {"the environment wins",
       std::nullopt,
       "SATNOGS_TOKEN=fromfile1234\n",
       "fromenv5678",
       "fromenv5678",
       Source::kEnvironment,
       {}},
      {"an empty environment variable does not",
       std::nullopt,
       "SATNOGS_TOKEN=fromfile1234\n",
       "",
       "fromfile1234",
       Source::kUserConf,
       {}},
      {"beside the program: ignored, with a warning",
       "SATNOGS_TOKEN=" + token + "\n",
       "NORAD=43880\n",
       nullptr,
       "",
       Source::kNone,
       {"beside/conf.ini: SATNOGS_TOKEN is ignored"}},
      {"beside the program and the user's: the user's",
       "SATNOGS_TOKEN=shared00001\n",
       "SATNOGS_TOKEN=mine00000002\n",
       nullptr,
       "mine00000002",
       Source::kUserConf,
       {"SATNOGS_TOKEN is ignored"}},
      {"an empty key in the user's file is none",
       std::nullopt,
       "SATNOGS_TOKEN=\n",
       nullptr,
       "",
       Source::kNone,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh folder. The beside file sits in a folder named beside, so its path in
    // the warning holds "beside/conf.ini".
    TempDir dir;
    std::filesystem::create_directories(dir / "beside");
    // Both paths are given even when a case writes no file there; a missing file sets nothing and
    // adds no warning.
    ConfFiles files{dir / "beside" / "conf.ini", dir / "user.ini"};
    if (c.beside) dir.Write("beside/conf.ini", *c.beside);
    // The user's file is made mode 600, so the warning for a file others may read never adds to
    // the counts checked here.
    if (c.user) {
      dir.Write("user.ini", *c.user);
      ::chmod(files.user.c_str(), 0600);
    }
    const SatnogsDbSettings settings = ReadSatnogsDbSettings(files, c.environment);
    EXPECT_EQ(settings.token, c.token);
    EXPECT_EQ(settings.tokenSource, c.source);
    // The count is asserted before indexing, so a missing warning ends the case instead of reading
    // past the list.
    ASSERT_EQ(settings.warnings.size(), c.warningsHold.size());
    for (std::size_t i = 0; i < c.warningsHold.size(); ++i) {
      EXPECT_NE(settings.warnings[i].find(c.warningsHold[i]), std::string::npos)
          << settings.warnings[i];
    }
  }
}

// A warning is expected when the group-read or other-read bit is set. For example, 0640 & 044 is
// 040, so it warns; 0600 and 0400 give 0 and do not.
TEST(SatnogsDbSettings, AUsersFileWithATokenOthersMayReadIsWarnedOf) {
  for (const ::mode_t mode : {0600, 0640, 0604, 0644, 0400}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    const auto user = dir.Write("conf.ini", std::string("SATNOGS_TOKEN=") + kToken + "\n");
    ::chmod(user.c_str(), mode);
    const SatnogsDbSettings settings = ReadSatnogsDbSettings({{}, user}, nullptr);
    EXPECT_EQ(settings.token, kToken);
    const bool readable = (mode & 044) != 0;
    ASSERT_EQ(settings.warnings.size(), readable ? 1u : 0u);
    if (readable) {
      EXPECT_NE(settings.warnings[0].find("other users may read it; chmod 600"), std::string::npos);
    }
  }
  TempDir dir;  // without a token, the file's mode is none of our business
  const auto user = dir.Write("conf.ini", "NORAD=43880\n");
  ::chmod(user.c_str(), 0644);
  EXPECT_TRUE(ReadSatnogsDbSettings({{}, user}, nullptr).warnings.empty());
}

// SatnogsDbSettings: a trailing slash is cut off the URL, and the scheme keeps its case. A value
// with no scheme falls back to kDefaultSatnogsDb with one warning, while an empty value falls back
// silently. A NORAD that is not a number, is negative, or is too large gives 0 without a warning,
// and 99999 is accepted.
TEST(SatnogsDbSettings, TheServerAndSatellite) {
  const struct {
    const char* user;
    std::string dbUrl;
    int norad;
    std::size_t warnings;
  } cases[] = {
      {"", kDefaultSatnogsDb, 0, 0},
      {"SATNOGS_DB=http://127.0.0.1:8000/\nNORAD=43880\n", "http://127.0.0.1:8000", 43880, 0},
      {"SATNOGS_DB=HTTPS://db-dev.example.org\n", "HTTPS://db-dev.example.org", 0, 0},
      {"SATNOGS_DB=db.example.org\n", kDefaultSatnogsDb, 0, 1},
      {"SATNOGS_DB=\nNORAD=99999\n", kDefaultSatnogsDb, 99999, 0},
      {"NORAD=forty\n", kDefaultSatnogsDb, 0, 0},
      {"NORAD=-5\n", kDefaultSatnogsDb, 0, 0},
      {"NORAD=99999999999\n", kDefaultSatnogsDb, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    TempDir dir;
    // Only the user's file is given; the beside path stays empty.
    const SatnogsDbSettings settings =
        ReadSatnogsDbSettings({{}, dir.Write("conf.ini", c.user)}, nullptr);
    EXPECT_EQ(settings.dbUrl, c.dbUrl);
    EXPECT_EQ(settings.norad, c.norad);
    EXPECT_EQ(settings.warnings.size(), c.warnings);
  }
}

TEST(SatnogsDbSettings, NoWarningHoldsTheTokenAndTheTailShowsFourCharactersAtMost) {
  TempDir dir;
  std::filesystem::create_directories(dir / "beside");
  dir.Write("beside/conf.ini", std::string("SATNOGS_TOKEN=") + kToken + "\n");
  const auto user = dir.Write(
      "user.ini", std::string("SATNOGS_TOKEN=") + kToken + "\nSATNOGS_DB=ftp://" + kToken + "\n");
  ::chmod(user.c_str(), 0644);
  // Three warnings are expected: one for the token beside the program, one for the user's file
  // with mode 644, and one for the SATNOGS_DB value that holds the token.
  const SatnogsDbSettings settings =
      ReadSatnogsDbSettings({dir / "beside" / "conf.ini", user}, nullptr);
  EXPECT_EQ(settings.warnings.size(), 3u);
  for (const std::string& warning : settings.warnings) {
    // A token pasted into the wrong key is not quoted either.
    EXPECT_EQ(warning.find(std::string(kToken).substr(0, 8)), std::string::npos) << warning;
  }
  const struct {
    const char* token;
    const char* tail;
  } tails[] = {{kToken, "…3f9a"}, {"12345", "…2345"}, {"1234", "…"}, {"a", "…"}, {"", ""}};
  for (const auto& t : tails) EXPECT_EQ(TokenTail(t.token), t.tail) << t.token;
}

}  // namespace
}  // namespace tovrik
