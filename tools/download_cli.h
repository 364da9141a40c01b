// The command-line decoder's download from the SatNOGS DB (--download): the settings of
// conf.ini and the environment, the progress on standard error, and the new beacons as CSV
// with -o.
//   tovrik-decode --download -o new.csv
//   tovrik-decode: page 1: 25 frames, 25 new, reached 2024-03-10 08:01:12
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "archive_cli.h"
#include "export/csv_export.h"
#include "net/http_module.h"

namespace tovrik {

struct DownloadCliOptions {
  std::optional<std::int64_t> sinceMs, untilMs;
  std::optional<std::string> output;  // -o: "-" is standard output; none writes no CSV
  bool unique = false;
  CsvOptions csv;
};

// Downloads into the run's archive; `stopRequested`, polled while it runs, cancels it with
// what was archived kept. Returns the exit status: 0 when the range was walked (with or
// without frames), 1 when the token was refused, the download failed or stopped, or the CSV
// could not be written.
int RunDownload(const DownloadCliOptions& options, CliArchive& archive,
                const HttpClientFactory& http, std::FILE* out, std::FILE* err,
                const std::function<bool()>& stopRequested);

}  // namespace tovrik
