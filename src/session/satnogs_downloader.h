// Downloads from the SatNOGS DB for the window: SatnogsDownload on a thread of its own, its
// progress and its result as Qt signals on the owner's thread. The HTTP module is loaded when
// the first download starts, the archive is opened on the download's thread, and neither
// Cancel nor the destructor waits for the network.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_provider.h"
#include "download/satnogs_download.h"
#include "net/http_module.h"

namespace tovrik {

// The name the load of a download goes by (the exports take it), after the dates of the range
// asked: "satnogs-db-2024-03-01_2024-03-10".
QString SatnogsDownloadName(const SatnogsDownloadProgress& totals);

// Where the downloads go: the window's archive.
struct SatnogsDownloaderSetup {
  std::shared_ptr<ArchiveProvider> provider;
  std::filesystem::path archiveFile;
  ArchiveOptions options;
};

class SatnogsDownloader : public QObject {
  Q_OBJECT

 public:
  explicit SatnogsDownloader(SatnogsDownloaderSetup setup, QObject* parent = nullptr);
  // Cancels a download that runs; its thread ends soon after (it finishes the page it
  // archives) and is waited for.
  ~SatnogsDownloader() override;

  // Where the HTTP clients come from from now on (tests run the client in their process).
  void SetHttpClients(HttpClientFactory http) { http_ = std::move(http); }

  // The end of the last range downloaded in full, read on the caller's thread with a
  // connection of its own; none before a first download, or when the archive is not there yet.
  std::optional<std::int64_t> LastDownloadedUntil(ArchiveError& error) const;

  // Starts downloading `request`; progressed follows for each page, then finished. False with
  // the reason when a download runs already or the HTTP module cannot be loaded.
  bool Start(SatnogsDownloadRequest request, QString* error);
  // Ends the download at once for the owner: finished follows now with kCancelled and the
  // totals heard so far; what the thread still says is dropped. What was archived stays.
  void Cancel();
  bool running() const { return current_ != nullptr; }

 signals:
  void progressed(const tovrik::SatnogsDownloadProgress& progress);
  void finished(std::shared_ptr<tovrik::SatnogsDownloadResult> result);

 private:
  struct Job;
  void Reap(bool all);

  const SatnogsDownloaderSetup setup_;
  HttpClientFactory http_;
  std::vector<std::unique_ptr<Job>> jobs_;  // the running one and cancelled ones still ending
  Job* current_ = nullptr;
  SatnogsDownloadProgress heard_;  // the current download's last progress
  std::uint64_t generation_ = 0;   // names the current download; news of others is dropped
};

}  // namespace tovrik
