// The lines and settings of a "conf.ini" text: see conf_text.h.
#include "config/conf_text.h"

#include <algorithm>
#include <vector>

#include "base/trim.h"

namespace tovrik {

// The "#" test looks only at the first byte, so " #X=1" is a setting with the key "#X". The key
// ends at the first "=" and the value may hold more of them ("A=b=c" gives "b=c"). The key is
// trimmed of spaces only, so "A\t=1" is filed under "A\t".
std::optional<ConfLine> ParseConfLine(std::string_view line) {
  if (line.empty() || line.front() == '#') return std::nullopt;
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view key = Trim(line.substr(0, equals), kConfKeyBlanks);
  if (key.empty()) return std::nullopt;
  return ConfLine{key, Trim(line.substr(equals + 1), kConfValueBlanks)};
}

// The loop runs while `start <= text.size()`, so there is always one more call after the last line
// end. An empty text gives one call ("", ""), and "A\r\nB" gives ("A", "\r\n") then ("B", "").
void ForEachConfLine(
    std::string_view text,
    const std::function<void(std::string_view line, std::string_view end)>& onLine) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::size_t next = end + 1;
    // CR LF makes one two-byte end. A lone CR is an end of its own, so "A\rB" is two lines.
    if (end < text.size() && text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    onLine(text.substr(start, end - start), text.substr(end, std::min(next, text.size()) - end));
    start = next;
  }
}

// Only the ASCII a to z are changed; other bytes, UTF-8 included, stay as they are.
std::string ConfKey(std::string_view key) {
  std::string filed(key);
  for (char& c : filed) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return filed;
}

// Each later line of a key overwrites the map entry of an earlier one, which is how the last line
// wins.
ConfValues ParseConf(std::string_view text, std::string_view origin) {
  ConfValues values;
  ForEachConfLine(text, [&](std::string_view line, std::string_view) {
    if (const auto setting = ParseConfLine(line)) {
      values[ConfKey(setting->key)] = ConfValue{std::string(setting->value), std::string(origin)};
    }
  });
  return values;
}

// `written` marks each setting once its first line has been replaced. Keys are compared as ConfKey
// files them against `s.key` unchanged, so a setting's key must already be in upper case to match.
std::string UpdateConfText(std::string_view text, std::span<const ConfSetting> settings) {
  std::string result;
  std::string_view lineEnd = "\n";
  bool lineEndSeen = false;
  std::vector<bool> written(settings.size(), false);
  const auto indexOf = [&](std::string_view key) {
    const std::string filed = ConfKey(key);
    const auto found = std::find_if(settings.begin(), settings.end(),
                                    [&](const ConfSetting& s) { return s.key == filed; });
    return found == settings.end() ? std::nullopt
                                   : std::optional(std::size_t(found - settings.begin()));
  };
  ForEachConfLine(text, [&](std::string_view line, std::string_view end) {
    if (!lineEndSeen && !end.empty()) {
      lineEnd = end;
      lineEndSeen = true;
    }
    const auto setting = ParseConfLine(line);
    const auto index = setting ? indexOf(setting->key) : std::nullopt;
    if (!index) {
      result.append(line).append(end);
      return;
    }
    const ConfSetting& chosen = settings[*index];
    // A key without a value drops every one of its lines, because none of them is ever marked
    // written.
    if (written[*index] || !chosen.value) return;  // a later duplicate, or dropped
    written[*index] = true;
    result.append(chosen.key).append("=").append(*chosen.value);
    // A replaced last line that had no end gets `lineEnd`, so a line appended after it cannot run
    // on.
    result.append(end.empty() ? lineEnd : end);
  });
  // A kept last line without an end gets one even when nothing follows. For example, "A=1" with
  // {B, "2"} becomes "A=1\nB=2\n".
  if (!result.empty() && result.back() != '\n' && result.back() != '\r') result.append(lineEnd);
  for (std::size_t i = 0; i < settings.size(); ++i) {
    if (written[i] || !settings[i].value) continue;
    result.append(settings[i].key).append("=").append(*settings[i].value).append(lineEnd);
  }
  return result;
}

}  // namespace tovrik
