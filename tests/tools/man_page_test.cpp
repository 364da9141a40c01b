// The manual page tovrik-decode(1) names the options --help names, no more and no fewer.
#include <gtest/gtest.h>

#include "archive_cli.h"
#include "decode_cli.h"
#include "share_cli.h"
#include "support/man_page.h"

namespace tovrik {
namespace {

TEST(DecodeManPage, NamesTheOptionsOfTheHelp) {
  const std::string help =
      std::string(kDecodeUsage) + std::string(kShareUsage) + std::string(kArchiveUsage);
  const auto inHelp = testing::OptionsNamed(help);
  const auto inPage = testing::OptionsNamed(
      testing::ManPageText(TOVRIK_SOURCE_DIR "/packaging/tovrik-decode.1.in"));
  ASSERT_TRUE(inHelp.contains("--unique") && inHelp.contains("--sids-timeout"));
  EXPECT_EQ(inPage, inHelp);
}

}  // namespace
}  // namespace tovrik
