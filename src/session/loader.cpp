// Runs a load off the window's thread: see loader.h.
#include "session/loader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <new>

#include "decoding/kiss_reader.h"
#include "decoding/satnogs_csv_reader.h"
#include "session/fs_path.h"

namespace tovrik {

Loader::Loader(QObject* parent) : QObject(parent) {}

Loader::~Loader() { Stop(); }

template <typename F>
void Loader::Post(std::uint64_t generation, F action) {
  // The action runs queued on the thread this object lives on, where generation_ is read. It runs
  // only if no Stop or newer Start has changed generation_ in the meantime.
  QMetaObject::invokeMethod(
      this,
      [this, generation, action = std::move(action)]() mutable {
        if (generation == generation_) action();
      },
      Qt::QueuedConnection);
}

bool Loader::Start(QStringList paths, QList<LoadKind> kinds) {
  // A length mismatch is refused before any state changes, as is a call while a load runs.
  if (running_ || kinds.size() != paths.size()) return false;
  running_ = true;
  stopRequested_ = false;
  // The generation is bumped before the thread starts, so every post of the new load carries the
  // current number.
  const std::uint64_t generation = ++generation_;
  worker_ =
      std::thread([this, generation, paths = std::move(paths), kinds = std::move(kinds)]() mutable {
        Run(generation, std::move(paths), std::move(kinds));
      });
  return true;
}

void Loader::Stop() {
  // The worker checks this flag between files and on each progress call; a false return from the
  // progress call asks the reader to stop.
  stopRequested_ = true;
  if (worker_.joinable()) worker_.join();
  // Bumping the generation after the join drops anything the worker already queued, its finished
  // post included. A Stop while nothing runs only bumps the number.
  ++generation_;
  running_ = false;
}

// On the worker thread: touches nothing of the object but the stop flag and Post.
void Loader::Run(std::uint64_t generation, QStringList paths, QList<LoadKind> kinds) {
  // The outcome is shared so the last posted lambda can carry it to the owner thread. outcome_ is
  // written only there.
  auto outcome = std::make_shared<LoadOutcome>();
  for (qsizetype i = 0; i < paths.size(); ++i) {
    const QString& path = paths[i];
    const LoadKind kind = kinds[i];
    if (stopRequested_) break;
    Post(generation, [this, path] { emit fileStarted(path); });

    const qint64 fileSize = QFileInfo(path).size();
    QElapsedTimer sinceReport;  // invalid until the first report, which goes out at once
    const Progress report = [&](std::int64_t position) {
      if (stopRequested_) return false;
      // A fresh, invalid timer makes the first call of each file post at once. Later calls post
      // only after kProgressIntervalMs has passed.
      if (!sinceReport.isValid() || sinceReport.elapsed() >= kProgressIntervalMs) {
        sinceReport.start();
        QString text = kind == LoadKind::kKiss ? KissProgressText(position, fileSize)
                                               : QString::number(position);
        Post(generation, [this, text = std::move(text)] { emit progress(text); });
      }
      return true;
    };

    const std::filesystem::path file = ToFsPath(path);
    ReadResult result;
    try {
      result = kind == LoadKind::kKiss ? DecodeKissFile(file, outcome->state, report)
                                       : DecodeSatnogsCsv(file, outcome->state, report);
    } catch (const std::bad_alloc&) {
      // Running out of memory counts as an opened file with a read error. The records decoded into
      // outcome->state so far are kept.
      result.opened = true;  // the records read so far stay
      result.error = kOutOfMemory;
    }
    // A stop during a file records no failure for that file.
    if (stopRequested_) break;
    if (result.opened) outcome->lastReadFile = path;
    if (!result.opened || !result.error.empty()) {
      FailedFile failure{path, QString::fromStdString(result.error)};
      // A file that never opened keeps no reason, so its Text reads "could not be opened".
      if (!result.opened) failure.reason.clear();
      outcome->failedFiles.append(failure);
      Post(generation, [this, failure] { emit fileFailed(failure); });
    }
  }
  Post(generation, [this, outcome] {
    outcome_ = std::move(*outcome);
    // This runs after Post was Run's last step, so the join only waits for the thread to return.
    if (worker_.joinable()) worker_.join();
    running_ = false;
    emit finished();
  });
}

}  // namespace tovrik
