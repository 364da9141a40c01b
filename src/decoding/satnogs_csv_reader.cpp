// The SatNOGS telemetry export reader: see satnogs_csv_reader.h.
#include "decoding/satnogs_csv_reader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "decoding/backward_lines.h"
#include "decoding/beacon_decoder.h"
#include "decoding/file_chunks.h"
#include "decoding/hex.h"

namespace tovrik {
namespace {

constexpr std::size_t kTimeLength = 19;        // "YYYY-MM-DD HH:MM:SS"
constexpr std::size_t kHexStart = 20;          // the frame starts at the 21st character
constexpr std::int64_t kProgressEvery = 4096;  // lines between progress reports

// The shortest line that holds a beacon: the time, the separator and 91 hex digits.
constexpr std::uint64_t kShortestBeaconLine = kHexStart + 91;

using ChunkSource = std::function<ReadResult(const ChunkConsumer&)>;

// Two digits a byte, halves to even: hex fields of 91, 92 and 93 digits make 46 bytes.
constexpr bool HoldsBeacon(std::string_view hex) noexcept {
  return hex.size() >= 2 * kBeaconLength - 1 && hex.size() <= 2 * kBeaconLength + 1;
}

// The bytes of a hex field that holds a beacon, each pair read as HexVal reads it (a lone
// last digit stands alone).
void FrameOfHex(std::string_view hex, std::span<std::uint8_t, kBeaconLength> frame) noexcept {
  if (PlainHexBytes(hex.substr(0, 2 * kBeaconLength), frame)) return;
  for (std::size_t i = 0; i < kBeaconLength; ++i)
    frame[i] = static_cast<std::uint8_t>(HexVal(hex.substr(2 * i, 2)));
}

// The common line: its hex field exactly 92 plain digits, then the line's end or a "|". Its
// frame is read without looking for the field's end first.
bool ReadPlainBeaconField(std::string_view line,
                          std::span<std::uint8_t, kBeaconLength> frame) noexcept {
  constexpr std::size_t kFieldEnd = kHexStart + 2 * kBeaconLength;
  return line.size() >= kFieldEnd && (line.size() == kFieldEnd || line[kFieldEnd] == '|') &&
         PlainHexBytes(line.substr(kHexStart, 2 * kBeaconLength), frame);
}

// Keeps a line's time as the latest: in place when it is as long as the one it replaces, as
// nearly every line's is.
void SetLastRxTime(std::string& last, std::string_view time) {
  if (time.size() == kTimeLength && last.size() == kTimeLength) {
    std::memcpy(last.data(), time.data(), kTimeLength);
  } else {
    last.assign(time);
  }
}

// The blanks that Trim takes off by default: space, tab, LF, VT, FF, CR.
constexpr bool IsBlank(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The last non-empty "|" field of what follows a line's hex field, trimmed of blanks.
std::string_view ObserverIn(std::string_view rest) noexcept {
  while (!rest.empty()) {
    const std::size_t bar = rest.rfind('|');
    std::string_view field = rest.substr(bar + 1);
    while (!field.empty() && IsBlank(field.back())) field.remove_suffix(1);
    while (!field.empty() && IsBlank(field.front())) field.remove_prefix(1);
    if (!field.empty()) return field;
    if (bar == std::string_view::npos || bar == 0) break;
    rest = rest.substr(0, bar);
  }
  return {};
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

// Counts the lines of a text in a pass of its own.
ReadResult CountLines(const ChunkSource& forward, std::uint64_t& lines) {
  std::uint64_t lineEnds = 0;
  std::uint8_t lastByte = '\n';
  const ReadResult counted = forward([&](std::span<const std::uint8_t> chunk) {
    lineEnds += CountLineEnds(chunk);
    lastByte = chunk.back();
    return true;
  });
  lines = lineEnds + (lastByte != '\n' ? 1 : 0);  // a last line without LF counts
  return counted;
}

// Works the lines of a text from the last to the first, reading it backwards: each record's
// receive time is its own line's, and the store gets them in the order they are worked.
ReadResult DecodeSatnogsSource(const ChunkSource& forward, const ChunkSource& backward,
                               std::uint64_t size, LoadState& state, const Progress& progress,
                               const LinesWorked& linesWorked) {
  std::optional<std::uint64_t> lines;
  if (progress) {  // the progress reports number the lines: count them first
    std::uint64_t count = 0;
    ReadResult counted = CountLines(forward, count);
    if (!counted.ok() || counted.bytes == 0) {
      state.TotalRecords = -1;
      counted.bytes = 0;
      return counted;
    }
    lines = count;
  }
  if (!linesWorked) ReserveRecords(state, lines.value_or(size / kShortestBeaconLine + 1));

  std::uint64_t worked = 0;
  std::uint64_t beacons = 0;
  bool stopped = false;
  auto onLine = [&](std::string_view line) {
    if (progress && worked % kProgressEvery == 0) {
      const auto index = static_cast<std::int64_t>(*lines) - 1 - static_cast<std::int64_t>(worked);
      if (!progress(std::max<std::int64_t>(index, 0))) {
        stopped = true;
        return false;
      }
    }
    if (HandleSatnogsLine(line, state)) ++beacons;
    ++worked;
    return true;
  };
  BackwardLineSplitter splitter;
  ReadResult result;
  try {
    result = backward([&](std::span<const std::uint8_t> chunk) {
      const std::string_view block(reinterpret_cast<const char*>(chunk.data()), chunk.size());
      if (!splitter.Feed(block, onLine)) return false;
      stopped = linesWorked && !linesWorked();
      return !stopped;
    });
    if (!stopped && result.ok()) {
      splitter.Finish(onLine);
      if (linesWorked && !stopped) linesWorked();
    }
  } catch (const std::bad_alloc&) {
    result.opened = true;
    result.error = kOutOfMemory;
  }
  result.cancelled = result.cancelled || stopped;
  if (!result.opened || (result.bytes == 0 && result.error.empty())) {
    state.TotalRecords = -1;
  } else {
    state.TotalRecords =
        static_cast<std::int32_t>(std::min<std::uint64_t>(lines.value_or(worked), INT32_MAX));
  }
  result.frames = worked;
  result.beacons = beacons;
  return result;
}

}  // namespace

std::string_view SatnogsHexField(std::string_view line) noexcept {
  if (line.size() <= kHexStart) return {};
  const std::string_view hex = line.substr(kHexStart);
  return hex.substr(0, hex.find('|'));
}

std::string_view SatnogsObserver(std::string_view line) noexcept {
  const std::string_view hex = SatnogsHexField(line);
  if (hex.empty()) return {};
  return ObserverIn(line.substr(kHexStart + hex.size()));
}

bool SatnogsLineFrame(std::string_view line,
                      std::span<std::uint8_t, kBeaconLength> frame) noexcept {
  const std::string_view hex = SatnogsHexField(line);
  if (!HoldsBeacon(hex)) return false;
  FrameOfHex(hex, frame);
  return true;
}

bool HandleSatnogsLine(std::string_view line, LoadState& state) {
  SetLastRxTime(state.LastRxTime, line.substr(0, kTimeLength));
  state.lastRxMillis.reset();
  std::array<std::uint8_t, kBeaconLength> frame;
  std::size_t hexLength = 2 * kBeaconLength;
  if (!ReadPlainBeaconField(line, frame)) {
    const std::string_view hex = SatnogsHexField(line);
    if (!HoldsBeacon(hex)) return false;
    FrameOfHex(hex, frame);
    hexLength = hex.size();
  }
  TelemetryRecord& record = state.Records.emplace_back();
  DecodeBeaconInto(frame, state.texts, record);
  record.SetRxTimeIndex(state.texts.rxTimes.Add(line.substr(0, kTimeLength)));
  const std::string_view observer = ObserverIn(line.substr(kHexStart + hexLength));
  record.SetStation(state.stations.IndexOf(observer.empty() ? kSatnogsStation : observer));
  return true;
}

ReadResult DecodeSatnogsCsv(const std::filesystem::path& path, LoadState& state,
                            const Progress& progress, const LinesWorked& linesWorked) {
  std::error_code ec;
  const std::uint64_t size = std::filesystem::file_size(path, ec);
  return DecodeSatnogsSource(
      [&path](const auto& consume) { return ReadFileChunks(path, consume); },
      [&path](const auto& consume) { return ReadFileChunksBackwards(path, consume); },
      ec ? 0 : size, state, progress, linesWorked);
}

ReadResult DecodeSatnogsText(std::string_view text, LoadState& state, const Progress& progress) {
  // In blocks from the end, as a file is read.
  const ChunkSource forward = [text](const auto& consume) {
    ReadResult result;
    result.opened = true;
    result.bytes = text.size();
    if (!text.empty()) {
      result.cancelled = !consume(std::span<const std::uint8_t>(
          reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    return result;
  };
  const ChunkSource backward = [text](const auto& consume) {
    ReadResult result;
    result.opened = true;
    for (std::size_t end = text.size(); end > 0 && !result.cancelled;) {
      const std::size_t start = end - std::min(end, kReadChunkSize);
      result.cancelled = !consume(std::span<const std::uint8_t>(
          reinterpret_cast<const std::uint8_t*>(text.data()) + start, end - start));
      result.bytes += end - start;
      end = start;
    }
    return result;
  };
  return DecodeSatnogsSource(forward, backward, text.size(), state, progress, {});
}

}  // namespace tovrik
