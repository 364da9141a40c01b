// Fuzzes the "conf.ini" reader and rewriter: any bytes give settings whose keys and values
// are single lines, trimmed as the rule says; and writing settings into any text changes
// those settings only, every other setting reading back as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/trim.h"
#include "config/conf_text.h"

namespace {

bool HasLineEnd(std::string_view text) { return text.find_first_of("\r\n") != text.npos; }

bool StartsOrEndsWithAny(std::string_view text, std::string_view characters) {
  return !text.empty() && (characters.find(text.front()) != std::string_view::npos ||
                           characters.find(text.back()) != std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovrik;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const ConfValues values = ParseConf(text, "conf.ini");
  for (const auto& [key, value] : values) {
    if (key.empty() || HasLineEnd(key) || key.find('=') != std::string::npos) std::abort();
    if (StartsOrEndsWithAny(key, kConfKeyBlanks)) std::abort();  // " #x=1" has the key "#X"
    if (key != ConfKey(key) || value.origin != "conf.ini") std::abort();
    if (HasLineEnd(value.text) || StartsOrEndsWithAny(value.text, kConfValueBlanks)) std::abort();
  }

  // One key set (to a value taken from the input's first line), one dropped.
  std::string chosen(text.substr(0, text.find_first_of("\r\n")));
  chosen = std::string(Trim(chosen, kConfValueBlanks));
  const ConfSetting settings[] = {{"NORAD", chosen}, {"SCREENSHOT", std::nullopt}};
  const ConfValues after = ParseConf(UpdateConfText(text, settings), "conf.ini");
  ConfValues expected = values;
  expected.erase("SCREENSHOT");
  expected["NORAD"] = ConfValue{chosen, "conf.ini"};
  if (after.size() != expected.size()) std::abort();
  for (const auto& [key, value] : expected) {
    const auto found = after.find(key);
    if (found == after.end() || found->second.text != value.text) std::abort();
  }
  return 0;
}
