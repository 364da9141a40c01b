// The CSV export of a load: a header line and one line per record, fields each followed by
// ";", lines ended by CR LF, nothing quoted. Shared by the window and the command line.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "decoding/fixed_decimal.h"
#include "decoding/load_state.h"
#include "export/atomic_file.h"

namespace tovrik {

struct CsvOptions {
  bool full = false;  // also call signs and on-board time, values with 2 decimals
  std::string decimalSeparator = ".";
};

// "time;Batt Voltage;...;Battery Temperature;\r\n" (with --full, "time;callsigns;obc time;...").
std::string CsvHeader(const CsvOptions& options);

// Formats the records of a load as CSV lines, appending to a buffer.
class CsvLineWriter {
 public:
  explicit CsvLineWriter(const CsvOptions& options);
  void AppendLine(std::string& out, const TelemetryRecord& record);

 private:
  bool full_;
  FixedDecimalFormatter formatter_;
};

// Writes the whole export of `state` to `path` through a temporary file.
WriteResult WriteCsvExport(const std::filesystem::path& path, const LoadState& state,
                           const CsvOptions& options = {});

}  // namespace tovrik
