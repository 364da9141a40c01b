// Pointing and moving in the plot-over-time window (wheel, drag, Shift+drag band, double
// click, Home, hover, click, the shown beacon's marker) and its three exports.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QToolTip>
#include <QWheelEvent>

#include "plot_window_fixtures.h"
#include "window/plot/column_decimation.h"

namespace tovrik {
namespace {

using testing::PlotWindowUnderTest;
using testing::Seconds;

constexpr std::uint32_t kObcStart = 86400;

// A pass of 60 beacons, Batt Voltage and COMM Temperature chosen.
struct PlotInteractionTest : ::testing::Test {
  void SetUp() override {
    // Beacons are 20 s apart: #11 is received 200 s after 09:41:03, at 09:44:23.
    testing::ReadKiss(state, testing::KissPass("2024-03-10 09:41:03", 60, kObcStart));
    // List item 4 is COMM Temperature. Checking it beside the default channel gives the two rows
    // asserted below.
    t.window.findChild<QListWidget*>(QStringLiteral("channelList"))
        ->item(4)
        ->setCheckState(Qt::Checked);
    t.Load(state);
    ASSERT_EQ(t.plot().rowCount(), 2u);
  }
  // Each row has its own bottom axis, and the window keeps a shared time range that every axis
  // must match.
  QCPAxis* TimeAxisOf(std::size_t row) { return t.plot().rowRect(row)->axis(QCPAxis::atBottom); }
  QPointF Centre(std::size_t row) { return QRectF(t.plot().rowRect(row)->rect()).center(); }
  // Both rows show the same time range, the window's.
  void ExpectRowsInStep() {
    EXPECT_EQ(TimeAxisOf(0)->range(), t.plot().timeRange());
    EXPECT_EQ(TimeAxisOf(1)->range(), t.plot().timeRange());
  }

  LoadState state;
  PlotWindowUnderTest t;
};

TEST_F(PlotInteractionTest, WheelDragAndBandMoveAllPlotsAndTheirStatistics) {
  const QCPRange all = t.plot().timeRange();
  EXPECT_EQ(t.plot().rowStatistics(0).count, 60u);

  // The angle delta is three wheel notches of 120 each, forward, sent at the second row's centre;
  // the lines below expect this to narrow the range to under 80%.
  QWheelEvent wheel(Centre(1), t.plot().mapToGlobal(Centre(1)), QPoint(), QPoint(0, 3 * 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&t.plot(), &wheel);
  t.Settle();
  const QCPRange zoomed = t.plot().timeRange();
  EXPECT_LT(zoomed.size(), all.size() * 0.8);
  ExpectRowsInStep();
  // Points inside the zoomed range are counted with the same function the window uses, so
  // statistics and captions can be checked against that count.
  const IndexRange inView = PointsIn(t.window.series().times(), zoomed.lower, zoomed.upper);
  EXPECT_LT(inView.size(), 60u);
  for (std::size_t row = 0; row < 2; ++row) {
    EXPECT_EQ(t.plot().rowStatistics(row).count, inView.size()) << "statistics follow the zoom";
    EXPECT_TRUE(
        t.plot().rowCaption(row).contains(QStringLiteral(" %1 beacons ").arg(inView.size())));
  }

  // Dragging to the right shows earlier times.
  testing::Drag(&t.plot(), Centre(0), Centre(0) + QPointF(100, 0));
  t.Settle();
  EXPECT_LT(t.plot().timeRange().lower, zoomed.lower);
  EXPECT_NEAR(t.plot().timeRange().size(), zoomed.size(), 1e-6);
  ExpectRowsInStep();

  // Shift+drag: the band becomes the range.
  t.plot().ShowAll();
  t.Settle();
  // The band's edges are turned into times before the drag, because the drag itself changes the
  // axis mapping.
  const double from = TimeAxisOf(0)->pixelToCoord(Centre(0).x() - 200);
  const double to = TimeAxisOf(0)->pixelToCoord(Centre(0).x() - 50);
  testing::Drag(&t.plot(), Centre(0) - QPointF(200, 0), Centre(0) - QPointF(50, 0),
                Qt::ShiftModifier);
  t.Settle();
  const double pixel = (to - from) / 150;  // the band's edges may differ by a pixel
  EXPECT_NEAR(t.plot().timeRange().lower, from, 2 * pixel);
  EXPECT_NEAR(t.plot().timeRange().upper, to, 2 * pixel);
  ExpectRowsInStep();

  // Home, and a double click, show everything again.
  QTest::keyClick(&t.window, Qt::Key_Home);
  t.Settle();
  EXPECT_TRUE(t.plot().showingAll());
  // Setting one row's axis directly must also pull the other row and the window's range along.
  TimeAxisOf(1)->setRange(zoomed);
  t.Settle();
  ExpectRowsInStep();
  QTest::mouseDClick(&t.plot(), Qt::LeftButton, {}, Centre(1).toPoint());
  t.Settle();
  EXPECT_EQ(t.plot().timeRange(), all);
}

TEST_F(PlotInteractionTest, PointingShowsTheBeaconAndAClickChoosesIt) {
  const TimeSeries& series = t.window.series();
  // Point 10 of row 1 is COMM Temperature. The tip counts from one, hence "#11", and its received
  // time is 09:41:03 plus 10×20 s.
  const QPointF at = testing::PointPosition(t.plot(), 1, 10, series);
  const QString tip = t.plot().TipAt(at + QPointF(2, -2));
  EXPECT_EQ(tip, QStringLiteral("#11\nreceived 2024-03-10 09:44:23 UTC\non board 2000-01-02 "
                                "12:03:20\nCOMM Temperature 12.50 C\nheard by this station"));
  // 40 pixels below the point is beyond the hit distance, so no tip is shown; an offset of 2
  // pixels still hits.
  EXPECT_EQ(t.plot().TipAt(at + QPointF(0, 40)), QString()) << "far from any point";
  testing::SendMouse(&t.plot(), QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(QToolTip::text(), tip);

  QSignalSpy chosen(&t.window, &PlotOverTimeWindow::recordChosen);
  QTest::mouseClick(&t.plot(), Qt::LeftButton, {}, at.toPoint());
  ASSERT_EQ(chosen.count(), 1);
  // The signal carries the zero-based record index, 10, not the "#11" shown in the tip.
  EXPECT_EQ(chosen.front().front().value<std::size_t>(), 10u);
  testing::Drag(&t.plot(), at, at + QPointF(30, 0));
  EXPECT_EQ(chosen.count(), 1) << "a drag is no click";

  t.window.SetShownRecord(25);
  t.Settle();
  ASSERT_TRUE(t.plot().markedTime().has_value());
  // Record 25 is received 25×20 s = 500 s after 09:41:03, at 09:49:23.
  EXPECT_EQ(*t.plot().markedTime(), Seconds("2024-03-10 09:49:23"));
  // Valid records run from 0 to 59, so 60 clears the marker.
  t.window.SetShownRecord(60);  // past the records: no marker
  EXPECT_FALSE(t.plot().markedTime().has_value());
}

TEST_F(PlotInteractionTest, ExportsThePlotsAndTheBeaconsInViewIntoTheFolderChosenLast) {
  QTemporaryDir dir;
  // This minute covers only the beacons received at 09:45:03, 09:45:23 and 09:45:43, which are the
  // three CSV rows expected below.
  TimeAxisOf(0)->setRange(Seconds("2024-03-10 09:45:00"), Seconds("2024-03-10 09:46:00"));
  t.Settle();
  const QString png = dir.filePath(QStringLiteral("plots.png"));
  const QString svg = dir.filePath(QStringLiteral("plots.svg"));
  const QString csv = dir.filePath(QStringLiteral("view.csv"));
  // Answers are queued in order, one for each dialog the three buttons open next.
  t.saver->Answer(png);
  t.saver->Answer(svg);
  t.saver->Answer(csv);
  for (const char* button : {"savePng", "saveSvg", "saveCsv"}) {
    t.window.findChild<QPushButton*>(QLatin1String(button))->click();
  }
  ASSERT_EQ(t.saver->suggested().size(), 3u);
  // The first suggestion sits beside the loaded data, and each later one sits in the folder of the
  // last export.
  EXPECT_EQ(t.saver->suggested()[0], QStringLiteral("/data/pass_plot.png"))
      << "first beside the load";
  EXPECT_EQ(t.saver->suggested()[1], dir.filePath(QStringLiteral("pass_plot.svg")))
      << "then where the last export went";
  EXPECT_EQ(t.saver->filters()[2], QStringLiteral("CSV files (*.csv)"));
  EXPECT_TRUE(t.window.noteText().endsWith(csv + QStringLiteral(" has been written")));

  const QImage image(png);
  EXPECT_EQ(image.size(), t.plot().size());
  QFile drawing(svg);
  ASSERT_TRUE(drawing.open(QIODevice::ReadOnly));
  const QByteArray svgText = drawing.readAll();
  EXPECT_TRUE(svgText.startsWith("<?xml")) << svgText.left(40).toStdString();
  EXPECT_TRUE(svgText.contains("<svg"));
  EXPECT_TRUE(svgText.contains("Batt Voltage (V)"));
  QFile table(csv);
  ASSERT_TRUE(table.open(QIODevice::ReadOnly));
  // The CSV holds every channel, not only the two plotted. Fields are separated by semicolons with
  // one after the last field, and rows end in CRLF.
  EXPECT_EQ(table.readAll().toStdString(),
            "time;callsigns;obc time;Batt Voltage;Batt Current;3V3 Bus Current;5V Bus Current;"
            "COMM Temperature;EPS Temperature;Battery Temperature;\r\n"
            "2024-03-10 09:45:03;CQ     -> SAT1  ;2000-01-02 12:04:00;7.60;120.00;100.00;50.00;"
            "13.00;-2.25;10.00;\r\n"
            "2024-03-10 09:45:23;CQ     -> SAT1  ;2000-01-02 12:04:20;7.65;120.00;100.00;50.00;"
            "13.25;-2.25;10.00;\r\n"
            "2024-03-10 09:45:43;CQ     -> SAT1  ;2000-01-02 12:04:40;7.70;120.00;100.00;50.00;"
            "13.50;-2.25;10.00;\r\n");

  // Cancelled: nothing written, the note stays; a folder that does not exist: told so.
  const QString note = t.window.noteText();
  // No answer is queued, so the dialog is cancelled and the note from the last export stays as it
  // was.
  t.window.findChild<QPushButton*>(QStringLiteral("savePng"))->click();
  EXPECT_EQ(t.window.noteText(), note);
  const QString nowhere = dir.filePath(QStringLiteral("missing/plots.png"));
  t.saver->Answer(nowhere);
  t.window.findChild<QPushButton*>(QStringLiteral("savePng"))->click();
  // A folder that does not exist produces a note, and no file is created.
  EXPECT_TRUE(t.window.noteText().contains(nowhere + QStringLiteral(" could not be written")));
  EXPECT_FALSE(QFile::exists(nowhere));
}

// The save dialog asks "Replace?" and a yes let the three exports write over a file of the
// load: "Beacons in view as CSV..." onto extremes.kss replaced the KISS log with CSV text.
TEST_F(PlotInteractionTest, NoExportReplacesAFileOfTheLoad) {
  QTemporaryDir dir;
  const QString log = dir.filePath(QStringLiteral("extremes.kss"));
  const QString csv = dir.filePath(QStringLiteral("extremes.csv"));
  const QString link = dir.filePath(QStringLiteral("link.kss"));
  for (const QString& path : {log, csv}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(path.toUtf8());
  }
  // The symlink makes a third spelling of the log's path.
  ASSERT_TRUE(QFile::link(log, link));
  // The load names both the log and the CSV, so each counts as a file of the load.
  t.Load(state, log, {csv, log});
  const struct {
    const char* button;
    // The three answers reach a loaded file by its direct path, through a "/./" segment and
    // through the symlink. Each must be refused.
    QString answer;  // a file of the load, however spelled
  } cases[] = {
      {"savePng", csv},
      {"saveSvg", dir.path() + QStringLiteral("/./extremes.kss")},
      {"saveCsv", link},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    t.saver->Answer(c.answer);
    t.window.findChild<QPushButton*>(QLatin1String(c.button))->click();
    EXPECT_TRUE(t.window.noteText().endsWith(
        c.answer + QStringLiteral(" is one of the files loaded; nothing was written")))
        << t.window.noteText().toStdString();
  }
  for (const QString& path : {log, csv}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each file still holds its own path as written above, so nothing overwrote it.
    EXPECT_EQ(file.readAll(), path.toUtf8());
  }
  // The link must not have been replaced by a regular file.
  EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// The SVG generator does not clip: bars drawn from 0 ran across the other plots and their
// captions in the drawing, though not on screen.
TEST_F(PlotInteractionTest, SvgDrawingKeepsBarsInsideTheirPlots) {
  t.window.findChild<QRadioButton*>(QStringLiteral("barsStyle"))->click();
  TimeAxisOf(0)->setRange(Seconds("2024-03-10 09:45:00"), Seconds("2024-03-10 09:50:00"));
  t.Settle();
  QTemporaryDir dir;
  const QString svg = dir.filePath(QStringLiteral("bars.svg"));
  t.saver->Answer(svg);
  t.window.findChild<QPushButton*>(QStringLiteral("saveSvg"))->click();

  // The SVG is rendered at the plot's own size, so the row rectangles below line up with its
  // pixels.
  QSvgRenderer drawing(svg);
  ASSERT_TRUE(drawing.isValid());
  QImage image(t.plot().size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  drawing.render(&painter, QRectF(QPointF(0, 0), QSizeF(t.plot().size())));
  painter.end();
  // Bluish pixels of the bars: inside the plots, and nowhere in the band between them.
  const auto bluish = [&](const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        const QColor c = image.pixelColor(x, y);
        // Strong blue with little red picks out the bar colour against the white background and
        // the black axes.
        if (c.blue() > 120 && c.red() < 60) ++count;
      }
    }
    return count;
  };
  const QRect first = t.plot().rowRect(0)->rect();
  const QRect second = t.plot().rowRect(1)->rect();
  EXPECT_GT(bluish(first), 0);
  EXPECT_GT(bluish(second), 0);
  // The band starts two pixels below the first row and ends three pixels above the second, so
  // pixels on the rows' own borders are not counted.
  const QRect between(first.left(), first.bottom() + 2, first.width(),
                      second.top() - first.bottom() - 4);
  ASSERT_GT(between.height(), 0);
  EXPECT_EQ(bluish(between), 0);
}

}  // namespace
}  // namespace tovrik
