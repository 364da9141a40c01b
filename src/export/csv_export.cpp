#include "export/csv_export.h"

#include <algorithm>

#include "decoding/channels.h"
#include "decoding/fixed_decimal.h"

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

CsvLineWriter::CsvLineWriter(const CsvOptions& options) : full_(options.full) {
  const int decimals = options.full ? 2 : 1;
  for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
    for (int raw = 0; raw < 256; ++raw) {
      std::string text = FormatFixed(ConvertChannel(channel, static_cast<std::uint8_t>(raw)),
                                     decimals, options.decimalSeparator);
      text += ';';
      ValueText& cell = values_[channel][static_cast<std::size_t>(raw)];
      cell.length = static_cast<std::uint8_t>(std::min(text.size(), cell.text.size()));
      std::copy_n(text.data(), cell.length, cell.text.data());
    }
  }
}

void CsvLineWriter::AppendLine(std::string& out, const TelemetryRecord& record) const {
  out.append(record.RxTime());
  out += ';';
  if (full_) {
    out.append(record.Callsigns());
    out += ';';
    out.append(record.ObcTime(ObcTimeStyle::kFull));
    out += ';';
  }
  for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
    const ValueText& cell = values_[channel][record.Values.raw[channel]];
    out.append(cell.text.data(), cell.length);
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
