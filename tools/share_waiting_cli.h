// What waits in the sharing spools, from the command-line decoder: --waiting lists it by
// server, --discard-waiting sets one server's beacons aside.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace tovrik {

// --waiting: the count of beacons per server on `out`, the problems on `err`. Returns the
// exit status.
int ListWaitingBeacons(const std::filesystem::path& folder, std::FILE* out, std::FILE* err);

// --discard-waiting URL|unknown. Returns the exit status.
int DiscardWaitingBeacons(const std::filesystem::path& folder, const std::string& server,
                          std::FILE* err);

}  // namespace tovrik
