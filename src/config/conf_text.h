// The text of a "conf.ini": its lines, the KEY=VALUE settings in them, and rewriting some
// settings while every other line stays as it was.
//
// Lines end at CR LF, CR or LF. Empty lines, lines starting with "#" ("#" in the first
// position only) and lines without "=" set nothing. A setting is KEY=VALUE: the key is the
// text before the first "=", trimmed of spaces (a tab stays in it) and compared without
// regard to letter case; the value is everything after that "=", trimmed of spaces and
// tabs, its letter case kept. When a key occurs more than once, the last line wins.
//   " image_path = /Shots/\t" -> IMAGE_PATH = "/Shots/"
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tovrik {

// What is trimmed around a key and around a value.
inline constexpr std::string_view kConfKeyBlanks = " ";
inline constexpr std::string_view kConfValueBlanks = " \t";

struct ConfLine {
  std::string_view key;    // as written, trimmed
  std::string_view value;  // trimmed
};

// The setting of one line (without its line end), or nothing for empty lines, comments,
// lines without "=" and lines whose key is empty.
std::optional<ConfLine> ParseConfLine(std::string_view line);

// Calls `onLine(line, lineEnd)` for every line of `text`, its end ("\r\n", "\r", "\n", or
// empty for the last line) apart; the last line may be empty.
void ForEachConfLine(
    std::string_view text,
    const std::function<void(std::string_view line, std::string_view end)>& onLine);

// `key` as the settings are filed under it: ASCII letters in upper case ("Norad" -> "NORAD").
std::string ConfKey(std::string_view key);

struct ConfValue {
  std::string text;    // the value, trimmed
  std::string origin;  // where it was read, for messages ("/opt/tovrik/conf.ini"); may be empty
};

// The settings of a "conf.ini", filed by ConfKey.
using ConfValues = std::map<std::string, ConfValue, std::less<>>;

// The settings of `text`, each marked with `origin`.
ConfValues ParseConf(std::string_view text, std::string_view origin = {});

// One setting to write: `value` for `key` (as ConfKey files it), or none to drop its lines.
struct ConfSetting {
  std::string_view key;
  std::optional<std::string> value;
};

// `text` with `settings` written into it: the first line of each key gets the new value
// ("KEY=value"), its later lines are dropped, keys not yet there are appended in the order
// given, and keys without a value lose their lines. Every other line stays as it was, with
// the file's line ends; appended lines take the file's first line end ("\n" in a file that
// has none).
std::string UpdateConfText(std::string_view text, std::span<const ConfSetting> settings);

}  // namespace tovrik
