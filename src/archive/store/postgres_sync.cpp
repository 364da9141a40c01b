// The sync of an archive to a team database in PostgreSQL: see postgres_sync.h.
#include "archive/store/postgres_sync.h"

#include <libpq-fe.h>

#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive/database_url.h"
#include "archive/store/archive_schema.h"
#include "archive/store/sqlite_statement.h"

namespace tovrik {
namespace {

// Serializes the making of the tables by several stations at once.
constexpr std::string_view kSchemaLock = "SELECT pg_advisory_xact_lock(7516420117)";
// A batch that lost a deadlock against another station's is tried again this often.
constexpr int kBatchTries = 5;

struct ResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

class TeamDatabase {
 public:
  TeamDatabase(const std::string& url) : password_(DatabaseUrlPassword(url)) {
    name_ = "the team database " + RedactDatabaseUrl(url);
    // The URL's own settings win over these defaults.
    const char* keys[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
    const char* values[] = {"10", "tovrik-decoder", url.c_str(), nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (conn_ != nullptr)
      PQsetNoticeProcessor(
          conn_, [](void*, const char*) {}, nullptr);
  }
  ~TeamDatabase() { PQfinish(conn_); }
  TeamDatabase(const TeamDatabase&) = delete;
  TeamDatabase& operator=(const TeamDatabase&) = delete;

  bool Connected(ArchiveError& error) {
    if (conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK) return true;
    error = Error("could not be reached: ");
    return false;
  }

  // Runs SQL without parameters; the result when it succeeded.
  Result Exec(std::string_view sql, ArchiveError& error) {
    Result result(PQexec(conn_, std::string(sql).c_str()));
    return Check(std::move(result), error);
  }

  Result ExecParams(const char* sql, std::initializer_list<std::string> params,
                    ArchiveError& error) {
    std::vector<const char*> values;
    for (const std::string& p : params) values.push_back(p.c_str());
    Result result(PQexecParams(conn_, sql, static_cast<int>(values.size()), nullptr, values.data(),
                               nullptr, nullptr, 0));
    return Check(std::move(result), error);
  }

  bool Copy(const std::string& rows, ArchiveError& error) {
    if (!Exec("COPY incoming (frame, rx_ms, station_id, origin_id, archived_ms) FROM STDIN",
              error)) {
      return false;
    }
    if (PQputCopyData(conn_, rows.data(), static_cast<int>(rows.size())) != 1 ||
        PQputCopyEnd(conn_, nullptr) != 1) {
      error = Error("took no rows: ");
      return false;
    }
    return static_cast<bool>(Check(Result(PQgetResult(conn_)), error));
  }

  // The id of the row of `table` named `name`, added when new (by any station: the name is
  // unique there too).
  std::optional<std::string> IdOf(const char* insert, const char* select, const std::string& name,
                                  ArchiveError& error) {
    if (!ExecParams(insert, {name}, error)) return std::nullopt;
    Result found = ExecParams(select, {name}, error);
    if (!found || PQntuples(found.get()) != 1) return std::nullopt;
    return std::string(PQgetvalue(found.get(), 0, 0));
  }

  // The SQLSTATE of the last failed statement.
  const std::string& lastState() const { return lastState_; }

 private:
  Result Check(Result result, ArchiveError& error) {
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_COPY_IN) {
      lastState_.clear();
      return result;
    }
    const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
    lastState_ = state != nullptr ? state : "";
    error = Error("refused the rows: ");
    return nullptr;
  }

  ArchiveError Error(const char* what) const {
    std::string detail = conn_ != nullptr ? PQerrorMessage(conn_) : "out of memory";
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) detail.pop_back();
    for (char& c : detail) {
      if (c == '\n') c = ' ';
    }
    return {ArchiveFault::kTeamDatabase, HideSecret(name_ + " " + what + detail, password_)};
  }

  std::string password_;
  std::string name_;
  PGconn* conn_ = nullptr;
  std::string lastState_;
};

// Makes the tables when missing, and the channel rows when the channel table changed.
bool PrepareTeamDatabase(TeamDatabase& team, ArchiveError& error) {
  if (!team.Exec("BEGIN", error) || !team.Exec(kSchemaLock, error) ||
      !team.Exec(PostgresSchema(), error)) {
    return false;
  }
  Result channels = team.ExecParams("SELECT value FROM archive_info WHERE key = $1",
                                    {std::string(kChannelsNote)}, error);
  if (!channels) return false;
  if (PQntuples(channels.get()) != 1 || PQgetvalue(channels.get(), 0, 0) != ChannelFingerprint()) {
    if (!team.Exec(ChannelRows(true), error)) return false;
  }
  return static_cast<bool>(team.Exec("COMMIT", error));
}

void AppendHex(std::string& out, std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\\\x";
  for (const std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
}

// Local station and origin ids as the team database numbers them.
class IdMap {
 public:
  IdMap(sqlite3* db, const char* localSelect, const char* insert, const char* select)
      : db_(db), localSelect_(localSelect), insert_(insert), select_(select) {}

  const std::string* Find(std::int64_t localId, TeamDatabase& team, ArchiveError& error) {
    if (const auto known = ids_.find(localId); known != ids_.end()) return &known->second;
    Statement name(db_, localSelect_);
    name.Bind(1, localId);
    if (name.Step() != SQLITE_ROW) {
      error = {ArchiveFault::kOther, "the archive names no row " + std::to_string(localId)};
      return nullptr;
    }
    const auto id = team.IdOf(insert_, select_, name.Text(0), error);
    if (!id) return nullptr;
    return &ids_.emplace(localId, *id).first->second;
  }

 private:
  sqlite3* db_;
  const char* localSelect_;
  const char* insert_;
  const char* select_;
  std::unordered_map<std::int64_t, std::string> ids_;
};

}  // namespace

bool SyncToPostgres(sqlite3* db, const std::filesystem::path& file, const std::string& url,
                    const SyncProgress& progress, SyncCounts& counts, ArchiveError& error) {
  TeamDatabase team(url);
  if (!team.Connected(error) || !PrepareTeamDatabase(team, error)) return false;
  Result idResult = team.Exec("SELECT value FROM archive_info WHERE key = 'database_id'", error);
  if (!idResult) return false;
  if (PQntuples(idResult.get()) != 1) {
    error = {ArchiveFault::kTeamDatabase, "the team database has no database_id"};
    return false;
  }
  const std::string markKey = std::string("sync ") + PQgetvalue(idResult.get(), 0, 0);
  if (!team.Exec("CREATE TEMPORARY TABLE IF NOT EXISTS incoming (frame BYTEA, rx_ms BIGINT, "
                 "station_id BIGINT, origin_id BIGINT, archived_ms BIGINT) ON COMMIT DELETE ROWS",
                 error)) {
    return false;
  }

  std::int64_t lastId = 0;
  {
    Statement mark(db, "SELECT value FROM note WHERE key = ?1");
    mark.Bind(1, markKey);
    const int rc = mark.Step();
    if (rc == SQLITE_ROW) {
      lastId = std::strtoll(mark.Text(0).c_str(), nullptr, 10);
    } else if (rc != SQLITE_DONE) {
      error = SqliteFault(db, rc, file);
      return false;
    }
  }
  IdMap stations(db, "SELECT name FROM station WHERE id = ?1",
                 "INSERT INTO station (name) VALUES ($1) ON CONFLICT (name) DO NOTHING",
                 "SELECT id FROM station WHERE name = $1");
  IdMap origins(db, "SELECT name FROM origin WHERE id = ?1",
                "INSERT INTO origin (name) VALUES ($1) ON CONFLICT (name) DO NOTHING",
                "SELECT id FROM origin WHERE name = $1");
  Statement next(db,
                 "SELECT id, frame, rx_ms, station_id, origin_id, archived_ms FROM beacon "
                 "WHERE id > ?1 ORDER BY id LIMIT ?2");
  std::string rows;
  for (;;) {
    rows.clear();
    std::uint64_t batch = 0;
    std::int64_t batchEnd = lastId;
    next.Reset();
    next.Bind(1, lastId);
    next.Bind(2, std::int64_t{kSyncBatch});
    int rc;
    while ((rc = next.Step()) == SQLITE_ROW) {
      batchEnd = next.Int(0);
      const std::string* station = stations.Find(next.Int(3), team, error);
      const std::string* origin = origins.Find(next.Int(4), team, error);
      if (station == nullptr || origin == nullptr) return false;
      AppendHex(rows, next.Blob(1));
      rows += '\t';
      rows += std::to_string(next.Int(2));
      rows += '\t';
      rows += *station;
      rows += '\t';
      rows += *origin;
      rows += '\t';
      rows += std::to_string(next.Int(5));
      rows += '\n';
      ++batch;
    }
    next.Reset();
    if (rc != SQLITE_DONE) {
      error = SqliteFault(db, rc, file);
      return false;
    }
    if (batch == 0) return true;

    std::uint64_t added = 0;
    for (int attempt = 1;; ++attempt) {
      ArchiveError batchError;
      Result inserted;
      const bool ok = team.Exec("BEGIN", batchError) && team.Copy(rows, batchError) &&
                      (inserted = team.Exec(
                           "INSERT INTO beacon (frame, rx_ms, station_id, origin_id, archived_ms) "
                           "SELECT frame, rx_ms, station_id, origin_id, archived_ms FROM incoming "
                           "ORDER BY rx_ms, station_id, frame ON CONFLICT (rx_ms, station_id, "
                           "frame) DO NOTHING",
                           batchError)) &&
                      team.Exec("COMMIT", batchError);
      if (ok) {
        added = std::strtoull(PQcmdTuples(inserted.get()), nullptr, 10);
        break;
      }
      const std::string state = team.lastState();
      ArchiveError ignored;
      team.Exec("ROLLBACK", ignored);
      // Two stations inserting the same beacons may deadlock; the loser tries again.
      if ((state != "40P01" && state != "40001") || attempt == kBatchTries) {
        error = batchError;
        return false;
      }
    }

    // The mark goes after the team database has the batch: a sync stopped between the two
    // sends the batch again, and the team database skips it.
    const std::string value = std::to_string(batchEnd);
    int wrc = ExecSql(db, "BEGIN IMMEDIATE");
    if (wrc == SQLITE_OK) {
      Statement set(db, "INSERT OR REPLACE INTO note (key, value) VALUES (?1, ?2)");
      set.Bind(1, markKey);
      set.Bind(2, value);
      wrc = set.Step() == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
    }
    if (wrc == SQLITE_OK) wrc = ExecSql(db, "COMMIT");
    if (wrc != SQLITE_OK) {
      error = SqliteFault(db, wrc, file);
      ExecSql(db, "ROLLBACK");
      return false;
    }
    lastId = batchEnd;
    counts.sent += batch;
    counts.added += added;
    if (progress && !progress(counts)) return true;
  }
}

}  // namespace tovrik
