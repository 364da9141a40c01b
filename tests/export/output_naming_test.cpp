// Tests of the names of the files written beside a loaded file.
#include "export/output_naming.h"

#include <gtest/gtest.h>

namespace tovrik {
namespace {

TEST(OutputPath, ReplacesTheExtensionOfTheFileNameOnly) {
  const struct {
    std::string_view input, suffix, output;
  } cases[] = {
      {"/data/logs.2018/pass1.kss", kCsvSuffix, "/data/logs.2018/pass1_my.csv"},
      {"/data/logs.2018/pass1.kss", kTlmSuffix, "/data/logs.2018/pass1.tlm"},
      {"/data/pass1.backup.kss", kCsvSuffix, "/data/pass1.backup_my.csv"},
      {"/data/export.CSV", kCsvSuffix, "/data/export_my.csv"},
      {"/data/pass1", kCsvSuffix, "/data/pass1_my.csv"},
      {"/data.d/pass1", kTlmSuffix, "/data.d/pass1.tlm"},
      {"pass1.kss", kCsvSuffix, "pass1_my.csv"},
      {"/data/my pass ä.kss", kTlmSuffix, "/data/my pass ä.tlm"},
  };
  // The cases show that only the last extension of the file name is replaced: dots in folder names
  // stay, an uppercase extension is replaced, a name without extension just gets the suffix, and
  // spaces and non-ASCII letters are kept.
  for (const auto& c : cases) {
    EXPECT_EQ(OutputPath(c.input, c.suffix).string(), c.output) << c.input;
  }
}

}  // namespace
}  // namespace tovrik
