// Fuzzes the SatNOGS export reader: any text decodes without fault, the whole-text reader
// gives the same load as working its lines one by one, last to first, and the backward line
// splitter finds the same lines whatever the blocks it is fed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/backward_lines.h"
#include "decoding/satnogs_csv_reader.h"

namespace {

// The lines of `text`: split at LF, a CR before the LF or at the end of the text dropped, a
// last line without line end counted.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
  }
  return lines;
}

bool SameRecord(const tovrik::LoadState& aLoad, const tovrik::TelemetryRecord& a,
                const tovrik::LoadState& bLoad, const tovrik::TelemetryRecord& b) {
  return aLoad.RxTime(a) == bLoad.RxTime(b) && aLoad.Callsigns(a) == bLoad.Callsigns(b) &&
         a.ObcSeconds() == b.ObcSeconds() && a.Values == b.Values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovrik;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  LoadState whole;
  std::int64_t lastProgress = -1;
  const ReadResult result = DecodeSatnogsText(text, whole, [&](std::int64_t index) {
    if (index < 0) std::abort();
    lastProgress = index;
    return true;
  });
  if (!result.ok() || result.beacons != whole.RecordCount()) std::abort();

  const std::vector<std::string_view> lines = Lines(text);
  if (whole.TotalRecords != (lines.empty() ? -1 : static_cast<std::int32_t>(lines.size()))) {
    std::abort();
  }
  if (result.frames != lines.size() || (!lines.empty() && lastProgress < 0)) std::abort();
  LoadState oneByOne;
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    HandleSatnogsLine(*line, oneByOne);
  }
  if (oneByOne.RecordCount() != whole.RecordCount()) std::abort();
  if (!lines.empty() && oneByOne.LastRxTime != whole.LastRxTime) std::abort();
  for (std::size_t i = 0; i < whole.RecordCount(); ++i) {
    if (!SameRecord(whole, whole.Records[i], oneByOne, oneByOne.Records[i])) std::abort();
  }

  // The splitter fed backwards in blocks whose sizes the text's bytes give.
  BackwardLineSplitter splitter;
  std::vector<std::string> split;
  auto onLine = [&](std::string_view line) {
    split.emplace_back(line.substr(0, BackwardLineSplitter::kMaxKeptLine));
    return true;
  };
  for (std::size_t end = size, k = 0; end > 0; ++k) {
    const std::size_t block = std::min<std::size_t>(end, 1 + data[k % size] % 64);
    splitter.Feed(text.substr(end - block, block), onLine);
    end -= block;
  }
  splitter.Finish(onLine);
  if (split.size() != lines.size()) std::abort();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (split[lines.size() - 1 - i] != lines[i].substr(0, BackwardLineSplitter::kMaxKeptLine))
      std::abort();
  }
  return 0;
}
