// Fuzzes the SatNOGS DB page parser: any body gives a result without fault, a well-formed
// page accounts for each of its elements as a frame or a skip, and every frame it gives has
// bytes and a plausible time. The Link header parser names only a URL that stands in it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "download/satnogs_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovrik;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const SatnogsPage page = ParseSatnogsPage(text);
  if (page.wellFormed != page.error.empty()) std::abort();
  if (!page.wellFormed && !page.frames.empty()) std::abort();
  if (page.wellFormed &&
      static_cast<std::int64_t>(page.frames.size()) + page.skipped != page.objects) {
    std::abort();
  }
  for (const SatnogsPageFrame& frame : page.frames) {
    if (frame.frame.empty()) std::abort();
    if (frame.timestampMs < kFirstPlausibleMs || frame.timestampMs >= kLastPlausibleMs) {
      std::abort();
    }
  }
  const std::string next = NextPageUrl(text);
  if (!next.empty() && text.find("<" + next + ">") == std::string_view::npos) std::abort();
  (void)ParseSatnogsTimestamp(text);
  return 0;
}
