// The window's settings from "conf.ini": each case is a file's text and the settings it
// leaves; both files read by the one rule; only plain files read.
#include "window/configuration.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include "support/temp_dirs.h"

namespace tovrik {
namespace {

struct ConfCase {
  const char* name;
  const char* text;
  const char* imagePath;        // expected
  bool screenshotVisible;       // expected
  const char* tncAddress = "";  // expected
};

void PrintTo(const ConfCase& c, std::ostream* out) { *out << c.name; }

constexpr const char* kDefaultPath = "/opt/tovrik/";

class ConfigurationTest : public ::testing::TestWithParam<ConfCase> {};

TEST_P(ConfigurationTest, LeavesExpectedSettings) {
  const ConfCase& c = GetParam();
  const Configuration config = ParseConfiguration(c.text, {QString::fromUtf8(kDefaultPath), true});
  EXPECT_EQ(config.imagePath, QString::fromUtf8(c.imagePath));
  EXPECT_EQ(config.screenshotVisible, c.screenshotVisible);
  EXPECT_EQ(config.tncAddress, QString::fromUtf8(c.tncAddress));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ConfigurationTest,
    ::testing::Values(
        ConfCase{"Empty", "", kDefaultPath, true},
        // Keys ignore case and spaces around them; values keep their case.
        ConfCase{"KeyAnyCaseValueKeepsCase", "image_path = /data/Shots/\r\n", "/data/Shots/", true},
        ConfCase{"PathUsedAsWritten", "IMAGE_PATH=/data/shots", "/data/shots", true},
        ConfCase{"EmptyPath", "IMAGE_PATH=\r\n", "", true},
        ConfCase{"ValueKeepsEquals", "IMAGE_PATH=/a=b/\r\n", "/a=b/", true},
        ConfCase{"YesAnyCase", "SCREENSHOT=NO\r\nScreenshot = yEs\r\n", kDefaultPath, true},
        ConfCase{"No", "SCREENSHOT=NO\r\n", kDefaultPath, false},
        ConfCase{"EmptyHides", "SCREENSHOT=\r\n", kDefaultPath, false},
        ConfCase{"LastWins", "SCREENSHOT=YES\r\nSCREENSHOT=no\r\n", kDefaultPath, false},
        ConfCase{"Comment", "#SCREENSHOT=NO\r\n", kDefaultPath, true},
        ConfCase{"IndentedHashIsNoComment", " # note=1\r\n", kDefaultPath, true},
        ConfCase{"TabStaysInKey", "SCREENSHOT\t=NO\r\n", kDefaultPath, true},
        ConfCase{"TabsAroundValueTrimmed", "IMAGE_PATH=\t/s/\t\r\nSCREENSHOT= no\t", "/s/", false},
        ConfCase{"EmptyKey", "=NO\r\n", kDefaultPath, true},
        ConfCase{"NoEquals", "SCREENSHOT NO\r\n", kDefaultPath, true},
        ConfCase{"UnknownKey", "COLOUR=RED\r\n", kDefaultPath, true},
        ConfCase{"TncAnyCase", "tnc = radio.local:8100\r\n", kDefaultPath, true,
                 "radio.local:8100"},
        ConfCase{"TncLastWins", "TNC=a:1\nTNC=[::1]:8001\n", kDefaultPath, true, "[::1]:8001"},
        // Line ends: CR LF, CR alone and LF alone all end a line.
        ConfCase{"LineFeedEndsLine", "# shots\nIMAGE_PATH=/s/\nSCREENSHOT=no\n", "/s/", false},
        ConfCase{"CarriageReturnEndsLine", "IMAGE_PATH=/s/\rSCREENSHOT=no", "/s/", false},
        ConfCase{"BlankLines", "\r\n\r\nIMAGE_PATH=/s/\r\n\r\n", "/s/", true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(DefaultConfigurationTest, ProgramFolderWithOneTrailingSeparator) {
  const QString separator = QDir::separator();
  EXPECT_EQ(DefaultConfiguration(QStringLiteral("/opt/tovrik")).imagePath,
            QDir::toNativeSeparators(QStringLiteral("/opt/tovrik/")));
  EXPECT_EQ(DefaultConfiguration(QStringLiteral("/opt/tovrik/")).imagePath,
            QDir::toNativeSeparators(QStringLiteral("/opt/tovrik/")));
  EXPECT_TRUE(DefaultConfiguration(QStringLiteral("/")).imagePath.endsWith(separator));
  EXPECT_TRUE(DefaultConfiguration(QStringLiteral("/opt")).screenshotVisible);
}

TEST(ReadConfigurationTest, MissingFileLeavesDefaults) {
  const Configuration config = ReadConfiguration(QStringLiteral("/nonexistent/folder"));
  EXPECT_EQ(config.imagePath, QDir::toNativeSeparators(QStringLiteral("/nonexistent/folder/")));
  EXPECT_TRUE(config.screenshotVisible);
}

// Installed, the program's folder holds no conf.ini and is not the user's: the user's own
// file is read, and screenshots go to the pictures folder. With both files, the one beside
// the program gives the defaults and the user's wins, key by key.
TEST(ReadConfigurationTest, TheUsersFileWinsKeyByKey) {
  testing::TempDir program, user;
  const auto userFile = user.Write("conf.ini", "SCREENSHOT=no\n");
  const QString programFolder = QString::fromStdString(program.path().string());
  const QString userConf = QString::fromStdString(userFile.string());
  EXPECT_FALSE(ReadConfiguration(programFolder, userConf).screenshotVisible);
  program.Write("conf.ini", "TNC=radio:8001\nSCREENSHOT=yes\nIMAGE_PATH=/shots/\n");
  const Configuration both = ReadConfiguration(programFolder, userConf);
  EXPECT_FALSE(both.screenshotVisible);
  EXPECT_EQ(both.tncAddress, "radio:8001");
  EXPECT_EQ(both.imagePath, "/shots/");
  user.Write("conf.ini", "SCREENSHOT=no\nTNC=[::1]:8001\n");
  EXPECT_EQ(ReadConfiguration(programFolder, userConf).tncAddress, "[::1]:8001");
  EXPECT_TRUE(both.warnings.isEmpty());
}

TEST(ScreenshotFolderTest, ThePicturesFolderWhenTheProgramsFolderIsNotTheUsers) {
  const QString sep = QDir::separator();
  const QString pictures = QDir::toNativeSeparators("/home/u/Pictures/tovrik-decoder") + sep;
  const Configuration plain = DefaultConfiguration("/usr/bin");
  Configuration set = plain;
  set.imagePath = "/shots/";
  set.imagePathSet = true;
  const struct {
    const char* name;
    Configuration config;
    bool writable;
    QString expected;
  } cases[] = {
      {"installed, nothing set", plain, false, pictures},
      {"installed, IMAGE_PATH set", set, false, "/shots/"},
      {"a folder of the user's", plain, true, plain.imagePath},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ScreenshotFolder(c.config, c.writable, "/home/u/Pictures"), c.expected);
  }
}

// Fault: "conf.ini" was read whole whatever it was: linked to /dev/zero it filled the
// memory until the program aborted, a pipe of that name kept the window from appearing, and
// a file of 300 MB took seconds and 1.5 GB.
TEST(ReadConfigurationTest, ReadsOnlyThePlainFileAndOnlyItsStart) {
  const std::string big = "IMAGE_PATH=/shots/\r\n" + std::string(64 * 1024, '#') +
                          "\r\nSCREENSHOT=no\r\n";  // the second setting lies past 64 KiB
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    const char* imagePath;  // after the folder; empty: the default
    bool screenshotVisible;
  } cases[] = {
      {"a plain file", [](const auto& p) { std::ofstream(p) << "IMAGE_PATH=/s/\nSCREENSHOT=no"; },
       "/s/", false},
      {"a link to a plain file",
       [](const auto& p) {
         std::ofstream(p.string() + ".real") << "SCREENSHOT=no";
         std::filesystem::create_symlink(p.string() + ".real", p);
       },
       "", false},
      {"a big file", [&](const auto& p) { std::ofstream(p) << big; }, "/shots/", true},
      {"a link to /dev/zero",
       [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); }, "", true},
      {"a pipe", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "", true},
      {"a folder", [](const auto& p) { std::filesystem::create_directory(p); }, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const std::filesystem::path conf = dir / "conf.ini";
    c.make(conf);
    const QString folder = QString::fromStdString(dir.path().string());
    auto reading = std::async(std::launch::async, [&] { return ReadConfiguration(folder); });
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ::close(::open(conf.c_str(), O_WRONLY | O_NONBLOCK));  // lets a reader of a pipe go on
      FAIL() << "reading conf.ini did not end";
    }
    const Configuration config = reading.get();
    const QString expectedPath = *c.imagePath != '\0' ? QString::fromUtf8(c.imagePath)
                                                      : DefaultConfiguration(folder).imagePath;
    EXPECT_EQ(config.imagePath, expectedPath);
    EXPECT_EQ(config.screenshotVisible, c.screenshotVisible);
  }
}

}  // namespace
}  // namespace tovrik
