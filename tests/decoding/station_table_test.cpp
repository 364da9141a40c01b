// The stations of a load: one index per name, the own station first.
#include "decoding/station_table.h"

#include <gtest/gtest.h>

#include <string>

namespace tovrik {
namespace {

TEST(StationTable, GivesEachNameOneIndexAndTheOwnStationZero) {
  StationTable table;
  EXPECT_EQ(table.IndexOf(""), kOwnStation);
  const std::uint16_t a = table.IndexOf("DL1ABC-JN58");
  const std::uint16_t b = table.IndexOf("OK1XYZ-JO70");
  EXPECT_NE(a, kOwnStation);
  EXPECT_NE(a, b);
  EXPECT_EQ(table.IndexOf("DL1ABC-JN58"), a);  // after another name, not only in a run
  // Names that take turns, and names alike but for one character, of every length class.
  const std::string_view alike[] = {"A",
                                    "B",
                                    "AB",
                                    "AC",
                                    "ABC",
                                    "AXC",
                                    "ABCD",
                                    "ABCE",
                                    "ABCDEFG",
                                    "ABXDEFG",
                                    "ABCDEFGH",
                                    "XBCDEFGH",
                                    "DL1ABC-JN58",
                                    "DL1ABC-JN59",
                                    "ADL1ABC-JN58",
                                    "0123456789ABCDEFGHIJ",
                                    "0123456789XBCDEFGHIJ"};
  for (int round = 0; round < 3; ++round) {
    for (const std::string_view name : alike) EXPECT_EQ(table.Name(table.IndexOf(name)), name);
  }
  EXPECT_EQ(table.IndexOf("OK1XYZ-JO70"), b);
  EXPECT_EQ(table.Name(a), "DL1ABC-JN58");
  EXPECT_EQ(table.Name(kOwnStation), "");
  EXPECT_EQ(table.Name(9999), "");
  EXPECT_EQ(table.size(), 2u + std::size(alike));
}

// Outside input names the stations: a huge name or a flood of names must not grow the
// table without bound, or give a new name the index of another station.
TEST(StationTable, CutsLongNamesAndSharesTheLastIndexWhenFull) {
  StationTable table;
  const std::string longName(1000, 'X');
  const std::uint16_t cut = table.IndexOf(longName);
  const std::uint16_t namedLikeTheRest = table.IndexOf(StationTable::kOtherStations);
  EXPECT_EQ(table.Name(cut).size(), StationTable::kMaxNameLength);
  EXPECT_EQ(table.IndexOf(longName.substr(0, StationTable::kMaxNameLength)), cut);
  for (std::size_t i = 0; table.size() < StationTable::kMaxStations; ++i) {
    table.IndexOf("S" + std::to_string(i));
  }
  const std::uint16_t first = table.IndexOf("one more");
  EXPECT_EQ(first, StationTable::kMaxStations - 1);
  EXPECT_EQ(table.Name(first), StationTable::kOtherStations);
  EXPECT_EQ(table.IndexOf("and another"), first);
  // A station that happens to bear the shared name keeps its own index, however many names
  // found no room before it was asked for again.
  for (int i = 0; i < 200; ++i)
    table.IndexOf(std::string(1 + i % 20, static_cast<char>('a' + i % 26)) + "-no room");
  EXPECT_EQ(table.IndexOf(StationTable::kOtherStations), namedLikeTheRest);
  EXPECT_EQ(table.IndexOf("S7"), 10);  // a name it holds keeps its index (after 0 and two)
  EXPECT_EQ(table.size(), StationTable::kMaxStations);
  EXPECT_EQ(table.IndexOf(longName), cut);
}

}  // namespace
}  // namespace tovrik
