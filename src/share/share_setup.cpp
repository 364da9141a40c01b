// Sharing set up from its settings: see share_setup.h.
#include "share/share_setup.h"

#include <chrono>
#include <string_view>
#include <utility>

namespace tovrik {

ShareSetup SetUpSharing(const ShareSettings& settings, std::filesystem::path spoolFolder) {
  ShareSetup setup;
  // Keys keep the order MissingShareSettings gives and are joined by ", " with nothing before the
  // first; NORAD and CALLSIGN missing give "NORAD, CALLSIGN".
  for (std::string_view key : MissingShareSettings(settings)) {
    if (!setup.missing.empty()) setup.missing += ", ";
    setup.missing += key;
  }
  // The options are filled even when keys are missing; only complete() says whether they may be
  // used.
  setup.options.url = settings.url;
  setup.options.folder = std::move(spoolFolder);
  setup.options.timeout = std::chrono::seconds(settings.timeoutSeconds);
  return setup;
}

}  // namespace tovrik
