// The main window driven as a user drives it: start-up, loads through the chooser, channel
// clicks, the browser, "B", and the faults of the load commands that the window mends.
#include "window/form1.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "about/info.h"
#include "decoding/channels.h"
#include "window/browser_text.h"
#include "window/channel_chart.h"
#include "window/configuration.h"
#include "window_fixtures.h"

namespace tovrik {
namespace {

using testing::Child;
using testing::KissLog;
using testing::WindowUnderTest;
using testing::WriteFixture;

// kChosen is the base of the chosen channel's value box and kOther that of the rest. kForm is the
// boxes' base at start-up, before any channel is chosen.
const QColor kChosen(255, 255, 192);
const QColor kOther(255, 255, 255);
const QColor kForm(240, 240, 240);

// Swaps '.' for the locale's decimal point, so expected values match the window's text under any
// locale.
QString Value(const QString& decimalText) {
  QString text = decimalText;
  return text.replace(u'.', QLocale().decimalPoint());
}

class Form1Test : public ::testing::Test {
 protected:
  Form1& form() { return *w.form; }
  QRadioButton* Option(int i) {
    return Child<QRadioButton>(form(), QStringLiteral("Option1_%1").arg(i));
  }
  QLineEdit* Text1(int i) { return Child<QLineEdit>(form(), QStringLiteral("Text1_%1").arg(i)); }
  QLineEdit* Box(const char* name) { return Child<QLineEdit>(form(), name); }
  QLabel* Label(const char* name) { return Child<QLabel>(form(), name); }
  QScrollBar* Scroll() { return Child<QScrollBar>(form(), "HScroll1"); }
  QCheckBox* Bars() { return Child<QCheckBox>(form(), "Check1"); }
  QString FrameCaption() { return Child<QGroupBox>(form(), "Frame1")->title(); }
  ChannelChart* Chart() { return Child<ChannelChart>(form(), "MSChart1"); }
  QAction* Action(const char* name) { return Child<QAction>(form(), name); }
  // The voltage byte is firstVoltage plus the record index, wrapping as a uint8_t. Ten records
  // from 20 show VoltageOf(22) at position 3, and four from 40 show VoltageOf(43) at position 4.
  QString Kiss(const QString& name, int count, int firstSecond = 0, std::uint8_t firstVoltage = 0) {
    return WriteFixture(w.dataFolder, name, KissLog(count, firstSecond, firstVoltage));
  }
  // Seven value boxes and three labels are joined by '|'. With nothing shown, the result is nine
  // bars alone, "|||||||||", as the tests without records expect.
  QString RecordsShown() {
    QStringList shown;
    for (int i = 0; i < int{kChannelCount}; ++i) shown << Text1(i)->text();
    shown << Label("Label1")->text() << Label("Label3")->text() << Label("Label6")->text();
    return shown.join(u'|');
  }

  WindowUnderTest w;
};

// --- Start-up -------------------------------------------------------------------------

TEST_F(Form1Test, StartsWithChannelCaptionsUnitsAndNothingShown) {
  const char* captions[] = {"Batt Voltage",       "Batt Current",     "3V3 Bus Current",
                            "5V Bus Current",     "COMM Temperature", "EPS Temperature",
                            "Battery Temperature"};
  const char* units[] = {"V", "mA", "mA", "mA", "C", "C", "C"};
  for (int i = 0; i < int{kChannelCount}; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Option(i)->text(), captions[i]);
    EXPECT_EQ(Child<QLabel>(form(), QStringLiteral("Label2_%1").arg(i))->text(), units[i]);
    EXPECT_FALSE(Option(i)->isChecked());
    EXPECT_TRUE(Text1(i)->text().isEmpty());
    EXPECT_EQ(Text1(i)->palette().color(QPalette::Base), kForm);
  }
  EXPECT_EQ(form().windowTitle(), "TOVRIK Telemetry Beacon Decoder (VELSAR)   ");
  EXPECT_TRUE(FrameCaption().isEmpty());
  EXPECT_TRUE(Box("Text4")->text().isEmpty());
  EXPECT_TRUE(Box("Text2")->text().isEmpty());
  EXPECT_EQ(Box("Text2")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  // At start-up the scroll bar runs from 1 to 32767. A load replaces the maximum with its record
  // count.
  EXPECT_EQ(Scroll()->minimum(), 1);
  EXPECT_EQ(Scroll()->maximum(), 32767);
  EXPECT_EQ(Scroll()->value(), 1);
  EXPECT_TRUE(Bars()->isChecked());
  EXPECT_EQ(Bars()->text(), "B");
  EXPECT_TRUE(Child<QPushButton>(form(), "Command1")->isVisibleTo(&form()));
  // The default image path is the program folder with native separators and one trailing
  // separator.
  EXPECT_EQ(form().imagePath(),
            QDir::toNativeSeparators(w.programFolder.path()) + QDir::separator());
  EXPECT_EQ(Chart()->toolTip(), "graphical value");
}

TEST_F(Form1Test, MenusCarryTheirNamesAndCaptions) {
  const struct {
    const char* name;
    const char* text;
  } items[] = {{"MenuFileOpen", "Open Kissfile"},  {"MnuOpenServerlog", "Open SatNOGS CSV"},
               {"MenuFileExit", "Exit"},           {"WriteCSVFile", "Write CSV File"},
               {"WriteTLMFile", "Write TLM File"}, {"MnuInfo", "Info"}};
  for (const auto& item : items) {
    SCOPED_TRACE(item.name);
    ASSERT_NE(Action(item.name), nullptr);
    EXPECT_EQ(testing::WithoutMnemonic(Action(item.name)->text()), item.text);
  }
  EXPECT_EQ(testing::WithoutMnemonic(Child<QMenu>(form(), "MnuFile")->title()), "File");
  EXPECT_EQ(testing::WithoutMnemonic(Child<QMenu>(form(), "MnuSettings")->title()), "TLM File");
}

// Every menu and item can be reached from the keyboard: Alt+F opens "File", and within the
// menu bar and within each menu no two captions share a mnemonic.
TEST_F(Form1Test, MenusAndItemsHaveMnemonicsOfTheirOwn) {
  EXPECT_EQ(QKeySequence::mnemonic(Child<QMenu>(form(), "MnuFile")->title()),
            QKeySequence(Qt::ALT | Qt::Key_F));
  const auto checkUnique = [](const QList<QAction*>& actions, const QString& where) {
    QSet<QKeySequence> seen;
    for (const QAction* action : actions) {
      // Separators carry no caption and so no mnemonic.
      if (action->isSeparator()) continue;
      SCOPED_TRACE((where + " > " + action->text()).toStdString());
      const QKeySequence key = QKeySequence::mnemonic(action->text());
      EXPECT_FALSE(key.isEmpty());
      EXPECT_FALSE(seen.contains(key));
      seen.insert(key);
    }
  };
  const QList<QAction*> bar = form().menuBar()->actions();
  checkUnique(bar, "menu bar");
  for (const QAction* menu : bar) {
    if (menu->menu() != nullptr) checkUnique(menu->menu()->actions(), menu->text());
  }
}

// Each geometry is relative to the control's parent. MSChart1 at (8, 16) lies inside Frame1, and
// the options lie inside Frame2.
TEST_F(Form1Test, ControlsStandWhereTheLayoutPutsThemAtFifteenTwipsPerPixel) {
  const struct {
    const char* name;
    QRect geometry;
  } controls[] = {
      {"Frame2", {8, 8, 673, 73}},       {"Option1_0", {8, 16, 121, 17}},
      {"Option1_4", {232, 32, 121, 17}}, {"Option1_6", {8, 48, 121, 17}},
      {"Text1_2", {584, 16, 49, 19}},    {"Label2_5", {640, 32, 25, 17}},
      {"Label1", {8, 88, 121, 17}},      {"Label3", {328, 88, 153, 17}},
      {"Label6", {560, 88, 121, 17}},    {"Frame1", {8, 112, 673, 273}},
      {"MSChart1", {8, 16, 657, 249}},   {"Check1", {640, 256, 25, 17}},
      {"Command1", {8, 392, 33, 21}},    {"Text4", {48, 392, 384, 19}},
      {"Text2", {440, 392, 145, 19}},    {"HScroll1", {592, 392, 89, 25}},
  };
  for (const auto& control : controls) {
    SCOPED_TRACE(control.name);
    const auto* widget = Child<QWidget>(form(), control.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), control.geometry);
  }
  // The form; the station strip, when it shows, stands under it.
  EXPECT_EQ(Child<QWidget>(form(), "ClientArea")->size(), QSize(687, 422));
  form().show();
  EXPECT_EQ(form().centralWidget()->size(), QSize(687, 422));
  // Equal minimum and maximum sizes fix the form at one size.
  EXPECT_EQ(form().minimumSize(), form().maximumSize());  // the user cannot resize it
  EXPECT_EQ(Option(0)->font().pointSizeF(), 8.25);
  EXPECT_EQ(Child<QGroupBox>(form(), "Frame1")->font().pointSizeF(), 9.75);
  EXPECT_TRUE(Label("Label1")->font().bold());
  EXPECT_EQ(Label("Label1")->palette().color(QPalette::WindowText), QColor(0, 0, 192));
  EXPECT_EQ(Box("Text4")->palette().color(QPalette::Text), QColor(128, 128, 128));
}

TEST(Form1ConfigurationTest, ConfIniInTheProgramFolderSetsPathAndHidesButton) {
  // The text is written as conf.ini in the program folder. Keys match in any case and values keep
  // theirs, so "No" hides the screenshot button.
  WindowUnderTest w(QStringLiteral("# shots\nIMAGE_PATH = /Data/Shots/\nscreenshot=No\n"));
  EXPECT_EQ(w.form->imagePath(), "/Data/Shots/");
  EXPECT_FALSE(Child<QPushButton>(*w.form, "Command1")->isVisibleTo(w.form.get()));
}

// Fault: of a conf.ini longer than 64 KiB the line cut there counted ("IMAGE_PATH=/shots/" cut
// to "IMAGE_PATH=/sh" gave the folder "/sh"), and nothing said that the file was cut.
TEST(Form1ConfigurationTest, AConfIniCutAt64KiBIgnoresTheCutLineAndSaysSo) {
  std::string text = "SCREENSHOT=no\n";
  // 14 + (65536 − 29) + 1 = 65522 characters come before the last line, so the cut at 65536 falls
  // 14 characters into it. That line is dropped and the image path stays the default, while
  // SCREENSHOT=no, wholly before the cut, still applies.
  text += std::string(64 * 1024 - 15 - text.size(), '#') + "\nIMAGE_PATH=/shots/\n";
  WindowUnderTest w(QString::fromStdString(text));
  EXPECT_EQ(w.form->imagePath(), DefaultConfiguration(w.programFolder.path()).imagePath);
  EXPECT_FALSE(Child<QPushButton>(*w.form, "Command1")->isVisibleTo(w.form.get()));
  const QLineEdit* status = Child<QLineEdit>(*w.form, "Text4");
  EXPECT_TRUE(
      status->text().endsWith("conf.ini: cut at 64 KiB; what follows its last whole line "
                              "is ignored"))
      << status->text().toStdString();
}

// --- Loading ---------------------------------------------------------------------------

TEST_F(Form1Test, FilesChosenInReverseAreReadInSortedOrder) {
  const QString a = Kiss("a.kss", 3, 0, 0);
  const QString b = Kiss("B.kss", 2, 100, 100);
  // Sorting case-insensitively reads a.kss before B.kss, so currentFile is B, the last file read.
  // Records[3] is B's first record, at second 100.
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {b, a}));

  EXPECT_EQ(w.chooser->lastFilter(), kKissFilter.toString());
  EXPECT_EQ(form().loadList(), (QStringList{a, b}));
  EXPECT_EQ(form().currentFile(), b);
  // The status names the first file and counts the others, while the tooltip lists every path.
  EXPECT_EQ(Box("Text4")->text(), "a.kss and 1 more file: 5 beacons");
  EXPECT_EQ(Box("Text4")->toolTip(), a + "\n" + b);
  ASSERT_EQ(form().store().RecordCount(), 5u);
  EXPECT_EQ(form().store().RxTime(form().store().Records[0]), testing::RxTimeAt(0));
  EXPECT_EQ(form().store().RxTime(form().store().Records[3]), testing::RxTimeAt(100));

  // The KISS command ends by choosing "Batt Voltage" and showing the first record.
  EXPECT_TRUE(Option(kKissLoadChannel)->isChecked());
  EXPECT_EQ(FrameCaption(), "Batt Voltage (V)");
  EXPECT_EQ(Box("Text2")->text(), "#1 / 5");
  // The expected text is the first record's seven values, then its header, its beacon time and its
  // receive time.
  EXPECT_EQ(RecordsShown(), Value("3.00|120.00|100.00|50.00|21.25|-2.25|10.00|") +
                                "CQ     -> SAT1  |2000-01-02 12:00:00|2018-12-22 20:00:00");
  EXPECT_EQ(Chart()->bars()->data()->size(), 5);
}

TEST_F(Form1Test, SatnogsExportChoosesEpsTemperature) {
  std::string csv;
  // Lines are written newest first, from i = 4 down to 0, so the export is not in time order.
  for (int i = 4; i >= 0; --i)
    csv += testing::SatnogsLine(testing::RxTimeAt(i), testing::ExampleBeacon()) + "\r\n";
  ASSERT_TRUE(w.Load(LoadKind::kSatnogs, {WriteFixture(w.dataFolder, "export.csv", csv)}));

  EXPECT_EQ(w.chooser->lastFilter(), kCsvFilter.toString());
  EXPECT_EQ(form().store().RecordCount(), 5u);
  EXPECT_TRUE(Option(kSatnogsLoadChannel)->isChecked());
  EXPECT_EQ(FrameCaption(), "EPS Temperature (C)");
  // The SatNOGS load chooses channel 5, so box 5 alone gets the chosen colour.
  EXPECT_EQ(Text1(5)->palette().color(QPalette::Base), kChosen);
  EXPECT_EQ(Box("Text2")->text(), "#1 / 5");

  // The export's line count belongs to its load: a KISS load after it starts from 0.
  EXPECT_EQ(form().store().TotalRecords, 5);
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {Kiss("a.kss", 2)}));
  EXPECT_EQ(form().store().TotalRecords, 0);
}

// --- Channel choice, browser, chart ------------------------------------------------------

TEST_F(Form1Test, ChannelClickNamesFrameHighlightsBoxAndPlotsChannel) {
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {Kiss("a.kss", 3)}));
  // Each click must leave exactly one option checked and one box highlighted. The chart must show
  // that channel: bar 0 holds record 0's value. The last click chooses channel 6, hence the
  // caption after the loop.
  for (int chosen = 0; chosen < int{kChannelCount}; ++chosen) {
    SCOPED_TRACE(chosen);
    QTest::mouseClick(Option(chosen), Qt::LeftButton);
    EXPECT_EQ(form().currentChannel(), chosen);
    EXPECT_EQ(FrameCaption(),
              tovrik::FrameCaption(
                  Option(chosen)->text(),
                  Child<QLabel>(form(), QStringLiteral("Label2_%1").arg(chosen))->text()));
    for (int i = 0; i < int{kChannelCount}; ++i) {
      EXPECT_EQ(Option(i)->isChecked(), i == chosen) << i;
      EXPECT_EQ(Text1(i)->palette().color(QPalette::Base), i == chosen ? kChosen : kOther) << i;
    }
    EXPECT_EQ(Chart()->bars()->data()->at(0)->value, form().store().Records[0].Values[chosen]);
  }
  EXPECT_EQ(FrameCaption(), "Battery Temperature (C)");
}

TEST_F(Form1Test, ScrollingShowsTheRecordAtThePosition) {
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {Kiss("ten.kss", 10, 0, 0)}));
  // Position 3 shows record index 2, so its receive time is RxTimeAt(2).
  Scroll()->setValue(3);
  EXPECT_EQ(Box("Text2")->text(), "#3 / 10");
  EXPECT_EQ(Text1(0)->text(), ValueText(testing::VoltageOf(2), QLocale().decimalPoint()));
  EXPECT_EQ(Label("Label6")->text(), QString::fromStdString(testing::RxTimeAt(2)));

  Scroll()->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // an arrow click
  EXPECT_EQ(Box("Text2")->text(), "#4 / 10");
  // From 4, a trough click goes back to 3, so a page step moves one record, as an arrow click
  // does.
  Scroll()->triggerAction(QAbstractSlider::SliderPageStepSub);  // a click in the trough
  EXPECT_EQ(Box("Text2")->text(), "#3 / 10");
}

TEST_F(Form1Test, ShrinkingLoadMovesPositionOnlyAsFarAsItMust) {
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {Kiss("twenty.kss", 20)}));
  Scroll()->setValue(9);
  // Position 9 does not exist in four records, so it moves to 4, the last. The next load of six
  // keeps 4, which still fits.
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {Kiss("four.kss", 4, 0, 40)}));
  EXPECT_EQ(Scroll()->value(), 4);
  EXPECT_EQ(Box("Text2")->text(), "#4 / 4");
  EXPECT_EQ(Text1(0)->text(), ValueText(testing::VoltageOf(43), QLocale().decimalPoint()));
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {Kiss("six.kss", 6)}));
  EXPECT_EQ(Box("Text2")->text(), "#4 / 6");
}

TEST_F(Form1Test, TheChartMarksTheShownBeaconAndFollowsTheBrowser) {
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {Kiss("ten.kss", 10, 0, 20)}));
  // marked() counts from 0 while the chart's keys count from 1, so position 3 gives marked 2 and
  // the mark bar at key 3.
  EXPECT_EQ(Chart()->marked(), 0u);
  Scroll()->setValue(3);
  EXPECT_EQ(Chart()->marked(), 2u);
  ASSERT_EQ(Chart()->markBar()->data()->size(), 1);
  EXPECT_EQ(Chart()->markBar()->data()->at(0)->key, 3);
  EXPECT_EQ(Chart()->markBar()->data()->at(0)->value, testing::VoltageOf(22));
  // End goes to the last record, index 9. In line style the mark bar is emptied and a single point
  // at key 10 marks the beacon.
  QTest::keyClick(&form(), Qt::Key_End);
  EXPECT_EQ(Chart()->marked(), 9u);
  Bars()->click();  // a line: the point alone marks it
  EXPECT_EQ(Chart()->markBar()->data()->size(), 0);
  ASSERT_EQ(Chart()->markPoint()->data()->size(), 1);
  EXPECT_EQ(Chart()->markPoint()->data()->at(0)->key, 10);
}

TEST_F(Form1Test, BSwitchesTheSameChannelBetweenBarsAndLine) {
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {Kiss("a.kss", 5)}));
  QTest::mouseClick(Option(3), Qt::LeftButton);
  QTest::mouseClick(Bars(), Qt::LeftButton);
  EXPECT_EQ(Chart()->style(), ChartStyle::kLine);
  EXPECT_EQ(Chart()->line()->data()->size(), 5);
  EXPECT_EQ(Chart()->line()->pen().widthF(), kLinePenWidth);
  // Channel 3 is "5V Bus Current", whose first record holds 50, as the shown values in the
  // sorted-load test also give.
  EXPECT_EQ(Chart()->line()->data()->at(0)->value, 50);  // 5V bus current
  QTest::mouseClick(Bars(), Qt::LeftButton);
  EXPECT_EQ(Chart()->style(), ChartStyle::kBars);
  EXPECT_EQ(Chart()->bars()->data()->size(), 5);
  EXPECT_EQ(Chart()->bars()->pen().widthF(), kBarPenWidth);
  EXPECT_EQ(form().currentChannel(), 3);
}

// A channel or style switch keeps the chart's categories; a new load, however many records
// it has, brings its own receive times.
TEST_F(Form1Test, TheChartsCategoriesAreTheReceiveTimesOfTheLoadShown) {
  const auto expectCategoriesOfStore = [this] {
    const LoadState& store = form().store();
    // There is one category per record, and each text is that record's receive time, in record
    // order.
    ASSERT_EQ(Chart()->categoryTicker().categoryCount(), store.RecordCount());
    for (std::size_t i = 0; i < store.RecordCount(); ++i)
      EXPECT_EQ(Chart()->categoryTicker().text(i), store.RxTime(store.Records[i])) << i;
  };
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {Kiss("first.kss", 4, 0)}));
  expectCategoriesOfStore();
  QTest::mouseClick(Option(2), Qt::LeftButton);
  QTest::mouseClick(Bars(), Qt::LeftButton);
  expectCategoriesOfStore();
  // Records an hour later have other receive times, so categories kept from the first load would
  // fail the check.
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {Kiss("later.kss", 4, 3600)}));
  ASSERT_NE(form().store().RxTime(form().store().Records[0]), testing::RxTimeAt(0));
  expectCategoriesOfStore();
  QTest::mouseClick(Option(4), Qt::LeftButton);
  expectCategoriesOfStore();
}

TEST_F(Form1Test, InfoShowsOneAboutWindowHoweverOftenChosen) {
  Action("MnuInfo")->trigger();
  Action("MnuInfo")->trigger();
  int shown = 0;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (qobject_cast<Info*>(top) != nullptr && top->isVisible()) ++shown;
  }
  EXPECT_EQ(shown, 1);
  // Closing every Info window keeps them from counting in later tests.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (qobject_cast<Info*>(top) != nullptr) top->close();
  }
}

// --- Mended faults of the load commands -------------------------------------------------

// Cancelling the dialog used to reset the window and re-read the previous load's files with
// the other command's reader.
TEST_F(Form1Test, CancellingTheDialogChangesNothing) {
  const QString a = Kiss("a.kss", 4);
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {a}));
  Scroll()->setValue(2);
  const QString shown = RecordsShown();

  // The earlier w.Load asked the chooser once, and the SatNOGS command asks a second time, hence
  // 2. processEvents lets any queued work run before the checks.
  w.chooser->Answer({FileChoice::Status::kCancelled, {}});
  QSignalSpy finished(&form(), &Form1::loadFinished);
  Action("MnuOpenServerlog")->trigger();
  QCoreApplication::processEvents();

  EXPECT_EQ(w.chooser->questions(), 2);
  EXPECT_FALSE(form().isLoading());
  EXPECT_TRUE(finished.isEmpty());
  EXPECT_EQ(form().store().RecordCount(), 4u);
  EXPECT_EQ(form().currentFile(), a);
  EXPECT_EQ(form().loadList(), QStringList{a});
  EXPECT_EQ(RecordsShown(), shown);
  EXPECT_EQ(Box("Text2")->text(), "#2 / 4");
  EXPECT_EQ(FrameCaption(), "Batt Voltage (V)");
}

TEST_F(Form1Test, TooManyFilesShowsTheMessageAndChangesNothing) {
  const QString a = Kiss("a.kss", 4);
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {a}));
  const QString shown = RecordsShown();

  // A selection past the buffer limit shows the message box and leaves the earlier load as it was.
  w.chooser->Answer({FileChoice::Status::kTooMany, {}});
  const testing::MessageBoxSeen box =
      testing::AcceptMessageBox([&] { Action("MenuFileOpen")->trigger(); });

  EXPECT_EQ(box.text, "Es wurden zu viele Dateien ausgewählt!");
  EXPECT_EQ(box.title, "TOVRIK Telemetry Decoder");
  EXPECT_EQ(box.buttons, QMessageBox::Ok);
  EXPECT_FALSE(form().isLoading());
  EXPECT_EQ(form().store().RecordCount(), 4u);
  EXPECT_EQ(form().currentFile(), a);
  EXPECT_EQ(RecordsShown(), shown);
}

// A file that could not be opened used to end the load silently, leaving the exports named
// after it.
TEST_F(Form1Test, UnreadableFileIsNamedAndTheLoadGoesOn) {
  const QString a = Kiss("a.kss", 2, 0, 0);
  const QString b = w.dataFolder.filePath("b.kss");  // never written
  const QString c = Kiss("c.kss", 3, 10, 10);
  // Sorted, the load reads a, b, c. The missing b is named in Text4 while a and c give 2 + 3
  // records. currentFile is c, the last file that opened.
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {c, b, a}));
  EXPECT_EQ(Box("Text4")->text(), b + " could not be opened");
  EXPECT_EQ(form().store().RecordCount(), 5u);
  EXPECT_EQ(form().currentFile(), c);
  EXPECT_EQ(Box("Text2")->text(), "#1 / 5");
  EXPECT_EQ(FrameCaption(), "Batt Voltage (V)");

  const QString z = w.dataFolder.filePath("z.kss");
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {a, z}));
  EXPECT_EQ(Box("Text4")->text(), z + " could not be opened");
  EXPECT_EQ(form().currentFile(), a);

  // With only an unreadable file, currentFile stays empty, so the exports have no name to take.
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {z}));
  EXPECT_TRUE(form().currentFile().isEmpty());  // nothing to name exports after
  EXPECT_EQ(form().store().RecordCount(), 0u);
}

// Loads used to let other commands in through their event processing.
TEST_F(Form1Test, WhileLoadingNoOtherLoadOrExportCanStart) {
  const QString a = Kiss("a.kss", 50);
  w.chooser->AnswerPaths({a});
  QSignalSpy finished(&form(), &Form1::loadFinished);
  // The trigger returns while the load is still running, so the checks below see the window
  // mid-load.
  Action("MenuFileOpen")->trigger();

  ASSERT_TRUE(form().isLoading());
  for (const char* name : {"MenuFileOpen", "MnuOpenServerlog", "WriteCSVFile", "WriteTLMFile"}) {
    EXPECT_FALSE(Action(name)->isEnabled()) << name;
  }
  EXPECT_FALSE(Child<QPushButton>(form(), "Command1")->isEnabled());
  Action("MnuOpenServerlog")->trigger();  // even when sent directly
  // Only the first command reached the chooser, so a command sent during the load is refused
  // rather than queued.
  EXPECT_EQ(w.chooser->questions(), 1);

  // A 50-record load should end well within the 60-second bound, so a timeout means the load never
  // finished.
  ASSERT_TRUE(finished.wait(60000));
  EXPECT_FALSE(form().isLoading());
  EXPECT_TRUE(Action("MenuFileOpen")->isEnabled());
  EXPECT_TRUE(Child<QPushButton>(form(), "Command1")->isEnabled());
  EXPECT_EQ(form().store().RecordCount(), 50u);
}

TEST_F(Form1Test, ClosingTheWindowStopsTheLoad) {
  w.chooser->AnswerPaths({Kiss("big.kss", 20000)});
  QSignalSpy finished(&form(), &Form1::loadFinished);
  Action("MenuFileOpen")->trigger();
  ASSERT_TRUE(form().isLoading());
  // Closing must stop the load at once. Afterwards no loadFinished arrives and no records are
  // kept.
  form().close();
  EXPECT_FALSE(form().isLoading());
  QTest::qWait(100);  // whatever the stopped load had posted arrives now, and is dropped
  EXPECT_TRUE(finished.isEmpty());
  EXPECT_EQ(form().store().RecordCount(), 0u);
}

TEST_F(Form1Test, SatnogsLoadCountsLinesDownInThePositionBox) {
  std::string csv;
  for (int i = 0; i < 5000; ++i)
    csv += testing::SatnogsLine(testing::RxTimeAt(i % 3600), testing::ExampleBeacon()) + "\r\n";
  const QString path = WriteFixture(w.dataFolder, "big.csv", csv);
  QStringList progress;
  QObject::connect(Box("Text2"), &QLineEdit::textChanged,
                   [&](const QString& text) { progress << text; });
  ASSERT_TRUE(w.Load(LoadKind::kSatnogs, {path}));
  // Progress counts down, so the first report is the last line's index, 4999. Fewer than 100
  // changes over 5000 lines shows it is thinned.
  EXPECT_TRUE(progress.contains("4999"));  // the first report: the last line's index
  EXPECT_LT(progress.size(), 100);         // not once per line
  EXPECT_EQ(Box("Text2")->text(), "#1 / 5000");
}

// With no records the Part showed "0.00" for a beacon that does not exist, or the values of
// an earlier load.
TEST_F(Form1Test, WithoutRecordsNothingIsShown) {
  // With no records, a click still sets the caption and the highlight but shows no values.
  QTest::mouseClick(Option(2), Qt::LeftButton);
  EXPECT_EQ(FrameCaption(), "3V3 Bus Current (mA)");
  EXPECT_EQ(Text1(2)->palette().color(QPalette::Base), kChosen);
  EXPECT_EQ(RecordsShown(), "|||||||||");
  EXPECT_TRUE(Box("Text2")->text().isEmpty());

  ASSERT_TRUE(w.Load(LoadKind::kKiss, {Kiss("a.kss", 3)}));
  ASSERT_NE(RecordsShown(), "|||||||||");
  // A file without frames yields no records. It clears the values, the position box and the chart,
  // and later scrolling does not bring the earlier values back.
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {WriteFixture(w.dataFolder, "noise.kss", "no frames")}));
  EXPECT_EQ(RecordsShown(), "|||||||||");
  EXPECT_TRUE(Box("Text2")->text().isEmpty());
  EXPECT_TRUE(Chart()->bars()->data()->isEmpty());
  Scroll()->setValue(2);
  EXPECT_EQ(RecordsShown(), "|||||||||");
}

// The scroll bar and the chart used to stop at 32767 records.
TEST_F(Form1Test, MoreThan32767RecordsCanAllBeBrowsedAndPlotted) {
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {Kiss("big.kss", 33000)}));
  EXPECT_EQ(Scroll()->maximum(), 33000);
  Scroll()->setValue(33000);
  EXPECT_EQ(Box("Text2")->text(), "#33000 / 33000");
  // Position 33000 is record index 32999. The voltage byte wraps as a uint8_t, hence the cast.
  EXPECT_EQ(Text1(0)->text(), ValueText(testing::VoltageOf(static_cast<std::uint8_t>(32999)),
                                        QLocale().decimalPoint()));
  EXPECT_EQ(Chart()->bars()->data()->size(), 33000);
}

}  // namespace
}  // namespace tovrik
