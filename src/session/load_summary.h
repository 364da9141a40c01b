// What the status line says when a load is in: which files gave how many beacons, or which
// could not be read, with the full list of files behind it for the tooltip.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>

namespace tovrik {

struct LoadSummary {
  QString text;    // «pass1.kss and 2 more files: 84 beacons», «no beacons found in p.kss»
  QString detail;  // every file of the load, one a line, those that failed marked
};

// `readFiles` were read (in reading order), `failedFiles` could not be; `beacons` in all.
// A failure comes first: «PATH could not be opened» names the last one that failed.
LoadSummary SummarizeLoad(const QStringList& readFiles, const QStringList& failedFiles,
                          std::size_t beacons);

}  // namespace tovrik
