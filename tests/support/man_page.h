// The options a help text or a manual page names, so that a test can hold the two in step.
#pragma once

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace tovrik::testing {

// Every option named in `text`: a word of one or two dashes and a letter after a blank, a
// bracket, a bar, a comma or a parenthesis ("--full", "-o"); "-" alone and "on-board" are no
// options.
inline std::set<std::string> OptionsNamed(std::string_view text) {
  static const std::regex option(R"((?:^|[\s\[|,(])(--?[A-Za-z][A-Za-z0-9-]*))");
  std::set<std::string> options;
  const std::string copy(text);
  for (auto it = std::sregex_iterator(copy.begin(), copy.end(), option);
       it != std::sregex_iterator(); ++it) {
    options.insert((*it)[1].str());
  }
  return options;
}

// A roff manual page as the text a reader sees, roughly: its comment lines dropped, "\-" a
// dash, font changes gone.
inline std::string ManPageText(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(".\\\"")) continue;
    text += line + "\n";
  }
  text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  // Macro names (".BR", ".TP") are not options; their arguments keep a blank before them.
  text = std::regex_replace(text, std::regex(R"((^|\n)\.[A-Za-z]+)"), "$1 ");
  return text;
}

}  // namespace tovrik::testing
