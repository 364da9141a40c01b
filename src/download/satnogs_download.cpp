// Downloading from the SatNOGS DB into the archive: see satnogs_download.h.
#include "download/satnogs_download.h"

namespace tovrik {

SatnogsDownload::SatnogsDownload(SatnogsDownloadRequest request, Archive& archive, HttpClient& http)
    : request_(std::move(request)), archive_(archive), http_(http) {}

SatnogsDownloadResult SatnogsDownload::Run(const Progress&) { return {}; }

void SatnogsDownload::Cancel() noexcept {
  cancelled_ = true;
  http_.Cancel();
}

std::optional<std::int64_t> LastDownloadedUntil(Archive&, ArchiveError&) { return std::nullopt; }

}  // namespace tovrik
