#include "export/csv_export.h"

#include "decoding/channels.h"

namespace tovrik {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kFlushAt = std::size_t{1} << 20;

}  // namespace

std::string CsvHeader(const CsvOptions& options) {
  std::string header = options.full ? "time;callsigns;obc time;" : "time;";
  for (const Channel& channel : kChannels) {
    header.append(channel.caption);
    header += ';';
  }
  header.append(kLineEnd);
  return header;
}

CsvLineWriter::CsvLineWriter(const CsvOptions& options)
    : full_(options.full), formatter_(options.full ? 2 : 1, options.decimalSeparator) {}

void CsvLineWriter::AppendLine(std::string& out, const TelemetryRecord& record) {
  out.append(record.RxTime());
  out += ';';
  if (full_) {
    out.append(record.Callsigns());
    out += ';';
    out.append(record.ObcTime(ObcTimeStyle::kFull));
    out += ';';
  }
  for (const double value : record.Values) {
    formatter_.Append(out, value);
    out += ';';
  }
  out.append(kLineEnd);
}

WriteResult WriteCsvExport(const std::filesystem::path& path, const LoadState& state,
                           const CsvOptions& options) {
  return WriteFileAtomically(path, [&](const auto& write) {
    std::string buffer = CsvHeader(options);
    buffer.reserve(kFlushAt + 256);
    CsvLineWriter lines(options);
    for (const TelemetryRecord& record : state.Records) {
      lines.AppendLine(buffer, record);
      if (buffer.size() >= kFlushAt) {
        if (!write(buffer)) return;
        buffer.clear();
      }
    }
    write(buffer);
  });
}

}  // namespace tovrik
