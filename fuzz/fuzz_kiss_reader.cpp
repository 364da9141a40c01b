// Fuzzes the KISS log reader: any bytes decode without fault, the counts agree with the
// store, the latest receive time is empty or starts with a date-time (only a time frame's
// start counts), every record keeps at most 19 characters of it, and decoding in two pieces
// gives the same load as decoding at once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "decoding/kiss_reader.h"
#include "decoding/time_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovrik;
  const std::span<const std::uint8_t> bytes(data, size);
  LoadState whole;
  const ReadResult result = DecodeKissBytes(bytes, whole);
  if (!result.ok() || result.bytes != size) std::abort();
  if (result.beacons != whole.RecordCount() || result.beacons > result.frames) std::abort();
  const auto* latest = reinterpret_cast<const std::uint8_t*>(whole.LastRxTime.data());
  if (!whole.LastRxTime.empty() &&
      !StartsWithDateTime(std::span(latest, whole.LastRxTime.size()))) {
    std::abort();
  }
  for (const TelemetryRecord& record : whole.Records) {
    if (whole.RxTime(record).size() > TelemetryRecord::kMaxRxTimeLength) std::abort();
    (void)record.ObcTime(ObcTimeStyle::kFull);
  }

  LoadState pieces;
  KissStreamDecoder decoder(pieces);
  const std::size_t cut = size == 0 ? 0 : data[0] % size;
  decoder.Feed(bytes.first(cut));
  decoder.Feed(bytes.subspan(cut));
  decoder.Finish();
  if (decoder.beacons() != result.beacons || decoder.frames() != result.frames) std::abort();
  if (pieces.LastRxTime != whole.LastRxTime) std::abort();
  for (std::size_t i = 0; i < whole.RecordCount(); ++i) {
    const TelemetryRecord& a = whole.Records[i];
    const TelemetryRecord& b = pieces.Records[i];
    if (whole.RxTime(a) != pieces.RxTime(b) || whole.Callsigns(a) != pieces.Callsigns(b) ||
        a.ObcSeconds() != b.ObcSeconds() || a.Values != b.Values) {
      std::abort();
    }
  }
  return 0;
}
