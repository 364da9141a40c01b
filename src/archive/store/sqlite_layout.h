// The layout of an SQLite archive file: a new file gets the tables, a file of another program
// or of a newer layout is refused untouched, and an archive made with another channel table
// gets this program's channel rows.
#pragma once

#include <sqlite3.h>

#include <filesystem>

#include "archive/archive.h"

namespace tovrik {

// Readies the archive just opened on `db` (the file `file`): WAL journal, its tables made or
// checked. False with the fault when it is not an archive this program can use.
bool PrepareArchive(sqlite3* db, const std::filesystem::path& file, ArchiveError& error);

}  // namespace tovrik
