// What the status line says when a load is in.
#include "session/load_summary.h"

#include <gtest/gtest.h>

namespace tovrik {
namespace {

TEST(LoadSummaryTest, NamesTheFilesAndCountsTheBeaconsOrTheFailures) {
  const struct {
    QStringList read;
    QList<FailedFile> failed;
    std::size_t beacons;
    const char* text;
  } cases[] = {
      {{"/d/pass1.kss"}, {}, 84, "pass1.kss: 84 beacons"},
      {{"/d/pass1.kss"}, {}, 1, "pass1.kss: 1 beacon"},
      {{"/d/pass1.kss", "/d/pass2.kss"}, {}, 2, "pass1.kss and 1 more file: 2 beacons"},
      {{"/d/pass1.kss", "/d/b.kss", "/d/c.csv"}, {}, 84, "pass1.kss and 2 more files: 84 beacons"},
      {{"/d/pass3.kss"}, {}, 0, "no beacons found in pass3.kss"},
      {{"/d/a.kss", "/d/b.kss"}, {}, 0, "no beacons found in a.kss and 1 more file"},
      {{"/d/a.kss"}, {{"/d/gone.kss", ""}}, 3, "/d/gone.kss could not be opened"},
      {{}, {{"/d/x.kss", ""}, {"/d/y.kss", ""}}, 0, "/d/y.kss could not be opened (and 1 more)"},
      {{"/d/a.kss"},
       {{"/d/big.kss", "not enough memory for all its beacons"}},
       262144,
       "/d/big.kss could not be read: not enough memory for all its beacons"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const LoadSummary summary = SummarizeLoad(c.read, c.failed, c.beacons);
    EXPECT_EQ(summary.text, c.text);
    for (const QString& file : c.read) EXPECT_TRUE(summary.detail.contains(file));
    for (const FailedFile& file : c.failed) EXPECT_TRUE(summary.detail.contains(file.path));
  }
}

// Fault: a live session left the status line saying what the load before it gave, which
// the session had put aside.
TEST(LoadSummaryTest, ALiveSessionSaysWhatItReplaced) {
  const struct {
    QStringList previous;
    std::size_t beacons;
    const char* text;
  } cases[] = {
      {{}, 0, "Live session from 127.0.0.1:8001"},
      {{"/d/pass3.kss"}, 0, "Live session from 127.0.0.1:8001"},
      {{"/d/pass3.kss", "/d/pass3_satnogs.csv"},
       90,
       "Live session from 127.0.0.1:8001, in place of pass3.kss and 1 more file: 90 beacons"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const LoadSummary summary = SummarizeLiveStart("127.0.0.1:8001", c.previous, c.beacons);
    EXPECT_EQ(summary.text, c.text);
    EXPECT_EQ(summary.detail, c.beacons == 0 ? QString() : c.previous.join(u'\n'));
  }
}

}  // namespace
}  // namespace tovrik
