// Small helpers over SQLite's C API for the archive: a prepared statement that finalizes
// itself, running SQL text, the id of a named row, and the archive's fault for a SQLite result
// code.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "archive/archive.h"

namespace tovrik {

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, std::string_view sql) { rc_ = Prepare(db, sql); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(Statement&& other) noexcept
      : stmt_(std::exchange(other.stmt_, nullptr)), rc_(other.rc_) {}
  Statement& operator=(Statement&& other) noexcept {
    std::swap(stmt_, other.stmt_);
    rc_ = other.rc_;
    return *this;
  }

  // SQLITE_OK when prepared.
  int prepared() const noexcept { return rc_; }
  sqlite3_stmt* get() const noexcept { return stmt_; }

  void Bind(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
  void Bind(int index, std::string_view text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  // The bytes must outlive the step.
  void BindStatic(int index, std::span<const std::uint8_t> bytes) {
    sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
  }

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return sqlite3_step(stmt_); }
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

  std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::string Text(int column) const {
    const auto* text = sqlite3_column_text(stmt_, column);
    return text != nullptr
               ? std::string(reinterpret_cast<const char*>(text),
                             static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
               : std::string();
  }
  std::span<const std::uint8_t> Blob(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    return {data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
  }
  bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

 private:
  int Prepare(sqlite3* db, std::string_view sql);

  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_MISUSE;
};

inline int Statement::Prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  stmt_ = stmt;
  return rc;
}

// Runs SQL text of one or more statements without results; the SQLite result code.
inline int ExecSql(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// The id of the row of `table` whose `column` is `value`, added when new; in the transaction
// open. None when a statement failed (sqlite3_errcode tells why).
inline std::optional<std::int64_t> RowIdOf(sqlite3* db, std::string_view table,
                                           std::string_view column, std::string_view value) {
  const std::string t(table), c(column);
  Statement add(db,
                "INSERT INTO " + t + " (" + c + ") VALUES (?1) ON CONFLICT (" + c + ") DO NOTHING");
  add.Bind(1, value);
  if (add.Step() != SQLITE_DONE) return std::nullopt;
  Statement find(db, "SELECT id FROM " + t + " WHERE " + c + " = ?1");
  find.Bind(1, value);
  if (find.Step() != SQLITE_ROW) return std::nullopt;
  return find.Int(0);
}

// Now, as the archive keeps times: milliseconds since 1970 UTC.
inline std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The archive's fault for the SQLite result `rc` of `db` (may be null), with the message
// naming `file`: "the archive /x/archive.sqlite is damaged (database disk image is
// malformed)".
ArchiveError SqliteFault(sqlite3* db, int rc, const std::filesystem::path& file);

}  // namespace tovrik
