// The SatNOGS telemetry export reader: one received frame per line,
// "YYYY-MM-DD HH:MM:SS|HEX" (further "|" fields may follow), newest first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "decoding/beacon_decoder.h"

#include "decoding/load_state.h"
#include "decoding/read_result.h"

namespace tovrik {

// The hex field of a line: from its 21st character up to the first "|" at or after it.
std::string_view SatnogsHexField(std::string_view line) noexcept;

// The station that received a line's frame: the last non-empty "|" field after the hex
// field, trimmed of blanks ("...|HEX|0|DL1ABC-JN58" -> "DL1ABC-JN58"); empty when none.
std::string_view SatnogsObserver(std::string_view line) noexcept;

// The 46 bytes of a line's frame when its hex field holds a beacon (91 to 93 digits, two a
// byte, a lone last digit standing alone), as the line's record is decoded from them.
bool SatnogsLineFrame(std::string_view line, std::span<std::uint8_t, kBeaconLength> frame) noexcept;

// Works one line (without its line end) into the load: LastRxTime = its first 19
// characters; a hex field of 91 to 93 digits (46 bytes, halves to even) is decoded, its
// station the line's observer (kSatnogsStation when it names none).
// Returns true when it appended a record.
bool HandleSatnogsLine(std::string_view line, LoadState& state);

// Called each time a block of lines has been worked, with their records in the store: the
// caller may take them out (the reader keeps no hold on them). Returning false stops.
using LinesWorked = std::function<bool()>;

// Reads one export into the load. Lines end at LF, CR LF, or a CR that ends the file; a
// last line without line end counts. TotalRecords = the number of lines (-1 for an empty or
// unreadable file). The file is read backwards in blocks and its lines are worked from the
// last to the first, so the load gets them oldest first and memory stays flat whatever the
// file's size. `progress` gets the index of the line about to be worked; for it the line
// ends are counted first, in a pass of their own.
ReadResult DecodeSatnogsCsv(const std::filesystem::path& path, LoadState& state,
                            const Progress& progress = {}, const LinesWorked& linesWorked = {});

// The same for an export already in memory.
ReadResult DecodeSatnogsText(std::string_view text, LoadState& state,
                             const Progress& progress = {});

}  // namespace tovrik
