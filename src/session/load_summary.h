// What the status line says when a load is in: which files gave how many beacons, or which
// could not be read, with the full list of files behind it for the tooltip.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>

namespace tovrik {

// A file of a load that failed: it could not be opened (no reason), or reading it stopped
// early for `reason` (a read error, running out of memory), its records so far kept.
struct FailedFile {
  QString path;
  QString reason;

  // «PATH could not be opened», «PATH could not be read: REASON».
  QString Text() const;
  friend bool operator==(const FailedFile&, const FailedFile&) = default;
};

struct LoadSummary {
  QString text;    // «pass1.kss and 2 more files: 84 beacons», «no beacons found in p.kss»
  QString detail;  // every file of the load, one a line, those that failed marked
};

// `readFiles` were read whole (in reading order), `failedFiles` were not; `beacons` in all.
// A failure comes first: the text names the last one that failed.
LoadSummary SummarizeLoad(const QStringList& readFiles, const QList<FailedFile>& failedFiles,
                          std::size_t beacons);

// What the status line says when a live session from `tnc` starts, and what it put aside: the
// beacons of the load shown before it, if any. «Live session from 127.0.0.1:8001, in place of
// pass3.kss and 1 more file: 90 beacons»; the detail lists those files.
LoadSummary SummarizeLiveStart(const QString& tnc, const QStringList& previousFiles,
                               std::size_t previousBeacons);

}  // namespace tovrik
