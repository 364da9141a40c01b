// Archiving the files of a load: see archive_import.h.
#include "archive/archive_import.h"

#include <algorithm>
#include <new>

#include "base/utc_time.h"
#include "decoding/backward_lines.h"
#include "decoding/beacon_sink.h"
#include "decoding/file_chunks.h"
#include "decoding/kiss_reader.h"
#include "decoding/load_state.h"
#include "decoding/satnogs_csv_reader.h"
#include "decoding/station_table.h"

namespace tovrik {
namespace {

// Length of the time prefix that is parsed and carried over from each export line.
constexpr std::size_t kTimeLength = 19;  // "YYYY-MM-DD HH:MM:SS" at the start of an export line

// Hands each beacon of a KISS log to the writer, filed under our station.
class WriterSink : public BeaconSink {
 public:
  WriterSink(ArchiveWriter& writer, std::uint32_t station) : writer_(writer), station_(station) {}

  // Once an Add fails, failed_ stays set and later beacons are dropped, since the transaction is
  // lost anyway.
  void OnBeacon(const DecodedBeacon& beacon) override {
    if (failed_) return;
    ArchivedBeacon row;
    std::copy_n(beacon.frame().begin(), row.frame.size(), row.frame.begin());
    row.rxMs = ArchiveRxMs(beacon.record, beacon.texts);
    row.station = station_;
    failed_ = !writer_.Add(row);
  }
  bool failed() const { return failed_; }

 private:
  ArchiveWriter& writer_;
  std::uint32_t station_;
  bool failed_ = false;
};

ReadResult ImportKiss(const std::filesystem::path& path, LoadState& state, ArchiveWriter& writer,
                      std::uint32_t ownStation, const std::function<bool()>& stop) {
  WriterSink sink(writer, ownStation);
  BeaconSink* const sinks[] = {&sink};
  ReadResult result = DecodeKissFile(
      path, state,
      [&](std::int64_t) {
        // Called between blocks. It returns false to stop decoding when a write has failed or the
        // caller asked to stop.
        state.ClearRecords();  // the archive has them; memory stays flat
        return !sink.failed() && !(stop && stop());
      },
      sinks);
  state.ClearRecords();
  // A failed write is reported as cancelled, which keeps the file from being committed.
  if (sink.failed()) result.cancelled = true;
  return result;
}

// An export's lines from the last to the first, as the reader works them.
ReadResult ImportSatnogs(const std::filesystem::path& path, LoadState& state, ArchiveWriter& writer,
                         const std::function<bool()>& stop) {
  std::string lastName;
  std::uint32_t lastStation = 0;
  bool failed = false;
  std::uint64_t lines = 0;
  std::uint64_t beacons = 0;
  std::string lastTime;
  const auto onLine = [&](std::string_view line) {
    ++lines;
    // The time is kept for every line, framed or not. Lines run backwards, so the last one kept is
    // the file's first line.
    lastTime.assign(line.substr(0, kTimeLength));
    ArchivedBeacon row;
    if (!SatnogsLineFrame(line, row.frame)) return true;
    const auto seconds = ParseRxTime(line.substr(0, kTimeLength));
    row.rxMs = seconds ? *seconds * 1000 : kNoRxTime;
    std::string_view name = SatnogsObserver(line);
    if (name.empty()) name = kSatnogsStation;
    name = name.substr(0, StationTable::kMaxNameLength);
    // The writer is asked for an id only when the observer differs from the previous framed
    // line's, so a run of one observer costs one lookup.
    if (lines == 1 || name != lastName) {
      const auto id = writer.Station(name);
      if (!id) {
        failed = true;
        return false;
      }
      lastName.assign(name);
      lastStation = *id;
    }
    row.station = lastStation;
    if (!writer.Add(row)) {
      failed = true;
      return false;
    }
    ++beacons;
    return true;
  };
  BackwardLineSplitter splitter;
  ReadResult result;
  try {
    result = ReadFileChunksBackwards(path, [&](std::span<const std::uint8_t> chunk) {
      const std::string_view block(reinterpret_cast<const char*>(chunk.data()), chunk.size());
      return splitter.Feed(block, onLine) && !(stop && stop());
    });
    // Finish hands over the line left at the file's start, but only when the whole file was read.
    if (result.ok()) splitter.Finish(onLine);
  } catch (const std::bad_alloc&) {
    result.opened = true;
    result.error = kOutOfMemory;
  }
  if (failed) result.cancelled = true;
  // frames counts every line worked, including lines that carry no beacon.
  result.frames = lines;
  result.beacons = beacons;
  // The next file of the load goes on from the line worked last, as the reader does.
  if (lines > 0) {
    state.LastRxTime = lastTime;
    // Export lines carry no milliseconds, so any left from a KISS log must not carry over.
    state.lastRxMillis.reset();
  }
  return result;
}

}  // namespace

std::int64_t ArchiveRxMs(std::string_view rxTime, std::optional<std::uint16_t> millis) noexcept {
  const auto seconds = ParseRxTime(rxTime);
  if (!seconds) return kNoRxTime;
  // Example: a parsed time of S seconds with 250 ms gives S×1000+250. Unknown milliseconds count
  // as 0.
  return *seconds * 1000 + millis.value_or(0);
}

std::string FileOrigin(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  // If the absolute path cannot be made, the path as given is used. Either way it is normalised,
  // so "x/./y/../p.kss" and "x/p.kss" give the same origin.
  return (ec ? path : absolute).lexically_normal().string();
}

std::string ImportText(std::string_view name, const FileImport& file) {
  return std::string(name) + ": " + std::to_string(file.read.beacons) + " beacons, " +
         std::to_string(file.added) + " new in the archive";
}

bool ImportFiles(Archive& archive, std::span<const ImportInput> inputs, std::string_view ownStation,
                 const OnFileImported& onFile, ArchiveError& error,
                 const std::function<bool()>& stop) {
  // One LoadState is shared by all the inputs, so the receive time reached in one file carries
  // over to the next.
  LoadState state;
  for (const ImportInput& input : inputs) {
    // A stop between files is not a failure: it returns true, and the files already done stay
    // committed.
    if (stop && stop()) return true;
    std::unique_ptr<ArchiveWriter> writer = archive.Begin(FileOrigin(input.path), error);
    if (!writer) return false;
    FileImport file;
    if (input.kind == InputKind::kKiss) {
      const auto station = writer->Station(ownStation);
      if (!station) {
        error = writer->error();
        return false;
      }
      file.read = ImportKiss(input.path, state, *writer, *station, stop);
    } else {
      file.read = ImportSatnogs(input.path, state, *writer, stop);
    }
    // The writer's error is checked before the read result, so an archive fault ends the whole
    // load even after a read that looked complete.
    if (writer->error()) {
      error = writer->error();
      return false;
    }
    if (file.read.ok()) {
      if (!writer->Commit()) {
        error = writer->error();
        return false;
      }
      file.archived = true;
      file.added = writer->added();
    }
    // Destroying an uncommitted writer rolls it back. onFile still hears of the file, with
    // archived left false.
    writer.reset();  // a file not read whole adds nothing
    if (onFile) onFile(input, file);
  }
  return true;
}

}  // namespace tovrik
