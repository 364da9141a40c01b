// Decoding throughput on large inputs made in memory: a beacon-dense KISS log and a SatNOGS
// export of at least 100 MB each, beside a bare memchr pass over the same KISS bytes (the
// floor for any KISS reader) and the CSV formatting of the decoded store.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench_beacons.h"
#include "decoding/duplicates.h"
#include "decoding/kiss_reader.h"
#include "decoding/satnogs_csv_reader.h"
#include "export/csv_export.h"

namespace tovrik {
namespace {

constexpr std::size_t kTargetBytes = 100u << 20;

// Beacons, each with a time frame before every tenth; escapes where the bytes need them.
const std::vector<std::uint8_t>& KissLog() {
  static const std::vector<std::uint8_t> log = [] {
    std::vector<std::uint8_t> out;
    out.reserve(kTargetBytes + 4096);
    for (std::uint32_t i = 0; out.size() < kTargetBytes; ++i)
      bench::AppendKissBeaconWithTimes(out, i);
    out.push_back(0xC0);
    return out;
  }();
  return log;
}

const std::string& SatnogsExport() {
  static const std::string text = [] {
    std::string out;
    out.reserve(kTargetBytes + 4096);
    for (std::uint32_t i = 0; out.size() < kTargetBytes; ++i) bench::AppendSatnogsLine(out, i);
    return out;
  }();
  return text;
}

void BM_MemchrFloor(benchmark::State& state) {
  const auto& log = KissLog();
  for (auto _ : state) {
    std::size_t fends = 0;
    const std::uint8_t* p = log.data();
    const std::uint8_t* const end = p + log.size();
    while ((p = static_cast<const std::uint8_t*>(std::memchr(p, 0xC0, end - p))) != nullptr) {
      ++fends;
      ++p;
    }
    benchmark::DoNotOptimize(fends);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}

void BM_KissDecode(benchmark::State& state) {
  const auto& log = KissLog();
  std::size_t beacons = 0, bytesPerBeacon = 0;
  for (auto _ : state) {
    LoadState load;
    DecodeKissBytes(log, load);
    beacons = load.RecordCount();
    bytesPerBeacon = load.Records.capacity() * sizeof(TelemetryRecord) / beacons;
    benchmark::DoNotOptimize(load.Records.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
  state.counters["beacons"] = static_cast<double>(beacons);
  state.counters["store_bytes_per_beacon"] = static_cast<double>(bytesPerBeacon);
}

void BM_SatnogsDecode(benchmark::State& state) {
  const auto& text = SatnogsExport();
  std::size_t beacons = 0;
  for (auto _ : state) {
    LoadState load;
    DecodeSatnogsText(text, load);
    beacons = load.RecordCount();
    benchmark::DoNotOptimize(load.Records.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["beacons"] = static_cast<double>(beacons);
}

// Decoding plus the CSV lines the command-line decoder writes, per input byte.
void BM_KissDecodeAndFormatCsv(benchmark::State& state) {
  const auto& log = KissLog();
  for (auto _ : state) {
    LoadState load;
    DecodeKissBytes(log, load);
    CsvLineWriter lines(CsvOptions{});
    std::string buffer;
    std::size_t written = 0;
    for (const auto& record : load.Records) {
      lines.AppendLine(buffer, record, load.texts);
      if (buffer.size() > (1u << 20)) {
        written += buffer.size();
        buffer.clear();
      }
    }
    benchmark::DoNotOptimize(written += buffer.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}

// Merging the duplicates of the KISS log's records (none repeats), as --unique and the plot
// over time do: a table as large as the load, read at random.
void BM_MergeDuplicates(benchmark::State& state) {
  LoadState load;
  DecodeKissBytes(KissLog(), load);
  for (auto _ : state) {
    const MergedRecords merged = MergeDuplicates(load.Records, load.texts);
    benchmark::DoNotOptimize(merged.kept.data());
  }
  state.counters["records"] = static_cast<double>(load.RecordCount());
}

BENCHMARK(BM_MemchrFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KissDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SatnogsDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KissDecodeAndFormatCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeDuplicates)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovrik

BENCHMARK_MAIN();
