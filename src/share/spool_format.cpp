// The lines of a sharing spool: see spool_format.h.
#include "share/spool_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <optional>
#include <unordered_map>

namespace tovrik {
namespace {

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

std::string WithChecksum(std::string line) {
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", Crc32(line));
  line += ' ';
  line.append(crc, 8);
  line += '\n';
  return line;
}

std::optional<std::uint64_t> ParseSeq(std::string_view text) {
  std::uint64_t value = 0;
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

}  // namespace

std::uint32_t Crc32(std::string_view bytes) noexcept {
  std::uint32_t c = 0xFFFFFFFFu;
  for (char b : bytes) c = kCrcTable[(c ^ static_cast<std::uint8_t>(b)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

bool IsSpoolableBody(std::string_view body) noexcept {
  return !body.empty() && std::all_of(body.begin(), body.end(), [](char c) {
    return static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) < 0x7F;
  });
}

std::string SpoolRecordLine(std::uint64_t seq, std::string_view body) {
  return WithChecksum("B " + std::to_string(seq) + " " + std::string(body));
}

std::string SpoolDoneLine(std::uint64_t seq, SpoolAnswer answer) {
  return WithChecksum("D " + std::to_string(seq) + " " + static_cast<char>(answer));
}

SpoolContents ParseSpool(std::string_view text) {
  SpoolContents contents;
  std::unordered_map<std::uint64_t, std::size_t> indexOfSeq;  // into `records`
  std::vector<SpoolEntry> records;
  std::vector<bool> answered;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
    contents.wholeBytes = end + 1;
    const std::string_view line = text.substr(start, end - start);
    const std::size_t lastBlank = line.rfind(' ');
    std::uint32_t crc = 0;
    const bool checked =
        lastBlank != std::string_view::npos && line.size() - lastBlank - 1 == 8 &&
        std::from_chars(line.data() + lastBlank + 1, line.data() + line.size(), crc, 16).ptr ==
            line.data() + line.size() &&
        crc == Crc32(line.substr(0, lastBlank));
    std::string_view parts[3];
    const std::string_view content = checked ? line.substr(0, lastBlank) : std::string_view();
    std::optional<std::uint64_t> seq;
    if (checked && content.starts_with("B ") && SplitFields(content.substr(2), parts, 2) &&
        (seq = ParseSeq(parts[0])) && IsSpoolableBody(parts[1])) {
      if (indexOfSeq.emplace(*seq, records.size()).second) {
        records.push_back({*seq, std::string(parts[1])});
        answered.push_back(false);
      }
    } else if (checked && content.starts_with("D ") && SplitFields(content.substr(2), parts, 2) &&
               (seq = ParseSeq(parts[0])) && (parts[1] == "A" || parts[1] == "R")) {
      if (const auto it = indexOfSeq.find(*seq); it != indexOfSeq.end())
        answered[it->second] = true;
    } else {
      ++contents.damagedLines;
      continue;
    }
    contents.lastSeq = std::max(contents.lastSeq, *seq);
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!answered[i]) contents.waiting.push_back(std::move(records[i]));
  }
  return contents;
}

}  // namespace tovrik
