// Live sessions: the TNC address and the log's name, then the window connected to a TNC of
// our own on a loopback port, which sends a recorded KISS stream in chunks cut at random
// points, drops the connection once and accepts it again.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <functional>
#include <random>

#include "base/utc_time.h"
#include "session/live_session.h"
#include "support/temp_dirs.h"
#include "window/channel_chart.h"
#include "window_fixtures.h"

namespace tovrik {
namespace {

using testing::Child;
using testing::KissLog;
using testing::WindowUnderTest;
using testing::WriteFixture;

// --- The address and the log -------------------------------------------------------------

TEST(LiveLogNameTest, NamedAfterTheStartInUtc) {
  const QDateTime start(QDate(2026, 12, 12), QTime(10, 15, 0), Qt::UTC);
  EXPECT_EQ(LiveLogName(start), "live-2026-12-12_101500.kss");
}

// Two sessions started within one second used to fail: the second could not make its log.
TEST(LiveSessionLogTest, ASecondSessionInTheSameSecondGetsItsOwnLog) {
  QTemporaryDir folder;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (int s = 0; s < 3; ++s) {  // whichever second Start sees, its first name is taken
    WriteFixture(folder, LiveLogName(now.addSecs(s)), "earlier session");
  }
  LiveSession session({"127.0.0.1", 9}, folder.path());
  QString error;
  ASSERT_TRUE(session.Start(&error)) << error.toStdString();
  EXPECT_TRUE(session.logPath().endsWith("-2.kss")) << session.logPath().toStdString();
  EXPECT_TRUE(QFile::exists(session.logPath()));
  session.Stop();
}

TEST(LiveSessionLogTest, AFolderThatCannotBeMadeIsNamed) {
  QTemporaryDir folder;
  const QString blocker = WriteFixture(folder, "file", "not a folder");
  LiveSession session({"127.0.0.1", 9}, blocker + "/logs");
  QString error;
  EXPECT_FALSE(session.Start(&error));
  EXPECT_EQ(error, blocker + "/logs could not be made");
  EXPECT_FALSE(session.running());
}

// --- A TNC of our own --------------------------------------------------------------------

// Listens on a loopback port and sends what the test gives it to the client connected last,
// in chunks of 1 to 40 bytes cut at random points, a few every few milliseconds.
class LoopbackTnc : public QObject {
 public:
  LoopbackTnc() {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        client_ = socket;
        ++connections_;
      }
    });
    connect(&timer_, &QTimer::timeout, this, &LoopbackTnc::SendChunks);
    timer_.start(2);
  }

  quint16 port() const { return server_.serverPort(); }
  HostPort address() const { return {"127.0.0.1", port()}; }
  QString name() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

  bool WaitForConnection(int count) {
    return QTest::qWaitFor([&] { return connections_ >= count; }, 10000);
  }
  void Send(const std::string& bytes) {
    pending_.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
  }
  bool WaitUntilSent() {
    return QTest::qWaitFor(
        [&] { return pending_.isEmpty() && client_ != nullptr && client_->bytesToWrite() == 0; },
        10000);
  }
  void Drop() { client_->disconnectFromHost(); }

 private:
  void SendChunks() {
    for (int i = 0; i < kChunksPerTick; ++i) {
      if (pending_.isEmpty() || client_ == nullptr ||
          client_->state() != QAbstractSocket::ConnectedState) {
        return;
      }
      const auto n = std::min<qsizetype>(pending_.size(), 1 + random_() % 40);
      client_->write(pending_.first(n));
      client_->flush();  // each chunk on its own
      pending_.remove(0, n);
    }
  }

  static constexpr int kChunksPerTick = 4;
  QTcpServer server_;
  QPointer<QTcpSocket> client_;
  QByteArray pending_;
  QTimer timer_;
  std::mt19937 random_{7};
  int connections_ = 0;
};

// A KISS frame of any command byte.
std::string KissCommandFrame(std::uint8_t command, std::string_view payload) {
  std::string frame = testing::KissFrame(payload);
  frame[1] = static_cast<char>(command);
  return frame;
}

std::string Beacon(std::uint8_t voltage) {
  return testing::KissBeaconFrame(testing::BeaconWithVoltage(voltage));
}

// A record as the test expects it: its receive time (empty: the computer's clock) and its
// battery voltage byte.
struct Expected {
  std::string rxTime;
  std::uint8_t voltage;
};

class LiveWindowTest : public ::testing::Test {
 protected:
  Form1& form() { return *w.form; }
  QAction* Action(const char* name) { return Child<QAction>(form(), name); }
  QString Status() { return Child<QLineEdit>(form(), "Text4")->text(); }
  // The connection's state, which stands in the station strip under the form.
  QString LiveState() { return testing::StripText(form(), "StationTnc"); }
  QString Position() { return Child<QLineEdit>(form(), "Text2")->text(); }
  QScrollBar* Scroll() { return Child<QScrollBar>(form(), "HScroll1"); }
  ChannelChart* Chart() { return Child<ChannelChart>(form(), "MSChart1"); }

  // Connects through the menu to `tnc` and waits until it is connected.
  bool Connect(LoopbackTnc& tnc) {
    w.asker->Answer(tnc.address());
    Action("MnuConnectTnc")->trigger();
    if (form().liveSession() == nullptr) return false;
    form().liveSession()->SetRetryPauses(50, 400);
    return tnc.WaitForConnection(1) &&
           QTest::qWaitFor([&] { return LiveState() == "TNC " + tnc.name() + ": connected"; },
                           10000);
  }
  bool WaitForRecords(std::size_t count) {
    return QTest::qWaitFor([&] { return form().store().RecordCount() >= count; }, 10000) &&
           form().store().RecordCount() == count;
  }

  WindowUnderTest w;
};

// A full disk used to go unnoticed: the log stopped growing and nobody was told.
TEST(LiveSessionLogTest, AFullDiskIsSaidOnceAndTheBeaconsStillCome) {
  testing::ScratchMount disk(4096);
  if (!disk.ok()) GTEST_SKIP() << "needs the right to mount a tmpfs";
  LoopbackTnc tnc;
  LoadState store;
  LiveSession session(tnc.address(), QString::fromStdString(disk.dir().path().string()));
  QObject::connect(&session, &LiveSession::recordsDecoded, [&](const LoadState& decoded) {
    for (const TelemetryRecord& record : decoded.Records) store.AppendFrom(record, decoded.texts);
  });
  QSignalSpy status(&session, &LiveSession::statusChanged);
  ASSERT_TRUE(session.Start(nullptr));
  ASSERT_TRUE(tnc.WaitForConnection(1));
  tnc.Send(KissLog(100));  // about 7,000 bytes of log
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.RecordCount() == 100; }, 20000));
  QStringList said;
  for (const QList<QVariant>& signal : status) {
    if (signal[0].toString().contains("could not be written")) said << signal[0].toString();
  }
  ASSERT_EQ(said.size(), 1) << said.join(" / ").toStdString();
  EXPECT_TRUE(said[0].startsWith(session.logPath() + " could not be written: "));
  session.Stop();
}

TEST_F(LiveWindowTest, BeaconsArriveFollowTheBrowserSurviveADropAndAreLogged) {
  // Loads before the session must not carry over into it.
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {WriteFixture(w.dataFolder, "old.kss", KissLog(7))}));
  QStringList statuses;
  QObject listening;  // ends the connection below before `statuses` goes
  // The strip follows the session first: it was connected before.
  QObject::connect(&form().session(), &LoadSession::tncStateChanged, &listening,
                   [&](const TncState&) { statuses << LiveState(); });
  LoopbackTnc tnc;
  ASSERT_TRUE(Connect(tnc));
  EXPECT_EQ(form().store().RecordCount(), 0u);
  EXPECT_EQ(Position(), "");
  EXPECT_FALSE(Action("MnuConnectTnc")->isEnabled());
  EXPECT_TRUE(Action("MnuDisconnect")->isEnabled());
  const QString log = form().liveSession()->logPath();
  EXPECT_EQ(QFileInfo(log).absolutePath(), QDir(w.liveLogFolder.path()).absolutePath());
  EXPECT_TRUE(QFileInfo(log).fileName().startsWith("live-"));
  EXPECT_EQ(form().currentFile(), log);

  std::vector<Expected> expected;
  const auto timed = [&](const std::string& rxTime, std::uint8_t voltage) {
    expected.push_back({rxTime, voltage});
    return testing::KissFrame(rxTime) + Beacon(voltage);
  };

  // Frames of commands other than data, a text and a binary time frame, a beacon with no
  // time from the stream, then twenty more.
  std::string part1 = KissCommandFrame(0x15, std::string(46, 'x')) +  // port 1, FULLDUP
                      KissCommandFrame(0x01, "\x32") +                // TXDELAY
                      timed("2024-03-10 09:50:03", 1) +
                      KissCommandFrame(0x09, std::string("\x00\x00\x01\x97\x2b\xcc\xbc\x12", 8)) +
                      Beacon(2) + Beacon(3);
  expected.push_back({"2025-06-01 14:02:07", 2});
  expected.push_back({"", 3});
  for (int i = 0; i < 20; ++i) part1 += timed(testing::RxTimeAt(i), 10 + i);
  const std::string before = UtcNowText();
  tnc.Send(part1);
  ASSERT_TRUE(WaitForRecords(23));
  const std::string after = UtcNowText();
  EXPECT_EQ(Position(), "#23 / 23");  // the browser followed the newest

  // Standing on an earlier record, the browser stays there; a zoomed chart stays zoomed.
  Scroll()->setValue(2);
  Chart()->xAxis->setRange(2.5, 12.5);
  std::string part2;
  for (int i = 0; i < 5; ++i) part2 += timed(testing::RxTimeAt(100 + i), 40 + i);
  tnc.Send(part2);
  ASSERT_TRUE(WaitForRecords(28));
  EXPECT_EQ(Position(), "#2 / 28");
  EXPECT_EQ(Child<QLabel>(form(), "Label6")->text(), "2025-06-01 14:02:07");
  EXPECT_EQ(Chart()->xAxis->range(), QCPRange(2.5, 12.5));
  EXPECT_EQ(Chart()->bars()->data()->size(), 28);

  // Back on the last record; the connection drops in the middle of a beacon.
  Scroll()->setValue(Scroll()->maximum());
  Chart()->ShowAll();
  std::string part3 = timed(testing::RxTimeAt(200), 60);
  part3 += timed(testing::RxTimeAt(201), 61);
  part3 += testing::KissFrame(testing::RxTimeAt(300)) + Beacon(99).substr(0, 20);
  tnc.Send(part3);
  ASSERT_TRUE(tnc.WaitUntilSent());
  ASSERT_TRUE(WaitForRecords(30));
  EXPECT_EQ(Position(), "#30 / 30");
  tnc.Drop();
  ASSERT_TRUE(tnc.WaitForConnection(2));  // retried and accepted again
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return LiveState() == "TNC " + tnc.name() + ": connected"; }, 10000));
  std::string part4;
  for (int i = 0; i < 4; ++i) part4 += timed(testing::RxTimeAt(400 + i), 70 + i);
  tnc.Send(part4);
  ASSERT_TRUE(WaitForRecords(34));
  EXPECT_EQ(Position(), "#34 / 34");
  EXPECT_EQ(Child<QLabel>(form(), "Label6")->text().toStdString(), testing::RxTimeAt(403));
  EXPECT_EQ(Child<QLabel>(form(), "Label1")->text(), "CQ     -> SAT1  ");
  EXPECT_TRUE(statuses.contains(QStringLiteral("TNC %1: lost — next try in 1 s").arg(tnc.name())))
      << statuses.join(" / ").toStdString();

  // The records, the chart and the display.
  ASSERT_EQ(form().store().RecordCount(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const TelemetryRecord& record = form().store().Records[i];
    const std::string_view rxTime = form().store().RxTime(record);
    if (expected[i].rxTime.empty()) {
      EXPECT_GE(std::string(rxTime), before);
      EXPECT_LE(std::string(rxTime), after);
    } else {
      EXPECT_EQ(rxTime, expected[i].rxTime);
    }
    EXPECT_EQ(form().store().Callsigns(record), "CQ     -> SAT1  ");
    EXPECT_EQ(record.Values[0], testing::VoltageOf(expected[i].voltage));
  }
  ASSERT_EQ(Chart()->bars()->data()->size(), 34);
  EXPECT_EQ(Chart()->bars()->data()->at(33)->value, testing::VoltageOf(73));
  EXPECT_EQ(Chart()->xAxis->range(), QCPRange(0.5, 34.5));
  EXPECT_EQ(form().store().TotalRecords, 0);

  // Exports work during the session and are named after its log.
  Action("WriteCSVFile")->trigger();
  const QString csv =
      QFileInfo(log).absolutePath() + "/" + QFileInfo(log).completeBaseName() + "_my.csv";
  EXPECT_EQ(Status(), csv + " has been written");
  EXPECT_TRUE(QFile::exists(csv));

  Action("MnuDisconnect")->trigger();
  EXPECT_EQ(Status(), "Disconnected from " + tnc.name());
  EXPECT_EQ(form().liveSession(), nullptr);
  EXPECT_TRUE(Action("MnuConnectTnc")->isEnabled());
  EXPECT_FALSE(Action("MnuDisconnect")->isEnabled());
  EXPECT_EQ(form().store().RecordCount(), 34u);

  // The log reads back as the same records, a time frame before each beacon.
  const LoadState shown = form().store();
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {log}));
  ASSERT_EQ(form().store().RecordCount(), shown.RecordCount());
  for (std::size_t i = 0; i < shown.RecordCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(form().store().RxTime(form().store().Records[i]), shown.RxTime(shown.Records[i]));
    EXPECT_EQ(form().store().Callsigns(form().store().Records[i]),
              shown.Callsigns(shown.Records[i]));
    EXPECT_EQ(form().store().Records[i].Values, shown.Records[i].Values);
  }
}

TEST_F(LiveWindowTest, ARefusedConnectionIsRetriedUntilTheTncListens) {
  quint16 port = 0;
  {
    QTcpServer probe;  // a port nobody listens on once it is closed
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    port = probe.serverPort();
  }
  w.asker->Answer(HostPort{"127.0.0.1", port});
  Action("MnuConnectTnc")->trigger();
  ASSERT_NE(form().liveSession(), nullptr);
  form().liveSession()->SetRetryPauses(20, 80);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return LiveState().contains(": refused — next try in"); }, 10000));

  QTcpServer tnc;
  ASSERT_TRUE(tnc.listen(QHostAddress::LocalHost, port));
  ASSERT_TRUE(QTest::qWaitFor([&] { return LiveState().endsWith(": connected"); }, 10000));

  // Disconnecting ends the retries for good.
  Action("MnuDisconnect")->trigger();
  tnc.close();
  QSignalSpy changed(Child<QLineEdit>(form(), "Text4"), &QLineEdit::textChanged);
  QTest::qWait(300);
  EXPECT_TRUE(changed.isEmpty());
  EXPECT_TRUE(Status().startsWith("Disconnected from"));
  EXPECT_EQ(form().windowTitle(), kForm1Caption.toString());
}

TEST_F(LiveWindowTest, OpeningFilesEndsTheSessionFirst) {
  const QString file = WriteFixture(w.dataFolder, "a.kss", KissLog(3));
  const struct {
    const char* how;
    std::function<bool()> open;
  } ways[] = {
      {"menu", [&] { return w.Load(LoadKind::kKiss, {file}); }},
      {"drop or command line", [&] { return form().OpenFiles({file}) && w.WaitForLoad(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    LoopbackTnc tnc;
    ASSERT_TRUE(Connect(tnc));
    tnc.Send(testing::KissFrame(testing::RxTimeAt(0)) + Beacon(5));
    ASSERT_TRUE(WaitForRecords(1));
    const QString log = form().liveSession()->logPath();

    // The user is asked first, since the pass could be lost: "No" keeps the session.
    const testing::MessageBoxSeen kept =
        testing::AnswerMessageBox([&] { form().OpenFiles({file}); }, QMessageBox::No);
    EXPECT_TRUE(kept.shown);
    EXPECT_EQ(kept.text, kEndLiveSessionQuestion.toString());
    ASSERT_NE(form().liveSession(), nullptr);
    EXPECT_EQ(form().store().RecordCount(), 1u);

    bool opened = false;
    const testing::MessageBoxSeen ended =
        testing::AnswerMessageBox([&] { opened = way.open(); }, QMessageBox::Yes);
    EXPECT_TRUE(ended.shown);
    ASSERT_TRUE(opened);
    EXPECT_EQ(form().liveSession(), nullptr);
    EXPECT_TRUE(Action("MnuConnectTnc")->isEnabled());
    EXPECT_EQ(form().store().RecordCount(), 3u);
    EXPECT_EQ(form().currentFile(), file);
    tnc.Send(Beacon(6));  // no longer read
    QTest::qWait(50);
    EXPECT_EQ(form().store().RecordCount(), 3u);
  }
}

// A session that never heard its TNC used to leave an empty log behind.
TEST_F(LiveWindowTest, ASessionThatGotNoByteLeavesNoLog) {
  LoopbackTnc tnc;
  ASSERT_TRUE(Connect(tnc));
  const QString log = form().liveSession()->logPath();
  EXPECT_TRUE(QFile::exists(log));
  Action("MnuDisconnect")->trigger();
  EXPECT_FALSE(QFile::exists(log));
  EXPECT_TRUE(QDir(w.liveLogFolder.path()).entryList(QDir::Files).isEmpty());

  LoopbackTnc heard;
  ASSERT_TRUE(Connect(heard));
  const QString kept = form().liveSession()->logPath();
  heard.Send(testing::KissFrame(testing::RxTimeAt(0)) + Beacon(5));
  ASSERT_TRUE(WaitForRecords(1));
  Action("MnuDisconnect")->trigger();
  EXPECT_TRUE(QFile::exists(kept));
}

TEST_F(LiveWindowTest, CancellingTheAddressOrAnUnusableLogFolderKeepsTheLoad) {
  const QString file = WriteFixture(w.dataFolder, "a.kss", KissLog(4));
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {file}));

  Action("MnuConnectTnc")->trigger();  // the scripted dialog is cancelled
  EXPECT_EQ(form().liveSession(), nullptr);
  EXPECT_EQ(form().store().RecordCount(), 4u);

  // The log folder is a file: the session cannot start, the load stays.
  const QString folder = w.liveLogFolder.path();
  ASSERT_TRUE(QDir(folder).removeRecursively());
  ASSERT_TRUE(QFile(folder).open(QIODevice::WriteOnly));
  w.asker->Answer(HostPort{"127.0.0.1", 9});
  Action("MnuConnectTnc")->trigger();
  EXPECT_EQ(form().liveSession(), nullptr);
  EXPECT_EQ(Status(), folder + " could not be made");
  EXPECT_EQ(form().store().RecordCount(), 4u);
  EXPECT_EQ(form().currentFile(), file);
  EXPECT_TRUE(Action("MnuConnectTnc")->isEnabled());
  QFile::remove(folder);
  QDir().mkpath(folder);  // for the temporary folder's own clean-up
}

TEST(LiveAddressTest, OffersConfIniThenTheLastOneUsed) {
  const struct {
    const char* confIni;
    const char* offered;
  } cases[] = {
      {"", "127.0.0.1:8001"},
      {"TNC = radio.local:8100\n", "radio.local:8100"},
      {"TNC=[::1]:9000\n", "::1:9000"},
      {"TNC=no port\n", "127.0.0.1:8001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.confIni);
    WindowUnderTest w(QString::fromUtf8(c.confIni));
    Child<QAction>(*w.form, "MnuConnectTnc")->trigger();
    ASSERT_EQ(w.asker->offered().size(), 1u);
    const HostPort& offered = w.asker->offered()[0];
    EXPECT_EQ(QStringLiteral("%1:%2").arg(QString::fromStdString(offered.host)).arg(offered.port),
              c.offered);
  }

  WindowUnderTest w;
  w.asker->Answer(HostPort{"127.0.0.1", 9});
  Child<QAction>(*w.form, "MnuConnectTnc")->trigger();
  Child<QAction>(*w.form, "MnuDisconnect")->trigger();
  Child<QAction>(*w.form, "MnuConnectTnc")->trigger();
  ASSERT_EQ(w.asker->offered().size(), 2u);
  EXPECT_EQ(w.asker->offered()[1].port, 9);
}

}  // namespace
}  // namespace tovrik
