// "conf.ini": each case is a file's text and the settings it leaves.
#include "window/configuration.h"

#include <gtest/gtest.h>

#include <QDir>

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
  const Configuration config =
      ParseConfiguration(QString::fromUtf8(c.text), {QString::fromUtf8(kDefaultPath), true});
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

}  // namespace
}  // namespace tovrik
