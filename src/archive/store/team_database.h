// One connection to a team database in PostgreSQL (libpq): statements with and without
// parameters, COPY of rows in PostgreSQL's binary format, and faults worded for the user
// without the password.
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "archive/archive.h"

namespace tovrik {

struct PgResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

// The SQLSTATEs a sync deals with.
inline constexpr std::string_view kUniqueViolation = "23505";
inline constexpr std::string_view kDeadlock = "40P01";
inline constexpr std::string_view kSerializationFailure = "40001";

// Rows for COPY ... FROM STDIN (FORMAT binary): a header, then per row its field count and
// each field as a length and big-endian bytes.
class BinaryCopyRows {
 public:
  BinaryCopyRows() { Clear(); }
  void Clear();
  void BeginRow(std::uint16_t fields);
  void Add(std::span<const std::uint8_t> bytes);
  void Add(std::int64_t value);
  // The rows with the trailer that ends them.
  std::string_view Finished();

 private:
  void Put(std::uint64_t value, int bytes);
  std::string data_;
};

class TeamDatabase {
 public:
  explicit TeamDatabase(const std::string& url);
  ~TeamDatabase();
  TeamDatabase(const TeamDatabase&) = delete;
  TeamDatabase& operator=(const TeamDatabase&) = delete;

  bool Connected(ArchiveError& error);

  // Runs SQL without parameters (one or more statements); the result when it succeeded.
  PgResult Exec(std::string_view sql, ArchiveError& error);
  PgResult ExecParams(const char* sql, std::initializer_list<std::string> params,
                      ArchiveError& error);
  // COPY `target` FROM STDIN in binary format with `rows`; the count of rows copied.
  std::optional<std::uint64_t> Copy(std::string_view target, std::string_view rows,
                                    ArchiveError& error);

  // The id of the row of `table` (station, origin) named `name`, added when new: by any
  // station, since the name is unique there too.
  std::optional<std::int64_t> IdOf(std::string_view table, const std::string& name,
                                   ArchiveError& error);

  // The SQLSTATE of the last failed statement; empty after one that succeeded.
  const std::string& lastState() const { return lastState_; }

 private:
  PgResult Check(PgResult result, ArchiveError& error);
  ArchiveError Error(const char* what) const;

  std::string password_;
  std::string name_;
  PGconn* conn_ = nullptr;
  std::string lastState_;
};

}  // namespace tovrik
