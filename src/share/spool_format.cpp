// The lines of a sharing spool: see spool_format.h.
#include "share/spool_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <optional>

namespace tovrik {
namespace {

// Each entry is what eight one-bit steps of the CRC make of that byte value, so Crc32 below can
// take a whole byte per lookup.
constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

// The bytes of a damaged line kept to be set aside.
constexpr std::size_t kDamagedStart = 200;

// The checksum covers the whole line as given, before the blank added here, which is exactly what
// CheckedContent recomputes on reading.
std::string WithChecksum(std::string line) {
  char crc[9];
  // The buffer has nine bytes so snprintf has room for its terminating zero; only the eight digits
  // are appended.
  std::snprintf(crc, sizeof crc, "%08x", Crc32(line));
  line += ' ';
  line.append(crc, 8);
  line += '\n';
  return line;
}

std::optional<std::uint64_t> ParseSeq(std::string_view text) {
  std::uint64_t value = 0;
  // Leading zeros are refused, so "007" and even "0" fail and no line can carry sequence 0;
  // nineteen digits always fit in 64 bits.
  if (text.empty() || text.size() > 19 || text.front() == '0') return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Splits "a b c" at single blanks into exactly `count` parts.
bool SplitFields(std::string_view line, std::string_view* parts, std::size_t count) {
  for (std::size_t i = 0; i + 1 < count; ++i) {
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return false;
    parts[i] = line.substr(0, blank);
    line.remove_prefix(blank + 1);
  }
  parts[count - 1] = line;
  return line.find(' ') == std::string_view::npos;
}

// The line before its checksum, when the checksum is right.
std::optional<std::string_view> CheckedContent(std::string_view line) {
  const std::size_t lastBlank = line.rfind(' ');
  std::uint32_t crc = 0;
  // Only an eight-character field after the last blank can be a checksum; anything else makes the
  // line damaged.
  if (lastBlank == std::string_view::npos || line.size() - lastBlank - 1 != 8) return std::nullopt;
  const auto [end, ec] =
      std::from_chars(line.data() + lastBlank + 1, line.data() + line.size(), crc, 16);
  if (ec != std::errc() || end != line.data() + line.size()) return std::nullopt;
  const std::string_view content = line.substr(0, lastBlank);
  if (crc != Crc32(content)) return std::nullopt;
  return content;
}

bool IsMark(std::string_view text) {
  return text.size() == 1 && (text[0] == static_cast<char>(SpoolMark::kAccepted) ||
                              text[0] == static_cast<char>(SpoolMark::kRefused) ||
                              text[0] == static_cast<char>(SpoolMark::kSetAside) ||
                              text[0] == static_cast<char>(SpoolMark::kSameAsWaiting));
}

}  // namespace

std::uint32_t Crc32(std::string_view bytes) noexcept {
  std::uint32_t c = 0xFFFFFFFFu;
  // The register starts as all ones and is complemented at the end; each byte is folded in through
  // one table lookup.
  for (char b : bytes) c = kCrcTable[(c ^ static_cast<std::uint8_t>(b)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

bool IsSpoolableBody(std::string_view body) noexcept {
  // The blank itself is refused as well, because it separates the fields of a line.
  return !body.empty() && std::all_of(body.begin(), body.end(), [](char c) {
    return static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) < 0x7F;
  });
}

std::string SpoolRecordLine(std::uint64_t seq, std::string_view url, std::string_view body) {
  // An empty url writes the two-field "B" form, which Line reads back with an empty url.
  if (url.empty()) return WithChecksum("B " + std::to_string(seq) + " " + std::string(body));
  return WithChecksum("Q " + std::to_string(seq) + " " + std::string(url) + " " +
                      std::string(body));
}

std::string SpoolDoneLine(std::uint64_t seq, SpoolMark mark) {
  return WithChecksum("D " + std::to_string(seq) + " " + static_cast<char>(mark));
}

void SpoolReader::Feed(std::string_view piece) {
  while (!piece.empty()) {
    const std::size_t feed = piece.find('\n');
    const std::string_view part = piece.substr(0, feed);
    // Only kMaxSpoolLine + 1 bytes of a line are kept, which is enough to tell an over-long one,
    // while partialLength_ counts every byte. A line split across pieces waits here for the next
    // piece or for Finish.
    if (partial_.size() < kMaxSpoolLine + 1) {
      partial_.append(part.substr(0, kMaxSpoolLine + 1 - partial_.size()));
    }
    partialLength_ += part.size();
    if (feed == std::string_view::npos) return;
    piece.remove_prefix(feed + 1);
    ++lineNumber_;
    // The line feed is counted, so wholeBytes ends just after it; Adopt cuts a torn tail back to
    // this length.
    contents_.wholeBytes += partialLength_ + 1;
    std::string_view line = partial_;
    std::uint64_t length = partialLength_;
    // The carriage return is dropped only when the whole line is held; the kept start of an
    // over-long line does not end at its real end.
    if (line.ends_with('\r') && length == line.size()) {
      line.remove_suffix(1);  // CR LF
      --length;
    }
    if (length > kMaxSpoolLine) {
      Damaged(line, length);
    } else {
      Line(line, length);
    }
    partial_.clear();
    partialLength_ = 0;
  }
}

void SpoolReader::FeedZeros(std::uint64_t count) {
  const std::uint64_t room =
      kMaxSpoolLine + 1 - std::min<std::uint64_t>(kMaxSpoolLine + 1, partial_.size());
  // Only as many zeros as there is room for are stored, but the counted length grows by all of
  // count.
  partial_.append(static_cast<std::size_t>(std::min(count, room)), '\0');
  partialLength_ += count;
}

void SpoolReader::Line(std::string_view line, std::uint64_t length) {
  std::string_view parts[4];
  std::optional<std::uint64_t> seq;
  // Only a line whose checksum and every field pass becomes a beacon or an end. A second beacon
  // with a sequence already seen is skipped, so the first one stays. An end for an unknown or
  // already ended sequence changes nothing but lastSeq.
  const std::optional<std::string_view> content = CheckedContent(line);
  if (content && content->starts_with("Q ") && SplitFields(content->substr(2), parts, 3) &&
      (seq = ParseSeq(parts[0])) && IsSpoolableBody(parts[1]) && IsSpoolableBody(parts[2])) {
    if (indexOfSeq_.emplace(*seq, contents_.waiting.size()).second) {
      contents_.waiting.push_back({*seq, std::string(parts[1]), std::string(parts[2])});
      ended_.push_back(false);
    }
  } else if (content && content->starts_with("B ") && SplitFields(content->substr(2), parts, 2) &&
             (seq = ParseSeq(parts[0])) && IsSpoolableBody(parts[1])) {
    if (indexOfSeq_.emplace(*seq, contents_.waiting.size()).second) {
      contents_.waiting.push_back({*seq, std::string(), std::string(parts[1])});
      ended_.push_back(false);
    }
  } else if (content && content->starts_with("D ") && SplitFields(content->substr(2), parts, 2) &&
             (seq = ParseSeq(parts[0])) && IsMark(parts[1])) {
    if (const auto it = indexOfSeq_.find(*seq); it != indexOfSeq_.end() && !ended_[it->second]) {
      ended_[it->second] = true;
      SpoolEntry& ended = contents_.waiting[it->second];
      // Swapping with an empty string frees the memory, which clear() would keep.
      std::string().swap(ended.url);  // only what still waits is held
      std::string().swap(ended.body);
    }
  } else {
    Damaged(line, length);
    return;
  }
  // seq is set in every branch that reaches here, since the damaged branch returns.
  contents_.lastSeq = std::max(contents_.lastSeq, *seq);
}

void SpoolReader::Damaged(std::string_view start, std::uint64_t length) {
  ++contents_.damagedLines;
  std::vector<DamagedRun>& runs = contents_.damaged;
  if (!runs.empty() && runs.back().firstLine + runs.back().lines == lineNumber_) {
    ++runs.back().lines;
    runs.back().bytes += length;
    return;
  }
  runs.push_back({lineNumber_, 1, length, std::string(start.substr(0, kDamagedStart))});
}

SpoolContents SpoolReader::Finish() {
  // Whatever follows the last line feed is the torn line.
  contents_.tornBytes = partialLength_;
  contents_.tornStart = partial_.substr(0, kDamagedStart);
  partial_.clear();
  partialLength_ = 0;
  std::vector<SpoolEntry> waiting;
  // Beacons with an end are dropped here; the rest keep the order they were written in.
  for (std::size_t i = 0; i < contents_.waiting.size(); ++i) {
    if (!ended_[i]) waiting.push_back(std::move(contents_.waiting[i]));
  }
  contents_.waiting = std::move(waiting);
  indexOfSeq_.clear();
  ended_.clear();
  // contents_ is moved out, so a reader serves one spool; ParseSpool makes a new one each time.
  return std::move(contents_);
}

SpoolContents ParseSpool(std::string_view text) {
  SpoolReader reader;
  reader.Feed(text);
  return reader.Finish();
}

}  // namespace tovrik
