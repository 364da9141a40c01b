// The plot over time from the main window: View > Plot over Time opens one window that
// follows the load, and a click in it shows that beacon in the main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "config/user_folders.h"
#include "session/fs_path.h"
#include "window/form1.h"
#include "window/plot/plot_over_time_window.h"
#include "window/plot/plot_placement.h"
#include "window_fixtures.h"

namespace tovrik {
namespace {

using testing::Child;
using testing::WindowUnderTest;

TEST(PlotWiringTest, OneWindowFollowsTheLoadAndItsClicksMoveTheBrowser) {
  WindowUnderTest w;
  const QString log = testing::WriteFixture(w.dataFolder, "pass1.kss", testing::KissLog(10));
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {log}));
  QAction* item = Child<QAction>(*w.form, "MnuPlotOverTime");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
  const QList<QAction*> menus = w.form->menuBar()->actions();
  ASSERT_EQ(menus.size(), 4);
  EXPECT_EQ(testing::WithoutMnemonic(menus[2]->text()), "View");  // between "TLM File", "Info"

  item->trigger();
  item->trigger();  // the same window again
  const QList<PlotOverTimeWindow*> windows = w.form->findChildren<PlotOverTimeWindow*>();
  ASSERT_EQ(windows.size(), 1);
  PlotOverTimeWindow* plot = windows[0];
  EXPECT_TRUE(plot->isVisible());
  EXPECT_TRUE(plot->windowTitle().contains("pass1.kss")) << plot->windowTitle().toStdString();
  EXPECT_EQ(plot->series().size(), 10u);

  emit plot->recordChosen(4);
  EXPECT_EQ(Child<QScrollBar>(*w.form, "HScroll1")->value(), 5);
  EXPECT_EQ(Child<QLineEdit>(*w.form, "Text2")->text(), "#5 / 10");

  // A later load is followed.
  const QString more = testing::WriteFixture(w.dataFolder, "pass2.kss", testing::KissLog(3));
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {more}));
  EXPECT_EQ(plot->series().size(), 3u);
  EXPECT_TRUE(plot->windowTitle().contains("pass2.kss"));
}

// The plot takes its limits from the conf.ini beside the program, remembers its choices in
// the user's window-state file (never in conf.ini), and closes with the main window.
TEST(PlotWiringTest, PlotTakesConfIniLimitsRemembersItsChoicesAndClosesWithTheMainWindow) {
  WindowUnderTest w("LIMITS_BATT_VOLTAGE=6.8,7.0,8.2,8.4\n");
  const QString log = testing::WriteFixture(w.dataFolder, "pass1.kss", testing::KissLog(10));
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {log}));
  w.form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.form.get()));
  Child<QAction>(*w.form, "MnuPlotOverTime")->trigger();
  auto* plot = w.form->findChild<PlotOverTimeWindow*>();
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->limits()[0], (ValueLimits{6.8, 7.0, 8.2, 8.4}));
  // Beside the main window, as far as the screen allows (the test screen is small: the
  // rules themselves are tested with the placement).
  const QRect screen = w.form->screen()->availableGeometry();
  EXPECT_EQ(plot->frameGeometry().topLeft(),
            BesideMainWindow(w.form->frameGeometry(), plot->frameGeometry().size(), screen,
                             QSize(480, 360))
                .topLeft());
  EXPECT_NE(plot->frameGeometry().topLeft(), w.form->frameGeometry().topLeft());

  const QString stateFile = FromFsPath(UserWindowStateFile());
  QFile::remove(stateFile);
  w.form->close();
  EXPECT_FALSE(plot->isVisible());
  EXPECT_TRUE(QFile::exists(stateFile));
  EXPECT_EQ(ReadPlotChoices(stateFile).channels, std::vector<std::size_t>{0});
  QFile conf(FromFsPath(UserConfigFile()));
  if (conf.open(QIODevice::ReadOnly)) {
    EXPECT_FALSE(conf.readAll().contains("PlotOverTime"));
  }
}

// "Beacons in view as CSV..." onto the loaded extremes.kss, with the save dialog's "Replace?"
// answered yes, replaced the KISS log with CSV text: the plot window did not know the files of
// the load. The main window and the command line refuse such an output outright.
TEST(PlotWiringTest, NoExportOfThePlotWindowReplacesAFileOfTheLoad) {
  WindowUnderTest w;
  const QString first = testing::WriteFixture(w.dataFolder, "extremes.kss", testing::KissLog(4));
  const QString last = testing::WriteFixture(w.dataFolder, "pass2.kss", testing::KissLog(2));
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {first, last}));
  Child<QAction>(*w.form, "MnuPlotOverTime")->trigger();
  auto* plot = w.form->findChild<PlotOverTimeWindow*>();
  ASSERT_NE(plot, nullptr);

  // The platform's save dialog: the first file of the load chosen, "Replace?" answered yes.
  QTimer answerer;
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      dialog->selectFile(first);
      // Later, as its "Save" button would: "Replace?" then waits for this timer.
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      box->button(QMessageBox::Yes)->click();
    }
  });
  answerer.start(10);
  plot->findChild<QPushButton*>(QStringLiteral("saveCsv"))->click();
  answerer.stop();

  QFile log(first);
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().toStdString() == testing::KissLog(4)) << "the KISS log was replaced";
  EXPECT_TRUE(plot->noteText().endsWith(first + " is one of the files loaded; nothing was written"))
      << plot->noteText().toStdString();
}

}  // namespace
}  // namespace tovrik
