// The archive in an SQLite file: WAL journal so that readers never wait and several programs
// write one after another, a busy timeout for the writer that waits, one transaction per
// ArchiveWriter. The module hands out its backend; tests link it directly.
#pragma once

#include "archive/archive.h"

namespace tovrik {

// The backend that opens SQLite archives; it holds no state and lives for the whole run.
ArchiveBackend& SqliteArchiveBackend();

}  // namespace tovrik
