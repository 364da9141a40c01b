// The sync of an SQLite archive to a team database in PostgreSQL (libpq): the beacons it
// lacks go over in batches of one transaction each, COPY straight into its table while they
// are all new there, else COPY into a temporary table and one INSERT that skips the rows
// already there. A sync may so be repeated, interrupted, and run by several stations at once
// without losing or doubling a beacon.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "archive/archive.h"

namespace tovrik {

// The rows of one batch.
inline constexpr int kSyncBatch = 50'000;

// Copies the beacons of the archive `db` (the file `file`) that the database at `url` lacks.
// The archive notes, per team database, the last of its rows that went over, under
// "sync DATABASE-ID": a database made anew gets everything again.
bool SyncToPostgres(sqlite3* db, const std::filesystem::path& file, const std::string& url,
                    const SyncProgress& progress, SyncCounts& counts, ArchiveError& error);

}  // namespace tovrik
