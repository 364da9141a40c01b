// Working in the plot-over-time window: keys, the crosshair and the band in every plot, value
// ranges by wheel, drag and dialog that stay while the time moves, limits from conf.ini and
// "Limits...", each station in its colour, the overlay, what the window remembers, and the
// window before the first load.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <fstream>
#include <set>

#include "plot_window_fixtures.h"
#include "session/fs_path.h"
#include "window/plot/limit_bands.h"
#include "window/plot/limits_dialog.h"
#include "window/plot/plot_texts.h"

namespace tovrik {
namespace {

using testing::PlotWindowUnderTest;
using testing::RxTimeText;

// On board a minute before each receive time: a plausible clock.
const std::uint32_t kObcStart =
    static_cast<std::uint32_t>(testing::Seconds("2024-03-10 09:40:03") - kObcEpochUnixSeconds);

// The SatNOGS export of a pass as `observer` heard it, `late` seconds after our station.
std::string ObservedPass(int count, int late, const std::string& observer) {
  // Counting down from `count - 1` writes the newest beacon first; beacon i is received at
  // 09:41:03 plus 20 s per index plus `late`.
  std::string text;
  for (int i = count - 1; i >= 0; --i) {
    text += testing::SatnogsLine(
                testing::RxTimeText(testing::Seconds("2024-03-10 09:41:03") + 20 * i + late),
                testing::PassBeacon(kObcStart, i)) +
            "||" + observer + "\r\n";
  }
  return text;
}

QListWidget* Channels(PlotOverTimeWindow& window) {
  return window.findChild<QListWidget*>(QStringLiteral("channelList"));
}

// Every row is set, checked or unchecked, so the list given replaces any earlier choice; rows are
// channel numbers 0 to kChannelCount - 1.
void Choose(PlotOverTimeWindow& window, std::initializer_list<int> channels) {
  for (int row = 0; row < static_cast<int>(kChannelCount); ++row) {
    Channels(window)->item(row)->setCheckState(
        std::find(channels.begin(), channels.end(), row) != channels.end() ? Qt::Checked
                                                                           : Qt::Unchecked);
  }
}

// One step is 120 units of angle delta, one wheel notch in Qt; positive steps turn the wheel away
// from the user. `sendEvent` delivers the event at once, before this returns.
void Wheel(QWidget* widget, QPointF pos, int steps, Qt::KeyboardModifiers modifiers = {}) {
  QWheelEvent wheel(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, steps * 120), Qt::NoButton,
                    modifiers, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &wheel);
}

// A point on the value axis of row `row`, halfway up.
QPointF OnValueAxis(StackedTimePlot& plot, std::size_t row) {
  const QCPAxis* axis = plot.rowValueAxis(row);
  const QRect rect = plot.rowRect(row)->rect();
  // Six pixels outside the row's rectangle, on whichever side its value axis sits: left for a
  // single plot, right for the second channel of an overlay.
  const double x = axis->axisType() == QCPAxis::atLeft ? rect.left() - 6 : rect.right() + 6;
  return {x, rect.center().y() + 0.0};
}

// Records each dialog title and the choice offered, then returns the scripted `answer`, so a test
// can check both what was asked and how the window reacts.
class ScriptedRangeAsker : public ValueRangeAsker {
 public:
  std::optional<ValueRangeChoice> Ask(QWidget*, const QString& title,
                                      const ValueRangeChoice& current) override {
    titles.push_back(title);
    offered.push_back(current);
    return answer;
  }
  std::optional<ValueRangeChoice> answer;
  std::vector<QString> titles;
  std::vector<ValueRangeChoice> offered;
};

// A pass of 60 beacons, our own; Batt Voltage and COMM Temperature chosen.
struct PlotAnalysisTest : ::testing::Test {
  // Derived fixtures pass their own setup through here; the base fixture uses the default one.
  explicit PlotAnalysisTest(PlotWindowSetup setup = {}) : t(std::move(setup)) {}
  void SetUp() override {
    testing::ReadKiss(state, testing::KissPass("2024-03-10 09:41:03", 60, kObcStart));
    // The channels are chosen before the load so the first plot already has its two rows.
    Choose(t.window, {0, 4});
    t.Load(state);
    ASSERT_EQ(t.plot().rowCount(), 2u);
  }
  QPointF Centre(std::size_t row) { return QRectF(t.plot().rowRect(row)->rect()).center(); }

  LoadState state;
  PlotWindowUnderTest t;
};

TEST_F(PlotAnalysisTest, KeysZoomAboutTheCentreAndPanByATenth) {
  StackedTimePlot& plot = t.plot();
  const QCPRange all = plot.timeRange();
  QTest::keyClick(&plot, Qt::Key_Plus);
  t.Settle();
  QCPRange range = plot.timeRange();
  EXPECT_NEAR(range.size(), all.size() * 0.8, 1e-6);
  EXPECT_NEAR(range.center(), all.center(), 1e-6);
  // Minus scales by 1.25, the inverse of Plus's 0.8, so the width returns to where it was before
  // the loop.
  const struct {
    Qt::Key key;
    double shift;  // of the width
    double scale;
  } cases[] = {{Qt::Key_Plus, 0, 0.8},
               {Qt::Key_Right, 0.1, 1},
               {Qt::Key_Left, -0.1, 1},
               {Qt::Key_Minus, 0, 1.25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
    const QCPRange before = plot.timeRange();
    QTest::keyClick(&plot, c.key);
    t.Settle();
    range = plot.timeRange();
    EXPECT_NEAR(range.size(), before.size() * c.scale, 1e-6);
    EXPECT_NEAR(range.center(), before.center() + before.size() * c.shift, 1e-6);
  }
  // Panning stops at the last point; Home shows everything.
  for (int i = 0; i < 30; ++i) QTest::keyClick(&plot, Qt::Key_Right);
  EXPECT_DOUBLE_EQ(plot.timeRange().upper, all.upper);
  QTest::keyClick(&plot, Qt::Key_Home);
  t.Settle();
  EXPECT_EQ(plot.timeRange(), all);
}

TEST_F(PlotAnalysisTest, CrosshairAndBandShowInEveryPlot) {
  StackedTimePlot& plot = t.plot();
  const QPointF at = Centre(1);
  testing::SendMouse(&plot, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
  // The expected time is read from the lower row's time axis at the mouse's x position, the same
  // conversion the crosshair uses.
  const double time = plot.rowRect(1)->axis(QCPAxis::atBottom)->pixelToCoord(at.x());
  const TimeSeries& series = t.window.series();
  std::size_t nearest = 0;
  // Strict comparison keeps the earlier of two equally near beacons.
  for (std::size_t p = 1; p < series.size(); ++p) {
    if (std::abs(series.time(p) - time) < std::abs(series.time(nearest) - time)) nearest = p;
  }
  ASSERT_TRUE(plot.crosshairTime());
  EXPECT_DOUBLE_EQ(*plot.crosshairTime(), time);
  ASSERT_EQ(plot.paneCount(), 2u);
  for (std::size_t pane = 0; pane < plot.paneCount(); ++pane) {
    EXPECT_TRUE(plot.paneCrosshair(pane)->visible()) << pane;
  }
  // Each plot reads its value at that time: the nearest beacon's.
  EXPECT_EQ(plot.rowReadout(0),
            ValueWithUnit(series.value(0, nearest), "V", QLocale().decimalPoint()));
  EXPECT_EQ(plot.rowReadout(1),
            ValueWithUnit(series.value(4, nearest), "C", QLocale().decimalPoint()));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&plot, &leave);
  EXPECT_FALSE(plot.paneCrosshair(0)->visible());
  EXPECT_EQ(plot.rowReadout(0), QString());

  // Shift+drag in the lower plot draws its band in both.
  const QPointF from = Centre(1) - QPointF(100, 0);
  testing::SendMouse(&plot, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton,
                     Qt::ShiftModifier);
  testing::SendMouse(&plot, QEvent::MouseMove, Centre(1), Qt::NoButton, Qt::LeftButton,
                     Qt::ShiftModifier);
  for (std::size_t pane = 0; pane < plot.paneCount(); ++pane) {
    EXPECT_TRUE(plot.paneBand(pane)->visible()) << pane;
  }
  testing::SendMouse(&plot, QEvent::MouseButtonRelease, Centre(1), Qt::LeftButton, Qt::NoButton,
                     Qt::ShiftModifier);
  t.Settle();
  EXPECT_FALSE(plot.paneBand(0)->visible());
  EXPECT_LT(plot.timeRange().size(), 0.5 * plot.FullTimeRange().size());
}

TEST_F(PlotAnalysisTest, ValueRangesByWheelDragAndDialogStayWhileTimeMoves) {
  StackedTimePlot& plot = t.plot();
  const QCPRange autoRange = plot.rowValueAxis(0)->range();
  EXPECT_FALSE(plot.valueRange(0)) << "scaled to the data at first";

  // The wheel over the value axis zooms the values, not the time.
  const QCPRange time = plot.timeRange();
  // `valueRange` takes a channel number while `rowValueAxis` takes a row, so the lower row's range
  // is looked up as channel 4 further down.
  Wheel(&plot, OnValueAxis(plot, 0), 2);
  t.Settle();
  EXPECT_EQ(plot.timeRange(), time);
  ASSERT_TRUE(plot.valueRange(0));
  EXPECT_LT(plot.valueRange(0)->size(), autoRange.size() * 0.8);
  EXPECT_FALSE(plot.valueRange(4)) << "the other plot's values stay";

  // Ctrl+wheel over the plot zooms its values too.
  Wheel(&plot, Centre(1), -1, Qt::ControlModifier);
  t.Settle();
  EXPECT_EQ(plot.timeRange(), time);
  ASSERT_TRUE(plot.valueRange(4));

  // Dragging the value axis pans the values.
  const QCPRange zoomed = *plot.valueRange(0);
  // Dragging the axis 40 pixels down keeps the span and raises the centre.
  testing::Drag(&plot, OnValueAxis(plot, 0), OnValueAxis(plot, 0) + QPointF(0, 40));
  ASSERT_TRUE(plot.valueRange(0));
  EXPECT_NEAR(plot.valueRange(0)->size(), zoomed.size(), 1e-9);
  EXPECT_GT(plot.valueRange(0)->center(), zoomed.center());

  // The time moves; the ranges set stay.
  const QCPRange held = *plot.valueRange(0);
  QTest::keyClick(&plot, Qt::Key_Plus);
  QTest::keyClick(&plot, Qt::Key_Right);
  t.Settle();
  EXPECT_EQ(plot.rowValueAxis(0)->range(), held);

  // A double click on the value axis asks; "auto" scales to the data again.
  auto* asker = new ScriptedRangeAsker;
  PlotWindowSetup setup;
  setup.rangeAsker.reset(asker);
  PlotWindowUnderTest other(std::move(setup));
  Choose(other.window, {0, 4});
  other.Load(state);
  // The first field is the automatic flag, so false asks for the fixed range 6.85..7.45.
  asker->answer = ValueRangeChoice{false, 6.85, 7.45};
  QTest::mouseDClick(&other.plot(), Qt::LeftButton, {}, OnValueAxis(other.plot(), 0).toPoint());
  other.Settle();
  ASSERT_EQ(asker->titles.size(), 1u);
  EXPECT_EQ(asker->titles[0], QStringLiteral("Batt Voltage (V)"));
  EXPECT_TRUE(asker->offered[0].automatic);
  EXPECT_EQ(other.plot().rowValueAxis(0)->range(), QCPRange(6.85, 7.45));
  QTest::keyClick(&other.plot(), Qt::Key_Minus);
  QTest::keyClick(&other.plot(), Qt::Key_Left);
  other.Settle();
  EXPECT_EQ(other.plot().rowValueAxis(0)->range(), QCPRange(6.85, 7.45));
  // With automatic set, the bounds 0 and 1 are not applied; the range returns to the data.
  asker->answer = ValueRangeChoice{true, 0, 1};
  QTest::mouseDClick(&other.plot(), Qt::LeftButton, {}, OnValueAxis(other.plot(), 0).toPoint());
  other.Settle();
  EXPECT_FALSE(asker->offered[1].automatic);
  EXPECT_FALSE(other.plot().valueRange(0));
  EXPECT_NE(other.plot().rowValueAxis(0)->range(), QCPRange(6.85, 7.45));
}

TEST(PlotStationsWindow, MergingOffGivesEachStationItsColourAndALegend) {
  LoadState state;
  testing::ReadKiss(state, testing::KissPass("2024-03-10 09:41:03", 30, kObcStart));
  // The same 30 transmissions heard by two more stations, 1 and 3 seconds later than our own.
  testing::ReadSatnogs(state, ObservedPass(30, 1, "Station-1") + ObservedPass(30, 3, "Station-2"));
  const auto coloursOf = [&](PlotWindowUnderTest& t) {
    std::map<QString, QColor> colours;
    const QCPLegend* legend = t.plot().stationLegend();
    EXPECT_NE(legend, nullptr);
    if (legend == nullptr) return colours;
    EXPECT_EQ(legend->itemCount(), 3);
    for (const QCPGraph* graph : t.plot().rowGraphs(0))
      colours[graph->name()] = graph->pen().color();
    return colours;
  };
  std::map<QString, QColor> first;
  {
    PlotWindowUnderTest t;
    t.Load(state);
    EXPECT_EQ(t.plot().stationLegend(), nullptr) << "merged, one colour";
    // Merged, the three stations' copies of each transmission count once: 30 points, then 3 × 30 =
    // 90 unmerged.
    EXPECT_EQ(t.window.series().size(), 30u);
    t.window.findChild<QCheckBox*>(QStringLiteral("mergeDuplicates"))->setChecked(false);
    t.Settle();
    EXPECT_EQ(t.window.series().size(), 90u);
    first = coloursOf(t);
    std::set<QRgb> distinct;
    for (const auto& [name, colour] : first) distinct.insert(colour.rgb());
    EXPECT_EQ(distinct.size(), 3u);
    EXPECT_EQ(first.count(QStringLiteral("this station")), 1u);
    EXPECT_EQ(first.count(QStringLiteral("Station-1")), 1u);
    EXPECT_EQ(first.count(QStringLiteral("Station-2")), 1u);
    // Hovering names the station.
    const TimeSeries& series = t.window.series();
    for (std::size_t point = 0; point < 3; ++point) {
      const QString tip = t.plot().TipAt(testing::PointPosition(t.plot(), 0, point, series));
      EXPECT_TRUE(tip.contains(QStringLiteral("\nheard by "))) << tip.toStdString();
    }
  }
  // Another run, the export read first: the same colours.
  LoadState reordered;
  testing::ReadSatnogs(reordered,
                       ObservedPass(30, 3, "Station-2") + ObservedPass(30, 1, "Station-1"));
  testing::ReadKiss(reordered, testing::KissPass("2024-03-10 09:41:03", 30, kObcStart));
  PlotWindowUnderTest t;
  t.window.findChild<QCheckBox*>(QStringLiteral("mergeDuplicates"))->setChecked(false);
  t.Load(reordered);
  EXPECT_EQ(coloursOf(t), first);

  // Merged again, hovering lists every station that heard the transmission.
  t.window.findChild<QCheckBox*>(QStringLiteral("mergeDuplicates"))->setChecked(true);
  t.Settle();
  const QString tip = t.plot().TipAt(testing::PointPosition(t.plot(), 0, 5, t.window.series()));
  // The last line of the tip names the stations that heard the point.
  const QString heard = tip.section(u'\n', -1);
  EXPECT_TRUE(heard.startsWith(QStringLiteral("heard by 3 stations: this station, ")))
      << tip.toStdString();
  EXPECT_TRUE(heard.contains(QStringLiteral("Station-1")) &&
              heard.contains(QStringLiteral("Station-2")))
      << tip.toStdString();
}

TEST_F(PlotAnalysisTest, OverlayDrawsTheChannelsInOnePlotOnAxesOfTheirOwn) {
  Choose(t.window, {0, 5});
  t.window.findChild<QCheckBox*>(QStringLiteral("overlay"))->setChecked(true);
  t.Settle();
  StackedTimePlot& plot = t.plot();
  ASSERT_EQ(plot.rowCount(), 2u);
  EXPECT_EQ(plot.paneCount(), 1u);
  EXPECT_EQ(plot.rowRect(0), plot.rowRect(1));
  EXPECT_EQ(plot.rowValueAxis(0)->axisType(), QCPAxis::atLeft);
  EXPECT_EQ(plot.rowValueAxis(1)->axisType(), QCPAxis::atRight);
  EXPECT_NE(plot.rowGraph(0)->pen().color(), plot.rowGraph(1)->pen().color());
  EXPECT_EQ(plot.rowValueAxis(1)->tickLabelColor(), plot.rowGraph(1)->pen().color());
  // The second row's statistics still cover all 60 beacons, though it shares its plot with the
  // first.
  EXPECT_EQ(plot.rowStatistics(1).count, 60u);
  // Each axis fits its own channel: 7.00 to 9.95 V, and -1.75 C throughout.
  EXPECT_TRUE(plot.rowValueAxis(0)->range().contains(7.0));
  EXPECT_TRUE(plot.rowValueAxis(0)->range().contains(9.95));
  EXPECT_FALSE(plot.rowValueAxis(0)->range().contains(-1.75));
  EXPECT_TRUE(plot.rowValueAxis(1)->range().contains(-1.75));
  EXPECT_LT(plot.rowValueAxis(1)->range().size(), 5);
  // A third channel takes an axis further out.
  Choose(t.window, {0, 4, 5});
  t.Settle();
  EXPECT_EQ(plot.paneCount(), 1u);
  // The third channel's axis joins the first channel's on the left side of the single rectangle.
  EXPECT_EQ(plot.rowRect(0)->axes(QCPAxis::atLeft).size(), 2);
}

// With the user's conf.ini setting limits for the battery voltage.
struct PlotLimitsTest : PlotAnalysisTest {
  static PlotWindowSetup Setup(const QTemporaryDir& dir) {
    const std::filesystem::path user = ToFsPath(dir.filePath(QStringLiteral("conf.ini")));
    std::ofstream(user) << "CALLSIGN=OE3XYZ\nLIMITS_BATT_VOLTAGE=4.5,4.6,6.4,6.5\n";
    PlotWindowSetup setup;
    setup.conf.user = user;
    return setup;
  }
  PlotLimitsTest() : PlotAnalysisTest(Setup(dir)) {}
  // The base fixture is built before any member, so `dir` is static to exist when `Setup(dir)`
  // runs in the constructor; each test of this fixture writes the same conf.ini again.
  static inline QTemporaryDir dir;
};

TEST_F(PlotLimitsTest, ShadesTheBandsColoursThePointsBeyondAndCountsThem) {
  StackedTimePlot& plot = t.plot();
  // Batt Voltage bytes 80 + i: 7.00 V up by 0.05; all 60 beyond 6.5 V.
  EXPECT_EQ(plot.limits()[0], (ValueLimits{4.5, 4.6, 6.4, 6.5}));
  EXPECT_EQ(plot.rowStatistics(0).outOfLimits, 60u);
  EXPECT_TRUE(plot.rowCaption(0).contains(QStringLiteral("60 beacons · 60 out of limits")));
  EXPECT_FALSE(plot.rowCaption(1).contains(QStringLiteral("out of limits")));
  // All 60 points lie in the red band above 6.5 V, none in the yellow one, and the temperature row
  // has no limits.
  EXPECT_EQ(plot.rowLimitGraph(0, LimitBand::kRed)->dataCount(), 60);
  EXPECT_EQ(plot.rowLimitGraph(0, LimitBand::kYellow)->dataCount(), 0);
  EXPECT_EQ(plot.rowLimitGraph(1, LimitBand::kRed)->dataCount(), 0);
  EXPECT_EQ(plot.rowLimitGraph(0, LimitBand::kRed)->scatterStyle().pen().color(),
            QColor(215, 0, 0));
  // The call sign names our own station.
  EXPECT_TRUE(plot.TipAt(testing::PointPosition(plot, 0, 3, t.window.series()))
                  .endsWith(QStringLiteral("\nheard by OE3XYZ")));

  // Values framed around the limits: the red band above 6.5 V shows.
  plot.SetValueRange(0, QCPRange(6.3, 7.2));
  t.Settle();
  bool red = false;
  for (const LimitBands::Band& band : plot.rowBands(0).Bands()) {
    red = red || band.band == LimitBand::kRed;
    EXPECT_TRUE(QRectF(plot.rowRect(0)->rect()).contains(band.area.center()));
  }
  EXPECT_TRUE(red);

  // Zoomed to a part of the pass, the count follows.
  plot.SetValueRange(0, std::nullopt);
  QTest::keyClick(&plot, Qt::Key_Plus);
  QTest::keyClick(&plot, Qt::Key_Plus);
  t.Settle();
  EXPECT_EQ(plot.rowStatistics(0).outOfLimits, plot.rowStatistics(0).count);
  EXPECT_LT(plot.rowStatistics(0).count, 60u);
}

TEST_F(PlotLimitsTest, LimitsDialogWritesTheUsersConfIniAndThePlotFollows) {
  // Fields are addressed by channel and position, the positions in the order of the values in the
  // conf.ini line; channel 5 is written as LIMITS_EPS_TEMPERATURE.
  LimitsDialog* dialog = t.window.OpenLimitsDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->field(0, 0)->text(), QStringLiteral("4.5"));
  dialog->field(0, 0)->setText(QStringLiteral("6.9"));
  dialog->field(0, 1)->setText(QStringLiteral("7,5"));  // a decimal comma
  dialog->field(0, 2)->clear();
  dialog->field(0, 3)->clear();
  // A lone decimal point is not a number, so nothing is saved until it is replaced.
  dialog->field(5, 2)->setText(QLocale().decimalPoint());
  EXPECT_FALSE(dialog->Save()) << "not a number";
  dialog->field(5, 2)->setText(QStringLiteral("60"));
  ASSERT_TRUE(dialog->Save());
  t.Settle();
  QFile file(dir.filePath(QStringLiteral("conf.ini")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("CALLSIGN=OE3XYZ"))) << "other lines kept";
  // Cleared fields are written as empty values, and a channel with no limits gets no line at all.
  EXPECT_TRUE(text.contains(QStringLiteral("LIMITS_BATT_VOLTAGE=6.9,7.5,,")));
  EXPECT_TRUE(text.contains(QStringLiteral("LIMITS_EPS_TEMPERATURE=,,60,")));
  EXPECT_FALSE(text.contains(QStringLiteral("LIMITS_BATT_CURRENT")));
  // Bytes 80 .. 84 (7.00 .. 7.20 V) lie between 6.9 and 7.5: yellow.
  EXPECT_EQ(t.plot().rowStatistics(0).outOfLimits, 10u);
  EXPECT_EQ(t.plot().rowLimitGraph(0, LimitBand::kYellow)->dataCount(), 10);
}

TEST(PlotMemoryWindow, RemembersItsChoicesInTheWindowStateFile) {
  QTemporaryDir dir;
  const QString stateFile = dir.filePath(QStringLiteral("window-state.ini"));
  LoadState state;
  testing::ReadKiss(state, testing::KissPass("2024-03-10 09:41:03", 20, kObcStart));
  PlotChoices made;
  {
    PlotWindowSetup setup;
    setup.stateFile = stateFile;
    PlotWindowUnderTest t(std::move(setup));
    t.Load(state);
    Choose(t.window, {0, 5});
    t.window.findChild<QCheckBox*>(QStringLiteral("overlay"))->setChecked(true);
    t.window.findChild<QRadioButton*>(QStringLiteral("barsStyle"))->click();
    t.window.findChild<QRadioButton*>(QStringLiteral("onBoardAxis"))->click();
    t.window.findChild<QCheckBox*>(QStringLiteral("mergeDuplicates"))->setChecked(false);
    // Channel 5 becomes row 1 once channels 0 and 5 are chosen, which is the row checked after
    // reopening.
    t.plot().SetValueRange(5, QCPRange(-20, 40));
    t.window.resize(900, 640);
    t.Settle();
    made = t.window.Choices();
    EXPECT_EQ(made.channels, (std::vector<std::size_t>{0, 5}));
    EXPECT_TRUE(made.overlay);
    EXPECT_TRUE(made.bars);
    EXPECT_EQ(made.axis, TimeAxis::kOnBoard);
    EXPECT_FALSE(made.merging);
    EXPECT_EQ(made.valueRanges[5], (std::pair{-20.0, 40.0}));
    t.window.close();  // hidden: written
  }
  // The state file is read directly first, so the reopened window is not the only evidence that it
  // was written.
  EXPECT_EQ(ReadPlotChoices(stateFile).channels, made.channels);
  PlotWindowSetup setup;
  setup.stateFile = stateFile;
  PlotWindowUnderTest reopened(std::move(setup));
  reopened.Load(state);
  const PlotChoices again = reopened.window.Choices();
  EXPECT_EQ(again.channels, made.channels);
  EXPECT_EQ(again.overlay, made.overlay);
  EXPECT_EQ(again.bars, made.bars);
  EXPECT_EQ(again.axis, made.axis);
  EXPECT_EQ(again.merging, made.merging);
  EXPECT_EQ(again.valueRanges, made.valueRanges);
  EXPECT_EQ(reopened.plot().style(), PlotStyle::kBars);
  EXPECT_TRUE(reopened.plot().overlay());
  EXPECT_EQ(reopened.window.series().axis(), TimeAxis::kOnBoard);
  EXPECT_EQ(reopened.plot().rowValueAxis(1)->range(), QCPRange(-20, 40));
}

TEST(PlotEmptyWindow, ShowsNoAxisTimesAndOffersNoExportBeforeTheFirstLoad) {
  PlotWindowUnderTest t;
  t.Settle();
  for (const char* name : {"savePng", "saveSvg", "saveCsv"}) {
    EXPECT_FALSE(t.window.findChild<QPushButton*>(QLatin1String(name))->isEnabled()) << name;
  }
  // The empty window still has a first row, whose time axis shows neither ticks nor labels.
  QCPAxis* time = t.plot().rowRect(0)->axis(QCPAxis::atBottom);
  EXPECT_FALSE(time->tickLabels());
  EXPECT_FALSE(time->ticks());
  EXPECT_TRUE(t.window.noteText().contains(QStringLiteral("No beacons loaded")));
  LoadState state;
  testing::ReadKiss(state, testing::KissPass("2024-03-10 09:41:03", 3, kObcStart));
  t.Load(state);
  EXPECT_TRUE(t.window.findChild<QPushButton*>(QStringLiteral("saveCsv"))->isEnabled());
  // The first load turns the time labels on again.
  EXPECT_TRUE(t.plot().rowRect(0)->axis(QCPAxis::atBottom)->tickLabels());
}

}  // namespace
}  // namespace tovrik
