// conf.ini: the settings of its lines, reading a file safely and only its whole lines, the
// rule that the user's file wins key by key, the user's folders, and rewriting the file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/conf.h"
#include "config/conf_file.h"
#include "config/user_folders.h"
#include "support/temp_dirs.h"

namespace tovrik {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

using Settings = std::vector<std::pair<std::string, std::string>>;

Settings Texts(const ConfValues& values) {
  Settings texts;
  for (const auto& [key, value] : values) texts.emplace_back(key, value.text);
  return texts;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Sets environment variables for its lifetime (nullptr: unset), then puts them back.
class Environment {
 public:
  Environment(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
      value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(ConfText, TheSettingsOfItsLines) {
  const struct {
    const char* name;
    std::string text;
    Settings expected;
  } cases[] = {
      {"keys in any case, values keep theirs",
       " image_path = /Data/Shots/\r\n",
       {{"IMAGE_PATH", "/Data/Shots/"}}},
      // Fault: a tab after a value stayed in it, so "LATITUDE=48.1<TAB>" was a bad number.
      {"tabs around a value are trimmed",
       "LATITUDE=48.1\t\r\nIMAGE_PATH= \t/s/\t \r\n",
       {{"IMAGE_PATH", "/s/"}, {"LATITUDE", "48.1"}}},
      {"a tab stays in the key", "SCREENSHOT\t=NO\n", {{"SCREENSHOT\t", "NO"}}},
      {"the value keeps what follows the first '='", "IMAGE_PATH=/a=b/", {{"IMAGE_PATH", "/a=b/"}}},
      {"an empty value", "IMAGE_PATH=\r\n", {{"IMAGE_PATH", ""}}},
      {"comments, an empty key and lines without '=' set nothing",
       "#SCREENSHOT=NO\r\n=NO\r\nSCREENSHOT NO\r\n\r\n",
       {}},
      {"a '#' after a space is no comment", " # note=1\r\n", {{"# NOTE", "1"}}},
      {"CR, LF and CR LF end lines; the last line wins",
       "TNC=a:1\rTNC=b:2\nSCREENSHOT=no\r\nTNC=[::1]:8001",
       {{"SCREENSHOT", "no"}, {"TNC", "[::1]:8001"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Texts(ParseConf(c.text)), c.expected);
  }
  EXPECT_EQ(ParseConf("NORAD=1", "/etc/conf.ini").at("NORAD").origin, "/etc/conf.ini");
}

TEST(ConfText, UpdateSetsAndDropsKeysAndKeepsEveryOtherLine) {
  const ConfSetting settings[] = {{"NORAD", "43880"}, {"TNC", std::nullopt}, {"CALLSIGN", ""}};
  EXPECT_EQ(UpdateConfText("# mine\r\nnorad = 1\r\nTNC=h:1\r\nIMAGE_PATH=/x/\r\nNORAD=2", settings),
            "# mine\r\nNORAD=43880\r\nIMAGE_PATH=/x/\r\nCALLSIGN=\r\n");
  EXPECT_EQ(UpdateConfText("", settings), "NORAD=43880\nCALLSIGN=\n");
}

// Fault: "conf.ini" linked to /dev/zero filled the memory, and a pipe of that name blocked
// the reader for ever.
TEST(ConfFile, ReadsOnlyAPlainFile) {
  TempDir dir;
  dir.Write("real.ini", "SCREENSHOT=no\n");
  fs::create_symlink(dir / "real.ini", dir / "link.ini");
  fs::create_symlink("/dev/zero", dir / "zero.ini");
  ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
  EXPECT_EQ(ReadConfFile(dir / "link.ini").text, "SCREENSHOT=no\n");
  for (const char* name : {"zero.ini", "fifo.ini", "missing.ini", ""}) {
    SCOPED_TRACE(name);
    const ConfFileText conf = ReadConfFile(dir / name);  // "": the folder
    EXPECT_FALSE(conf.found);
    EXPECT_EQ(conf.text, "");
    EXPECT_EQ(conf.error, "");
  }
}

// Fault: of a file longer than 64 KiB the cut-off last line counted: "NORAD=43880" cut to
// "NORAD=438" set NORAD to 438, and nothing said that the file was cut.
TEST(ConfFile, OfALongFileOnlyTheWholeLinesWithin64KiBCount) {
  const std::string padding = "# padding\n";
  const auto fill = [&](std::size_t upTo) {
    std::string text = "TNC=radio:8001\n";
    while (text.size() + padding.size() <= upTo) text += padding;
    return text + std::string(upTo - text.size(), '#');
  };
  const struct {
    const char* name;
    std::string text;
    Settings expected;
    std::size_t keptBytes;
  } cases[] = {
      {"a line cut in two",
       fill(kMaxConfBytes - 9) + "\nNORAD=43880\n",
       {{"TNC", "radio:8001"}},
       kMaxConfBytes - 8},
      {"a line ending right at the cut",
       fill(kMaxConfBytes - 12) + "\nNORAD=43880\n# more\n",
       {{"NORAD", "43880"}, {"TNC", "radio:8001"}},
       kMaxConfBytes},
      {"one long line", "NORAD=1" + std::string(kMaxConfBytes, ' ') + "\n", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const ConfFileText conf = ReadConfFile(dir.Write("conf.ini", c.text));
    EXPECT_TRUE(conf.found);
    EXPECT_TRUE(conf.cut);
    EXPECT_EQ(conf.text.size(), c.keptBytes);
    EXPECT_EQ(Texts(ParseConf(conf.text)), c.expected);

    const Conf read = ReadConf({dir / "conf.ini", {}});
    EXPECT_EQ(Texts(read.values), c.expected);
    ASSERT_EQ(read.warnings.size(), 1u);
    EXPECT_EQ(read.warnings[0], (dir / "conf.ini").string() +
                                    ": cut at 64 KiB; what follows its last whole line is ignored");
  }
  TempDir dir;
  const ConfFileText whole = ReadConfFile(dir.Write("conf.ini", fill(kMaxConfBytes - 1) + "\n"));
  EXPECT_FALSE(whole.cut);
  EXPECT_EQ(whole.text.size(), kMaxConfBytes);
}

// One rule for every key: the file beside the program gives the defaults, the user's wins.
TEST(Conf, TheUsersFileWinsKeyByKey) {
  TempDir dir;
  const auto beside = dir.Write("beside.ini", "IMAGE_PATH=/shots/\nTNC=radio:8001\nNORAD=1\n");
  const auto user = dir.Write("user.ini", "tnc=[::1]:8001\nNORAD=\n");
  const Conf both = ReadConf({beside, user});
  EXPECT_EQ(Texts(both.values),
            (Settings{{"IMAGE_PATH", "/shots/"}, {"NORAD", ""}, {"TNC", "[::1]:8001"}}));
  EXPECT_EQ(both.values.at("IMAGE_PATH").origin, beside.string());
  EXPECT_EQ(both.values.at("TNC").origin, user.string());
  EXPECT_TRUE(both.warnings.empty());
  EXPECT_TRUE(both.errors.empty());

  EXPECT_EQ(Texts(ReadConf({dir / "none.ini", user}).values),
            (Settings{{"NORAD", ""}, {"TNC", "[::1]:8001"}}));
  EXPECT_EQ(Texts(ReadConf({beside, {}}).values).size(), 3u);
  EXPECT_TRUE(ReadConf({}).values.empty());
}

TEST(UserFolders, FollowTheXdgRules) {
  const struct {
    const char *configHome, *dataHome, *home;
    const char *configFile, *dataFolder;
  } cases[] = {
      {"/x/cfg", "/x/data", "/home/u", "/x/cfg/tovrik-decoder/conf.ini", "/x/data/tovrik-decoder"},
      {nullptr, nullptr, "/home/u", "/home/u/.config/tovrik-decoder/conf.ini",
       "/home/u/.local/share/tovrik-decoder"},
      // A relative folder is no XDG folder.
      {"cfg", "", "/home/u", "/home/u/.config/tovrik-decoder/conf.ini",
       "/home/u/.local/share/tovrik-decoder"},
      {nullptr, nullptr, nullptr, "", ""},
      {nullptr, nullptr, "relative", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.configFile) + " " + c.dataFolder);
    const Environment env{
        {"XDG_CONFIG_HOME", c.configHome}, {"XDG_DATA_HOME", c.dataHome}, {"HOME", c.home}};
    EXPECT_EQ(UserConfigFile(), c.configFile);
    EXPECT_EQ(UserDataFolder(), c.dataFolder);
    EXPECT_EQ(ProgramConfFiles("/opt/tovrik").user, c.configFile);
    // The windows' remembered state beside conf.ini, never in it.
    const std::filesystem::path configFile(c.configFile);
    EXPECT_EQ(UserWindowStateFile(),
              configFile.empty() ? configFile : configFile.parent_path() / "window-state.ini");
  }
  EXPECT_EQ(ProgramConfFiles("/opt/tovrik").beside, "/opt/tovrik/conf.ini");
  EXPECT_EQ(ProgramConfFiles("").beside, "");
}

TEST(ConfFile, UpdateWritesAPlainFileAndFollowsALink) {
  const ConfSetting settings[] = {{"NORAD", "43880"}};
  TempDir dir;
  // The folder is made; a link is followed and stays a link.
  const fs::path made = dir / "cfg/tovrik-decoder/conf.ini";
  ASSERT_TRUE(UpdateConfFile(made, settings).ok);
  EXPECT_EQ(ReadFile(made), "NORAD=43880\n");
  dir.Write("dotfiles.ini", "# mine\nNORAD=1\n");
  fs::create_symlink("dotfiles.ini", dir / "conf.ini");
  const WriteResult linked = UpdateConfFile(dir / "conf.ini", settings);
  ASSERT_TRUE(linked.ok) << linked.error;
  EXPECT_TRUE(fs::is_symlink(dir / "conf.ini"));
  EXPECT_EQ(ReadFile(dir / "dotfiles.ini"), "# mine\nNORAD=43880\n");

  // What is no plain file, or is too long to be read whole, is left alone.
  ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
  fs::create_symlink("fifo.ini", dir / "to-fifo.ini");
  const std::string big = "SCREENSHOT=yes\n" + std::string(kMaxConfBytes, '#');
  dir.Write("big.ini", big);
  const struct {
    const char* name;
    const char* error;
  } refused[] = {
      {"fifo.ini", "could not be written: a pipe of that name exists, not a plain file"},
      {"to-fifo.ini", "could not be written: a pipe of that name exists, not a plain file"},
      {"cfg", "could not be written: a folder of that name exists"},
      {"big.ini", "is longer than 64 KiB; it is left as it is"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const WriteResult result = UpdateConfFile(dir / c.name, settings);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, c.error);
  }
  EXPECT_TRUE(fs::is_fifo(dir / "fifo.ini"));
  EXPECT_EQ(ReadFile(dir / "big.ini"), big);
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".tovrik-")) << entry.path();
  }
}

// A setting written with a mode: the file the conf.ini names (a link followed) gets exactly
// that mode and keeps its other lines; without a mode a replaced file keeps its own bits.
TEST(ConfFile, UpdateWithAModeGivesTheFileExactlyThatMode) {
  const ConfSetting settings[] = {{"SATNOGS_TOKEN", "0123456789abcdef3f9a"}};
  const struct {
    const char* name;
    bool linked;
    std::optional<fs::perms> mode;
    fs::perms expected;
  } cases[] = {
      {"plain file", false, fs::perms(0600), fs::perms(0600)},
      {"through a link", true, fs::perms(0600), fs::perms(0600)},
      {"no mode keeps the file's", false, std::nullopt, fs::perms(0644)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path real = dir.Write("real.ini", "# mine\r\nNORAD=43880\r\n");
    fs::permissions(real, fs::perms(0644));
    fs::path conf = real;
    if (c.linked) {
      conf = dir / "conf.ini";
      fs::create_symlink("real.ini", conf);
    }
    const WriteResult result = UpdateConfFile(conf, settings, c.mode);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(fs::status(real).permissions(), c.expected);
    EXPECT_EQ(fs::is_symlink(conf), c.linked);
    EXPECT_EQ(ReadFile(real), "# mine\r\nNORAD=43880\r\nSATNOGS_TOKEN=0123456789abcdef3f9a\r\n");
  }
}

}  // namespace
}  // namespace tovrik
