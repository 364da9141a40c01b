// The window's archive: loads and live sessions go into it in the background, and
// "Open from Archive..." brings them back as one load; the range dialog's quick choices.
#include <gtest/gtest.h>

#include <QAction>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <cstdlib>
#include <fstream>

#include "archive/archive_fixtures.h"
#include "session/archive_keeper.h"
#include "session/beacon_sharing.h"
#include "share/loopback_tnc.h"
#include "share/share_fixtures.h"
#include "window/open_from_archive_dialog.h"
#include "window_fixtures.h"

namespace tovrik {
namespace {

using testing::Child;
using testing::WindowUnderTest;

const QString kExamples = QStringLiteral(TOVRIK_EXAMPLES_DIR);

std::int64_t Ms(const char* isoUtc) {
  return QDateTime::fromString(QString::fromLatin1(isoUtc), Qt::ISODate).toMSecsSinceEpoch();
}

// An archive kept for the window's session in `file`, by default one in the data folder; the
// own call sign DL1ABC.
ArchiveKeeper* KeepArchive(WindowUnderTest& w, std::filesystem::path file = {}) {
  ArchiveKeeperSetup setup;
  setup.provider = testing::LinkedProvider();
  setup.file = file.empty()
                   ? std::filesystem::path(w.dataFolder.path().toStdString()) / "archive.sqlite"
                   : std::move(file);
  setup.settings.callsign = "DL1ABC";
  auto* keeper = new ArchiveKeeper(std::move(setup));
  w.form->session().EnableArchive(keeper);
  return keeper;
}

// Answers with the real dialog, on "everything"; saves its picture when
// TOVRIK_TEST_SCREENSHOTS names a folder, for a person to look at.
class EverythingAsker : public ArchiveRangeAsker {
 public:
  std::optional<ArchiveRange> Ask(QWidget* parent, const ArchiveOverview& overview,
                                  std::int64_t nowMs) override {
    offered = ArchiveOverviewText(overview);
    OpenFromArchiveDialog dialog(overview, nowMs, parent);
    Child<QPushButton>(dialog, "ArchiveEverything")->click();
    if (const char* folder = std::getenv("TOVRIK_TEST_SCREENSHOTS")) {
      dialog.show();
      QTest::qWait(100);
      dialog.grab().save(QDir(QString::fromLocal8Bit(folder)).filePath("open-from-archive.png"));
    }
    return dialog.range();
  }
  QString offered;
};

TEST(ArchiveWindow, OpenFromArchiveShowsEveryLoadAndLiveSessionAsOneLoad) {
  WindowUnderTest w;
  ArchiveKeeper* keeper = KeepArchive(w);
  auto asker = std::make_unique<EverythingAsker>();
  EverythingAsker* everything = asker.get();
  w.form->SetArchiveRangeAsker(std::move(asker));

  for (const char* file : {"pass1.kss", "pass2.kss"}) {
    ASSERT_TRUE(w.Load(LoadKind::kKiss, {kExamples + "/" + file}));
    keeper->WaitUntilIdle();
  }
  // A live session of five beacons, a quarter of an hour before the first pass.
  const std::string log = testing::KissLog(5);
  testing::LoopbackTnc tnc({{log.begin(), log.end()}}, testing::LoopbackTnc::AfterBlock::kKeepOpen);
  w.asker->Answer(HostPort{"127.0.0.1", tnc.port()});
  Child<QAction>(*w.form, "MnuConnectTnc")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.form->store().RecordCount() == 5; }, 20000));
  Child<QAction>(*w.form, "MnuDisconnect")->trigger();
  keeper->WaitUntilIdle();

  QSignalSpy finished(w.form.get(), &Form1::loadFinished);
  Child<QAction>(*w.form, "MnuOpenArchive")->trigger();
  ASSERT_TRUE(finished.wait(20000));
  EXPECT_EQ(everything->offered,
            QStringLiteral("89 beacons from 2018-12-22 20:00:00 to 2024-03-10 09:47:43 (UTC)"));
  EXPECT_EQ(w.form->store().RecordCount(), 89u);
  EXPECT_EQ(Child<QLineEdit>(*w.form, "Text4")->text(),
            QStringLiteral("archive 2018-12-22 … 2024-03-10: 89 beacons"));
  EXPECT_EQ(w.form->currentFile(),
            QDir(w.liveLogFolder.path()).filePath("archive-2018-12-22_2024-03-10"));
  if (const char* folder = std::getenv("TOVRIK_TEST_SCREENSHOTS")) {
    w.form->show();
    QTest::qWait(300);
    w.form->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath("archive-load.png"));
  }
  // Archived once: opening the archive put nothing more into it.
  keeper->WaitUntilIdle();
  EXPECT_EQ(testing::CountBeacons(keeper->file()), 89);
}

// An archive that cannot be used is said once, naming the file, which stays as it was; loads
// go on without it.
TEST(ArchiveWindow, AnUnusableArchiveIsSaidOnceAndLoadsGoOn) {
  WindowUnderTest w;
  const std::filesystem::path file =
      std::filesystem::path(w.dataFolder.path().toStdString()) / "archive.sqlite";
  const std::string garbage(5000, 'x');
  std::ofstream(file, std::ios::binary) << garbage;
  ArchiveKeeper* keeper = KeepArchive(w, file);
  QSignalSpy said(keeper, &ArchiveKeeper::message);

  ASSERT_TRUE(w.Load(LoadKind::kKiss, {kExamples + "/pass1.kss"}));
  keeper->WaitUntilIdle();
  ASSERT_TRUE(QTest::qWaitFor([&] { return said.count() == 1; }, 5000));
  const QString status = Child<QLineEdit>(*w.form, "Text4")->text();
  EXPECT_TRUE(status.contains(QString::fromStdString(file.string()))) << status.toStdString();
  EXPECT_TRUE(status.contains(QStringLiteral("going on without the archive")))
      << status.toStdString();

  ASSERT_TRUE(w.Load(LoadKind::kKiss, {kExamples + "/pass2.kss"}));
  keeper->WaitUntilIdle();
  QTest::qWait(100);
  EXPECT_EQ(said.count(), 1);
  EXPECT_EQ(w.form->store().RecordCount(), 24u);
  EXPECT_EQ(testing::ReadFile(file), garbage);
}

// A beacon a server accepted is not queued for it again, after a restart of sharing too: the
// window notes each answer in the archive's ledger, and asks it off the window's thread.
TEST(ShareLedgerWindow, ABeaconTheServerAcceptedIsNotSentAgain) {
  WindowUnderTest w;
  ArchiveKeeper* keeper = KeepArchive(w);
  testing::SidsTestServer server(testing::Station(), [](const testing::SidsRequest&, int) {
    return testing::SidsAction::kAccept;
  });
  BeaconSharing& sharing = w.form->session().sharing();
  sharing.SetHttpClients(testing::InProcessHttp());
  int answered = 0;
  QObject::connect(&sharing, &BeaconSharing::beaconAnswered, [&] { ++answered; });
  QSignalSpy said(&sharing, &BeaconSharing::message);
  // Offers the first `beacons` and waits until the server has answered `answers` in all.
  const auto share = [&](int beacons, int answers) {
    QString error;
    ASSERT_TRUE(sharing.Start(testing::StationSettings(server.url()), &error))
        << error.toStdString();
    for (int n = 0; n < beacons; ++n) {
      sharing.Offer(testing::NumberedBeacon(n), testing::NumberedTime(n));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered == answers; }, 20000));
    keeper->WaitUntilIdle();  // the answers are in the ledger
    sharing.Stop();
  };
  share(3, 3);
  share(4, 4);  // the first three again, and one more: answered once
  EXPECT_EQ(server.requests().size(), 4u);
  EXPECT_EQ(server.stored().size(), 4u);
  const auto already = std::count_if(said.begin(), said.end(), [](const QList<QVariant>& args) {
    return args[0].toString().contains(QStringLiteral("already shared with"));
  });
  EXPECT_EQ(already, 1);
}

TEST(ArchiveRangeDialog, QuickChoicesAndFieldsGiveTheRange) {
  ArchiveOverview overview;
  overview.beacons = 84;
  overview.oldestMs = Ms("2018-12-22T20:15:33Z");
  overview.newestMs = Ms("2024-03-10T09:47:43Z");
  overview.lastPassStartMs = Ms("2024-03-10T09:40:03Z");
  const std::int64_t now = Ms("2024-03-11T12:00:00Z");
  OpenFromArchiveDialog dialog(overview, now);
  const auto range = [&] { return dialog.range(); };
  // It opens on the last pass, whole seconds, "to" holding its last millisecond.
  EXPECT_EQ(range().fromMs, Ms("2024-03-10T09:40:03Z"));
  EXPECT_EQ(range().toMs, Ms("2024-03-10T09:47:43Z") + 999);
  dialog.ChooseLast24Hours();
  EXPECT_EQ(range().fromMs, now - 24 * 3600 * 1000);
  EXPECT_EQ(range().toMs, now + 999);
  dialog.ChooseEverything();
  EXPECT_TRUE(range().everything());  // beacons without a receive time too
  // A field changed by hand is a range again.
  Child<QDateTimeEdit>(dialog, "ArchiveFrom")
      ->setDateTime(QDateTime::fromMSecsSinceEpoch(Ms("2020-01-01T00:00:00Z"), QTimeZone::utc()));
  EXPECT_EQ(range().fromMs, Ms("2020-01-01T00:00:00Z"));
  EXPECT_EQ(range().toMs, Ms("2024-03-10T09:47:43Z") + 999);
}

}  // namespace
}  // namespace tovrik
