// Downloads from the SatNOGS DB for the window: see satnogs_downloader.h.
#include "session/satnogs_downloader.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

#include "base/utc_time.h"

namespace tovrik {
namespace {

QString DateText(std::int64_t ms) {
  // Integer division truncates toward zero, so negative times are rounded down by hand. -1 ms
  // gives -((1 + 999) / 1000) = -1 s, and -1001 ms gives -2 s, so the date is that of the second
  // holding ms.
  const std::int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  return QString::fromStdString(FormatDate(CivilFromUnixSeconds(seconds)));
}

}  // namespace

QString SatnogsDownloadName(const SatnogsDownloadProgress& totals) {
  return QStringLiteral("satnogs-db-%1_%2").arg(DateText(totals.fromMs), DateText(totals.toMs));
}

// One download's thread and what another thread may reach of it while it runs.
struct SatnogsDownloader::Job {
  // The mutex guards cancelled, download and http between the owner thread's Cancel and the
  // download thread.
  std::mutex mutex;
  bool cancelled = false;
  SatnogsDownload* download = nullptr;  // while it runs
  std::unique_ptr<HttpClient> http;     // until the thread is done with it
  // The thread sets this as its last step, after its final post, so Reap can join it without a
  // long wait.
  std::atomic<bool> done{false};
  std::thread thread;

  // Under the lock, the download and the client cannot be unset or destroyed while they are
  // cancelled. If the thread has not yet registered its download, the flag makes it skip the run.
  void Cancel() {
    const std::lock_guard lock(mutex);
    cancelled = true;
    if (download != nullptr) download->Cancel();
    if (http) http->Cancel();
  }
};

SatnogsDownloader::SatnogsDownloader(SatnogsDownloaderSetup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), http_(ModuleHttpClients()) {}

SatnogsDownloader::~SatnogsDownloader() {
  // Clearing current_ first lets Reap(true) join every job, the running one included, after all
  // have been cancelled.
  current_ = nullptr;
  for (const auto& job : jobs_) job->Cancel();
  Reap(true);
}

void SatnogsDownloader::Reap(bool all) {
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    Job& job = **it;
    // The current job is never joined here. Other jobs are joined once done, or all of them when
    // `all` is set.
    if (&job != current_ && (all || job.done)) {
      job.thread.join();
      it = jobs_.erase(it);
    } else {
      ++it;
    }
  }
}

std::optional<std::int64_t> SatnogsDownloader::LastDownloadedUntil(ArchiveError& error) const {
  ArchiveOptions options = setup_.options;
  // create is off, so asking never makes an archive file.
  options.create = false;
  const std::shared_ptr<Archive> archive =
      setup_.provider->Open(setup_.archiveFile, options, error);
  if (!archive) {
    // A missing archive is no error: the error is cleared and nullopt is returned.
    if (error.fault == ArchiveFault::kMissing) error = {};  // nothing downloaded yet
    return std::nullopt;
  }
  return tovrik::LastDownloadedUntil(*archive, error);
}

bool SatnogsDownloader::Start(SatnogsDownloadRequest request, QString* error) {
  if (running()) {
    if (error != nullptr) *error = tr("A download runs already");
    return false;
  }
  // Cancelled jobs whose threads have finished are joined and dropped before another starts.
  Reap(false);
  std::string reason;
  // With no factory set, there is no client and the reason stays empty.
  std::unique_ptr<HttpClient> client = http_ ? http_(reason) : nullptr;
  if (!client) {
    if (error != nullptr)
      *error = tr("The download cannot start: %1").arg(QString::fromStdString(reason));
    return false;
  }
  auto job = std::make_unique<Job>();
  job->http = std::move(client);
  Job* raw = job.get();
  const std::uint64_t generation = ++generation_;
  // heard_ restarts empty, so a cancel before the first page reports zero new frames.
  heard_ = {};
  // The thread says what happens through this object's thread; once the download is no
  // longer the current one, that is dropped.
  const auto post = [this, generation](auto what) {
    QMetaObject::invokeMethod(
        this,
        [this, generation, what = std::move(what)] {
          // News is dropped once a Cancel or a later Start has changed the generation, or once
          // current_ is cleared.
          if (generation == generation_ && current_ != nullptr) what();
        },
        Qt::QueuedConnection);
  };
  // raw stays valid for the thread's whole life, because its Job stays in jobs_ until the thread
  // is joined.
  raw->thread = std::thread([this, raw, post, setup = setup_, request = std::move(request)] {
    auto result = std::make_shared<SatnogsDownloadResult>();
    ArchiveError archiveError;
    std::shared_ptr<Archive> archive =
        setup.provider->Open(setup.archiveFile, setup.options, archiveError);
    if (!archive) {
      result->message = archiveError.text;
    } else {
      SatnogsDownload download(request, *archive, *raw->http);
      bool cancelled = false;
      {
        const std::lock_guard lock(raw->mutex);
        cancelled = raw->cancelled;
        // Taking the lock here means a concurrent Cancel either sees this download or has already
        // set the flag.
        if (!cancelled) raw->download = &download;
      }
      if (cancelled) {
        result->end = SatnogsDownloadEnd::kCancelled;
      } else {
        *result = download.Run([&post, this](const SatnogsDownloadProgress& progress) {
          post([this, progress] {
            heard_ = progress;
            emit progressed(progress);
          });
        });
        const std::lock_guard lock(raw->mutex);
        // The download is unregistered before it is destroyed at the end of this block, so Cancel
        // never reaches a dead object.
        raw->download = nullptr;
      }
      archive.reset();
    }
    {
      const std::lock_guard lock(raw->mutex);
      // The client is released under the lock, since Cancel may be calling http->Cancel.
      raw->http.reset();
    }
    // If still current, the final post clears current_, so running() turns false before finished
    // is emitted.
    post([this, result] {
      current_ = nullptr;
      emit finished(result);
    });
    raw->done = true;
  });
  current_ = raw;
  jobs_.push_back(std::move(job));
  return true;
}

void SatnogsDownloader::Cancel() {
  // Nothing happens when no download is current.
  if (current_ == nullptr) return;
  current_->Cancel();
  current_ = nullptr;
  // finished is emitted here, synchronously; the new generation drops whatever the thread still
  // posts, its own finished included. The job stays in jobs_ until a Reap joins it.
  ++generation_;
  auto result = std::make_shared<SatnogsDownloadResult>();
  result->end = SatnogsDownloadEnd::kCancelled;
  result->message = "the download was cancelled; " + GroupedCount(heard_.newBeacons) +
                    " new frames archived so far are kept";
  result->totals = heard_;
  emit finished(result);
}

}  // namespace tovrik
