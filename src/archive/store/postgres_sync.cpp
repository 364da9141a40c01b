// The sync of an archive to a team database in PostgreSQL: see postgres_sync.h.
#include "archive/store/postgres_sync.h"

#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "archive/store/archive_schema.h"
#include "archive/store/sqlite_statement.h"
#include "archive/store/team_database.h"

namespace tovrik {
namespace {

// Serializes the making of the tables by several stations at once.
constexpr std::string_view kSchemaLock = "SELECT pg_advisory_xact_lock(7516420117)";
// A batch that lost a deadlock against another station's is tried again this often.
constexpr int kBatchTries = 5;

constexpr std::string_view kBeaconColumns = "(frame, rx_ms, station_id, origin_id, archived_ms)";

// Makes the tables when missing, and the channel rows when the channel table changed.
bool PrepareTeamDatabase(TeamDatabase& team, ArchiveError& error) {
  if (!team.Exec("BEGIN", error) || !team.Exec(kSchemaLock, error) ||
      !team.Exec(PostgresSchema(), error)) {
    return false;
  }
  PgResult channels = team.ExecParams("SELECT value FROM archive_info WHERE key = $1",
                                      {std::string(kChannelsNote)}, error);
  if (!channels) return false;
  if (PQntuples(channels.get()) != 1 || PQgetvalue(channels.get(), 0, 0) != ChannelFingerprint()) {
    if (!team.Exec(ChannelRows(true), error)) return false;
  }
  return static_cast<bool>(team.Exec("COMMIT", error));
}

// Local station and origin ids as the team database numbers them.
class IdMap {
 public:
  IdMap(sqlite3* db, std::string_view table)
      : table_(table), name_(db, "SELECT name FROM " + std::string(table) + " WHERE id = ?1") {}

  std::optional<std::int64_t> Find(std::int64_t localId, TeamDatabase& team, ArchiveError& error) {
    if (const auto known = ids_.find(localId); known != ids_.end()) return known->second;
    name_.Reset();
    name_.Bind(1, localId);
    if (name_.Step() != SQLITE_ROW) {
      error = {ArchiveFault::kOther, "the archive names no row " + std::to_string(localId)};
      return std::nullopt;
    }
    const auto id = team.IdOf(table_, name_.Text(0), error);
    name_.Reset();
    if (!id) return std::nullopt;
    return ids_.emplace(localId, *id).first->second;
  }

 private:
  std::string_view table_;
  Statement name_;
  std::unordered_map<std::int64_t, std::int64_t> ids_;
};

// How a batch goes into the team database's table of beacons.
enum class Route {
  // COPY straight into it: the fastest way, for beacons it lacks. One that it has already
  // fails the whole COPY (and leaves an error in the server's log), and the batch goes again
  // the other way.
  kDirect,
  // COPY into a temporary table, then one INSERT that skips the rows already there.
  kSkipping,
};

// Sends one batch in a transaction of its own; the count of rows new there. `route` turns
// to kSkipping when the team database holds some of the batch already.
std::optional<std::uint64_t> SendBatch(TeamDatabase& team, std::string_view rows, Route& route,
                                       ArchiveError& error) {
  for (int attempt = 1;;) {
    ArchiveError batchError;
    std::optional<std::uint64_t> added;
    if (team.Exec("BEGIN", batchError)) {
      if (route == Route::kDirect) {
        added = team.Copy("beacon " + std::string(kBeaconColumns), rows, batchError);
      } else if (team.Copy("incoming " + std::string(kBeaconColumns), rows, batchError)) {
        // In the key's order: two stations inserting the same beacons then meet them in the
        // same order, and one waits for the other instead of both deadlocking.
        const PgResult inserted = team.Exec(
            "INSERT INTO beacon " + std::string(kBeaconColumns) +
                " SELECT frame, rx_ms, station_id, origin_id, archived_ms FROM incoming "
                "ORDER BY rx_ms, station_id, frame ON CONFLICT (rx_ms, station_id, frame) DO "
                "NOTHING",
            batchError);
        if (inserted) added = std::strtoull(PQcmdTuples(inserted.get()), nullptr, 10);
      }
      if (added && team.Exec("COMMIT", batchError)) return added;
    }
    const std::string state = team.lastState();
    ArchiveError ignored;
    team.Exec("ROLLBACK", ignored);
    if (route == Route::kDirect && state == kUniqueViolation) {
      route = Route::kSkipping;
      continue;
    }
    // Two stations inserting the same beacons may deadlock; the loser tries again.
    if ((state != kDeadlock && state != kSerializationFailure) || ++attempt > kBatchTries) {
      error = batchError;
      return std::nullopt;
    }
  }
}

// Notes in the archive the last of its rows that the team database has.
bool SetMark(sqlite3* db, const std::filesystem::path& file, const std::string& key,
             std::int64_t lastId, ArchiveError& error) {
  int rc = ExecSql(db, "BEGIN IMMEDIATE");
  if (rc == SQLITE_OK) {
    Statement set(db, "INSERT OR REPLACE INTO note (key, value) VALUES (?1, ?2)");
    set.Bind(1, key);
    set.Bind(2, std::to_string(lastId));
    rc = set.Step() == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
  }
  if (rc == SQLITE_OK) rc = ExecSql(db, "COMMIT");
  if (rc == SQLITE_OK) return true;
  error = SqliteFault(db, rc, file);
  ExecSql(db, "ROLLBACK");
  return false;
}

}  // namespace

bool SyncToPostgres(sqlite3* db, const std::filesystem::path& file, const std::string& url,
                    const SyncProgress& progress, SyncCounts& counts, ArchiveError& error) {
  TeamDatabase team(url);
  if (!team.Connected(error) || !PrepareTeamDatabase(team, error)) return false;
  PgResult idResult = team.Exec("SELECT value FROM archive_info WHERE key = 'database_id'", error);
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
  IdMap stations(db, "station");
  IdMap origins(db, "origin");
  Statement next(db,
                 "SELECT id, frame, rx_ms, station_id, origin_id, archived_ms FROM beacon "
                 "WHERE id > ?1 ORDER BY id LIMIT ?2");
  BinaryCopyRows rows;
  // A sync mostly sends what the team database lacks: straight in, until a batch finds
  // beacons there already; after a batch that was new throughout, straight in again.
  Route route = Route::kDirect;
  for (;;) {
    rows.Clear();
    std::uint64_t batch = 0;
    std::int64_t batchEnd = lastId;
    next.Reset();
    next.Bind(1, lastId);
    next.Bind(2, std::int64_t{kSyncBatch});
    int rc;
    while ((rc = next.Step()) == SQLITE_ROW) {
      batchEnd = next.Int(0);
      const auto station = stations.Find(next.Int(3), team, error);
      const auto origin = origins.Find(next.Int(4), team, error);
      if (!station || !origin) return false;
      rows.BeginRow(5);
      rows.Add(next.Blob(1));
      rows.Add(next.Int(2));
      rows.Add(*station);
      rows.Add(*origin);
      rows.Add(next.Int(5));
      ++batch;
    }
    next.Reset();
    if (rc != SQLITE_DONE) {
      error = SqliteFault(db, rc, file);
      return false;
    }
    if (batch == 0) return true;

    const auto added = SendBatch(team, rows.Finished(), route, error);
    if (!added) return false;
    if (*added == batch) route = Route::kDirect;
    // The mark goes after the team database has the batch: a sync stopped between the two
    // sends the batch again, and the team database skips it.
    if (!SetMark(db, file, markKey, batchEnd, error)) return false;
    lastId = batchEnd;
    counts.sent += batch;
    counts.added += *added;
    if (progress && !progress(counts)) return true;
  }
}

}  // namespace tovrik
