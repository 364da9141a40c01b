// What waits in the sharing spools of a folder, by server, and setting waiting beacons aside:
// what `tovrik-decode --share --waiting` lists and `--share --discard-waiting` does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik {

// "unknown": the server of an older spool's beacons, which name none.
inline constexpr std::string_view kUnknownServer = "unknown";

struct WaitingServer {
  std::string server;         // without credentials; empty: unknown
  std::uint64_t beacons = 0;  // waiting for it
  std::uint64_t inUse = 0;    // of them, in spools a running program holds
  friend bool operator==(const WaitingServer&, const WaitingServer&) = default;
};

struct WaitingList {
  std::vector<WaitingServer> servers;  // by address, the unknown server last
  std::uint64_t damagedLines = 0;      // lines that no reading takes
  std::vector<std::string> problems;   // spools that could not be read
};

// Reads every spool in `folder` without changing any.
WaitingList ListWaiting(const std::filesystem::path& folder);

// Whether a beacon waiting for `url` (empty: unknown) is one that `server` names: the word
// "unknown", or an address as written or as listed without its credentials.
bool ServerNamed(std::string_view url, std::string_view server);

struct DiscardResult {
  std::uint64_t discarded = 0;        // moved to sids-discarded.log
  std::uint64_t spoolsInUse = 0;      // held by a running program: left as they are
  std::vector<std::string> messages;  // damaged lines set aside, files that failed
};

// Moves the beacons waiting for `server` (ServerNamed) in the spools of `folder` that no
// running program holds to sids-discarded.log beside them, where they are kept and never
// sent, and marks them in their spools.
DiscardResult DiscardWaiting(const std::filesystem::path& folder, std::string_view server);

}  // namespace tovrik
