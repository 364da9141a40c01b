// The archive's settings from "conf.ini" (ARCHIVE, ARCHIVE_SYNC, and CALLSIGN, which names our
// station), where its file is, and the names it files beacons under: our station, the
// origin of a live session.
//   "ARCHIVE=off" -> no archive; "ARCHIVE_SYNC=postgresql://ops@db/tlm" -> synced there
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/host_port.h"
#include "config/conf_text.h"

namespace tovrik {

inline constexpr std::string_view kArchiveFileName = "archive.sqlite";
// How long a write waits for another program's transaction before the archive is given up
// for the run: longer than an import of millions of beacons takes.
inline constexpr int kArchiveBusyTimeoutMs = 60'000;

struct ArchiveSettings {
  bool enabled = true;   // ARCHIVE: "off" (or "no", "0", "false") turns the archive off
  std::string syncUrl;   // ARCHIVE_SYNC: a postgresql:// address; empty: no team database
  std::string callsign;  // CALLSIGN, upper case; empty: the host name names our station
};

// The archive's settings of a "conf.ini"'s values. A bad value is a warning that names its
// key and its file (never the value, which may hold a password) and leaves the default.
ArchiveSettings ArchiveSettingsFromConf(const ConfValues& values,
                                        std::vector<std::string>& warnings);

// Our station's name in the archive: the call sign when set, else this machine's host name.
// A later change of the call sign files later beacons under the new name only.
std::string OwnStationName(const ArchiveSettings& settings);

// The archive in the user's data folder: FOLDER/archive.sqlite.
std::filesystem::path ArchiveFile(const std::filesystem::path& dataFolder);

// The origin of a live session's beacons: "live 127.0.0.1:8001".
std::string LiveOrigin(const HostPort& address);

}  // namespace tovrik
