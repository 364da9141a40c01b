// "File" > "Download from SatNOGS DB...": the dialog's defaults and token state, the token
// saved readable by the user only, a download from a SatNOGS DB of the test's own opened as a
// load, and a cancelled or abandoned download leaving the window usable at once.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <cstdlib>
#include <filesystem>

#include "download_fixtures.h"
#include "net/curl_http_client.h"
#include "session/archive_keeper.h"
#include "session/satnogs_downloader.h"
#include "support/temp_dirs.h"
#include "window/plot/plot_over_time_window.h"
#include "window/satnogs_download_command.h"
#include "window/satnogs_download_dialog.h"
#include "window_fixtures.h"

namespace tovrik {
namespace {

namespace fs = std::filesystem;
using testing::Child;
using testing::DbAction;
using testing::DbRequest;
using testing::kMinuteMs;
using testing::kTestToken;
using testing::SatnogsDbServer;

constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;
const QString kTokenTail = QString::fromUtf8("…3f9a");

std::int64_t Ms(const char* isoUtc) {
  return QDateTime::fromString(QString::fromLatin1(isoUtc), Qt::ISODate).toMSecsSinceEpoch();
}

// Every text a widget of `root` shows the user, and its title.
QString AllTexts(const QWidget& root) {
  QString all = root.windowTitle();
  for (const QLabel* label : root.findChildren<QLabel*>()) all += u'\n' + label->text();
  for (const QLineEdit* line : root.findChildren<QLineEdit*>()) {
    if (line->echoMode() == QLineEdit::Normal) all += u'\n' + line->text() + line->toolTip();
  }
  return all;
}

// Saves a picture of `widget` when TOVRIK_TEST_SCREENSHOTS names a folder, for a person to
// look at.
void Shoot(QWidget& widget, const char* name) {
  const char* folder = std::getenv("TOVRIK_TEST_SCREENSHOTS");
  if (folder == nullptr) return;
  widget.show();
  QTest::qWait(200);
  widget.grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(QLatin1String(name)));
}

TEST(SatnogsDownloadTexts, SayCountsWithThousandsAndTheTokenByItsLastFourCharacters) {
  SatnogsDownloadProgress totals;
  totals.frames = 1234;
  totals.newBeacons = 1180;
  totals.fromMs = Ms("2024-03-01T00:00:00Z");
  totals.toMs = Ms("2024-03-10T09:47:43Z");
  EXPECT_EQ(SatnogsDownloadName(totals), QStringLiteral("satnogs-db-2024-03-01_2024-03-10"));

  SatnogsDownloadProgress progress = totals;
  progress.pages = 3;
  progress.reachedMs = Ms("2024-03-08T12:00:00Z");
  EXPECT_EQ(DownloadProgressText(progress),
            QStringLiteral("page 3: 1,234 frames, 1,180 new, back to 2024-03-08 12:00:00 UTC"));
  // Newest first: the pages have covered the range from its end back to where they reached.
  const struct {
    std::optional<std::int64_t> reached;
    int permille;
  } covered[] = {{std::nullopt, 0},
                 {totals.toMs, 0},
                 {totals.fromMs, 1000},
                 {totals.fromMs - kDayMs, 1000},
                 {(totals.fromMs + totals.toMs) / 2, 500}};
  for (const auto& c : covered) {
    progress.reachedMs = c.reached;
    EXPECT_EQ(DownloadCoveredPermille(progress), c.permille);
  }

  const QString userConf = QStringLiteral("/home/u/.config/tovrik-decoder/conf.ini");
  const struct {
    SatnogsDbSettings::TokenSource source;
    const char* token;
    QString text;
  } states[] = {
      {SatnogsDbSettings::TokenSource::kUserConf, kTestToken,
       QStringLiteral("token ") + kTokenTail},
      {SatnogsDbSettings::TokenSource::kEnvironment, kTestToken,
       QStringLiteral("token ") + kTokenTail + QStringLiteral(" (from TOVRIK_SATNOGS_TOKEN)")},
      {SatnogsDbSettings::TokenSource::kNone, "",
       QString::fromUtf8("No token: put SATNOGS_TOKEN=… in ") + userConf +
           QStringLiteral(" (your SatNOGS DB profile page shows it), or save it below")},
  };
  for (const auto& c : states) {
    SatnogsDbSettings settings;
    settings.tokenSource = c.source;
    settings.token = c.token;
    EXPECT_EQ(TokenStateText(settings, userConf), c.text);
  }
}

class SatnogsDownloadDialogTest : public ::testing::Test {
 protected:
  SatnogsDownloadDialogSetup Setup(std::optional<std::int64_t> lastUntil) {
    SatnogsDownloadDialogSetup setup;
    setup.readSettings = [this] { return ReadSatnogsDbSettings(conf_, nullptr); };
    setup.userConf = QString::fromStdString(conf_.user.string());
    setup.lastUntilMs = lastUntil;
    setup.nowMs = now_;
    return setup;
  }

  testing::TempDir dir_;
  ConfFiles conf_{dir_ / "beside.ini", dir_ / "cfg" / "conf.ini"};
  const std::int64_t now_ = Ms("2024-03-10T09:47:43Z");
};

TEST_F(SatnogsDownloadDialogTest, StartsFromTheLastDownloadElseThirtyDaysBackToNow) {
  const struct {
    std::optional<std::int64_t> lastUntil;
    std::int64_t from;
  } cases[] = {{Ms("2024-03-09T18:00:05Z"), Ms("2024-03-09T18:00:05Z")},
               {std::nullopt, Ms("2024-02-09T09:47:43Z")}};
  for (const auto& c : cases) {
    SatnogsDownloadDialog dialog(Setup(c.lastUntil));
    EXPECT_EQ(Child<QDateTimeEdit>(dialog, "DownloadFrom")->dateTime().toMSecsSinceEpoch(), c.from);
    EXPECT_EQ(Child<QDateTimeEdit>(dialog, "DownloadTo")->dateTime().toMSecsSinceEpoch(), now_);
    // Untouched fields leave the range to the download's own rule (the gap of an
    // interrupted run included); a changed one is taken to its whole second.
    EXPECT_EQ(dialog.sinceMs(), std::nullopt);
    EXPECT_EQ(dialog.untilMs(), std::nullopt);
    Child<QDateTimeEdit>(dialog, "DownloadTo")
        ->setDateTime(QDateTime::fromMSecsSinceEpoch(Ms("2024-03-10T00:00:00Z"), QTimeZone::utc()));
    EXPECT_EQ(dialog.untilMs(), Ms("2024-03-10T00:00:00Z") + 999);
  }
}

// A long warning over the token and the progress rows that appear when a download starts:
// every row stays whole, none is squeezed to a line of its text.
TEST_F(SatnogsDownloadDialogTest, RowsThatAppearKeepEveryLineOfTheWarningAbove) {
  fs::create_directories(conf_.user.parent_path());
  dir_.Write("cfg/conf.ini", "NORAD=43880\nSATNOGS_TOKEN=abcdef0123456789abcd3f9a\n");
  fs::permissions(conf_.user, fs::perms(0644));
  SatnogsDownloadDialog dialog(Setup(std::nullopt));
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  auto* state = Child<QLabel>(dialog, "TokenState");
  ASSERT_TRUE(state->text().contains(QStringLiteral("chmod 600"))) << state->text().toStdString();
  dialog.SetRunning(true);
  dialog.ShowMessage(
      QStringLiteral("the SatNOGS DB could not be reached: Failed to connect to "
                     "127.0.0.1 port 9 after 0 ms: Couldn't connect to server "
                     "(5 tries); 0 new frames archived so far are kept"));
  QApplication::processEvents();
  for (const char* name : {"TokenState", "DownloadMessage"}) {
    SCOPED_TRACE(name);
    const QLabel* label = Child<QLabel>(dialog, name);
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
  }
}

// The token is asked for in a password field and written to the user's conf.ini readable by
// the user only, over a file others could read, its other lines kept; afterwards the dialog
// shows its last four characters, never more.
TEST_F(SatnogsDownloadDialogTest, SavesTheTokenReadableByTheUserOnly) {
  fs::create_directories(conf_.user.parent_path());
  dir_.Write("cfg/conf.ini", "NORAD=43880\n");
  fs::permissions(conf_.user, fs::perms(0644));
  SatnogsDownloadDialog dialog(Setup(std::nullopt));
  auto* field = Child<QLineEdit>(dialog, "TokenField");
  auto* start = Child<QPushButton>(dialog, "StartDownload");
  EXPECT_EQ(field->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(Child<QLabel>(dialog, "TokenState")->text().startsWith(QStringLiteral("No token")));
  EXPECT_FALSE(start->isEnabled());
  Shoot(dialog, "satnogs-download-no-token.png");

  QTest::keyClicks(field, QStringLiteral("  ") + QLatin1String(kTestToken) + u' ');
  Child<QPushButton>(dialog, "SaveToken")->click();
  EXPECT_EQ(fs::status(conf_.user).permissions(), fs::perms(0600));
  EXPECT_EQ(testing::ReadFile(conf_.user),
            std::string("NORAD=43880\nSATNOGS_TOKEN=") + kTestToken + "\n");
  EXPECT_EQ(Child<QLabel>(dialog, "TokenState")->text(), QStringLiteral("token ") + kTokenTail);
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_TRUE(start->isEnabled());
  const QString shown = AllTexts(dialog);
  EXPECT_FALSE(shown.contains(QLatin1String(kTestToken).left(8))) << shown.toStdString();
  Shoot(dialog, "satnogs-download-dialog.png");
}

// A window with its archive, a SatNOGS DB of the test's own named in conf.ini, and the token
// in a user's conf.ini of the test's own.
class SatnogsDownloadWindowTest : public ::testing::Test {
 protected:
  explicit SatnogsDownloadWindowTest(std::vector<testing::DbFrame> frames = {})
      : server_(std::move(frames), kTestToken),
        w_(QStringLiteral("NORAD=43880\nSATNOGS_DB=%1\n")
               .arg(QString::fromStdString(server_.url()))) {
    ArchiveKeeperSetup setup;
    setup.provider = testing::LinkedProvider();
    setup.file = fs::path(w_.dataFolder.path().toStdString()) / "archive.sqlite";
    keeper_ = new ArchiveKeeper(std::move(setup));
    w_.form->session().EnableArchive(keeper_);
    const fs::path user = fs::path(w_.stateFolder.path().toStdString()) / "conf.ini";
    testing::WriteFixture(w_.stateFolder, QStringLiteral("conf.ini"),
                          std::string("SATNOGS_TOKEN=") + kTestToken + "\n");
    fs::permissions(user, fs::perms(0600));
    command().SetConfFiles({fs::path(w_.programFolder.path().toStdString()) / "conf.ini", user});
    command().SetHttpClients([](std::string&) { return NewCurlHttpClient(); });
    command().SetMinRequestGap(std::chrono::milliseconds(1));
    ::unsetenv(kSatnogsTokenVariable);
  }

  SatnogsDownloadCommand& command() { return w_.form->satnogsDownload(); }
  SatnogsDownloadDialog* OpenDialog() {
    Child<QAction>(*w_.form, "MnuDownloadSatnogs")->trigger();
    return command().dialog();
  }

  SatnogsDbServer server_;
  testing::WindowUnderTest w_;
  ArchiveKeeper* keeper_;
};

class DownloadOpensALoad : public SatnogsDownloadWindowTest {
 protected:
  DownloadOpensALoad()
      : SatnogsDownloadWindowTest(
            testing::NumberedDbFrames(60, UnixMillisecondsNow() - 2 * kDayMs)) {}
};

TEST_F(DownloadOpensALoad, TheNewBeaconsOpenAsALoadWithTheCountsInTheStatusLine) {
  SatnogsDownloadDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->isModal());
  EXPECT_EQ(Child<QLabel>(*dialog, "TokenState")->text(), QStringLiteral("token ") + kTokenTail);
  QSignalSpy finished(w_.form.get(), &Form1::loadFinished);
  Child<QPushButton>(*dialog, "StartDownload")->click();
  ASSERT_TRUE(finished.wait(30000));

  EXPECT_EQ(command().dialog(), nullptr);  // closed once the beacons are in
  EXPECT_EQ(w_.form->store().RecordCount(), 60u);
  const QString status = Child<QLineEdit>(*w_.form, "Text4")->text();
  EXPECT_EQ(status, QStringLiteral("SatNOGS DB: 60 frames, 60 new"));
  EXPECT_TRUE(QFileInfo(w_.form->currentFile()).fileName().startsWith(u"satnogs-db-"));
  Shoot(*w_.form, "satnogs-download-load.png");
  // The load works as any other: the plot over time shows it, the export is written.
  Child<QAction>(*w_.form, "MnuPlotOverTime")->trigger();
  auto* plot = w_.form->findChild<PlotOverTimeWindow*>();
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->series().size(), 60u);
  Child<QAction>(*w_.form, "WriteCSVFile")->trigger();
  EXPECT_TRUE(QFileInfo::exists(w_.form->currentFile() + QStringLiteral("_my.csv")))
      << Child<QLineEdit>(*w_.form, "Text4")->text().toStdString();
  Shoot(*plot, "satnogs-download-load-plot.png");
  plot->close();
  // The token went to the server, and appears in nothing the window shows.
  for (const DbRequest& request : server_.requests()) {
    EXPECT_EQ(request.authorization, std::string("Token ") + kTestToken);
  }
  for (const QWidget* top : QApplication::topLevelWidgets()) {
    EXPECT_FALSE(AllTexts(*top).contains(QLatin1String(kTestToken).left(8)));
  }

  // Again, from the end of that download: nothing new, the load stays as it was, and the
  // dialog and the status line say why in the download's words.
  dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(Child<QLabel>(*dialog, "DownloadFromNote")->text().contains(u"last download"));
  QSignalSpy ended(&command(), &SatnogsDownloadCommand::downloadEnded);
  Child<QPushButton>(*dialog, "StartDownload")->click();
  ASSERT_TRUE(ended.wait(30000));
  EXPECT_EQ(w_.form->store().RecordCount(), 60u);
  const QString none = Child<QLineEdit>(*w_.form, "Text4")->text();
  EXPECT_TRUE(none.startsWith(u"the SatNOGS DB has no frames of 43880 from "))
      << none.toStdString();
  EXPECT_EQ(Child<QLabel>(*dialog, "DownloadMessage")->text(), none);
  dialog->close();
}

class SlowDownload : public SatnogsDownloadWindowTest {
 protected:
  SlowDownload()
      : SatnogsDownloadWindowTest(
            testing::NumberedDbFrames(100, UnixMillisecondsNow() - 2 * kDayMs)) {
    // The first pages come; the third is held until the server stops.
    server_.SetScript([](const DbRequest&, int index) {
      return index < 2 ? DbAction::kAnswer : DbAction::kHold;
    });
  }
  bool WaitForPages(int pages) {
    return QTest::qWaitFor([&] { return server_.requests().size() > std::size_t(pages); }, 20000);
  }
};

// Cancel ends the download for the window at once, even while the DB holds its answer: the
// menu and the loads work again, and what came is in the archive.
TEST_F(SlowDownload, CancelMidDownloadKeepsTheWindowUsable) {
  const QString shown = w_.form->currentFile();
  SatnogsDownloadDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  Child<QPushButton>(*dialog, "StartDownload")->click();
  ASSERT_TRUE(WaitForPages(2));
  // The two pages in, the third held: the bar shows how far back they reached.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return Child<QLabel>(*dialog, "DownloadCounts")->text().startsWith(u"page 2: 50 frames");
      },
      20000));
  EXPECT_GT(Child<QProgressBar>(*dialog, "DownloadProgress")->value(), 0);
  EXPECT_FALSE(Child<QDateTimeEdit>(*dialog, "DownloadFrom")->isEnabled());
  Shoot(*dialog, "satnogs-download-progress.png");

  QSignalSpy ended(&command(), &SatnogsDownloadCommand::downloadEnded);
  Child<QPushButton>(*dialog, "CancelDownload")->click();
  EXPECT_EQ(ended.count(), 1);  // at once, not when the DB answers
  EXPECT_FALSE(command().running());
  QTest::qWait(50);
  EXPECT_EQ(command().dialog(), nullptr);
  EXPECT_EQ(Child<QLineEdit>(*w_.form, "Text4")->text(),
            QStringLiteral("the download was cancelled; 50 new frames archived so far are kept"));
  EXPECT_EQ(w_.form->currentFile(), shown);
  // The window goes on: a file loads, and the download can be asked for again.
  EXPECT_TRUE(Child<QAction>(*w_.form, "MnuDownloadSatnogs")->isEnabled());
  ASSERT_TRUE(w_.Load(LoadKind::kKiss, {QStringLiteral(TOVRIK_EXAMPLES_DIR "/pass1.kss")}));
  EXPECT_GT(w_.form->store().RecordCount(), 0u);
  keeper_->WaitUntilIdle();
}

// Quitting mid-download never waits for the DB: the window goes while the DB still holds its
// answer (a wait for it would hang this test until the server stops).
TEST_F(SlowDownload, TheWindowClosesWhileTheDbHoldsItsAnswer) {
  SatnogsDownloadDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  Child<QPushButton>(*dialog, "StartDownload")->click();
  ASSERT_TRUE(WaitForPages(2));
  w_.form.reset();
  EXPECT_EQ(server_.pagesServed(), 2);
}

}  // namespace
}  // namespace tovrik
