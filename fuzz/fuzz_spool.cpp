// Fuzzes the sharing spool's reader and the sharing settings of "conf.ini": any text reads
// without fault; a whole record line written after whatever came before is read back as a
// waiting beacon, so a torn or damaged line never hides the ones after it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "config/conf_text.h"
#include "share/share_settings.h"
#include "share/spool_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovrik;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const SpoolContents contents = ParseSpool(text);
  if (contents.wholeBytes > text.size()) std::abort();
  for (const SpoolEntry& entry : contents.waiting) {
    if (!IsSpoolableBody(entry.body)) std::abort();
  }

  // A new record after the whole lines read so far (a torn end is cut off first, as the
  // spool does when it takes a file over).
  const std::string body = "noradID=99999&frame=86A2";
  const std::uint64_t seq = contents.lastSeq + 1;
  std::string extended(text.substr(0, contents.wholeBytes));
  extended += SpoolRecordLine(seq, body);
  const SpoolContents after = ParseSpool(extended);
  bool found = false;
  for (const SpoolEntry& entry : after.waiting)
    found = found || (entry.seq == seq && entry.body == body);
  if (!found) std::abort();

  ShareSettings settings;
  std::vector<std::string> errors;
  ApplyShareConf(ParseConf(text, "conf.ini"), settings, errors);
  return 0;
}
