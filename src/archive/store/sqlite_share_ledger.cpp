// The share ledger in an SQLite archive: see sqlite_share_ledger.h.
#include "archive/store/sqlite_share_ledger.h"

#include <string>
#include <unordered_map>

#include "archive/store/sqlite_statement.h"

namespace tovrik {
namespace {

// The answer as the table keeps it.
std::string_view AnswerText(ShareAnswer answer) {
  // Any answer other than kAccepted is stored as "refused"; the upsert below compares against this
  // same "accepted" text.
  return answer == ShareAnswer::kAccepted ? "accepted" : "refused";
}

}  // namespace

// Records the whole batch in one transaction, so either every answer of the batch is kept or none
// is; an empty batch returns true without touching the file.
bool NoteShareAnswers(sqlite3* db, const std::filesystem::path& file, std::string_view server,
                      std::span<const LedgerEntry> entries, ArchiveError& error) {
  if (entries.empty()) return true;
  // BEGIN IMMEDIATE takes the write lock before any row is written, so a busy archive fails here
  // rather than partway through the batch.
  if (const int rc = ExecSql(db, "BEGIN IMMEDIATE"); rc != SQLITE_OK) {
    error = SqliteFault(db, rc, file);
    return false;
  }
  // The lambda reports only success or failure; the fault itself is read afterwards from the
  // connection's last error code.
  const bool ok = [&] {
    const auto serverId = RowIdOf(db, "share_server", "url", server);
    if (!serverId) return false;
    // An acceptance stays: the server has the beacon, whatever it answers later.
    Statement note(db,
                   "INSERT INTO share_answer (server_id, rx_ms, station_id, frame, answer, "
                   "answered_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (server_id, rx_ms, "
                   "station_id, frame) DO UPDATE SET answer = excluded.answer, answered_ms = "
                   "excluded.answered_ms WHERE share_answer.answer <> 'accepted'");
    if (note.prepared() != SQLITE_OK) return false;
    const std::int64_t now = NowMs();
    // Station ids are cached for this call, so a station named by many entries is looked up, and
    // added if new, only once; for example, 100 entries from 2 stations cost 2 RowIdOf calls.
    std::unordered_map<std::string, std::int64_t> stations;
    for (const LedgerEntry& entry : entries) {
      auto station = stations.find(entry.station);
      if (station == stations.end()) {
        const auto id = RowIdOf(db, "station", "name", entry.station);
        if (!id) return false;
        station = stations.emplace(entry.station, *id).first;
      }
      // Reset also clears the previous entry's bindings, so each row starts from nothing.
      note.Reset();
      note.Bind(1, *serverId);
      note.Bind(2, entry.rxMs);
      note.Bind(3, station->second);
      // The frame is bound without a copy, so it must stay alive until Step returns; entries
      // outlives the whole loop.
      note.BindStatic(4, entry.frame);
      note.Bind(5, AnswerText(entry.answer));
      // Every answer of one batch gets the same answered_ms, taken once before the loop.
      note.Bind(6, now);
      if (note.Step() != SQLITE_DONE) return false;
    }
    // COMMIT runs inside the lambda, so a failed commit also takes the rollback path below.
    return ExecSql(db, "COMMIT") == SQLITE_OK;
  }();
  if (ok) return true;
  // The error is read before ROLLBACK, so it describes the failed statement rather than the
  // rollback.
  error = SqliteFault(db, sqlite3_errcode(db), file);
  ExecSql(db, "ROLLBACK");
  return false;
}

// The query only reads and never adds server or station rows, so an unknown server, station or
// beacon simply leaves its slot false; accepted[i] always answers entries[i].
bool AcceptedBy(sqlite3* db, const std::filesystem::path& file, std::string_view server,
                std::span<const LedgerEntry> entries, std::vector<bool>& accepted,
                ArchiveError& error) {
  // Every slot starts false, so entries past a failure stay false.
  accepted.assign(entries.size(), false);
  Statement find(db,
                 "SELECT 1 FROM share_answer a JOIN share_server v ON v.id = a.server_id "
                 "JOIN station s ON s.id = a.station_id WHERE v.url = ?1 AND a.rx_ms = ?2 "
                 "AND s.name = ?3 AND a.frame = ?4 AND a.answer = 'accepted'");
  if (find.prepared() != SQLITE_OK) {
    error = SqliteFault(db, find.prepared(), file);
    return false;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    find.Reset();
    find.Bind(1, server);
    find.Bind(2, entries[i].rxMs);
    find.Bind(3, entries[i].station);
    find.BindStatic(4, entries[i].frame);
    const int rc = find.Step();
    if (rc == SQLITE_ROW) {
      accepted[i] = true;
    } else if (rc != SQLITE_DONE) {
      error = SqliteFault(db, rc, file);
      return false;
    }
  }
  return true;
}

}  // namespace tovrik
