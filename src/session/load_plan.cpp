// The files of a load: see load_plan.h.
#include "session/load_plan.h"

#include <QCollator>
#include <algorithm>

namespace tovrik {

LoadKind KindOfFile(const QString& path) { return InputKindOfName(path.toStdString()); }

// Equal-collating names, such as "B.kss" and "b.kss" when case is ignored, keep their input order
// because the sort is stable.
QStringList SortLoadList(QStringList paths) {
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(paths.begin(), paths.end(), collator);
  return paths;
}

// Any path whose kind is not kKiss joins the SatNOGS group, so every file gets one of the two
// readers; kinds is built to stay index-aligned with paths.
MixedLoad PlanMixedLoad(const QStringList& paths) {
  QStringList kiss;
  QStringList satnogs;
  for (const QString& path : paths) {
    (KindOfFile(path) == LoadKind::kKiss ? kiss : satnogs).append(path);
  }
  MixedLoad load;
  load.paths = SortLoadList(std::move(kiss));
  load.kinds = QList<LoadKind>(load.paths.size(), LoadKind::kKiss);
  for (const QString& path : SortLoadList(std::move(satnogs))) {
    load.paths.append(path);
    load.kinds.append(LoadKind::kSatnogs);
  }
  return load;
}

// A size of 0 or less gives "0 %", which avoids dividing by zero. The clamp keeps a count read
// past the size at 100; for example, 370 of 1000 bytes gives 37.
QString KissProgressText(qint64 bytesRead, qint64 fileSize) {
  if (fileSize <= 0) return QStringLiteral("0 %");
  const qint64 percent = std::clamp<qint64>(bytesRead * 100 / fileSize, 0, 100);
  return QStringLiteral("%1 %").arg(percent);
}

}  // namespace tovrik
