// Fuzzes the sharing spool's reader and the sharing settings of "conf.ini": any text reads
// without fault, the same whatever the pieces it comes in; a whole record line written
// after whatever came before is read back as a waiting beacon with its server, so a torn or
// damaged line never hides the ones after it.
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
  if (contents.wholeBytes + contents.tornBytes != text.size()) std::abort();
  for (const SpoolEntry& entry : contents.waiting) {
    if (!IsSpoolableBody(entry.body) || !(entry.url.empty() || IsSpoolableBody(entry.url))) {
      std::abort();
    }
  }
  std::uint64_t damaged = 0;
  for (const DamagedRun& run : contents.damaged) damaged += run.lines;
  if (damaged != contents.damagedLines) std::abort();

  // The same text in pieces, as a file is read.
  SpoolReader reader;
  const std::size_t cut = size > 0 ? data[0] % (size + 1) : 0;
  reader.Feed(text.substr(0, cut));
  reader.Feed(text.substr(cut));
  const SpoolContents pieces = reader.Finish();
  if (pieces.waiting != contents.waiting || pieces.damagedLines != contents.damagedLines ||
      pieces.wholeBytes != contents.wholeBytes) {
    std::abort();
  }

  // A new record after the whole lines read so far (a torn end is cut off first, as the
  // spool does when it takes a file over).
  const std::string url = "https://db.satnogs.org/api/telemetry/";
  const std::string body = "noradID=99999&frame=86A2";
  const std::uint64_t seq = contents.lastSeq + 1;
  std::string extended(text.substr(0, contents.wholeBytes));
  extended += SpoolRecordLine(seq, url, body);
  const SpoolContents after = ParseSpool(extended);
  bool found = false;
  for (const SpoolEntry& entry : after.waiting)
    found = found || (entry.seq == seq && entry.url == url && entry.body == body);
  if (!found) std::abort();

  ShareSettings settings;
  std::vector<std::string> errors;
  ApplyShareConf(ParseConf(text, "conf.ini"), settings, errors);
  return 0;
}
