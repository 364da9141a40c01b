// Trimming a text: the blanks at either end, or the characters of a set of one's own.
#pragma once

#include <string_view>

namespace tovrik {

// The blanks of C's isspace: space, tab, line feed, carriage return, vertical tab, form feed.
inline constexpr std::string_view kBlanks = " \t\n\r\v\f";

// `text` without the characters of `characters` at its ends: Trim(" a b\t") -> "a b",
// Trim(" a\t", " ") -> "a\t".
constexpr std::string_view Trim(std::string_view text,
                                std::string_view characters = kBlanks) noexcept {
  const std::size_t first = text.find_first_not_of(characters);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

}  // namespace tovrik
