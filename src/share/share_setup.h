// Sharing set up from its settings, the same way wherever it starts (the command line, the
// window's menu and its settings dialog): the sharer's options, or the settings it still
// needs, named in one text.
#pragma once

#include <filesystem>
#include <string>

#include "share/share_settings.h"
#include "share/sids_sharer.h"

namespace tovrik {

struct ShareSetup {
  SharerOptions options;  // the server, the spool folder and the wait; for complete settings
  std::string missing;    // the keys still to set, "NORAD, CALLSIGN"; empty when complete

  bool complete() const noexcept { return missing.empty(); }
};

// The set-up of sharing with `settings`, its spool and refused log in `spoolFolder` (none
// for those that only ask what is missing).
ShareSetup SetUpSharing(const ShareSettings& settings, std::filesystem::path spoolFolder = {});

}  // namespace tovrik
