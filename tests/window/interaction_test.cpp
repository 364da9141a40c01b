// The window driven by the mouse and the keyboard beyond its menus: files dropped on it or
// named on the command line, the browser's keys wherever the focus is, the menu shortcuts,
// clicks on the chart, and the TNC dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "window/channel_chart.h"
#include "window/tnc_address_dialog.h"
#include "window_fixtures.h"

namespace tovrik {
namespace {

using testing::Child;
using testing::KissLog;
using testing::WindowUnderTest;
using testing::WriteFixture;

// The loop counts down, so the first line is the newest: Csv(2, 200) writes second 201 and then
// second 200.
std::string Csv(int lines, int firstSecond) {
  std::string csv;
  for (int i = lines - 1; i >= 0; --i)  // newest first
    csv +=
        testing::SatnogsLine(testing::RxTimeAt(firstSecond + i), testing::ExampleBeacon()) + "\r\n";
  return csv;
}

// Each test gets a fresh window with its own data folder.
class InteractionTest : public ::testing::Test {
 protected:
  Form1& form() { return *w.form; }
  QScrollBar* Scroll() { return Child<QScrollBar>(form(), "HScroll1"); }
  QString Position() { return Child<QLineEdit>(form(), "Text2")->text(); }
  ChannelChart* Chart() { return Child<ChannelChart>(form(), "MSChart1"); }
  // Writes a KISS log of `count` timed beacons starting at `firstSecond` and returns its path.
  QString Kiss(const QString& name, int count, int firstSecond = 0) {
    return WriteFixture(w.dataFolder, name, KissLog(count, firstSecond));
  }

  // Drags `urls` onto the window: whether it takes them, and then drops them.
  bool Drop(const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form(), &enter);
    // A rejected drag-enter means the window refuses the drop, so no drop event is sent.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form(), &drop);
    return drop.isAccepted();
  }

  WindowUnderTest w;
};

// --- Dropped files and the command line ----------------------------------------------------

TEST(PlanMixedLoadTest, KissLogsFirstThenExportsEachSorted) {
  // Files whose last suffix is csv, in any case, are read as SatNOGS exports and go last;
  // everything else, including c.csv.kss and a name that is just csv, is read as a KISS log and
  // goes first, each group sorted.
  const MixedLoad load =
      PlanMixedLoad({"/d/x.CSV", "/d/b.kss", "/d/a.csv", "/d/A.txt", "/d/csv", "/d/c.csv.kss"});
  EXPECT_EQ(load.paths, (QStringList{"/d/A.txt", "/d/b.kss", "/d/c.csv.kss", "/d/csv", "/d/a.csv",
                                     "/d/x.CSV"}));
  using K = LoadKind;
  EXPECT_EQ(load.kinds,
            (QList<LoadKind>{K::kKiss, K::kKiss, K::kKiss, K::kKiss, K::kSatnogs, K::kSatnogs}));
}

// A mixed drop is one load: the KISS logs, then the SatNOGS exports, records accumulating;
// it ends as the command of the last kind read does (its channel, the export's line count).
TEST_F(InteractionTest, DroppedFilesLoadAsTheirKindsKissFirst) {
  // Logs: b has seconds 10 and 11, A.KSS seconds 0 to 2; exports: x.CSV has seconds 201 and 200,
  // a.csv second 100.
  const QString b = Kiss("b.kss", 2, 10);
  const QString a = Kiss("A.KSS", 3, 0);
  const QString x = WriteFixture(w.dataFolder, "x.CSV", Csv(2, 200));
  const QString y = WriteFixture(w.dataFolder, "a.csv", Csv(1, 100));
  // The folder in the mixed drop is left out of the load list, not treated as a file.
  QDir(w.dataFolder.path()).mkdir("folder");
  const struct {
    const char* name;
    QStringList dropped;
    QStringList loaded;
    int channel;
    qint32 totalRecords;
  } cases[] = {
      {"mixed",
       {x, b, w.dataFolder.filePath("folder"), y, a},
       {a, b, y, x},
       kSatnogsLoadChannel,
       2},
      {"KISS only", {b, a}, {a, b}, kKissLoadChannel, 0},
      {"exports only", {x, y}, {y, x}, kSatnogsLoadChannel, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QList<QUrl> urls;
    for (const QString& path : c.dropped) urls.append(QUrl::fromLocalFile(path));
    ASSERT_TRUE(Drop(urls));
    ASSERT_TRUE(w.WaitForLoad());
    EXPECT_EQ(form().loadList(), c.loaded);
    EXPECT_EQ(form().currentFile(), c.loaded.back());
    EXPECT_EQ(form().currentChannel(), c.channel);
    EXPECT_EQ(form().store().TotalRecords, c.totalRecords);
  }
  // The mixed drop's records, in reading order.
  ASSERT_TRUE(Drop({QUrl::fromLocalFile(x), QUrl::fromLocalFile(a)}));
  ASSERT_TRUE(w.WaitForLoad());
  ASSERT_EQ(form().store().RecordCount(), 5u);
  EXPECT_EQ(form().store().RxTime(form().store().Records[0]), testing::RxTimeAt(0));
  EXPECT_EQ(form().store().RxTime(form().store().Records[3]),
            testing::RxTimeAt(200));  // the oldest line
  // After the load the browser stands on the first of all 5 records.
  EXPECT_EQ(Position(), "#1 / 5");
}

TEST_F(InteractionTest, OnlyLocalFilesAreTakenAndNotDuringALoad) {
  QDir(w.dataFolder.path()).mkdir("folder");
  // Only local file URLs are taken, and a local folder is refused as well, so no load starts.
  EXPECT_FALSE(Drop({QUrl("https://example.org/pass.kss")}));
  EXPECT_FALSE(Drop({QUrl::fromLocalFile(w.dataFolder.filePath("folder"))}));
  EXPECT_FALSE(form().isLoading());

  // 20000 records keep the load running long enough for the refusals below to happen during it.
  w.chooser->AnswerPaths({Kiss("big.kss", 20000)});
  Child<QAction>(form(), "MenuFileOpen")->trigger();
  ASSERT_TRUE(form().isLoading());
  EXPECT_FALSE(Drop({QUrl::fromLocalFile(Kiss("a.kss", 2))}));
  EXPECT_FALSE(form().OpenFiles({Kiss("a.kss", 2)}));
  ASSERT_TRUE(w.WaitForLoad());
  // The count stays 20000, so neither refused a.kss was added to the load.
  EXPECT_EQ(form().store().RecordCount(), 20000u);
}

// The command line names files as the shell sees them: relative to the working folder, and
// perhaps missing.
TEST_F(InteractionTest, CommandLineFilesLoadLikeADrop) {
  const QString a = Kiss("a.kss", 3);
  const QString previous = QDir::currentPath();
  // Relative names are resolved against the working folder at the time of the call, so it is set
  // just for OpenFiles and restored at once.
  QDir::setCurrent(w.dataFolder.path());
  const bool started = form().OpenFiles({"missing.kss", "a.kss"});
  QDir::setCurrent(previous);
  ASSERT_TRUE(started);
  ASSERT_TRUE(w.WaitForLoad());
  // The load list holds absolute paths with native separators, sorted, and keeps the missing file,
  // which adds no records.
  EXPECT_EQ(form().loadList(),
            (QStringList{QDir::toNativeSeparators(QFileInfo(a).absoluteFilePath()),
                         QDir::toNativeSeparators(w.dataFolder.filePath("missing.kss"))}));
  EXPECT_EQ(form().store().RecordCount(), 3u);
  // An empty list starts no load.
  EXPECT_FALSE(form().OpenFiles({}));
}

// --- Keys ----------------------------------------------------------------------------------

TEST_F(InteractionTest, BrowserKeysWorkWhereverTheFocusIsInTheWindow) {
  // The scroll value is the 1-based record number shown as "#N / 30".
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {Kiss("thirty.kss", 30)}));
  const struct {
    const char* widget;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int from, to;
  } cases[] = {
      {"HScroll1", Qt::Key_Right, {}, 5, 6},
      {"HScroll1", Qt::Key_PageDown, {}, 5, 15},
      {"Option1_2", Qt::Key_Left, {}, 5, 4},
      {"Option1_2", Qt::Key_End, {}, 5, 30},
      {"Text4", Qt::Key_Home, {}, 17, 1},
      {"Text1_0", Qt::Key_Right, {}, 30, 30},
      {"Check1", Qt::Key_PageUp, {}, 25, 15},
      {"MSChart1", Qt::Key_PageUp, {}, 4, 1},
      {"Form1", Qt::Key_Right, Qt::KeypadModifier, 8, 9},
      {"Text4", Qt::Key_Right, Qt::ShiftModifier, 8, 8},  // selecting text
      {"Text4", Qt::Key_End, Qt::ControlModifier, 8, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.widget << " key " << c.key);
    Scroll()->setValue(c.from);
    // "Form1" means the window itself; any other name is looked up among its children.
    QWidget* target = std::string_view(c.widget) == "Form1"
                          ? &form()
                          : Child<QWidget>(form(), QString::fromLatin1(c.widget));
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, c.key, c.modifiers);
    EXPECT_EQ(Scroll()->value(), c.to);
    EXPECT_EQ(Position(), QStringLiteral("#%1 / 30").arg(c.to));
  }
  // The radio buttons take Left as browsing, so the channel they choose is unchanged.
  EXPECT_EQ(form().currentChannel(), kKissLoadChannel);  // arrows on the options browse
}

TEST_F(InteractionTest, KeysInDialogsAreTheirs) {
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {Kiss("thirty.kss", 30)}));
  Scroll()->setValue(10);
  TncAddressDialog dialog({"radio", 8001}, &form());
  dialog.show();
  // Keys typed in a dialog, even one parented to the window, must move its cursor and leave the
  // browser at 10.
  auto* host = Child<QLineEdit>(dialog, "TncHost");
  host->setCursorPosition(5);
  QTest::keyClick(host, Qt::Key_Left);
  QTest::keyClick(host, Qt::Key_Home);
  EXPECT_EQ(host->cursorPosition(), 0);
  EXPECT_EQ(Scroll()->value(), 10);
}

TEST_F(InteractionTest, MenuCommandsHaveShortcutsThatWork) {
  const struct {
    const char* action;
    QKeySequence keys;
  } cases[] = {
      {"MenuFileOpen", QKeySequence("Ctrl+O")},
      {"MnuOpenServerlog", QKeySequence("Ctrl+Shift+O")},
      {"MenuFileExit", QKeySequence("Ctrl+Q")},
  };
  // Shortcuts only fire in an active window, so the test waits until it is active.
  form().show();
  QApplication::setActiveWindow(&form());
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    auto* action = Child<QAction>(form(), c.action);
    EXPECT_EQ(action->shortcut(), c.keys);  // which the menu shows beside the item
    // With the window's handlers cut off, Open shows no chooser and Exit does not quit; the spy
    // still counts the trigger.
    QObject::disconnect(action, &QAction::triggered, &form(), nullptr);  // Exit would quit
    QSignalSpy triggered(action, &QAction::triggered);
    // The keys go to the scroll bar, so each shortcut must work while the focus is on an ordinary
    // child.
    QTest::keySequence(Scroll(), c.keys);
    EXPECT_EQ(triggered.size(), 1);
  }
}

// --- The chart -------------------------------------------------------------------------

TEST_F(InteractionTest, ClickingABarMovesTheBrowserToItsRecord) {
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {Kiss("ten.kss", 10)}));
  // coordToPixel gives correct pixels only after the axes have been laid out.
  Chart()->replot();  // lays the axes out
  const double value = form().store().Records[6].Values[0];
  // Aims at category 7 at half the height of record 7's bar (index 6), so the click lands inside
  // the bar.
  const QPoint bar7(static_cast<int>(Chart()->xAxis->coordToPixel(7)),
                    static_cast<int>(Chart()->yAxis->coordToPixel(value / 2)));
  QTest::mouseClick(Chart(), Qt::LeftButton, {}, bar7);
  EXPECT_EQ(Scroll()->value(), 7);
  EXPECT_EQ(Position(), "#7 / 10");
  // Label6 shows record 7's receive time, which is RxTimeAt(6) because records are counted from 0
  // there.
  EXPECT_EQ(Child<QLabel>(form(), "Label6")->text(), QString::fromStdString(testing::RxTimeAt(6)));
}

// --- Receive times as binary frames ------------------------------------------------------

TEST_F(InteractionTest, BinaryTimeFramesGiveTheReceiveTimes) {
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {TOVRIK_EXAMPLES_DIR "/binary_times.kss"}));
  ASSERT_EQ(form().store().RecordCount(), 12u);
  // The example log's twelve records are 30 seconds apart from this UTC time.
  const QDateTime first(QDate(2025, 6, 1), QTime(14, 2, 7), Qt::UTC);
  for (std::size_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(QString::fromLatin1(form().store().RxTime(form().store().Records[i])),
              first.addSecs(30 * static_cast<int>(i)).toString("yyyy-MM-dd HH:mm:ss"));
  }
  EXPECT_EQ(Child<QLabel>(form(), "Label6")->text(), "2025-06-01 14:02:07");
  // The last tick names the twelfth time: 14:02:07 plus 11 × 30 s gives 14:07:37.
  EXPECT_EQ(Chart()->categoryTicker().text(11), "2025-06-01 14:07:37");
}

// --- The TNC dialog ------------------------------------------------------------------------

TEST(TncAddressDialogTest, OffersTheAddressAndTakesOnlyAHost) {
  TncAddressDialog dialog({"127.0.0.1", 8001});
  auto* host = Child<QLineEdit>(dialog, "TncHost");
  auto* port = Child<QSpinBox>(dialog, "TncPort");
  // The button box has no object name, so it is found by type alone.
  QPushButton* ok = Child<QDialogButtonBox>(dialog, {})->button(QDialogButtonBox::Ok);
  EXPECT_EQ(host->text(), "127.0.0.1");
  EXPECT_EQ(port->value(), 8001);
  const struct {
    const char* typed;
    bool accepted;
    const char* host;
  } cases[] = {
      {"radio.local", true, "radio.local"},
      {" 10.0.0.5 ", true, "10.0.0.5"},
      {"[::1]", true, "::1"},
      {"::1", true, "::1"},
      {"", false, ""},
      {"my radio", false, "my radio"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    host->setText(QString::fromUtf8(c.typed));
    EXPECT_EQ(ok->isEnabled(), c.accepted);
    // address() returns the text typed even when OK is disabled, so "my radio" comes back
    // unchanged.
    EXPECT_EQ(dialog.address().host, c.host);
  }
  // The port is read from its spin box on its own, whatever the host holds.
  port->setValue(8100);
  EXPECT_EQ(dialog.address().port, 8100);
}

}  // namespace
}  // namespace tovrik
