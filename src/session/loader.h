// Runs a load off the window's thread: the chosen reader over the files of the load in
// order, progress posted to the window now and then, the finished store handed over whole.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "decoding/load_state.h"
#include "session/load_plan.h"
#include "session/load_summary.h"

namespace tovrik {

struct LoadOutcome {
  LoadState state;
  QString lastReadFile;           // the last file that could be opened; empty when none could
  QList<FailedFile> failedFiles;  // the files not read whole, in reading order
};

class Loader : public QObject {
  Q_OBJECT

 public:
  // Progress goes out at once when a file starts, then at most once per this many
  // milliseconds.
  static constexpr int kProgressIntervalMs = 50;

  explicit Loader(QObject* parent = nullptr);
  ~Loader() override;

  // Reads `paths` in order into a fresh LoadState on a worker thread, each with its reader:
  // `kinds[i]` for `paths[i]` (as many as paths). Returns false, and does nothing, while a
  // load runs.
  bool Start(QStringList paths, QList<LoadKind> kinds);
  // Stops a running load and waits for its thread; it then emits nothing more.
  void Stop();
  bool running() const { return running_; }
  // The outcome of the load that emitted finished().
  LoadOutcome TakeOutcome() { return std::move(outcome_); }

 signals:
  void fileStarted(const QString& path);
  // The position in the file being read: the line index for a SatNOGS export (counting
  // down), the share of bytes read for a KISS log.
  void progress(const QString& text);
  void fileFailed(const tovrik::FailedFile& failure);
  void finished();

 private:
  void Run(std::uint64_t generation, QStringList paths, QList<LoadKind> kinds);
  template <typename F>
  void Post(std::uint64_t generation, F action);

  std::thread worker_;
  std::atomic<bool> stopRequested_ = false;
  std::uint64_t generation_ = 0;  // names the current load; posts of older loads are dropped
  bool running_ = false;
  LoadOutcome outcome_;
};

}  // namespace tovrik
