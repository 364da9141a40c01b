// The CSV export of a load: see csv_export.h.
#include "export/csv_export.h"

#include <algorithm>
#include <cstring>

#include "base/number_format.h"
#include "decoding/channels.h"

namespace tovrik {
namespace {

// Every data line and the header end with CR LF.
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

std::string CsvHeader(const CsvOptions& options) {
  // The two extra leading columns in full mode match the fields that Write adds when `full_` is
  // set.
  std::string header = options.full ? "time;callsigns;obc time;" : "time;";
  for (const Channel& channel : kChannels) {
    header.append(channel.caption);
    header += ';';
  }
  header.append(kLineEnd);
  return header;
}

CsvLineWriter::CsvLineWriter(const CsvOptions& options) : full_(options.full) {
  // Each raw byte of each channel is converted once; full mode uses kValueDecimals, otherwise 1
  // decimal.
  const int decimals = options.full ? kValueDecimals : 1;
  for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
    for (int raw = 0; raw < 256; ++raw) {
      std::string text = FormatFixed(ConvertChannel(channel, static_cast<std::uint8_t>(raw)),
                                     decimals, options.decimalSeparator);
      text += ';';
      ValueText& cell = values_[channel][static_cast<std::size_t>(raw)];
      // A text longer than the 30-byte cell is cut at 30 bytes, and the cut includes its trailing
      // ";".
      cell.length = static_cast<std::uint8_t>(std::min(text.size(), cell.text.size()));
      std::copy_n(text.data(), cell.length, cell.text.data());
    }
  }
}

void CsvLineWriter::AppendLine(std::string& out, const TelemetryRecord& record,
                               const RecordTexts& texts) const {
  const std::size_t start = out.size();
  // Growing the string to the maximum first lets Write copy fixed sizes past the line's real end;
  // the second resize trims the string back to that end.
  out.resize(start + kMaxLineLength);
  char* const end = Write(out.data() + start, record, texts);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

char* CsvLineWriter::Write(char* p, const TelemetryRecord& record, const RecordTexts& texts) const {
  // The receive time lies in a 19-character array: copying all of it is a fixed-size move.
  const std::string_view rxTime = texts.RxTime(record);
  // Always copies kMaxRxTimeLength bytes but advances only by the text's real size; the next field
  // overwrites the extra bytes.
  std::memcpy(p, rxTime.data(), TelemetryRecord::kMaxRxTimeLength);
  p += rxTime.size();
  *p++ = ';';
  if (full_) {
    const std::string_view callsigns = texts.Callsigns(record);
    std::memcpy(p, callsigns.data(), callsigns.size());
    p += callsigns.size();
    *p++ = ';';
    const std::string obcTime = record.ObcTime(ObcTimeStyle::kFull);
    // The on-board time is capped at 19 characters, which keeps the line within kMaxLineLength.
    std::memcpy(p, obcTime.data(), std::min<std::size_t>(obcTime.size(), 19));
    p += std::min<std::size_t>(obcTime.size(), 19);
    *p++ = ';';
  }
  for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
    const ValueText& cell = values_[channel][record.Values.raw[channel]];
    // All 30 bytes of the cell are copied, then the pointer advances by `length`; this is why
    // kMaxLineLength leaves slack after the last field.
    std::memcpy(p, cell.text.data(), cell.text.size());  // a fixed size: one or two moves
    p += cell.length;
  }
  *p++ = '\r';
  *p++ = '\n';
  return p;
}

WriteResult WriteCsvExport(const std::filesystem::path& path, const LoadState& state,
                           const CsvOptions& options) {
  return WriteFileAtomically(path, [&](const auto& write) {
    // When a write fails, the producer just returns; the error WriteFileAtomically keeps still
    // marks the export as failed.
    if (!write(CsvHeader(options))) return;
    const CsvLineWriter lines(options);
    CsvBuffer buffer;
    for (const TelemetryRecord& record : state.Records) {
      if (!buffer.Add(lines, record, state.texts, write)) return;
    }
    // Writes the last, partly filled block.
    buffer.Flush(write);
  });
}

}  // namespace tovrik
