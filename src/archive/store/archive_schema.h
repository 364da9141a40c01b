// The archive's tables, in SQLite (the station's file) and PostgreSQL (the team database):
// one row per beacon keyed by (receive time, station, frame), the stations and origins they
// name, and a view `beacon_values` with the seven channel values in engineering units, made
// from the channel table so that SQL users and Grafana need none of our code.
#pragma once

#include <string>
#include <string_view>

namespace tovrik {

// The SQLite file's application_id ("TOVR") and the layout's version (user_version).
inline constexpr int kArchiveApplicationId = 0x544F5652;
inline constexpr int kArchiveLayoutVersion = 1;

// The statements that make an empty SQLite archive, application_id and user_version included.
std::string SqliteSchema();

// The statements that make the team database's tables when missing (safe to run on one that
// has them); the view is replaced.
std::string PostgresSchema();

// The statements that fill the tables `channel` and `channel_value` from the channel table,
// replacing what they held; `upsert` is the PostgreSQL form.
std::string ChannelRows(bool postgres);

// A text that changes whenever the channel table does: an archive whose note
// kChannelsNote differs gets its channel rows again.
std::string ChannelFingerprint();
inline constexpr std::string_view kChannelsNote = "channels";

// The view column of a channel: its caption in lower case, blanks as "_", a leading digit
// after a "_": "Batt Voltage" -> "batt_voltage", "3V3 Bus Current" -> "_3v3_bus_current".
std::string ChannelColumn(std::string_view caption);

}  // namespace tovrik
