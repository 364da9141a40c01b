// The share ledger's key of a beacon as a SiDS request carried it (its frame in hex and its
// timestamp), so that what a server answered is found again when the same beacon is shared
// later: "2025-06-01T14:02:07.250Z" is the receive time the archive files the beacon under.
#pragma once

#include <optional>
#include <string_view>

#include "archive/archive.h"

namespace tovrik {

// The ledger entry of the beacon `frameHex` (46 bytes, either case) received at `timestamp`
// ("YYYY-MM-DDTHH:MM:SS.mmmZ", UTC) by `station`; none when either text is malformed.
std::optional<LedgerEntry> LedgerEntryOf(std::string_view frameHex, std::string_view timestamp,
                                         std::string_view station,
                                         ShareAnswer answer = ShareAnswer::kAccepted);

}  // namespace tovrik
