// Sharing live beacons from the window: the check item offered once the settings are
// complete, and the counts in the title while it shares.
#include <gtest/gtest.h>

#include <QAction>
#include <QSignalSpy>
#include <QTest>

#include "session/beacon_sharing.h"
#include "support/fixtures.h"
#include "window/form1.h"
#include "window_fixtures.h"

namespace tovrik {
namespace {

using testing::Child;
using testing::WindowUnderTest;

// A server address nobody listens on: whatever is shared stays waiting.
constexpr char kCompleteSettings[] =
    "SIDS_URL=http://127.0.0.1:9/api/telemetry/\n"
    "NORAD=99999\nCALLSIGN=DL1ABC\nLATITUDE=48.1372\nLONGITUDE=-11.5761\nSAT_CALLSIGN=SAT1\n";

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
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return complete.form->windowTitle().endsWith("— shared 0, waiting 0, refused 0"); },
      5000))
      << complete.form->windowTitle().toStdString();
  item->setChecked(false);
  EXPECT_FALSE(complete.form->session().sharing().running());
  EXPECT_EQ(complete.form->windowTitle(), kForm1Caption.toString());
}

// Only the satellite's beacons with a receive time go to the spool; they wait there while
// the server cannot be reached.
TEST(ShareWindowTest, OnlyTheSatellitesTimedBeaconsAreSpooled) {
  QTemporaryDir spool;
  BeaconSharing sharing(spool.path());
  ShareSettings settings;
  settings.url = "http://127.0.0.1:9/api/telemetry/";
  settings.norad = 99999;
  settings.callsign = "DL1ABC";
  settings.latitude = 48.1;
  settings.longitude = 11.5;
  settings.satCallsign = "SAT1";
  QString error;
  ASSERT_TRUE(sharing.Start(settings, &error)) << error.toStdString();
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
