// The CSV export of a load: a header line and one line per record, fields each followed by
// ";", lines ended by CR LF, nothing quoted. Shared by the window and the command line.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/atomic_file.h"
#include "decoding/channels.h"
#include "decoding/load_state.h"

namespace tovrik {

struct CsvOptions {
  bool full = false;  // also call signs and on-board time, values with 2 decimals
  std::string decimalSeparator = ".";
};

// "time;Batt Voltage;...;Battery Temperature;\r\n" (with --full, "time;callsigns;obc time;...").
std::string CsvHeader(const CsvOptions& options);

// Formats the records of a load as CSV lines, appending to a buffer. Each channel has 256
// possible values, so their texts are formatted once, when the writer is made.
class CsvLineWriter {
 public:
  // The most a line takes, with room for the fixed-size copies Write makes.
  static constexpr std::size_t kMaxLineLength = 384;

  explicit CsvLineWriter(const CsvOptions& options);
  // `texts` are those of the record's load.
  void AppendLine(std::string& out, const TelemetryRecord& record, const RecordTexts& texts) const;
  // Writes the line at `out`, which has room for kMaxLineLength bytes; returns its end.
  char* Write(char* out, const TelemetryRecord& record, const RecordTexts& texts) const;

 private:
  struct ValueText {
    std::array<char, 30> text{};
    std::uint8_t length = 0;
  };
  bool full_;
  std::array<std::array<ValueText, 256>, kChannelCount> values_;
};

// Collects CSV lines in a block of about a megabyte and hands each full block on.
class CsvBuffer {
 public:
  CsvBuffer() : block_(kBlock + CsvLineWriter::kMaxLineLength) {}

  // Adds the record's line; false when handing on a full block failed.
  template <typename Write>
  bool Add(const CsvLineWriter& lines, const TelemetryRecord& record, const RecordTexts& texts,
           const Write& write) {
    end_ =
        static_cast<std::size_t>(lines.Write(block_.data() + end_, record, texts) - block_.data());
    return end_ < kBlock || Flush(write);
  }

  template <typename Write>
  bool Flush(const Write& write) {
    const bool ok = end_ == 0 || write(std::string_view(block_.data(), end_));
    end_ = 0;
    return ok;
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::vector<char> block_;
  std::size_t end_ = 0;
};

// Writes the whole export of `state` to `path` through a temporary file.
WriteResult WriteCsvExport(const std::filesystem::path& path, const LoadState& state,
                           const CsvOptions& options = {});

}  // namespace tovrik
