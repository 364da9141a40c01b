// The archive's tables in SQLite and PostgreSQL: see archive_schema.h.
#include "archive/store/archive_schema.h"

#include <cstdint>
#include <cstdio>

#include "decoding/channels.h"

namespace tovrik {
namespace {

// The "no receive time" key (kNoRxTime) as both databases read it: the literal
// -9223372036854775808 would be read as a real number first.
constexpr std::string_view kNoRxTimeSql = "(-9223372036854775807 - 1)";

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// A text in SQL quotes; the channel table's texts hold no quote, but a caption may one day.
std::string Quoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// The raw byte of the frame at `offset` (0-based) as an integer. SQLite has no function for
// a blob's byte, so its hex digits are looked up ("0" is not found: 0).
std::string FrameByte(std::size_t offset, bool postgres) {
  if (postgres) return "get_byte(b.frame, " + std::to_string(offset) + ")";
  const std::string hexByte = "hex(substr(b.frame, " + std::to_string(offset + 1) + ", 1))";
  return "(instr('123456789ABCDEF', substr(" + hexByte +
         ", 1, 1)) * 16 + instr('123456789ABCDEF', substr(" + hexByte + ", 2, 1)))";
}

std::string ValuesView(bool postgres) {
  const std::string time = postgres
                               ? "to_timestamp(b.rx_ms / 1000.0)"
                               : "strftime('%Y-%m-%dT%H:%M:%fZ', b.rx_ms / 1000.0, 'unixepoch')";
  const std::string archived =
      postgres ? "to_timestamp(b.archived_ms / 1000.0)"
               : "strftime('%Y-%m-%dT%H:%M:%fZ', b.archived_ms / 1000.0, 'unixepoch')";
  std::string view =
      postgres ? "CREATE OR REPLACE VIEW beacon_values AS\n" : "CREATE VIEW beacon_values AS\n";
  view += "SELECT b.id,\n  CASE WHEN b.rx_ms = " + std::string(kNoRxTimeSql) + " THEN NULL ELSE " +
          time + " END AS rx_time,\n  s.name AS station,\n";
  for (std::size_t c = 0; c < kChannelCount; ++c) {
    view += "  (SELECT value FROM channel_value WHERE channel = " + std::to_string(c) +
            " AND raw = " + FrameByte(kChannels[c].frameOffset, postgres) + ") AS " +
            ChannelColumn(kChannels[c].caption) + ",\n";
  }
  view += "  o.name AS origin,\n  " + archived + " AS archived,\n  b.rx_ms, b.frame\n";
  view +=
      "FROM beacon b JOIN station s ON s.id = b.station_id JOIN origin o ON o.id = "
      "b.origin_id;\n";
  return view;
}

}  // namespace

std::string ChannelColumn(std::string_view caption) {
  std::string column;
  for (const char c : caption) {
    if (c == ' ') {
      column += '_';
    } else if (c >= 'A' && c <= 'Z') {
      column += static_cast<char>(c - 'A' + 'a');
    } else {
      column += c;
    }
  }
  // A name may not start with a digit ("3V3 Bus Current"); one character inserted, since
  // g++ 12 at -O2 warns of an overlapping copy in insert(0, "_").
  if (!column.empty() && column[0] >= '0' && column[0] <= '9') column.insert(column.begin(), '_');
  return column;
}

std::string SqliteSchema() {
  std::string sql = "PRAGMA application_id = " + std::to_string(kArchiveApplicationId) +
                    ";\nPRAGMA user_version = " + std::to_string(kArchiveLayoutVersion) + ";\n";
  sql += R"(CREATE TABLE station (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE
);
CREATE TABLE origin (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE
);
CREATE TABLE beacon (
  id INTEGER PRIMARY KEY,
  frame BLOB NOT NULL,
  rx_ms INTEGER NOT NULL,
  station_id INTEGER NOT NULL REFERENCES station (id),
  origin_id INTEGER NOT NULL REFERENCES origin (id),
  archived_ms INTEGER NOT NULL
);
CREATE UNIQUE INDEX beacon_key ON beacon (rx_ms, station_id, frame);
CREATE TABLE channel (
  id INTEGER PRIMARY KEY,
  caption TEXT NOT NULL,
  unit TEXT NOT NULL,
  frame_offset INTEGER NOT NULL
);
CREATE TABLE channel_value (
  channel INTEGER NOT NULL,
  raw INTEGER NOT NULL,
  value REAL NOT NULL,
  PRIMARY KEY (channel, raw)
) WITHOUT ROWID;
CREATE TABLE share_server (
  id INTEGER PRIMARY KEY,
  url TEXT NOT NULL UNIQUE
);
CREATE TABLE share_answer (
  server_id INTEGER NOT NULL REFERENCES share_server (id),
  rx_ms INTEGER NOT NULL,
  station_id INTEGER NOT NULL REFERENCES station (id),
  frame BLOB NOT NULL,
  answer TEXT NOT NULL CHECK (answer IN ('accepted', 'refused')),
  answered_ms INTEGER NOT NULL,
  PRIMARY KEY (server_id, rx_ms, station_id, frame)
) WITHOUT ROWID;
CREATE TABLE note (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
) WITHOUT ROWID;
)";
  sql += ValuesView(false);
  return sql;
}

// The team database's beacons name their station and origin without foreign keys: the sync
// makes those rows before any beacon that names them, and never deletes one, while checking
// each beacon's two keys took more than half of a sync's time.
std::string PostgresSchema() {
  std::string sql = R"(CREATE TABLE IF NOT EXISTS station (
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  name TEXT NOT NULL UNIQUE
);
CREATE TABLE IF NOT EXISTS origin (
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  name TEXT NOT NULL UNIQUE
);
CREATE TABLE IF NOT EXISTS beacon (
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  frame BYTEA NOT NULL,
  rx_ms BIGINT NOT NULL,
  station_id BIGINT NOT NULL,
  origin_id BIGINT NOT NULL,
  archived_ms BIGINT NOT NULL,
  CONSTRAINT beacon_key UNIQUE (rx_ms, station_id, frame)
);
CREATE TABLE IF NOT EXISTS channel (
  id INTEGER PRIMARY KEY,
  caption TEXT NOT NULL,
  unit TEXT NOT NULL,
  frame_offset INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS channel_value (
  channel INTEGER NOT NULL,
  raw INTEGER NOT NULL,
  value DOUBLE PRECISION NOT NULL,
  PRIMARY KEY (channel, raw)
);
CREATE TABLE IF NOT EXISTS archive_info (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
INSERT INTO archive_info (key, value) VALUES ('database_id', gen_random_uuid()::text)
  ON CONFLICT (key) DO NOTHING;
)";
  sql += ValuesView(true);
  return sql;
}

std::string ChannelRows(bool postgres) {
  std::string sql = "DELETE FROM channel_value;\nDELETE FROM channel;\nINSERT INTO channel VALUES ";
  for (std::size_t c = 0; c < kChannelCount; ++c) {
    sql += (c == 0 ? "" : ", ");
    // Appended piece by piece: g++ 12 at -O2 warns of an overlapping copy in "(" + string.
    sql += '(';
    sql += std::to_string(c) + ", " + Quoted(kChannels[c].caption) + ", " +
           Quoted(kChannels[c].unit) + ", " + std::to_string(kChannels[c].frameOffset) + ")";
  }
  sql += ";\nINSERT INTO channel_value VALUES ";
  for (std::size_t c = 0; c < kChannelCount; ++c) {
    for (int raw = 0; raw < 256; ++raw) {
      sql += (c == 0 && raw == 0 ? "" : ", ");
      sql += '(';
      sql += std::to_string(c) + ", " + std::to_string(raw) + ", " +
             Number(ConvertChannel(c, static_cast<std::uint8_t>(raw))) + ")";
    }
  }
  sql += ";\n";
  if (postgres) {
    sql += "INSERT INTO archive_info (key, value) VALUES ('" + std::string(kChannelsNote) + "', '" +
           ChannelFingerprint() +
           "') ON CONFLICT (key) DO UPDATE SET value = " + "excluded.value;\n";
  } else {
    sql += "INSERT OR REPLACE INTO note (key, value) VALUES ('" + std::string(kChannelsNote) +
           "', '" + ChannelFingerprint() + "');\n";
  }
  return sql;
}

std::string ChannelFingerprint() {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits
  const auto mix = [&hash](std::string_view text) {
    for (const char c : text) {
      hash ^= static_cast<unsigned char>(c);
      hash *= 1099511628211ull;
    }
  };
  for (std::size_t c = 0; c < kChannelCount; ++c) {
    mix(kChannels[c].caption);
    mix(kChannels[c].unit);
    mix(std::to_string(kChannels[c].frameOffset));
    for (int raw = 0; raw < 256; ++raw)
      mix(Number(ConvertChannel(c, static_cast<std::uint8_t>(raw))));
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace tovrik
