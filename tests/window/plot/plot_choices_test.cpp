// Tests of what the plot window remembers between runs, of the stations' names and colours,
// and of where the window opens beside the main window.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "window/plot/plot_memory.h"
#include "window/plot/plot_placement.h"
#include "window/plot/plot_stations.h"

namespace tovrik {
namespace {

TEST(PlotMemory, ReadsBackWhatItWroteAndKeepsOtherGroups) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("window-state.ini"));
  {
    // Another group is written first so that later steps can show the plot group is added beside
    // it and never replaces the whole file.
    QSettings other(file, QSettings::IniFormat);
    other.setValue(QStringLiteral("MainWindow/geometry"), QStringLiteral("kept"));
  }
  // The file exists but holds no plot group yet, so every field reads back as the default.
  EXPECT_EQ(ReadPlotChoices(file), PlotChoices{}) << "nothing written yet: the defaults";

  PlotChoices choices;
  // Every field is set away from its default, so a field dropped on write or on read would break
  // the equality below.
  choices.channels = {0, 5};
  choices.overlay = true;
  choices.bars = true;
  choices.axis = TimeAxis::kOnBoard;
  choices.merging = false;
  choices.valueRanges[0] = std::pair{6.85, 7.45};
  // One third has no short decimal form, so the written text must read back as exactly the same
  // double for the equality to hold.
  choices.valueRanges[5] = std::pair{-12.5, 1.0 / 3};
  // The geometry is raw bytes rather than text, and the round trip must keep every byte exact.
  choices.geometry = QByteArray("\x01\x02,=\n\xff", 6);
  ASSERT_TRUE(WritePlotChoices(file, choices));
  EXPECT_EQ(ReadPlotChoices(file), choices);
  // Writing the plot group leaves the other group's key and value untouched.
  EXPECT_EQ(QSettings(file, QSettings::IniFormat).value(QStringLiteral("MainWindow/geometry")),
            QStringLiteral("kept"));

  // A range freed again is forgotten; no channel at all is a choice too.
  choices.valueRanges[0].reset();
  // An empty channel list must read back as empty.
  choices.channels.clear();
  ASSERT_TRUE(WritePlotChoices(file, choices));
  EXPECT_EQ(ReadPlotChoices(file), choices);
}

TEST(PlotMemory, TakesTheDefaultsForWhatItDoesNotUnderstand) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("window-state.ini"));
  {
    QFile text(file);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // Each line holds something the reader must refuse. Per the expectations below: a channel list
    // naming index 9 falls back wholly to the default list, "maybe" reads as false, the axis falls
    // back to kReceive, a range with its lower end above its upper end and a range with nan are
    // both dropped, and only the EPS_TEMPERATURE range survives. Ranges are keyed by channel name,
    // and that name lands in slot 5.
    text.write(
        "[PlotOverTime]\n"
        "channels=\"0,9\"\n"
        "overlay=maybe\n"
        "mergeDuplicates=0\n"
        "timeAxis=sideways\n"
        "valueRange/BATT_VOLTAGE=\"8,7\"\n"
        "valueRange/BATT_CURRENT=\"1,nan\"\n"
        "valueRange/EPS_TEMPERATURE=\"-5,5\"\n");
  }
  const PlotChoices read = ReadPlotChoices(file);
  EXPECT_EQ(read.channels, PlotChoices{}.channels);
  EXPECT_FALSE(read.overlay);
  // Even with mergeDuplicates=0 in the file, merging is expected to stay at its default of true.
  EXPECT_TRUE(read.merging);
  EXPECT_EQ(read.axis, TimeAxis::kReceive);
  EXPECT_FALSE(read.valueRanges[0]);
  EXPECT_FALSE(read.valueRanges[1]);
  EXPECT_EQ(read.valueRanges[5], (std::pair{-5.0, 5.0}));
  // A missing file and an empty path both give the defaults instead of failing.
  EXPECT_EQ(ReadPlotChoices(dir.filePath(QStringLiteral("none.ini"))), PlotChoices{});
  EXPECT_EQ(ReadPlotChoices(QString()), PlotChoices{});
  // Writing with an empty path reports failure.
  EXPECT_FALSE(WritePlotChoices(QString(), PlotChoices{}));
}

TEST(PlotStations, NamesTheOwnStationByCallSign) {
  StationTable table;
  const std::uint16_t observer = table.IndexOf("DL1ABC-JO62");
  const std::uint16_t anonymous = table.IndexOf(kSatnogsStation);
  // The own station is named by the call sign it is given, and by "this station" when that call
  // sign is empty. Any other station keeps its name from the table.
  EXPECT_EQ(StationName(table, kOwnStation, "OE3XYZ"), "OE3XYZ");
  EXPECT_EQ(StationName(table, kOwnStation, ""), "this station");
  EXPECT_EQ(StationName(table, observer, "OE3XYZ"), "DL1ABC-JO62");
  EXPECT_EQ(StationName(table, anonymous, ""), "SatNOGS");
}

// One colour per station, the same whatever the order of the load or the other stations.
TEST(PlotStations, EachStationKeepsItsColourBetweenRuns) {
  const std::vector<std::string> names = {"this station", "DL1ABC", "SatNOGS", "K7QRS",
                                          "VK4XX",        "JA1AAA", "PY2BBB"};
  // Seven names across ten slots must get seven different slots, all below 10.
  const std::vector<std::size_t> slotOf = PaletteSlots(names, 10);
  EXPECT_EQ(std::set<std::size_t>(slotOf.begin(), slotOf.end()).size(), names.size());
  for (const std::size_t slot : slotOf) EXPECT_LT(slot, 10u);

  std::vector<std::string> reversed(names.rbegin(), names.rend());
  const std::vector<std::size_t> reversedSlots = PaletteSlots(reversed, 10);
  for (std::size_t i = 0; i < names.size(); ++i) {
    // In reversed order, name i sits at position size-1-i, and it must still get the slot it had
    // before.
    EXPECT_EQ(reversedSlots[names.size() - 1 - i], slotOf[i]) << names[i];
  }
  // A station alone takes the slot its name's hash chooses, as it does among others when
  // no other name took that slot first.
  EXPECT_EQ(PaletteSlots(std::vector<std::string>{"DL1ABC"}, 10)[0], StationHash("DL1ABC") % 10);
  // The hash is pinned to a fixed value, so a station's colour cannot change between runs or
  // machines.
  EXPECT_EQ(StationHash("DL1ABC"), 0xa000737cu) << "FNV-1a, the same on every machine";

  // More stations than colours: every slot is used, the rest share.
  std::vector<std::string> many;
  for (int i = 0; i < 14; ++i) many.push_back("STATION" + std::to_string(i));
  const std::vector<std::size_t> manySlots = PaletteSlots(many, 10);
  // With 14 names and 10 slots, no slot stays empty; the four extra names share slots.
  EXPECT_EQ(std::set<std::size_t>(manySlots.begin(), manySlots.end()).size(), 10u);
}

TEST(PlotStations, GroupsTheLeastHeardStationsBeyondThePalette) {
  // Station index: points.
  const std::vector<std::size_t> counts = {30, 0, 5, 20, 1, 7};
  const std::vector<std::string> names = {"own", "unheard", "B", "A", "D", "C"};
  // Names come out sorted by byte order, so "own" follows the capitals. groupOf maps each station
  // to its group: own→4, B→1, A→0, D→3, C→2. The unheard station, with 0 points, gets 5, which is
  // one past the last group.
  const StationGroups three = GroupStations(counts, names, 10, 10);
  EXPECT_EQ(three.names, (std::vector<std::string>{"A", "B", "C", "D", "own"}));
  EXPECT_EQ(three.groupOf, (std::vector<std::size_t>{4, 5, 1, 0, 3, 2}));

  // With room for 3 groups, the two most heard stations (own with 30 points, A with 20) keep their
  // names. C, B and D, with 7, 5 and 1 points, fall into the last group, "3 other stations", at
  // index 2, and the unheard station gets 3.
  const StationGroups few = GroupStations(counts, names, 3, 10);
  EXPECT_EQ(few.names, (std::vector<std::string>{"A", "own", "3 other stations"}));
  EXPECT_EQ(few.groupOf, (std::vector<std::size_t>{1, 3, 2, 0, 2, 2}));
  // The shared group's slot equals the fourth argument, one past the ten palette slots.
  EXPECT_EQ(few.paletteSlots.back(), 10u) << "the others take no colour of a station";
}

TEST(PlotPlacement, OpensBesideTheMainWindowNeverOverIt) {
  const QRect screen(0, 0, 1920, 1080);
  const QSize least(480, 360);
  const struct {
    const char* name;
    QRect main;
    QSize size;
    QRect expected;
  } cases[] = {
      {"right", {300, 100, 687, 450}, {900, 700}, {995, 100, 900, 700}},
      {"narrowed on the right", {300, 100, 687, 450}, {1100, 800}, {995, 100, 925, 800}},
      {"left", {1200, 100, 687, 450}, {900, 700}, {292, 100, 900, 700}},
      {"top kept on the screen", {300, 600, 687, 450}, {900, 700}, {995, 380, 900, 700}},
      {"below", {0, 0, 1800, 450}, {1100, 600}, {0, 458, 1100, 600}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QRect placed = BesideMainWindow(c.main, c.size, screen, least);
    EXPECT_EQ(placed, c.expected);
    EXPECT_FALSE(placed.intersects(c.main));
    EXPECT_TRUE(screen.contains(placed));
  }
}

}  // namespace
}  // namespace tovrik
