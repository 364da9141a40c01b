// One connection to a team database in PostgreSQL: see team_database.h.
#include "archive/store/team_database.h"

#include <cstdlib>
#include <vector>

#include "archive/database_url.h"

namespace tovrik {

// The literal holds an embedded NUL, so its length of 11 is given explicitly instead of being read
// as a C string; the two zero 32-bit words that follow are the flags field and the header
// extension length.
void BinaryCopyRows::Clear() {
  // The signature, no flags, no header extension.
  data_.assign("PGCOPY\n\xff\r\n\0", 11);
  Put(0, 4);
  Put(0, 4);
}

// The field count is written as a 16-bit big-endian number.
void BinaryCopyRows::BeginRow(std::uint16_t fields) { Put(fields, 2); }

// Each byte field is prefixed by its length in 4 big-endian bytes; for example, a 3-byte frame
// adds 00 00 00 03 and then the three bytes.
void BinaryCopyRows::Add(std::span<const std::uint8_t> bytes) {
  Put(bytes.size(), 4);
  data_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// An int64 field has length 8 followed by the value in big-endian two's complement; for example,
// -1 writes 00 00 00 08 and then eight FF bytes.
void BinaryCopyRows::Add(std::int64_t value) {
  Put(8, 4);
  Put(static_cast<std::uint64_t>(value), 8);
}

std::string_view BinaryCopyRows::Finished() {
  // The trailer is a field count of -1, written as FFFF; Finished does not reset data_, so Clear
  // must run before the object is reused.
  Put(0xFFFF, 2);
  return data_;
}

// Appends the low `bytes` bytes of value, most significant first; for example, Put(0x0102, 2)
// appends 01 02.
void BinaryCopyRows::Put(std::uint64_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
    data_ += static_cast<char>((value >> shift) & 0xFF);
  }
}

// The password is kept only so that Error can hide it; the name uses the redacted URL.
TeamDatabase::TeamDatabase(const std::string& url) : password_(DatabaseUrlPassword(url)) {
  name_ = "the team database " + RedactDatabaseUrl(url);
  // The URL's own settings win over these defaults.
  const char* keys[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
  const char* values[] = {"10", "tovrik-decoder", url.c_str(), nullptr};
  // An expand_dbname of 1 makes libpq read the dbname value as a full connection URL.
  conn_ = PQconnectdbParams(keys, values, 1);
  // Server notices are dropped instead of being printed.
  if (conn_ != nullptr)
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
}

TeamDatabase::~TeamDatabase() { PQfinish(conn_); }

bool TeamDatabase::Connected(ArchiveError& error) {
  // A null conn_ means libpq could not allocate the connection; otherwise the status tells whether
  // it came up.
  if (conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK) return true;
  error = Error("could not be reached: ");
  return false;
}

PgResult TeamDatabase::Exec(std::string_view sql, ArchiveError& error) {
  // The text is copied because libpq needs NUL-terminated SQL, which a string_view need not end
  // with.
  return Check(PgResult(PQexec(conn_, std::string(sql).c_str())), error);
}

// All parameters are sent as text with no types given, so the server infers them; the c_str
// pointers stay valid because params outlives the call.
PgResult TeamDatabase::ExecParams(const char* sql, std::initializer_list<std::string> params,
                                  ArchiveError& error) {
  std::vector<const char*> values;
  for (const std::string& p : params) values.push_back(p.c_str());
  return Check(PgResult(PQexecParams(conn_, sql, static_cast<int>(values.size()), nullptr,
                                     values.data(), nullptr, nullptr, 0)),
               error);
}

std::optional<std::uint64_t> TeamDatabase::Copy(std::string_view target, std::string_view rows,
                                                ArchiveError& error) {
  // Starting COPY yields PGRES_COPY_IN, which Check accepts as success.
  if (!Exec("COPY " + std::string(target) + " FROM STDIN (FORMAT binary)", error)) {
    return std::nullopt;
  }
  if (PQputCopyData(conn_, rows.data(), static_cast<int>(rows.size())) != 1 ||
      PQputCopyEnd(conn_, nullptr) != 1) {
    error = Error("took no rows: ");
    return std::nullopt;
  }
  // The first result after PQputCopyEnd carries the outcome of the COPY; any remaining results are
  // drained so the connection is ready for the next command.
  const PgResult done = Check(PgResult(PQgetResult(conn_)), error);
  // The end of the COPY's results.
  while (PGresult* rest = PQgetResult(conn_)) PQclear(rest);
  if (!done) return std::nullopt;
  // PQcmdTuples gives the row count as text, for example "42" for a COPY of 42 rows.
  return std::strtoull(PQcmdTuples(done.get()), nullptr, 10);
}

// The insert-if-absent followed by a select serves both an existing name and a new one; anything
// other than exactly one row found yields none.
std::optional<std::int64_t> TeamDatabase::IdOf(std::string_view table, const std::string& name,
                                               ArchiveError& error) {
  const std::string t(table);
  const std::string insert =
      "INSERT INTO " + t + " (name) VALUES ($1) ON CONFLICT (name) DO NOTHING";
  if (!ExecParams(insert.c_str(), {name}, error)) return std::nullopt;
  const std::string select = "SELECT id FROM " + t + " WHERE name = $1";
  const PgResult found = ExecParams(select.c_str(), {name}, error);
  if (!found || PQntuples(found.get()) != 1) return std::nullopt;
  return std::strtoll(PQgetvalue(found.get(), 0, 0), nullptr, 10);
}

PgResult TeamDatabase::Check(PgResult result, ArchiveError& error) {
  // A null result counts as a fatal error.
  const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_COPY_IN) {
    lastState_.clear();
    return result;
  }
  const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
  // Callers can compare this with the SQLSTATE constants in the header; it is cleared on every
  // success.
  lastState_ = state != nullptr ? state : "";
  error = Error("refused the rows: ");
  return nullptr;
}

ArchiveError TeamDatabase::Error(const char* what) const {
  // Trailing newlines and spaces are trimmed and inner newlines turned into spaces, so the libpq
  // message fits on one line; the password is then hidden in the whole text.
  std::string detail = conn_ != nullptr ? PQerrorMessage(conn_) : "out of memory";
  while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) detail.pop_back();
  for (char& c : detail) {
    if (c == '\n') c = ' ';
  }
  return {ArchiveFault::kTeamDatabase, HideSecret(name_ + " " + what + detail, password_)};
}

}  // namespace tovrik
