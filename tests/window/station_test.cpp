// The station in view: the strip under the form while a live session or sharing runs (its
// texts, the form and the screenshot unchanged by it), the status line when a session starts,
// the question when beacons still wait at the end, and what the next start offers to resume.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <atomic>
#include <ostream>
#include <string>

#include "session/beacon_sharing.h"
#include "share/share_fixtures.h"
#include "window/form1.h"
#include "window/screenshot.h"
#include "window/station_memory.h"
#include "window/station_strip.h"
#include "window_fixtures.h"

namespace tovrik {

// For the failures' messages: "{sharing 1, live 1, tnc 127.0.0.1:8001, waiting 7}".
void PrintTo(const RememberedStation& station, std::ostream* out) {
  *out << "{sharing " << station.sharing << ", live " << station.live << ", tnc "
       << (station.tnc ? station.tnc->ToString() : std::string("none")) << ", waiting "
       << station.waiting << "}";
}

namespace {

using testing::Child;
using testing::StripText;
using testing::WindowUnderTest;

// --- The strip's texts ---------------------------------------------------------------------

TEST(StationTexts, SayTheStateTheCountdownAndTheAge) {
  const TncState connecting{TncState::Phase::kConnecting, "127.0.0.1:8001", {}, 0};
  const TncState connected{TncState::Phase::kConnected, "127.0.0.1:8001", {}, 0};
  const TncState refused{TncState::Phase::kWaiting, "127.0.0.1:8001", "refused", 2000};
  EXPECT_EQ(TncStateText(connecting, 0), "TNC 127.0.0.1:8001: connecting");
  EXPECT_EQ(TncStateText(connected, 0), "TNC 127.0.0.1:8001: connected");
  EXPECT_EQ(TncStateText(refused, 4000), "TNC 127.0.0.1:8001: refused — next try in 4 s");
  EXPECT_EQ(TncStateText(refused, 1001), "TNC 127.0.0.1:8001: refused — next try in 2 s");
  EXPECT_EQ(TncStateText(refused, 0), "TNC 127.0.0.1:8001: refused — next try in 1 s");

  const struct {
    quint64 beacons;
    qint64 ms;
    const char* text;
  } heard[] = {
      {0, 0, "no beacons yet"},
      {1, 5400, "1 beacon, heard 5 s ago"},
      {34, 59999, "34 beacons, the last heard 59 s ago"},
      {34, 60000, "34 beacons, the last heard 1 min ago"},
      {34, 3 * 3600000 + 5 * 60000, "34 beacons, the last heard 3 h 5 min ago"},
  };
  for (const auto& c : heard) EXPECT_EQ(HeardText(c.beacons, c.ms), c.text);
  EXPECT_EQ(SharingCountsText(12, 3, 1), "Sharing: shared 12, waiting 3, refused 1");
}

TEST(StationTexts, TheTitleKeepsAShortState) {
  const TncState connected{TncState::Phase::kConnected, "127.0.0.1:8001", {}, 0};
  const TncState waiting{TncState::Phase::kWaiting, "127.0.0.1:8001", "lost", 1000};
  EXPECT_EQ(ShortStationState(std::nullopt, false, 0), "");
  EXPECT_EQ(ShortStationState(connected, false, 0), "connected");
  EXPECT_EQ(ShortStationState(waiting, true, 0), "retrying, sharing");
  EXPECT_EQ(ShortStationState(std::nullopt, true, 7), "7 waiting");
  // Whatever the TNC's name, the title stays short.
  const TncState far{TncState::Phase::kWaiting, "very-long-host-name.example.org:8001",
                     "host not found", 2000};
  EXPECT_LE(LiveTitle(ShortStationState(far, true, 123456)).size(), 75);
}

TEST(StationTexts, TheReasonOfTheLastFailureWithTheServersAnswerBehindIt) {
  ShareState state;
  EXPECT_EQ(FailureOfSharing(state).reason, "");  // nothing failed, or accepted since
  state.lastFailure =
      "no answer from http://127.0.0.1:9/api/telemetry/: Couldn't connect to server";
  SharingFailure failure = FailureOfSharing(state);
  EXPECT_EQ(failure.reason, QString::fromStdString(state.lastFailure));
  EXPECT_EQ(failure.detail, "sharing: " + failure.reason);
  state.lastFailure = "http://h/api/ refused a frame: 400";
  state.lastAnswer = "{\"frame\": [\"not a frame\"]}";
  failure = FailureOfSharing(state);
  EXPECT_EQ(failure.reason, "http://h/api/ refused a frame: 400");
  EXPECT_TRUE(failure.detail.endsWith("{\"frame\": [\"not a frame\"]}"))
      << failure.detail.toStdString();
}

// --- The strip in the window ---------------------------------------------------------------

class StationWindowTest : public ::testing::Test {
 protected:
  Form1& form() { return *w.form; }
  QWidget* Strip() { return Child<QWidget>(form(), "StationStrip"); }
  QWidget* Form() { return Child<QWidget>(form(), "ClientArea"); }
  QString Status() { return Child<QLineEdit>(form(), "Text4")->text(); }
  bool WaitForStrip(const char* label, const std::function<bool(const QString&)>& done) {
    if (QTest::qWaitFor([&] { return done(StripText(form(), label)); }, 10000)) return true;
    ADD_FAILURE() << label << ": " << StripText(form(), label).toStdString();
    return false;
  }

  WindowUnderTest w;
};

// Fault: the connection's state and the counts stood only in the title, which the window
// manager cut; the status line said what an earlier session or load had done.
TEST_F(StationWindowTest, TheStripFollowsTheSessionUnderAFormThatKeepsItsSize) {
  const QString load = testing::WriteFixture(w.dataFolder, "a.kss", testing::KissLog(3));
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {load}));
  form().show();
  QApplication::processEvents();
  EXPECT_TRUE(Strip()->isHidden());
  const QRect statusPlace = Child<QWidget>(form(), "Text4")->geometry();
  const QSize windowSize = form().size();

  // A TNC that refuses: the strip counts down to the next try (1 s, then 2 s each).
  quint16 port = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    port = probe.serverPort();
  }
  const QString name = QStringLiteral("127.0.0.1:%1").arg(port);
  w.asker->Answer(HostPort{"127.0.0.1", port});
  Child<QAction>(form(), "MnuConnectTnc")->trigger();
  ASSERT_NE(form().liveSession(), nullptr);
  EXPECT_EQ(Status(), "Live session from " + name + ", in place of a.kss: 3 beacons");
  EXPECT_EQ(Child<QLineEdit>(form(), "Text4")->toolTip(), load);
  EXPECT_FALSE(Strip()->isHidden());
  ASSERT_TRUE(WaitForStrip("StationTnc", [&](const QString& text) {
    return text == "TNC " + name + ": refused — next try in 2 s";
  }));
  ASSERT_TRUE(WaitForStrip("StationTnc", [&](const QString& text) {
    return text == "TNC " + name + ": refused — next try in 1 s";
  }));
  EXPECT_EQ(StripText(form(), "StationHeard"), "no beacons yet");
  EXPECT_EQ(form().windowTitle(), LiveTitle("retrying"));
  EXPECT_TRUE(Child<QWidget>(form(), "StationSharing")->isHidden());

  // The form above keeps its size and its controls their places; the window grows below it.
  EXPECT_EQ(Form()->geometry(), QRect(QPoint(0, 0), QSize(687, 422)));
  EXPECT_EQ(Child<QWidget>(form(), "Text4")->geometry(), statusPlace);
  EXPECT_EQ(Strip()->geometry().top(), 422);
  EXPECT_EQ(Strip()->width(), 687);
  EXPECT_EQ(form().width(), windowSize.width());
  EXPECT_GT(form().height(), windowSize.height());
  for (const char* label : {"StationTnc", "StationHeard"}) {
    SCOPED_TRACE(label);
    EXPECT_FALSE(Child<QLabel>(form(), label)->text().endsWith(u'…'));
  }

  // "S" still pictures the form alone.
  Child<QPushButton>(form(), "Command1")->click();
  const QImage picture(ScreenshotBmpPath(form().imagePath(), form().currentFile()), "BMP");
  ASSERT_FALSE(picture.isNull()) << Status().toStdString();
  EXPECT_EQ(picture.size(), QSize(687, 422));

  // The TNC listens: connected, then beacons, and how long ago the last came.
  QTcpServer tnc;
  ASSERT_TRUE(tnc.listen(QHostAddress::LocalHost, port));
  ASSERT_TRUE(WaitForStrip(
      "StationTnc", [&](const QString& text) { return text == "TNC " + name + ": connected"; }));
  EXPECT_EQ(form().windowTitle(), LiveTitle("connected"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tnc.hasPendingConnections(); }, 5000));
  QTcpSocket* client = tnc.nextPendingConnection();
  const std::string beacons = testing::KissLog(2);
  client->write(beacons.data(), static_cast<qint64>(beacons.size()));
  client->flush();
  ASSERT_TRUE(WaitForStrip("StationHeard", [](const QString& text) {
    return text == "2 beacons, the last heard 0 s ago";
  }));
  ASSERT_TRUE(WaitForStrip("StationHeard", [](const QString& text) {
    return text == "2 beacons, the last heard 1 s ago";
  }));

  Child<QAction>(form(), "MnuDisconnect")->trigger();
  EXPECT_TRUE(Strip()->isHidden());
  EXPECT_EQ(form().windowTitle(), kForm1Caption.toString());
  EXPECT_EQ(Status(), "Disconnected from " + name);
}

// --- Sharing: in view, asked about at the end, resumed at the next start ------------------

// The settings of the sharing tests' station, sending to `url`.
QString SharingConf(const std::string& url) {
  return QString::fromStdString("SIDS_URL=" + url +
                                "\nNORAD=43880\nCALLSIGN=DL1ABC\nLATITUDE=48.1372\n"
                                "LONGITUDE=-11.5761\nSAT_CALLSIGN=SAT1\n");
}

// The same window opened again, as the next start of the program: the same program folder,
// data folder (the spool) and window-state file.
std::unique_ptr<Form1> Reopen(WindowUnderTest& w, testing::ScriptedAsker** asker = nullptr) {
  auto scriptedAsker = std::make_unique<testing::ScriptedAsker>();
  if (asker != nullptr) *asker = scriptedAsker.get();
  auto form = std::make_unique<Form1>(std::make_unique<testing::ScriptedChooser>(),
                                      std::move(scriptedAsker), w.programFolder.path(),
                                      w.liveLogFolder.path(), w.windowStateFile);
  // Sharing runs its HTTP client in the test's process, as in the first window.
  form->session().sharing().SetHttpClients(testing::InProcessHttp());
  return form;
}

TEST(QuitQuestion, SaysHowManyBeaconsWait) {
  EXPECT_EQ(QuitWhileWaitingQuestion(7),
            "7 beacons still wait for the SiDS server; they are sent the next time sharing runs. "
            "Quit anyway?");
  EXPECT_EQ(QuitWhileWaitingQuestion(1),
            "1 beacon still waits for the SiDS server; it is sent the next time sharing runs. "
            "Quit anyway?");
}

// Faults: with the server down the counts climbed with no reason given; quitting with beacons
// waiting closed at once, and the next start had sharing off and offered the default TNC
// instead of the last one.
TEST(StationMemoryTest, WaitingBeaconsAreAskedAboutAndSentAfterTheNextStart) {
  std::atomic<bool> answering = false;
  testing::SidsTestServer server(testing::Station(), [&](const testing::SidsRequest&, int) {
    return answering ? testing::SidsAction::kAccept : testing::SidsAction::kFail500;
  });
  QTcpServer tnc;
  ASSERT_TRUE(tnc.listen(QHostAddress::LocalHost, 0));
  const HostPort tncAddress{"127.0.0.1", tnc.serverPort()};

  WindowUnderTest w(SharingConf(server.url()));
  {
    Form1& form = *w.form;
    w.asker->Answer(tncAddress);
    Child<QAction>(form, "MnuConnectTnc")->trigger();
    ASSERT_NE(form.liveSession(), nullptr);
    QAction* share = Child<QAction>(form, "MnuShareLive");
    ASSERT_TRUE(share->isEnabled()) << share->toolTip().toStdString();
    share->setChecked(true);
    form.session().sharing().Offer(testing::NumberedBeacon(1), testing::NumberedTime(1));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return StripText(form, "StationSharing") == "Sharing: shared 0, waiting 1, refused 0" &&
                 StripText(form, "StationShareReason").contains(" answered 500");
        },
        10000))
        << StripText(form, "StationSharing").toStdString() << " | "
        << StripText(form, "StationShareReason").toStdString();
    EXPECT_EQ(Child<QLabel>(form, "StationShareReason")->toolTip().left(9), "sharing: ");
    EXPECT_TRUE(form.windowTitle().endsWith(", 1 waiting")) << form.windowTitle().toStdString();

    // Quitting asks; "No" keeps everything running.
    bool closed = true;
    const testing::MessageBoxSeen kept =
        testing::AnswerMessageBox([&] { closed = form.close(); }, QMessageBox::No);
    EXPECT_TRUE(kept.shown);
    EXPECT_EQ(kept.text, QuitWhileWaitingQuestion(1));
    EXPECT_FALSE(closed);
    EXPECT_TRUE(form.session().sharing().running());
    EXPECT_NE(form.liveSession(), nullptr);
    // "Exit" asks too; "Yes" ends it, and the application then closes the window. Fault: that
    // close noted the stopped sharing's 0 beacons waiting over the 1 noted by "Exit".
    const testing::MessageBoxSeen quit = testing::AnswerMessageBox(
        [&] { Child<QAction>(form, "MenuFileExit")->trigger(); }, QMessageBox::Yes);
    EXPECT_TRUE(quit.shown);
    EXPECT_EQ(quit.text, QuitWhileWaitingQuestion(1));
    EXPECT_FALSE(form.session().sharing().running());
    const testing::MessageBoxSeen closing =
        testing::AnswerMessageBox([&] { closed = form.close(); }, QMessageBox::Yes);
    EXPECT_FALSE(closing.shown);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(form.session().sharing().running());
    w.form.reset();
  }
  const RememberedStation remembered = StationMemory(w.windowStateFile).Read();
  EXPECT_EQ(remembered, (RememberedStation{true, true, tncAddress, 1}));

  // The next start offers the last TNC, and sharing sends what waits at once, though files
  // named on the command line keep the live session off.
  answering = true;
  testing::ScriptedAsker* asker = nullptr;
  std::unique_ptr<Form1> next = Reopen(w, &asker);
  EXPECT_EQ(next->tncAddress(), tncAddress);
  const testing::MessageBoxSeen sharingOnly =
      testing::AnswerMessageBox([&] { next->OfferToResume(false); }, QMessageBox::Yes);
  EXPECT_EQ(sharingOnly.text,
            "When the program last ended, it was sharing beacons with the SiDS server (1 beacon "
            "was still waiting). Share again?");
  EXPECT_TRUE(next->session().sharing().running());
  EXPECT_EQ(next->liveSession(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.storedCount() == 1; }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return next->session().sharing().waiting() == 0; }, 10000));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return StripText(*next, "StationSharing") == "Sharing: shared 1, waiting 0, refused 0";
      },
      10000));
  EXPECT_EQ(StripText(*next, "StationShareReason"), "");
  // Nothing waits: quitting asks nothing.
  const testing::MessageBoxSeen none =
      testing::AnswerMessageBox([&] { next->close(); }, QMessageBox::Yes);
  EXPECT_FALSE(none.shown);
  next.reset();

  // Both offered; "No" is remembered: the start after asks nothing.
  next = Reopen(w, &asker);
  const testing::MessageBoxSeen both =
      testing::AnswerMessageBox([&] { next->OfferToResume(true); }, QMessageBox::No);
  EXPECT_EQ(both.text, QStringLiteral("When the program last ended, it was receiving from the TNC "
                                      "%1 and sharing beacons with the SiDS server. Resume both?")
                           .arg(QString::fromStdString(tncAddress.ToString())));
  EXPECT_FALSE(next->session().sharing().running());
  EXPECT_EQ(next->liveSession(), nullptr);
  next.reset();
  next = Reopen(w, &asker);
  const testing::MessageBoxSeen asked =
      testing::AnswerMessageBox([&] { next->OfferToResume(true); }, QMessageBox::Yes);
  EXPECT_FALSE(asked.shown);
  EXPECT_EQ(next->tncAddress(), tncAddress);  // still offered in the connect dialog
}

TEST(StationMemoryTest, ResumingConnectsToTheLastTnc) {
  QTcpServer tnc;
  ASSERT_TRUE(tnc.listen(QHostAddress::LocalHost, 0));
  const HostPort tncAddress{"127.0.0.1", tnc.serverPort()};
  WindowUnderTest w;
  w.asker->Answer(tncAddress);
  Child<QAction>(*w.form, "MnuConnectTnc")->trigger();
  ASSERT_NE(w.form->liveSession(), nullptr);
  w.form.reset();  // the program ends with the session running

  std::unique_ptr<Form1> next = Reopen(w);
  const testing::MessageBoxSeen asked =
      testing::AnswerMessageBox([&] { next->OfferToResume(true); }, QMessageBox::Yes);
  EXPECT_TRUE(asked.text.endsWith("Connect again?")) << asked.text.toStdString();
  ASSERT_NE(next->liveSession(), nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return tnc.hasPendingConnections(); }, 10000));

  // Disconnecting is the user's choice: the next start asks nothing.
  Child<QAction>(*next, "MnuDisconnect")->trigger();
  next.reset();
  next = Reopen(w);
  EXPECT_FALSE(
      testing::AnswerMessageBox([&] { next->OfferToResume(true); }, QMessageBox::Yes).shown);
}

}  // namespace
}  // namespace tovrik
