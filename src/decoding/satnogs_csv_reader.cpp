#include "decoding/satnogs_csv_reader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "decoding/beacon_decoder.h"
#include "decoding/file_chunks.h"
#include "decoding/fixed_decimal.h"
#include "decoding/hex.h"

namespace tovrik {
namespace {

constexpr std::size_t kTimeLength = 19;        // "YYYY-MM-DD HH:MM:SS"
constexpr std::size_t kHexStart = 20;          // the frame starts at the 21st character
constexpr std::int64_t kProgressEvery = 4096;  // lines between progress reports

// Lines longer than this carry no frame we read; only their start is kept.
constexpr std::size_t kMaxKeptLine = 4096;

using ChunkSource =
    std::function<ReadResult(const std::function<bool(std::span<const std::uint8_t>)>&)>;

// Splits a byte stream into lines at LF, dropping the CR of a CR LF. Lines that stand
// whole in one chunk are handed on in place; longer lines keep their first kMaxKeptLine
// bytes, which hold everything a line can contribute.
class LineSplitter {
 public:
  template <typename OnLine>
  bool Feed(std::string_view chunk, OnLine&& onLine) {
    std::size_t pos = 0;
    while (pos < chunk.size()) {
      const void* lf = std::memchr(chunk.data() + pos, '\n', chunk.size() - pos);
      if (lf == nullptr) {
        Keep(chunk.substr(pos));
        return true;
      }
      const auto end = static_cast<std::size_t>(static_cast<const char*>(lf) - chunk.data());
      std::string_view line = chunk.substr(pos, end - pos);
      bool truncated = false;
      if (pending_) {
        Keep(line);
        line = carry_;
        truncated = truncated_;
      }
      if (!truncated && !line.empty() && line.back() == '\r') line.remove_suffix(1);
      const bool more = onLine(line);
      carry_.clear();
      pending_ = truncated_ = false;
      if (!more) return false;
      pos = end + 1;
    }
    return true;
  }

  // The stream ended: a last line without line end is a line too.
  template <typename OnLine>
  void Finish(OnLine&& onLine) {
    if (pending_) onLine(std::string_view(carry_));
    carry_.clear();
    pending_ = truncated_ = false;
  }

 private:
  void Keep(std::string_view part) {
    pending_ = true;
    const std::size_t room = kMaxKeptLine - carry_.size();
    if (part.size() > room) truncated_ = true;
    carry_.append(part.substr(0, std::min(room, part.size())));
  }

  std::string carry_;
  bool pending_ = false;
  bool truncated_ = false;
};

// Values of hex digits, -1 for any other character.
constexpr std::array<std::int8_t, 256> kHexDigit = [] {
  std::array<std::int8_t, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[c] = static_cast<std::int8_t>(HexDigitValue(static_cast<char>(c)));
  return table;
}();

// Two digits a byte, halves to even: hex fields of 91, 92 and 93 digits make 46 bytes.
bool HoldsBeacon(std::string_view hex) noexcept {
  return RoundHalfEven(static_cast<double>(hex.size()) / 2) == kBeaconLength;
}

// Decodes a line whose hex field holds a beacon; its receive time is the line's first 19
// characters.
void DecodeLineInto(std::string_view line, std::string_view hex, TelemetryRecord& record) {
  std::array<std::uint8_t, kBeaconLength> frame;
  for (std::size_t i = 0; i < kBeaconLength; ++i) {
    const std::string_view pair = hex.substr(2 * i, 2);  // a lone last digit stands alone
    const int hi = kHexDigit[static_cast<unsigned char>(pair[0])];
    const int lo = pair.size() == 2 ? kHexDigit[static_cast<unsigned char>(pair[1])] : -1;
    frame[i] = (hi | lo) >= 0 ? static_cast<std::uint8_t>(hi << 4 | lo)
                              : static_cast<std::uint8_t>(HexVal(pair));
  }
  DecodeBeaconInto(frame, line.substr(0, kTimeLength), record);
}

// Counts the line ends of a chunk.
std::uint64_t CountLineEnds(std::span<const std::uint8_t> chunk) noexcept {
  std::uint64_t count = 0;
  const std::uint8_t* p = chunk.data();
  const std::uint8_t* const end = p + chunk.size();
  while ((p = static_cast<const std::uint8_t*>(std::memchr(p, '\n', end - p))) != nullptr) {
    ++count;
    ++p;
  }
  return count;
}

ReadResult DecodeSatnogsSource(const ChunkSource& source, LoadState& state,
                               const Progress& progress) {
  // First pass: the line count, which is TotalRecords and numbers the progress reports.
  std::uint64_t lineEnds = 0;
  std::uint8_t lastByte = '\n';
  ReadResult counted = source([&](std::span<const std::uint8_t> chunk) {
    lineEnds += CountLineEnds(chunk);
    lastByte = chunk.back();
    return true;
  });
  if (!counted.opened || !counted.error.empty() || counted.bytes == 0) {
    state.TotalRecords = -1;
    counted.bytes = 0;
    return counted;
  }
  const std::uint64_t lines = lineEnds + (lastByte != '\n' ? 1 : 0);
  state.TotalRecords = static_cast<std::int32_t>(std::min<std::uint64_t>(lines, INT32_MAX));

  // Second pass: work the lines. They are worked in file order and the file's records are
  // then reversed, which gives the store the order of working from the last line to the
  // first; each record's receive time is its own line's.
  const std::size_t firstRecord = state.Records.size();
  try {
    if (lines < state.Records.max_size() - firstRecord) {
      state.Records.reserve(firstRecord + static_cast<std::size_t>(lines));
    }
  } catch (const std::bad_alloc&) {
    // No room to reserve: the store grows as it goes.
  }
  const auto lastIndex = static_cast<std::int64_t>(lines) - 1;
  std::int64_t index = 0;
  std::string firstLineTime;
  std::uint64_t beacons = 0;
  bool stopped = false;
  auto onLine = [&](std::string_view line) {
    if (index % kProgressEvery == 0 && progress &&
        !progress(std::max<std::int64_t>(lastIndex - index, 0))) {
      stopped = true;
      return false;
    }
    if (index == 0) firstLineTime.assign(line.substr(0, kTimeLength));
    const std::string_view hex = SatnogsHexField(line);
    if (HoldsBeacon(hex)) {
      DecodeLineInto(line, hex, state.Records.emplace_back());
      ++beacons;
    }
    ++index;
    return true;
  };
  LineSplitter splitter;
  ReadResult result;
  try {
    result = source([&](std::span<const std::uint8_t> chunk) {
      return splitter.Feed(
          std::string_view(reinterpret_cast<const char*>(chunk.data()), chunk.size()), onLine);
    });
    if (!stopped && result.opened && result.error.empty()) splitter.Finish(onLine);
  } catch (const std::bad_alloc&) {
    result.opened = true;
    result.error = kOutOfMemory;
  }
  result.cancelled = result.cancelled || stopped;
  std::reverse(state.Records.begin() + static_cast<std::ptrdiff_t>(firstRecord),
               state.Records.end());
  if (index > 0) state.LastRxTime = firstLineTime;  // the line worked last is the first
  result.frames = static_cast<std::uint64_t>(index);
  result.beacons = beacons;
  return result;
}

}  // namespace

std::string_view SatnogsHexField(std::string_view line) noexcept {
  if (line.size() <= kHexStart) return {};
  std::string_view hex = line.substr(kHexStart);
  const std::size_t bar = hex.find('|', 1);  // the next "|" after the field's first character
  if (bar != std::string_view::npos) hex = hex.substr(0, bar);
  return hex;
}

bool HandleSatnogsLine(std::string_view line, LoadState& state) {
  state.LastRxTime.assign(line.substr(0, kTimeLength));
  const std::string_view hex = SatnogsHexField(line);
  if (!HoldsBeacon(hex)) return false;
  DecodeLineInto(line, hex, state.Records.emplace_back());
  return true;
}

ReadResult DecodeSatnogsCsv(const std::filesystem::path& path, LoadState& state,
                            const Progress& progress) {
  return DecodeSatnogsSource([&path](const auto& consume) { return ReadFileChunks(path, consume); },
                             state, progress);
}

ReadResult DecodeSatnogsText(std::string_view text, LoadState& state, const Progress& progress) {
  return DecodeSatnogsSource(
      [text](const auto& consume) {
        ReadResult result;
        result.opened = true;
        result.bytes = text.size();
        if (!text.empty()) {
          result.cancelled = !consume(std::span<const std::uint8_t>(
              reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        }
        return result;
      },
      state, progress);
}

}  // namespace tovrik
