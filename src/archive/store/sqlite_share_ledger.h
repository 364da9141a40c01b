// The share ledger in an SQLite archive: each SiDS server's last word on each beacon
// ("accepted" or "refused"), where an acceptance is never undone.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "archive/archive.h"

namespace tovrik {

// Archive::NoteShareAnswers and Archive::AcceptedBy on the connection `db` to `file`, which
// has no transaction open.
bool NoteShareAnswers(sqlite3* db, const std::filesystem::path& file, std::string_view server,
                      std::span<const LedgerEntry> entries, ArchiveError& error);
bool AcceptedBy(sqlite3* db, const std::filesystem::path& file, std::string_view server,
                std::span<const LedgerEntry> entries, std::vector<bool>& accepted,
                ArchiveError& error);

}  // namespace tovrik
