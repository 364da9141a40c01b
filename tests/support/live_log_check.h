// Decodes a stream live and reads the session's log back, for the rule that both give the
// same records: shared by the property test and the fuzz target.
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "decoding/kiss_encoder.h"
#include "decoding/kiss_reader.h"
#include "decoding/obc_time.h"

namespace tovrik::testing {

struct LiveAndLog {
  LoadState live;     // the records as decoded live
  LoadState fromLog;  // the records read back from the session's log
  std::vector<std::uint8_t> log;
};

// Feeds `stream` to a live decoder in random chunks, now and then losing the connection
// between two chunks; the clock gives a new second at every call.
inline LiveAndLog DecodeLiveAndReadBackTheLog(std::span<const std::uint8_t> stream,
                                              std::uint64_t seed) {
  LiveAndLog result;
  std::int64_t clockSeconds = 1893456000;  // 2030-01-01 00:00:00
  KissStreamDecoder decoder(result.live,
                            [&] { return FormatDateTime(CivilFromUnixSeconds(clockSeconds++)); });
  struct LogSink : BeaconSink {
    explicit LogSink(std::vector<std::uint8_t>& log) : log_(log) {}
    void OnBeacon(const DecodedBeacon& beacon) override { AppendKissFrame(log_, beacon.kissFrame); }
    void OnTimeFrame(FrameBytes frame) override { AppendKissFrame(log_, frame); }
    std::vector<std::uint8_t>& log_;
  } logSink(result.log);
  decoder.AddSink(logSink);
  std::mt19937_64 random(seed);
  const std::size_t largest = 1 + random() % 512;
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t size = std::min<std::size_t>(stream.size() - at, random() % (largest + 1));
    decoder.Feed(stream.subspan(at, size));
    at += size;
    if (random() % 16 == 0) decoder.Restart();
  }
  DecodeKissBytes(result.log, result.fromLog);
  return result;
}

// Record `a` of load `aLoad` and `b` of `bLoad`, texts compared through their loads.
inline bool SameRecord(const LoadState& aLoad, const TelemetryRecord& a, const LoadState& bLoad,
                       const TelemetryRecord& b) {
  return aLoad.RxTime(a) == bLoad.RxTime(b) && aLoad.Callsigns(a) == bLoad.Callsigns(b) &&
         a.ObcSeconds() == b.ObcSeconds() && a.Values == b.Values;
}

// Whether the log gave what the live decoding gave: the records and the latest receive time.
inline bool LogMatchesLive(const LiveAndLog& r) {
  if (r.live.RecordCount() != r.fromLog.RecordCount() || r.live.LastRxTime != r.fromLog.LastRxTime)
    return false;
  for (std::size_t i = 0; i < r.live.RecordCount(); ++i) {
    if (!SameRecord(r.live, r.live.Records[i], r.fromLog, r.fromLog.Records[i])) return false;
  }
  return true;
}

}  // namespace tovrik::testing
