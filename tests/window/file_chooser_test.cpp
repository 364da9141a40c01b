// The open-file layer's rules: filters, the selection buffer limit, the load's order.
#include "window/file_chooser.h"
#include "session/load_plan.h"

#include <gtest/gtest.h>

#include <QDir>

namespace tovrik {
namespace {

// Each description–pattern pair becomes one "Description (pattern)" entry, and the catch-all
// pattern becomes "*".
TEST(NameFiltersTest, EachPairBecomesOneQtFilterAndStarDotStarMatchesEverything) {
  EXPECT_EQ(NameFilters(kKissFilter),
            (QStringList{"Log Files (*.kss)", "Text Files (*.txt)", "All Files (*)"}));
  EXPECT_EQ(NameFilters(kCsvFilter), (QStringList{"CSV Files (*.csv)", "All Files (*)"}));
}

TEST(SelectionBufferTest, FolderNulNamesNulNulMayTake2048Characters) {
  const QString folder(100, u'f');
  // 100 + 2 + (1 + 972) * 2 = 2048.
  const QStringList fitting{QString(972, u'a'), QString(972, u'b')};
  EXPECT_TRUE(FitsSelectionBuffer(folder, fitting));
  const QStringList passing{QString(972, u'a'), QString(973, u'b')};
  EXPECT_FALSE(FitsSelectionBuffer(folder, passing));
  // 2045 + 2 + (1 + 0) = 2048 fits exactly. A one-character name makes 2049 and does not.
  EXPECT_TRUE(FitsSelectionBuffer(QString(2045, u'f'), {QStringLiteral("")}));
  EXPECT_FALSE(FitsSelectionBuffer(QString(2045, u'f'), {QStringLiteral("x")}));
}

// An empty selection means cancelled. Chosen paths keep their order and get native separators. A
// selection past the buffer limit is refused with no paths at all.
TEST(ChoiceFromSelectionTest, CancelledChosenOrTooMany) {
  EXPECT_EQ(ChoiceFromSelection({}).status, FileChoice::Status::kCancelled);

  const QStringList two{"/logs/b.kss", "/logs/a.kss"};
  const FileChoice chosen = ChoiceFromSelection(two);
  EXPECT_EQ(chosen.status, FileChoice::Status::kChosen);
  EXPECT_EQ(chosen.paths, (QStringList{QDir::toNativeSeparators("/logs/b.kss"),
                                       QDir::toNativeSeparators("/logs/a.kss")}));

  QStringList many;
  for (int i = 0; i < 200; ++i)
    many.append(QStringLiteral("/logs/pass_%1.kss").arg(i, 4, 10, QLatin1Char('0')));
  // "/logs" + 2 + 200 * (1 + 13) = 2807 characters.
  const FileChoice tooMany = ChoiceFromSelection(many);
  EXPECT_EQ(tooMany.status, FileChoice::Status::kTooMany);
  EXPECT_TRUE(tooMany.paths.isEmpty());
}

// In a case-insensitive comparison, "b.kss" sorts before "B2.kss" because '.' comes before '2'.
TEST(SortLoadListTest, CaseInsensitiveWhateverTheOrderChosen) {
  EXPECT_EQ(SortLoadList({"/d/b.kss", "/d/C.kss", "/d/a.kss", "/d/B2.kss"}),
            (QStringList{"/d/a.kss", "/d/b.kss", "/d/B2.kss", "/d/C.kss"}));
}

}  // namespace
}  // namespace tovrik
