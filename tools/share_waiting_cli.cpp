// What waits in the sharing spools, from the command-line decoder: see share_waiting_cli.h.
#include "share_waiting_cli.h"

#include "cli_messages.h"
#include "net/url_text.h"
#include "share/spool_file.h"
#include "share/waiting_spools.h"

namespace tovrik {
namespace {

using Ull = unsigned long long;

}  // namespace

// Problems do not stop the listing; they only make the exit status 1.
int ListWaitingBeacons(const std::filesystem::path& folder, std::FILE* out, std::FILE* err) {
  const WaitingList list = ListWaiting(folder);
  for (const std::string& problem : list.problems) {
    std::fprintf(err, "tovrik-decode: %s\n", problem.c_str());
  }
  if (list.servers.empty()) {
    std::fprintf(err, "tovrik-decode: no beacons wait in %s\n", folder.c_str());
  }
  for (const WaitingServer& waiting : list.servers) {
    // One line per server: the count, then the server. A spool that names no server is shown as
    // kUnknownServer, the word --discard-waiting takes for it.
    std::fprintf(
        out, "%llu %s\n", static_cast<Ull>(waiting.beacons),
        waiting.server.empty() ? std::string(kUnknownServer).c_str() : waiting.server.c_str());
    if (waiting.inUse > 0) {
      std::fprintf(err,
                   "tovrik-decode: %llu of those for %s are in spools a running program "
                   "holds\n",
                   static_cast<Ull>(waiting.inUse),
                   waiting.server.empty() ? "an unknown server" : waiting.server.c_str());
    }
  }
  // Only the last entry is tested for the unnamed server, so the hint appears when ListWaiting
  // puts that entry at the back.
  if (!list.servers.empty() && list.servers.back().server.empty()) {
    std::fprintf(err,
                 "tovrik-decode: \"unknown\": beacons of an older spool, which names no server; "
                 "--share --send-waiting-to URL sends them, --share --discard-waiting unknown "
                 "sets them aside\n");
  }
  if (list.damagedLines > 0) {
    std::fprintf(err, "tovrik-decode: %llu damaged spool lines; sharing sets them aside in %s\n",
                 static_cast<Ull>(list.damagedLines), (folder / kDamagedLogName).c_str());
  }
  return list.problems.empty() ? 0 : 1;
}

int DiscardWaitingBeacons(const std::filesystem::path& folder, const std::string& server,
                          std::FILE* err) {
  const DiscardResult result = DiscardWaiting(folder, server);
  for (const std::string& message : result.messages) {
    std::fprintf(err, "tovrik-decode: %s\n", message.c_str());
  }
  // The unknown-server word is shown as a phrase; a real URL is printed without its credentials.
  const std::string shown =
      server == kUnknownServer ? std::string("an unknown server") : UrlWithoutCredentials(server);
  std::fprintf(err, "tovrik-decode: %s waiting for %s set aside in %s\n",
               Beacons(result.discarded).c_str(), shown.c_str(),
               (folder / kDiscardedLogName).c_str());
  if (result.spoolsInUse > 0) {
    std::fprintf(err,
                 "tovrik-decode: %llu spools are held by running programs and were left as "
                 "they are\n",
                 static_cast<Ull>(result.spoolsInUse));
  }
  // Returns 0 even when DiscardWaiting reported messages or left spools in use.
  return 0;
}

}  // namespace tovrik
