// What waits in the sharing spools, and setting it aside: see waiting_spools.h.
#include "share/waiting_spools.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "base/utc_time.h"
#include "net/url_text.h"
#include "share/spool_file.h"

namespace tovrik {

namespace fs = std::filesystem;

// Each spool is read once and left unchanged. A spool that fails to read adds its error to
// problems and is skipped. Its beacons are then counted per server address, and beacons that name
// no server are counted under an empty key.
WaitingList ListWaiting(const fs::path& folder) {
  WaitingList list;
  // The std::map keeps the servers sorted by address. The empty key of the unknown server sorts
  // first, so a second pass below has to move it.
  std::map<std::string, WaitingServer> byServer;
  for (const fs::path& path : SpoolFile::List(folder)) {
    SpoolContents contents;
    bool inUse = false;
    std::string error;
    // A spool that a running program holds is still read and counted. Its beacons are also added
    // to inUse.
    if (!SpoolFile::Read(path, contents, inUse, error)) {
      list.problems.push_back(error);
      continue;
    }
    list.damagedLines += contents.damagedLines;
    for (const SpoolEntry& entry : contents.waiting) {
      const std::string server =
          entry.url.empty() ? std::string() : UrlWithoutCredentials(entry.url);
      // operator[] creates a zeroed entry the first time a server appears.
      WaitingServer& waiting = byServer[server];
      waiting.server = server;
      ++waiting.beacons;
      if (inUse) ++waiting.inUse;
    }
  }
  // The unknown server is skipped here so that it can be appended after all the named servers.
  for (auto& [server, waiting] : byServer) {
    if (!server.empty()) list.servers.push_back(std::move(waiting));
  }
  if (const auto unknown = byServer.find(std::string()); unknown != byServer.end()) {
    list.servers.push_back(std::move(unknown->second));
  }
  return list;
}

// An empty url matches only the word kUnknownServer. Any other url matches the address exactly as
// written, or as it reads once its credentials are stripped.
bool ServerNamed(std::string_view url, std::string_view server) {
  if (url.empty()) return server == kUnknownServer;
  return url == server || UrlWithoutCredentials(url) == server;
}

DiscardResult DiscardWaiting(const fs::path& folder, std::string_view server) {
  DiscardResult result;
  const fs::path log = folder / kDiscardedLogName;
  for (const fs::path& path : SpoolFile::List(folder)) {
    std::string error;
    std::unique_ptr<SpoolFile> file = SpoolFile::Adopt(path, error);
    if (!file) {
      std::error_code ec;
      if (!error.empty()) {
        result.messages.push_back(error);
      } else if (fs::exists(path, ec)) {
        ++result.spoolsInUse;
      }
      continue;
    }
    const SpoolContents contents = file->TakeAdopted();
    // Damaged lines are set aside first. The outcome only decides whether the spool may be removed
    // at the end.
    const bool damagedSetAside = SetAsideDamagedLines(folder, path, contents, "", result.messages);
    std::string logText, marks;
    std::uint64_t discarded = 0;
    for (const SpoolEntry& entry : contents.waiting) {
      // Beacons for other servers stay in the spool, and they keep it from being removed.
      if (!ServerNamed(entry.url, server)) continue;
      logText += UtcNowText() + " set aside, for " +
                 (entry.url.empty() ? std::string("an unknown server")
                                    : UrlWithoutCredentials(entry.url)) +
                 ": " + entry.body + "\n";
      // The marks are collected here and written in one append, only after the log has taken the
      // bodies.
      marks += SpoolDoneLine(entry.seq, SpoolMark::kSetAside);
      ++discarded;
    }
    // Kept in the log before they leave the spool: a crash between the two leaves a beacon
    // twice, never none.
    if (discarded > 0 && (!AppendToSharedLog(log, logText, error) || !file->Append(marks, error))) {
      result.messages.push_back(error);
      continue;
    }
    result.discarded += discarded;
    // The spool is removed only when every waiting beacon was set aside and its damaged lines went
    // too. With 3 of 3 it is removed, with 2 of 3 it is kept, and a spool with no waiting beacons
    // (0 == 0) is removed.
    if (discarded == contents.waiting.size() && damagedSetAside) file->Remove();
  }
  return result;
}

}  // namespace tovrik
