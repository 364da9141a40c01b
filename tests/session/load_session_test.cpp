// The load session on its own, without a window: what a load leaves and says, and the
// exports it writes from the records.
#include "session/load_session.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "support/fixtures.h"

namespace tovrik {
namespace {

class LoadSessionTest : public ::testing::Test {
 protected:
  // Uses EXPECT, not ASSERT, because a failed open has to be reported from a helper that returns a
  // value.
  QString Write(const QString& name, const std::string& content) {
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content.data(), static_cast<qint64>(content.size()));
    return path;
  }
  // The spy is created before Load starts, so a loadFinished signal emitted early is still caught;
  // the result is false if Load refuses the paths or no finish comes within 10 seconds.
  bool Load(const QStringList& paths) {
    QSignalSpy finished(&session, &LoadSession::loadFinished);
    QList<LoadKind> kinds;
    for (const QString& path : paths) kinds.append(KindOfFile(path));
    return session.Load(paths, kinds) && finished.wait(10000);
  }
  // Decodes as Latin-1 and splits on CR LF, so a final CR LF yields one trailing empty element; a
  // file that cannot be opened gives an empty list.
  QStringList ReadLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(file.readAll()).split("\r\n");
  }

  // Declared before `session`, so the folder exists before the session's constructor uses a path
  // inside it.
  QTemporaryDir folder;
  LoadSession session{folder.filePath("live")};
};

TEST_F(LoadSessionTest, ALoadReplacesTheRecordsOnceStartedAndOnceDone) {
  const QString a = Write("a.kss", testing::KissLog(3));
  const QString b =
      Write("b.csv", testing::SatnogsLine(testing::RxTimeAt(9), testing::ExampleBeacon()) + "\r\n");
  QSignalSpy replaced(&session, &LoadSession::recordsReplaced);
  QSignalSpy busy(&session, &LoadSession::busyChanged);
  QSignalSpy status(&session, &LoadSession::statusChanged);
  // Three KISS beacons plus one SatNOGS beacon give the 4 records checked below.
  ASSERT_TRUE(Load({a, b}));
  // The records are replaced twice: once when the load starts and once when it is done.
  EXPECT_EQ(replaced.size(), 2);
  ASSERT_EQ(busy.size(), 2);
  EXPECT_TRUE(busy[0][0].toBool());
  EXPECT_FALSE(busy[1][0].toBool());
  EXPECT_EQ(status.last()[0].toString(), "a.kss and 1 more file: 4 beacons");
  // The second status argument lists every loaded path, separated by newlines.
  EXPECT_EQ(status.last()[1].toString(), a + "\n" + b);
  EXPECT_EQ(session.store().RecordCount(), 4u);
  // The current file and the last kind come from the last path, here the SatNOGS one.
  EXPECT_EQ(session.currentFile(), b);
  EXPECT_EQ(session.files(), QStringList({a, b}));
  EXPECT_EQ(session.lastKind(), LoadKind::kSatnogs);
  EXPECT_FALSE(session.isLoading());
}

TEST_F(LoadSessionTest, AFileThatCannotBeOpenedIsSaidAndTheOthersStay) {
  const QString good = Write("good.kss", testing::KissLog(2));
  const QString missing = folder.filePath("missing.kss");
  QSignalSpy status(&session, &LoadSession::statusChanged);
  ASSERT_TRUE(Load({good, missing}));
  // The missing file is the last status, yet the records of the good file remain and it stays the
  // current file.
  EXPECT_EQ(status.last()[0].toString(), missing + " could not be opened");
  EXPECT_EQ(session.store().RecordCount(), 2u);
  EXPECT_EQ(session.currentFile(), good);
}

// The report is built from the records and the channel table, never from what a window shows.
TEST_F(LoadSessionTest, TheReportShowsTheChosenRecordOrNoValues) {
  ASSERT_TRUE(Load({Write("pass.kss", testing::KissLog(3, 0, 40))}));
  const QString tlm = folder.filePath("pass.tlm");
  const struct {
    std::optional<std::size_t> index;
    const char* voltageLine;
  } cases[] = {
      {2, "Batt Voltage        5.10 V"},  // (42 + 60) / 20
      {0, "Batt Voltage        5.00 V"},
      {3, "Batt Voltage         V"},  // beyond the records
      {std::nullopt, "Batt Voltage         V"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.voltageLine);
    QSignalSpy status(&session, &LoadSession::statusChanged);
    // The second argument is the decimal separator; each case rewrites the same pass.tlm.
    ASSERT_TRUE(session.WriteReport(c.index, "."));
    EXPECT_EQ(status.last()[0].toString(), tlm + " has been written");
    const QStringList lines = ReadLines(tlm);
    // 14 elements: the report's 13 lines plus the empty piece after its final CR LF.
    ASSERT_EQ(lines.size(), 14);
    EXPECT_EQ(lines[3], c.voltageLine);
    EXPECT_EQ(lines[9].startsWith("Battery Temperature "), true);
    // The counter is the number of records loaded, whichever record is chosen.
    EXPECT_EQ(lines[12], "valid TLM: 3");
  }
}

// With no load, both exports fail and each emits exactly one status.
TEST_F(LoadSessionTest, ExportsBeforeAnyLoadSayThereIsNoInputFile) {
  QSignalSpy status(&session, &LoadSession::statusChanged);
  EXPECT_FALSE(session.WriteCsvExport("."));
  EXPECT_FALSE(session.WriteReport(0, "."));
  ASSERT_EQ(status.size(), 2);
  EXPECT_EQ(status[0][0].toString(), "no input file");
  EXPECT_EQ(status[1][0].toString(), "no input file");
}

TEST_F(LoadSessionTest, TheCsvExportUsesTheGivenDecimalSeparator) {
  ASSERT_TRUE(Load({Write("pass.kss", testing::KissLog(1, 0, 87))}));  // 7.35 V
  ASSERT_TRUE(session.WriteCsvExport(","));
  const QStringList lines = ReadLines(folder.filePath("pass_my.csv"));
  // Header, one record line and the empty piece after the final CR LF.
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[1].startsWith(QString::fromStdString(testing::RxTimeAt(0)) + ";7,4;"))
      << lines[1].toStdString();
}

// A separator outside Latin-1 (Arabic's "\u066B") came out of the CSV export and the report as
// "?", while the window and the plot's CSV wrote it as UTF-8.
TEST_F(LoadSessionTest, ASeparatorOutsideLatin1IsWrittenAsUtf8ByBothExports) {
  ASSERT_TRUE(Load({Write("pass.kss", testing::KissLog(1, 0, 87))}));  // 7.35 V
  // U+066B is outside Latin-1, so it must reach the file as the two UTF-8 bytes D9 AB.
  const QString arabic(QChar(0x066B));
  ASSERT_TRUE(session.WriteCsvExport(arabic));
  ASSERT_TRUE(session.WriteReport(0, arabic));
  const auto bytes = [&](const char* name) {
    QFile file(folder.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
  };
  // The literal is split after \xAB because the following "4" is a hex digit and would otherwise
  // extend the escape; the CSV has one decimal (7٫4).
  EXPECT_NE(bytes("pass_my.csv")
                .find(testing::RxTimeAt(0) + ";7\xD9\xAB"
                                             "4;"),
            std::string::npos)
      << bytes("pass_my.csv");
  // The report prints two decimals, so the same 7.35 V appears as 7٫35 followed by the unit and CR
  // LF.
  EXPECT_NE(bytes("pass.tlm")
                .find("Batt Voltage        7\xD9\xAB"
                      "35 V\r\n"),
            std::string::npos)
      << bytes("pass.tlm");
}

}  // namespace
}  // namespace tovrik
