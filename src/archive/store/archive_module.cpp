// The archive module, tovrik-archive.so: SQLite and libpq are mapped only by the runs that
// load it. Its one C symbol hands out the backend.
#include "archive/archive.h"
#include "archive/store/sqlite_archive.h"

extern "C" __attribute__((visibility("default"))) tovrik::ArchiveBackend* TovrikArchiveBackend() {
  return &tovrik::SqliteArchiveBackend();
}
