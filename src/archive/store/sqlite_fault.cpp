// The archive's faults for SQLite's result codes, worded for the user: see sqlite_statement.h.
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>

#include "archive/store/sqlite_statement.h"

namespace tovrik {

ArchiveError SqliteFault(sqlite3* db, int rc, const std::filesystem::path& file) {
  // With a connection, its last message; without one, as when open failed before giving a handle,
  // the generic text of rc.
  const char* detail = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  const std::string why = std::string(" (") + (detail != nullptr ? detail : "") + ")";
  const std::string name = "the archive " + file.string();
  // Masking keeps the primary code of an extended one: SQLITE_BUSY_SNAPSHOT, 517, gives 517 & 255
  // = 5, SQLITE_BUSY.
  switch (rc & 0xFF) {
    case SQLITE_NOTADB:
      return {ArchiveFault::kNotAnArchive, name + " is not an SQLite database" + why};
    case SQLITE_CORRUPT:
      return {ArchiveFault::kDamaged, name + " is damaged" + why + "; it is left as it is"};
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return {ArchiveFault::kLocked, name + " is locked by another program" + why};
    case SQLITE_FULL:
      return {ArchiveFault::kFull, name + " cannot grow: the disk is full" + why};
    case SQLITE_READONLY:
      return {ArchiveFault::kReadOnly, name + " cannot be written" + why};
    case SQLITE_CANTOPEN: {
      const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
      // A folder that cannot be written because its file system is mounted read-only (EROFS) is
      // told apart from other causes such as permissions; a bare file name is checked against ".".
      if (::access(folder.c_str(), W_OK) != 0 && errno == EROFS) {
        return {ArchiveFault::kReadOnly, name + " cannot be written: its disk is read-only"};
      }
      return {ArchiveFault::kReadOnly, name + " cannot be opened for writing" + why};
    }
    default:
      return {ArchiveFault::kOther, name + " could not be used" + why};
  }
}

}  // namespace tovrik
