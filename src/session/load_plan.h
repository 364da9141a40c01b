// The files of a load: the reader each is read with and the order they are read in.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "decoding/input_kind.h"

namespace tovrik {

using LoadKind = InputKind;

// The reader a file is read with when it comes without a command (InputKindOfName).
LoadKind KindOfFile(const QString& path);

// The files of a load in reading order: sorted case-insensitively in the locale's collation.
QStringList SortLoadList(QStringList paths);

// Files of both kinds as one load: the KISS logs first, then the SatNOGS exports, each
// group sorted as a load's files are (SortLoadList), with the reader of each.
struct MixedLoad {
  QStringList paths;
  QList<LoadKind> kinds;
};
MixedLoad PlanMixedLoad(const QStringList& paths);

// The progress shown while a KISS log is read: the share of its bytes read, as "37 %".
QString KissProgressText(qint64 bytesRead, qint64 fileSize);

}  // namespace tovrik
