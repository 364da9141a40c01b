// The SatNOGS telemetry export reader: one received frame per line,
// "YYYY-MM-DD HH:MM:SS|HEX" (further "|" fields may follow), newest first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "decoding/load_state.h"
#include "decoding/read_result.h"

namespace tovrik {

// The hex field of a line: from its 21st character up to the next "|" after that one.
std::string_view SatnogsHexField(std::string_view line) noexcept;

// Works one line (without its line end) into the load: LastRxTime = its first 19
// characters; a hex field of 91 to 93 digits (46 bytes, halves to even) is decoded.
// Returns true when it appended a record.
bool HandleSatnogsLine(std::string_view line, LoadState& state);

// Reads one export into the load. Lines end at CR LF or LF; a last line without line end
// counts. TotalRecords = the number of lines (-1 for an empty or unreadable file). The
// lines are worked from the last to the first, so the load gets them oldest first;
// `progress` gets the index of the line about to be worked.
ReadResult DecodeSatnogsCsv(const std::filesystem::path& path, LoadState& state,
                            const Progress& progress = {});

// The same for an export already in memory.
ReadResult DecodeSatnogsText(std::string_view text, LoadState& state,
                             const Progress& progress = {});

}  // namespace tovrik
