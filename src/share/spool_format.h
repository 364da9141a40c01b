// The lines of a sharing spool: one line per beacon waiting to be sent, with the server it
// is for, and one per end of a beacon, each carrying a checksum, so that a line cut short
// by a crash or a full disk, or changed on the disk, is never read back as a beacon.
//
//   Q <seq> <url> <form-encoded request body> <crc32>   a beacon to send to <url>
//   B <seq> <form-encoded request body> <crc32>         an older spool's beacon: no server
//   D <seq> A|R|X|S <crc32>                             its end: accepted, refused, set aside,
//                                                       or the same as one waiting elsewhere
//
// The CRC-32 (8 lower-case hex digits) covers the line before the blank that precedes it.
// Lines end with a line feed; a carriage return before it is dropped, so that a spool
// converted to CR LF reads the same.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tovrik {

// CRC-32 of IEEE 802.3 (as zlib computes it).
std::uint32_t Crc32(std::string_view bytes) noexcept;

// True for a body or URL the spool can hold: not empty, and no blanks, control characters
// or bytes above 0x7E (a form-encoded body and a checked SIDS_URL never have them).
bool IsSpoolableBody(std::string_view body) noexcept;

enum class SpoolMark : char {
  kAccepted = 'A',
  kRefused = 'R',
  kSetAside = 'X',       // moved to sids-discarded.log by --discard-waiting
  kSameAsWaiting = 'S',  // another spool holds the same beacon for the same server
};

// The lines, line feed included. An empty `url` writes an older spool's line (tests).
std::string SpoolRecordLine(std::uint64_t seq, std::string_view url, std::string_view body);
std::string SpoolDoneLine(std::uint64_t seq, SpoolMark mark);

// A line longer than this is damaged, whatever it holds (a beacon's line has some 400 bytes).
inline constexpr std::size_t kMaxSpoolLine = 64 * 1024;

struct SpoolEntry {
  std::uint64_t seq = 0;
  std::string url;  // the server it waits for; empty: an older spool's, server unknown
  std::string body;
  friend bool operator==(const SpoolEntry&, const SpoolEntry&) = default;
};

// Damaged lines in a row: their first line's number and start, kept to be set aside.
struct DamagedRun {
  std::uint64_t firstLine = 0;  // from 1
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;  // line feeds not counted
  std::string start;        // the first line's first bytes, as they are
};

struct SpoolContents {
  std::vector<SpoolEntry> waiting;  // beacons without an end, in the order written
  std::uint64_t lastSeq = 0;        // the highest sequence number of a whole line
  std::uint64_t damagedLines = 0;   // lines with a bad checksum or form, skipped
  std::vector<DamagedRun> damaged;  // the same lines, in runs
  std::uint64_t wholeBytes = 0;     // the length up to and with the last line feed
  std::uint64_t tornBytes = 0;      // after the last line feed: a line cut short
  std::string tornStart;            // its first bytes
};

// Reads a spool's lines as they come, in pieces of any size, keeping no more of them than
// the longest line a spool may hold.
class SpoolReader {
 public:
  void Feed(std::string_view piece);
  // `count` zero bytes, as a hole of a sparse file reads: no line feed among them, so they
  // belong to the line they stand in, which they make damaged.
  void FeedZeros(std::uint64_t count);
  // What the spool holds; the bytes after the last line feed are the torn line.
  SpoolContents Finish();

 private:
  void Line(std::string_view line, std::uint64_t length);
  void Damaged(std::string_view start, std::uint64_t length);

  SpoolContents contents_;
  std::unordered_map<std::uint64_t, std::size_t> indexOfSeq_;  // into contents_.waiting
  std::vector<bool> ended_;
  std::string partial_;              // the line read so far, up to kMaxSpoolLine bytes
  std::uint64_t partialLength_ = 0;  // its whole length so far
  std::uint64_t lineNumber_ = 0;
};

// Reads a whole spool's text (SpoolReader).
SpoolContents ParseSpool(std::string_view text);

}  // namespace tovrik
