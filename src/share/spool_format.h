// The lines of a sharing spool: one line per beacon waiting to be sent and one per answer,
// each carrying a checksum, so that a line cut short by a crash or a full disk is never
// read back as a beacon.
//
//   B <seq> <form-encoded request body> <crc32>   a beacon to send, in the order written
//   D <seq> A|R <crc32>                           its answer: accepted or refused
//
// The CRC-32 (8 lower-case hex digits) covers the line before the blank that precedes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik {

// CRC-32 of IEEE 802.3 (as zlib computes it).
std::uint32_t Crc32(std::string_view bytes) noexcept;

// True for a body the spool can hold: not empty, and no blanks, control characters or
// bytes above 0x7E (a form-encoded body never has them).
bool IsSpoolableBody(std::string_view body) noexcept;

enum class SpoolAnswer : char { kAccepted = 'A', kRefused = 'R' };

// The lines, line feed included.
std::string SpoolRecordLine(std::uint64_t seq, std::string_view body);
std::string SpoolDoneLine(std::uint64_t seq, SpoolAnswer answer);

struct SpoolEntry {
  std::uint64_t seq = 0;
  std::string body;
  friend bool operator==(const SpoolEntry&, const SpoolEntry&) = default;
};

struct SpoolContents {
  std::vector<SpoolEntry> waiting;  // beacons without an answer, in the order written
  std::uint64_t lastSeq = 0;        // the highest sequence number of a whole line
  std::uint64_t damagedLines = 0;   // lines with a bad checksum or form, skipped
  std::size_t wholeBytes = 0;       // the length up to and with the last line feed
};

// Reads a spool's text. Only lines ended by a line feed and carrying a right checksum
// count; a repeated record line of a sequence number is ignored.
SpoolContents ParseSpool(std::string_view text);

}  // namespace tovrik
