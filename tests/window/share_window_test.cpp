// Sharing live beacons from the window: the check item offered once the settings are
// complete, and the counts in the station strip while it shares.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>

#include "config/user_folders.h"
#include "session/beacon_sharing.h"
#include "share/share_fixtures.h"
#include "support/fixtures.h"
#include "window/form1.h"
#include "window/share_settings_dialog.h"
#include "window_fixtures.h"

namespace tovrik {
namespace {

using testing::Child;
using testing::WindowUnderTest;

// A server address nobody listens on: whatever is shared stays waiting.
constexpr char kCompleteSettings[] =
    "SIDS_URL=http://127.0.0.1:9/api/telemetry/\n"
    "NORAD=99999\nCALLSIGN=DL1ABC\nLATITUDE=48.1372\nLONGITUDE=-11.5761\nSAT_CALLSIGN=SAT1\n";

// Waits until the strip shows the counts of a sharing that has sent nothing yet, and the
// title says it shares.
bool WaitForCounts(const Form1& form) {
  const bool shown = QTest::qWaitFor(
      [&] {
        return testing::StripText(form, "StationSharing") ==
                   "Sharing: shared 0, waiting 0, refused 0" &&
               form.windowTitle() == LiveTitle("sharing");
      },
      5000);
  if (!shown) {
    ADD_FAILURE() << testing::StripText(form, "StationSharing").toStdString() << " | "
                  << form.windowTitle().toStdString();
  }
  return shown;
}

TEST(ShareWindowTest, TheCheckItemWaitsForCompleteSettings) {
  WindowUnderTest incomplete("NORAD=99999\n");
  QAction* item = Child<QAction>(*incomplete.form, "MnuShareLive");
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->isEnabled());
  EXPECT_TRUE(item->toolTip().contains("CALLSIGN")) << item->toolTip().toStdString();
  EXPECT_FALSE(item->toolTip().contains("NORAD")) << item->toolTip().toStdString();

  WindowUnderTest complete(kCompleteSettings);
  item = Child<QAction>(*complete.form, "MnuShareLive");
  EXPECT_TRUE(item->isEnabled());
  item->setChecked(true);
  EXPECT_TRUE(complete.form->session().sharing().running());
  EXPECT_TRUE(WaitForCounts(*complete.form));
  item->setChecked(false);
  EXPECT_FALSE(complete.form->session().sharing().running());
  EXPECT_EQ(complete.form->windowTitle(), kForm1Caption.toString());
}

// The user's conf.ini holds `text` while it lives.
class UserConf {
 public:
  explicit UserConf(std::string_view text) : path_(UserConfigFile()) {
    std::filesystem::create_directories(path_.parent_path());
    std::ofstream(path_) << text;
  }
  ~UserConf() { std::filesystem::remove(path_); }

 private:
  std::filesystem::path path_;
};

// Opens "Sharing Settings...", lets `edit` change the dialog's fields and saves.
bool SaveSharingSettings(Form1& form, const std::function<void(ShareSettingsDialog&)>& edit) {
  bool saved = false;
  QTimer editor;
  QObject::connect(&editor, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<ShareSettingsDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    editor.stop();
    edit(*dialog);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
    saved = dialog->result() == QDialog::Accepted;
  });
  editor.start(10);
  Child<QAction>(form, "MnuShareSettings")->trigger();
  return saved;
}

// Fault: incomplete settings saved while sharing ran made the restart fail, but the title kept
// the old counts and the check item, unchecked, stayed enabled with nothing said.
TEST(ShareWindowTest, IncompleteSettingsSavedWhileSharingStopItAndSaySo) {
  const UserConf conf(kCompleteSettings);
  WindowUnderTest window;
  QAction* item = Child<QAction>(*window.form, "MnuShareLive");
  ASSERT_TRUE(item->isEnabled()) << item->toolTip().toStdString();
  item->setChecked(true);
  ASSERT_TRUE(WaitForCounts(*window.form));

  ASSERT_TRUE(SaveSharingSettings(*window.form, [](ShareSettingsDialog& dialog) {
    dialog.findChild<QLineEdit*>("callsign")->clear();
  }));
  QTest::qWait(200);  // counts still on their way from the sharer
  EXPECT_FALSE(window.form->session().sharing().running());
  EXPECT_EQ(window.form->windowTitle(), kForm1Caption.toString());
  EXPECT_FALSE(item->isChecked());
  EXPECT_FALSE(item->isEnabled());
  EXPECT_TRUE(item->toolTip().contains("Sharing needs CALLSIGN")) << item->toolTip().toStdString();
  EXPECT_TRUE(Child<QLineEdit>(*window.form, "Text4")->text().contains("CALLSIGN"));

  // Complete again, it is offered again.
  ASSERT_TRUE(SaveSharingSettings(*window.form, [](ShareSettingsDialog& dialog) {
    dialog.findChild<QLineEdit*>("callsign")->setText("DL1ABC");
  }));
  EXPECT_TRUE(item->isEnabled());
  EXPECT_FALSE(item->toolTip().contains("needs")) << item->toolTip().toStdString();
  EXPECT_FALSE(item->isChecked());
}

// Sharing with a server nobody listens on: whatever is shared stays waiting.
struct UnreachableSharing {
  UnreachableSharing() { sharing.SetHttpClients(testing::InProcessHttp()); }
  ::testing::AssertionResult Start() {
    QString error;
    if (sharing.Start(testing::StationSettings("http://127.0.0.1:9/api/telemetry/"), &error))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << error.toStdString();
  }

  QTemporaryDir spool;
  BeaconSharing sharing{spool.path()};
};

// Only the satellite's beacons with a receive time go to the spool; they wait there while
// the server cannot be reached.
TEST(ShareWindowTest, OnlyTheSatellitesTimedBeaconsAreSpooled) {
  UnreachableSharing unreachable;
  ASSERT_TRUE(unreachable.Start());
  BeaconSharing& sharing = unreachable.sharing;
  QSignalSpy counts(&sharing, &BeaconSharing::countsChanged);
  const auto beacon = testing::ExampleBeacon();  // from SAT1
  sharing.Offer(beacon, "2018-12-22 20:15:33");
  sharing.Offer(beacon, "");  // no receive time
  auto other = beacon;
  other[7] = 'X' << 1;  // another source call sign
  sharing.Offer(other, "2018-12-22 20:15:34");
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return !counts.isEmpty() && counts.last()[1].toULongLong() == 1; }, 5000));
  QTest::qWait(100);
  EXPECT_EQ(counts.last()[1].toULongLong(), 1u);  // waiting
  sharing.Stop();
}

// Fault: counts on their way from the sharer when it stopped still came, and put counts back
// into the title of a window that no longer shared.
TEST(ShareWindowTest, NoCountsComeAfterSharingStopped) {
  UnreachableSharing unreachable;
  ASSERT_TRUE(unreachable.Start());
  BeaconSharing& sharing = unreachable.sharing;
  sharing.Offer(testing::ExampleBeacon(), "2018-12-22 20:15:33");  // its counts are on their way
  sharing.Stop();
  QSignalSpy counts(&sharing, &BeaconSharing::countsChanged);
  QTest::qWait(200);
  EXPECT_TRUE(counts.isEmpty());
}

TEST(ShareWindowTest, SharingRefusesToStartWithoutItsSettings) {
  QTemporaryDir spool;
  BeaconSharing sharing(spool.path());
  QString error;
  EXPECT_FALSE(sharing.Start(ShareSettings{}, &error));
  EXPECT_TRUE(error.contains("NORAD") && error.contains("SAT_CALLSIGN")) << error.toStdString();
  EXPECT_FALSE(sharing.running());
}

}  // namespace
}  // namespace tovrik
