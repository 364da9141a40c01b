#include "decode_cli.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <vector>

#include "decoding/kiss_reader.h"
#include "decoding/live_decoder.h"
#include "decoding/satnogs_csv_reader.h"
#include "export/csv_export.h"
#include "export/output_naming.h"
#include "tnc_client.h"

namespace tovrik {
namespace {

enum class InputFormat { kKiss, kCsv };

struct Options {
  std::optional<InputFormat> format;
  bool full = false;
  std::optional<std::string> output;
  std::vector<std::string> files;
  std::optional<TncAddress> connect;
  bool help = false;
};

bool ParseArguments(std::span<const std::string> args, Options& options, std::string& error) {
  bool onlyFiles = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
      options.files.push_back(arg);
    } else if (arg == "--") {
      onlyFiles = true;
    } else if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--full") {
      options.full = true;
    } else if (arg == "--format" || arg.starts_with("--format=")) {
      std::string value;
      if (arg == "--format") {
        if (++i == args.size()) {
          error = "--format needs a value";
          return false;
        }
        value = args[i];
      } else {
        value = arg.substr(9);
      }
      if (value == "kiss") {
        options.format = InputFormat::kKiss;
      } else if (value == "csv") {
        options.format = InputFormat::kCsv;
      } else {
        error = "unknown format '" + value + "'";
        return false;
      }
    } else if (arg == "--connect") {
      if (++i == args.size()) {
        error = "--connect needs HOST:PORT";
        return false;
      }
      options.connect = ParseTncAddress(args[i]);
      if (!options.connect) {
        error = "'" + args[i] + "' is not HOST:PORT";
        return false;
      }
    } else if (arg == "-o" || arg == "--output") {
      if (++i == args.size()) {
        error = arg + " needs a path";
        return false;
      }
      options.output = args[i];
    } else if (arg.starts_with("-o")) {
      options.output = arg.substr(2);
    } else {
      error = "unknown option '" + arg + "'";
      return false;
    }
  }
  if (options.connect) {
    if (!options.files.empty() || options.format || (options.output && *options.output != "-")) {
      error = "--connect takes no files and writes to standard output";
      return false;
    }
    return true;
  }
  if (!options.help && options.files.empty()) {
    error = "no input file";
    return false;
  }
  return true;
}

InputFormat FormatOf(const std::string& file) {
  std::string extension = std::filesystem::path(file).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".csv" ? InputFormat::kCsv : InputFormat::kKiss;
}

void WriteAll(std::FILE* out, const LoadState& state, const CsvOptions& csv) {
  std::string buffer = CsvHeader(csv);
  CsvLineWriter lines(csv);
  for (const TelemetryRecord& record : state.Records) {
    lines.AppendLine(buffer, record);
    if (buffer.size() >= (1u << 20)) {
      std::fwrite(buffer.data(), 1, buffer.size(), out);
      buffer.clear();
    }
  }
  std::fwrite(buffer.data(), 1, buffer.size(), out);
}

// Prints one line per beacon as it arrives, until stopped.
int RunLive(const TncAddress& address, const CsvOptions& csv, std::FILE* out, std::FILE* err,
            const std::function<bool()>& stopRequested) {
  const std::string header = CsvHeader(csv);
  std::fwrite(header.data(), 1, header.size(), out);
  std::fflush(out);
  LoadState state;
  CsvLineWriter lines(csv);
  std::string line;
  LiveDecoder decoder(state, [&](const TelemetryRecord& record, std::span<const std::uint8_t>) {
    line.clear();
    lines.AppendLine(line, record);
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
  });
  TncSessionHooks hooks;
  hooks.onBytes = [&](std::span<const std::uint8_t> bytes) {
    decoder.Feed(bytes);
    state.Records.clear();  // printed already; a long session keeps nothing
  };
  hooks.onConnectionLost = [&] { decoder.Restart(); };
  hooks.stopRequested = stopRequested;
  return RunTncSession(address, hooks, err) ? 0 : 1;
}

}  // namespace

int RunDecode(std::span<const std::string> args, std::FILE* out, std::FILE* err,
              std::string_view decimalSeparator, const std::function<bool()>& stopRequested) {
  Options options;
  std::string error;
  if (!ParseArguments(args, options, error)) {
    std::fprintf(err, "tovrik-decode: %s\n%.*s", error.c_str(),
                 static_cast<int>(kDecodeUsage.size()), kDecodeUsage.data());
    return 2;
  }
  if (options.help) {
    std::fwrite(kDecodeUsage.data(), 1, kDecodeUsage.size(), out);
    return 0;
  }
  CsvOptions csv;
  csv.full = options.full;
  csv.decimalSeparator = std::string(decimalSeparator);
  if (options.connect) return RunLive(*options.connect, csv, out, err, stopRequested);

  int status = 0;
  LoadState state;
  for (const std::string& file : options.files) {
    const InputFormat format = options.format.value_or(FormatOf(file));
    const ReadResult result =
        format == InputFormat::kCsv ? DecodeSatnogsCsv(file, state) : DecodeKissFile(file, state);
    if (!result.opened || !result.error.empty()) {
      std::fprintf(err, "tovrik-decode: %s could not be read: %s\n", file.c_str(),
                   result.error.c_str());
      status = 1;
      if (!result.opened) continue;
    }
    std::fprintf(err, "%s: %llu beacons\n", file.c_str(),
                 static_cast<unsigned long long>(result.beacons));
  }

  if (options.output == "-") {
    WriteAll(out, state, csv);
    if (std::fflush(out) != 0 || std::ferror(out)) {
      std::fprintf(err, "tovrik-decode: standard output could not be written\n");
      return 1;
    }
    return status;
  }
  const std::filesystem::path target = options.output
                                           ? std::filesystem::path(*options.output)
                                           : OutputPath(options.files.back(), kCsvSuffix);
  const WriteResult written = WriteCsvExport(target, state, csv);
  if (!written.ok) {
    std::fprintf(err, "tovrik-decode: %s could not be written: %s\n", target.c_str(),
                 written.error.c_str());
    return 1;
  }
  std::fprintf(err, "%s has been written (%zu beacons)\n", target.c_str(), state.RecordCount());
  return status;
}

}  // namespace tovrik
