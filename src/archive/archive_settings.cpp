// The archive's settings and names: see archive_settings.h.
#include "archive/archive_settings.h"

#include <unistd.h>

#include <climits>

#include "archive/database_url.h"

namespace tovrik {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string Where(const ConfValue& value) {
  return value.origin.empty() ? std::string() : value.origin + ": ";
}

}  // namespace

ArchiveSettings ArchiveSettingsFromConf(const ConfValues& values,
                                        std::vector<std::string>& warnings) {
  ArchiveSettings settings;
  if (const auto archive = values.find("ARCHIVE"); archive != values.end()) {
    const std::string value = Lower(archive->second.text);
    if (value == "off" || value == "no" || value == "0" || value == "false") {
      settings.enabled = false;
    } else if (!value.empty() && value != "on" && value != "yes" && value != "1" &&
               value != "true") {
      warnings.push_back(Where(archive->second) + "ARCHIVE: '" + archive->second.text +
                         "' is neither on nor off; the archive stays on");
    }
  }
  if (const auto sync = values.find("ARCHIVE_SYNC"); sync != values.end()) {
    if (IsDatabaseUrl(sync->second.text)) {
      settings.syncUrl = sync->second.text;
    } else if (!sync->second.text.empty()) {
      warnings.push_back(Where(sync->second) +
                         "ARCHIVE_SYNC is no postgresql:// address; nothing is synced");
    }
  }
  if (const auto call = values.find("CALLSIGN"); call != values.end()) {
    for (const char c : call->second.text) {
      settings.callsign += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
  }
  return settings;
}

std::string OwnStationName(const ArchiveSettings& settings) {
  if (!settings.callsign.empty()) return settings.callsign;
  char host[HOST_NAME_MAX + 1] = {};
  if (::gethostname(host, sizeof host - 1) == 0 && host[0] != '\0') return host;
  return "this station";
}

std::filesystem::path ArchiveFile(const std::filesystem::path& dataFolder) {
  return dataFolder / kArchiveFileName;
}

std::string LiveOrigin(const HostPort& address) { return "live " + address.ToString(); }

}  // namespace tovrik
