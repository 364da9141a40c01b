// Writing an output from the Qt side: bytes made in memory written through a temporary file,
// the check that an output is none of the load's files, and what the window says about it
// ("/data/pass1_my.csv has been written", "... could not be written" and why).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "base/atomic_file.h"

namespace tovrik {

// Writes `bytes` (a picture or drawing made in memory) to `path` through WriteFileAtomically:
// only a plain file or a new one, never a half-written file.
WriteResult WriteBytes(const QString& path, const QByteArray& bytes);

// Whether `path` names one of `files`: the same file, through links and whatever the spelling.
bool IsOneOfTheFiles(const QString& path, const QStringList& files);

// The words after the path of a file that has been written.
enum class WrittenWords {
  kHasBeenWritten,     // the exports: "/data/pass1_my.csv has been written"
  kSaved,              // the screenshot's BMP: "/shots/pass1.bmp saved"
  kConvertedAndSaved,  // its PNG: "/shots/pass1.png converted and saved"
};

// What the window says about one output.
struct OutputStatus {
  bool written = false;
  QString text;    // "PATH has been written", "PATH could not be written", ...
  QString reason;  // why it was not written (empty when it was), for a tooltip
  // The text and the reason on one line: "PATH could not be written: REASON".
  QString Line() const;
};

// The outcome of writing `path`, in the window's words.
OutputStatus StatusOfWrite(const QString& path, const WriteResult& result,
                           WrittenWords words = WrittenWords::kHasBeenWritten);

// An output refused because it is one of the load's files:
// "/data/pass1.kss is one of the files loaded; nothing was written".
OutputStatus IsALoadedFileStatus(const QString& path);

}  // namespace tovrik
