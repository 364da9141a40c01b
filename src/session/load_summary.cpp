// What the status line says when a load is in: see load_summary.h.
#include "session/load_summary.h"

#include <QFileInfo>

namespace tovrik {
namespace {

// «pass1.kss», «pass1.kss and 1 more file», «pass1.kss and 2 more files».
QString FilesText(const QStringList& files) {
  // files.front() needs at least one file; both callers check for an empty list first. Only the
  // name part is kept, so ["/d/a.kss", "/d/b.kss", "/d/c.kss"] gives "a.kss and 2 more files", and
  // one file gives just "a.kss".
  const QString first = QFileInfo(files.front()).fileName();
  const qsizetype more = files.size() - 1;
  if (more == 0) return first;
  return QStringLiteral("%1 and %2 more %3")
      .arg(first)
      .arg(more)
      .arg(more == 1 ? QStringLiteral("file") : QStringLiteral("files"));
}

}  // namespace

QString FailedFile::Text() const {
  // An empty reason marks a file that never opened, since the loader clears the reason in that
  // case. Any other failure is a read that stopped with a cause.
  if (reason.isEmpty()) return path + QStringLiteral(" could not be opened");
  return path + QStringLiteral(" could not be read: ") + reason;
}

LoadSummary SummarizeLoad(const QStringList& readFiles, const QList<FailedFile>& failedFiles,
                          std::size_t beacons) {
  LoadSummary summary;
  QStringList lines;
  // The detail lists the read files first, with their full paths, then each failed file with its
  // reason in parentheses, one entry per line.
  for (const QString& file : readFiles) lines.append(file);
  for (const FailedFile& file : failedFiles) {
    lines.append(file.path + QStringLiteral(" (") +
                 (file.reason.isEmpty() ? QStringLiteral("could not be opened") : file.reason) +
                 u')');
  }
  summary.detail = lines.join(u'\n');
  // Any failure wins over the beacon count, even when other files gave beacons.
  if (!failedFiles.isEmpty()) {
    // The text names the last failure in reading order. With three failures the text is "C could
    // not be read: R (and 2 more)".
    summary.text = failedFiles.back().Text();
    if (failedFiles.size() > 1) {
      summary.text += QStringLiteral(" (and %1 more)").arg(failedFiles.size() - 1);
    }
  } else if (readFiles.isEmpty()) {
    // Nothing was read and nothing failed, so the status line stays blank.
    summary.text.clear();
  } else if (beacons == 0) {
    summary.text = QStringLiteral("no beacons found in ") + FilesText(readFiles);
  } else {
    summary.text = QStringLiteral("%1: %2 %3")
                       .arg(FilesText(readFiles))
                       .arg(beacons)
                       .arg(beacons == 1 ? QStringLiteral("beacon") : QStringLiteral("beacons"));
  }
  return summary;
}

LoadSummary SummarizeLiveStart(const QString& tnc, const QStringList& previousFiles,
                               std::size_t previousBeacons) {
  LoadSummary summary;
  summary.text = QStringLiteral("Live session from ") + tnc;
  // With no earlier beacons or files, the text is only "Live session from TNC" and the detail
  // stays empty.
  if (previousBeacons == 0 || previousFiles.isEmpty()) return summary;
  // Passing no failures makes the earlier text always the "FILES: N beacons" form.
  const LoadSummary previous = SummarizeLoad(previousFiles, {}, previousBeacons);
  summary.text += QStringLiteral(", in place of ") + previous.text;
  summary.detail = previous.detail;
  return summary;
}

}  // namespace tovrik
