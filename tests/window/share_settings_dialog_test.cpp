// The sharing settings dialog: it shows the settings, writes them into the user's conf.ini
// keeping the file's other lines, states what the file beside the program would otherwise
// decide, and refuses bad values, and what is no plain file, without touching the file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <filesystem>

#include <sys/stat.h>

#include "config/conf.h"
#include "share/share_fixtures.h"
#include "support/temp_dirs.h"
#include "window/controls.h"
#include "window/share_settings_dialog.h"

namespace tovrik {
namespace {

using testing::ReadFile;
using testing::TempDir;

// The station of the sharing tests, sending to SatNOGS DB.
ShareSettings Complete() { return testing::StationSettings(std::string(kSatnogsTelemetryUrl)); }

QLineEdit* Field(QDialog& dialog, const char* name) {
  auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
  EXPECT_NE(edit, nullptr) << name;
  return edit;
}

QString Label(QDialog& dialog, const char* name) {
  return dialog.findChild<QLabel*>(QString::fromLatin1(name))->text();
}

// The user's file at `path`, none beside the program.
ConfFiles UserFile(const std::filesystem::path& path) { return {{}, path}; }

void ClickSave(QDialog& dialog) {
  dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
}

TEST(ShareSettingsDialog, SavesIntoConfKeepingItsOtherLines) {
  TempDir dir;
  const auto conf =
      dir.Write("conf.ini", "IMAGE_PATH=/home/me/shots/\r\nnorad=1\r\nTNC=h:8001\r\n");
  ShareSettingsDialog dialog(UserFile(conf), ShareSettings{});
  QSignalSpy saved(&dialog, &ShareSettingsDialog::settingsSaved);
  // Named as the fields are labelled, not by their conf.ini keys.
  EXPECT_EQ(Label(dialog, "missingText"),
            "Sharing still needs: Satellite's NORAD number, Satellite's call sign, Your call "
            "sign, Latitude (north +), Longitude (east +)");

  Field(dialog, "sidsUrl")->setText("http://Local.Server:8080/Api/Telemetry/");
  Field(dialog, "norad")->setText("43880");
  Field(dialog, "callsign")->setText("dl1abc");
  Field(dialog, "latitude")->setText("48,1372");  // a decimal comma
  Field(dialog, "longitude")->setText("-11.5761");
  Field(dialog, "satCallsign")->setText("sat1");
  dialog.findChild<QSpinBox*>("timeout")->setValue(10);
  EXPECT_EQ(Label(dialog, "missingText"), "Complete: beacons can be shared.");
  ClickSave(dialog);

  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  ASSERT_EQ(saved.count(), 1);
  ShareSettings expected = Complete();
  expected.url = "http://Local.Server:8080/Api/Telemetry/";
  expected.timeoutSeconds = 10;
  EXPECT_EQ(dialog.settings(), expected);
  EXPECT_EQ(ReadFile(conf),
            "IMAGE_PATH=/home/me/shots/\r\nNORAD=43880\r\nTNC=h:8001\r\n"
            "SIDS_URL=http://Local.Server:8080/Api/Telemetry/\r\nCALLSIGN=DL1ABC\r\n"
            "LATITUDE=48.1372\r\nLONGITUDE=-11.5761\r\nSAT_CALLSIGN=SAT1\r\nSIDS_TIMEOUT=10\r\n");
}

TEST(ShareSettingsDialog, ShowsTheSettingsAndMakesTheUsersFolder) {
  TempDir dir;
  const auto conf = dir / "cfg/tovrik-decoder/conf.ini";
  ShareSettingsDialog dialog(UserFile(conf), Complete());
  EXPECT_EQ(Field(dialog, "norad")->text(), "43880");
  EXPECT_EQ(Field(dialog, "longitude")->text(), "-11.5761");
  EXPECT_EQ(Field(dialog, "sidsUrl")->text(), "");  // the default, shown as the placeholder
  EXPECT_EQ(Field(dialog, "sidsUrl")->placeholderText(),
            "default: https://db.satnogs.org/api/telemetry/");
  ASSERT_TRUE(dialog.Save());
  EXPECT_EQ(ReadFile(conf),
            "NORAD=43880\nCALLSIGN=DL1ABC\nLATITUDE=48.1372\nLONGITUDE=-11.5761\n"
            "SAT_CALLSIGN=SAT1\n");
}

// Fault: the grey examples read as values filled in ("43880"), the server's was cut
// ("https://db.satnog"), and labels could be cut in a narrow face.
TEST(ShareSettingsDialog, ReadsAsAFormEveryLabelAndHintWhole) {
  TempDir dir;
  ShareSettingsDialog dialog(UserFile(dir / "conf.ini"), ShareSettings{});
  dialog.show();
  QApplication::processEvents();
  const struct {
    const char* field;
    const char* hint;
  } hints[] = {
      {"sidsUrl", "default: https://db.satnogs.org/api/telemetry/"},
      {"norad", "e.g. 43880"},
      {"satCallsign", "e.g. SAT1; only its beacons are shared"},
      {"callsign", "e.g. DL1ABC"},
      {"latitude", "e.g. 48.1372"},
      {"longitude", "e.g. -11.5761"},
  };
  for (const auto& c : hints) {
    SCOPED_TRACE(c.field);
    QLineEdit* edit = Field(dialog, c.field);
    EXPECT_EQ(edit->placeholderText(), c.hint);
    EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->placeholderText()), TextRoom(*edit));
  }
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    if (label->text().isEmpty() || label->wordWrap() || !label->isVisible()) continue;
    SCOPED_TRACE(label->text().toStdString());
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
  }
}

TEST(ShareSettingsDialog, BadValuesAreShownAndNothingIsWritten) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"norad", "0", "NORAD: '0' is not a catalogue number"},
      {"callsign", "no call", "CALLSIGN: 'no call' is not a call sign"},
      {"latitude", "91", "LATITUDE: '91' is not a number of degrees from -90 to 90"},
      {"satCallsign", "TOOLONG", "SAT_CALLSIGN: 'TOOLONG' is not an AX.25 call sign"},
      {"sidsUrl", "db.satnogs.org/api", "is not an http:// or https:// address"},
  };
  for (const auto& [field, value, message] : cases) {
    SCOPED_TRACE(field);
    TempDir dir;
    const auto conf = dir.Write("conf.ini", "SCREENSHOT=yes\n");
    ShareSettingsDialog dialog(UserFile(conf), Complete());
    QSignalSpy saved(&dialog, &ShareSettingsDialog::settingsSaved);
    Field(dialog, field)->setText(value);
    ClickSave(dialog);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(saved.count(), 0);
    EXPECT_TRUE(Label(dialog, "errorText").contains(message))
        << Label(dialog, "errorText").toStdString();
    EXPECT_EQ(ReadFile(conf), "SCREENSHOT=yes\n");
    EXPECT_EQ(dialog.settings(), Complete());
  }
}

TEST(ShareSettingsDialog, AConfTooLongToReadWholeIsLeftAlone) {
  TempDir dir;
  const std::string big = "SCREENSHOT=yes\n" + std::string(70 * 1024, '#');
  const auto conf = dir.Write("conf.ini", big);
  ShareSettingsDialog dialog(UserFile(conf), Complete());
  EXPECT_FALSE(dialog.Save());
  EXPECT_TRUE(Label(dialog, "errorText").contains("longer than 64 KiB"));
  EXPECT_EQ(ReadFile(conf), big);
}

// Fault: with the server set in the file beside the program, clearing the field wrote
// nothing into the user's file, and that file's server came back.
TEST(ShareSettingsDialog, AChoiceHoldsOverTheFileBesideTheProgram) {
  TempDir dir;
  const auto beside =
      dir.Write("conf.ini", "SIDS_URL=http://team.example/api/\nNORAD=43880\nCALLSIGN=DL1ABC\n");
  const ConfFiles files{beside, dir / "user/conf.ini"};
  std::vector<std::string> errors;
  ShareSettingsDialog dialog(files, ShareSettingsFromConf(ReadConf(files), errors));
  EXPECT_EQ(Field(dialog, "sidsUrl")->text(), "http://team.example/api/");
  Field(dialog, "sidsUrl")->clear();
  Field(dialog, "norad")->clear();
  ASSERT_TRUE(dialog.Save());
  EXPECT_EQ(ReadFile(files.user),
            "SIDS_URL=https://db.satnogs.org/api/telemetry/\nNORAD=\nCALLSIGN=DL1ABC\n");
  const ShareSettings read = ShareSettingsFromConf(ReadConf(files), errors);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(read, dialog.settings());
  EXPECT_EQ(read.url, kSatnogsTelemetryUrl);
  EXPECT_FALSE(read.norad);
}

// Fault: the dialog replaced a pipe named conf.ini, or a link to one, with a plain file.
TEST(ShareSettingsDialog, WhatIsNoPlainFileIsLeftAlone) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("fifo", dir / "link");
  for (const char* name : {"fifo", "link"}) {
    SCOPED_TRACE(name);
    ShareSettingsDialog dialog(UserFile(dir / name), Complete());
    QSignalSpy saved(&dialog, &ShareSettingsDialog::settingsSaved);
    EXPECT_FALSE(dialog.Save());
    EXPECT_EQ(saved.count(), 0);
    EXPECT_TRUE(Label(dialog, "errorText").contains("a pipe of that name exists"))
        << Label(dialog, "errorText").toStdString();
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
}

}  // namespace
}  // namespace tovrik
