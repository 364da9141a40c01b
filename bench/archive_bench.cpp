// The mission archive with 1,000,000 beacons: importing a KISS log of them, opening them all
// as one load, the file's size per beacon, and (with TOVRIK_BENCH_PG_URL naming an empty
// PostgreSQL database) the sync to a team database.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive_import.h"
#include "archive/archive_load.h"
#include "archive/store/sqlite_archive.h"
#include "bench_beacons.h"

namespace tovrik {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kBeacons = 1'000'000;

// A folder of this run's own, removed at the end.
struct BenchFolder {
  BenchFolder()
      : path(fs::temp_directory_path() / ("tovrik-archive-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(path);
  }
  ~BenchFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

BenchFolder& Folder() {
  static BenchFolder folder;
  return folder;
}

// A KISS log of kBeacons beacons, each after a time frame of its own second.
const fs::path& KissLog() {
  static const fs::path file = [] {
    const fs::path path = Folder().path / "million.kss";
    std::ofstream out(path, std::ios::binary);
    std::string frame;
    for (std::uint32_t i = 0; i < kBeacons; ++i) {
      const std::int64_t t = 1'710'061'200 + i;  // from 2024-03-10 09:00:00 UTC
      const std::int64_t day = t / 86400, s = t % 86400;
      char time[32];
      // Days after 2024-03-10 are few enough to stay in 2024 (1,000,000 s < 12 days).
      std::snprintf(time, sizeof time, "2024-03-%02lld %02lld:%02lld:%02lld",
                    static_cast<long long>(10 + day - 19'792), static_cast<long long>(s / 3600),
                    static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
      frame.assign("\xC0\x00", 2);
      frame += time;
      frame += '\xC0';
      bench::AppendKissBeacon(frame, i);  // on-board time and values differ from every other's
      frame += '\xC0';
      out << frame;
    }
    return path;
  }();
  return file;
}

std::unique_ptr<Archive> Open(const fs::path& file) {
  ArchiveError error;
  auto archive = SqliteArchiveBackend().Open(file, {}, error);
  if (!archive) std::fprintf(stderr, "%s\n", error.text.c_str());
  return archive;
}

// The archive of the million, imported once for the benchmarks that read it.
const fs::path& FullArchive() {
  static const fs::path file = [] {
    const fs::path path = Folder().path / "full.sqlite";
    auto archive = Open(path);
    ArchiveError error;
    const std::vector<ImportInput> inputs{{KissLog(), InputKind::kKiss}};
    ImportFiles(*archive, inputs, "DL1ABC", {}, error);
    return path;
  }();
  return file;
}

void BM_ImportMillionBeacons(benchmark::State& state) {
  const std::vector<ImportInput> inputs{{KissLog(), InputKind::kKiss}};
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path file = Folder().path / "import.sqlite";
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
    auto archive = Open(file);
    state.ResumeTiming();
    ArchiveError error;
    std::uint64_t added = 0;
    if (!ImportFiles(
            *archive, inputs, "DL1ABC",
            [&](const ImportInput&, const FileImport& imported) { added = imported.added; },
            error) ||
        added != kBeacons) {
      state.SkipWithError(error.text.empty() ? "not every beacon was added" : error.text.c_str());
      return;
    }
    archive.reset();  // the journal is folded into the file
    state.PauseTiming();
    bytes = fs::file_size(file);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBeacons);
  state.counters["bytes_per_beacon"] = static_cast<double>(bytes) / kBeacons;
}
BENCHMARK(BM_ImportMillionBeacons)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_OpenMillionFromArchive(benchmark::State& state) {
  const fs::path& file = FullArchive();
  for (auto _ : state) {
    auto archive = Open(file);
    ArchiveLoad load;
    ArchiveError error;
    if (!ReadArchiveLoad(*archive, EverythingRange(), load, error) ||
        load.state.RecordCount() != kBeacons) {
      state.SkipWithError("the load is not the million");
      return;
    }
    benchmark::DoNotOptimize(load.state.Records.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBeacons);
}
BENCHMARK(BM_OpenMillionFromArchive)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Into an empty database: the first iteration copies everything, the later ones find every
// beacon there already.
void BM_SyncMillionToPostgres(benchmark::State& state) {
  const char* url = std::getenv("TOVRIK_BENCH_PG_URL");
  if (url == nullptr) {
    state.SkipWithError("TOVRIK_BENCH_PG_URL names no empty PostgreSQL database");
    return;
  }
  auto archive = Open(FullArchive());
  for (auto _ : state) {
    SyncCounts counts;
    ArchiveError error;
    if (!archive->SyncTo(url, {}, counts, error) || counts.sent != kBeacons) {
      state.SkipWithError(error.text.c_str());
      return;
    }
    state.counters["added"] = static_cast<double>(counts.added);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBeacons);
}
BENCHMARK(BM_SyncMillionToPostgres)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace tovrik

BENCHMARK_MAIN();
