// Archiving the files of a load: each file is read again with its reader and its beacons go
// into the archive in one transaction of their own, so that a file read twice adds nothing
// and a file that could not be read whole adds nothing either.
//   pass1.kss (60 beacons), read a second time -> 60 beacons, 0 new in the archive
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "archive/archive.h"
#include "decoding/input_kind.h"
#include "decoding/read_result.h"
#include "decoding/record_texts.h"
#include "decoding/telemetry_record.h"

namespace tovrik {

// A receive time as the archive keeps it: the milliseconds of "YYYY-MM-DD HH:MM:SS" (and
// the milliseconds after it, where known); kNoRxTime for any other text.
std::int64_t ArchiveRxMs(std::string_view rxTime, std::optional<std::uint16_t> millis) noexcept;
inline std::int64_t ArchiveRxMs(const TelemetryRecord& record, const RecordTexts& texts) noexcept {
  return ArchiveRxMs(texts.RxTime(record), record.RxMillis());
}

// The origin of a file's beacons: its absolute path.
std::string FileOrigin(const std::filesystem::path& path);

struct ImportInput {
  std::filesystem::path path;
  InputKind kind = InputKind::kKiss;
};

struct FileImport {
  ReadResult read;          // what the reader found: opened, error, beacons
  std::uint64_t added = 0;  // beacons new in the archive
  bool archived = false;    // its transaction was committed
};

// «pass1.kss: 60 beacons, 0 new in the archive»
std::string ImportText(std::string_view name, const FileImport& file);

using OnFileImported = std::function<void(const ImportInput&, const FileImport&)>;

// Archives `inputs` as one load, in order: the latest receive time of a KISS log carries over
// into the next file, as when the load is read. A KISS log's beacons are filed under
// `ownStation`, an export line's under its observer («SatNOGS» for a line without one).
// `onFile` hears of each file when it is done. Stops at the first fault of the archive,
// which goes to `error` (the file then adds nothing), and when `stop` returns true (polled
// between blocks; the file in progress adds nothing). False when the archive failed.
bool ImportFiles(Archive& archive, std::span<const ImportInput> inputs, std::string_view ownStation,
                 const OnFileImported& onFile, ArchiveError& error,
                 const std::function<bool()>& stop = {});

}  // namespace tovrik
