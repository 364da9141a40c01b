// The trim every reader of user text uses, and the errno text of every failure message.
#include <gtest/gtest.h>

#include <cstring>

#include "base/errno_text.h"
#include "base/trim.h"

namespace tovrik {
namespace {

TEST(Trim, TakesTheGivenCharactersOffBothEnds) {
  const struct {
    std::string_view text, characters, trimmed;
  } cases[] = {
      {" \t host:8001 \r\n", kBlanks, "host:8001"},
      {"a b", kBlanks, "a b"},  // inside stays
      {" \t\v\f ", kBlanks, ""},
      {"", kBlanks, ""},
      {" 48.1\t ", " ", "48.1\t"},  // spaces only: a tab is part of the value
      {"\t48.1 ", " ", "\t48.1"},
      {"   ", " ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Trim(c.text, c.characters), c.trimmed);
  }
}

TEST(ErrnoText, NamesTheErrorAndNeverSaysSuccess) {
  EXPECT_EQ(ErrnoText(ENOENT), std::strerror(ENOENT));
  // A call that failed without an error number gets the fallback, not "Success".
  EXPECT_EQ(ErrnoText(0), std::strerror(EIO));
  EXPECT_EQ(ErrnoText(0, EACCES), std::strerror(EACCES));
  EXPECT_EQ(ErrnoText(EACCES, ENOSPC), std::strerror(EACCES));
}

}  // namespace
}  // namespace tovrik
