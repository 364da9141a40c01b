// The plot-over-time window's exports: the plots as PNG or SVG and the beacons in view as
// CSV, offered beside the load and never over one of its files.
#include <QDir>
#include <QFileInfo>

#include "session/output_file.h"
#include "window/plot/plot_exports.h"
#include "window/plot/plot_over_time_window.h"
#include "window/plot/plot_texts.h"

namespace tovrik {

// The proposed path starts in the folder of the last export; before any export it is the load's
// folder when `loadName_` is absolute, else the home folder. The file name is the load's complete
// base name plus `suffix`, or "tovrik" plus `suffix` when the load has no base name. For example,
// load "/logs/pass.csv" with "_plot.png" proposes "/logs/pass_plot.png".
QString PlotOverTimeWindow::AskPath(const QString& title, const QString& suffix,
                                    const QString& filter) {
  const QFileInfo load(loadName_);
  QString folder = exportFolder_;
  if (folder.isEmpty()) folder = load.isAbsolute() ? load.absolutePath() : QDir::homePath();
  const QString base =
      load.completeBaseName().isEmpty() ? QStringLiteral("tovrik") : load.completeBaseName();
  const QString path =
      chooser_->ChooseSavePath(this, title, QDir(folder).filePath(base + suffix), filter);
  if (path.isEmpty()) return {};
  // The folder is remembered before the load-file check, so a refused path still sets where the
  // next dialog opens.
  exportFolder_ = QFileInfo(path).absolutePath();
  // The save dialog asks before replacing a file, but a file of the load is never replaced.
  if (IsOneOfTheFiles(path, loadFiles_)) {
    // A refusal is reported in the note under the plots, not in a dialog. The empty return makes
    // every caller stop without writing.
    exportNote_ = IsALoadedFileStatus(path).Line();
    UpdateNotes();
    return {};
  }
  return path;
}

void PlotOverTimeWindow::Report(const QString& path, const WriteResult& result) {
  exportNote_ = StatusOfWrite(path, result).Line();
  UpdateNotes();
}

void PlotOverTimeWindow::SavePng() {
  // With no points there is nothing to export. This holds even when the call does not come from a
  // button that UpdateExports has disabled.
  if (series_.empty()) return;
  const QString path = AskPath(QStringLiteral("Save the plots as PNG"), QStringLiteral("_plot.png"),
                               QStringLiteral("PNG images (*.png)"));
  if (path.isEmpty()) return;
  // The plot is redrawn before it is written, so any pending change is in the file.
  plot_->replot();
  const WriteResult result = SavePlotPng(*plot_, path);
  Report(path, result);
}

void PlotOverTimeWindow::SaveSvg() {
  if (series_.empty()) return;
  const QString path = AskPath(QStringLiteral("Save the plots as SVG"), QStringLiteral("_plot.svg"),
                               QStringLiteral("SVG drawings (*.svg)"));
  if (path.isEmpty()) return;
  plot_->replot();
  const WriteResult result = SavePlotSvg(*plot_, path, windowTitle());
  Report(path, result);
}

void PlotOverTimeWindow::SaveCsv() {
  if (series_.empty()) return;
  const QString path = AskPath(QStringLiteral("Save the beacons in view as CSV"),
                               QStringLiteral("_range.csv"), QStringLiteral("CSV files (*.csv)"));
  if (path.isEmpty()) return;
  // The CSV holds only the points whose time lies within the time range in view. The numbers use
  // the same decimal separator as the window.
  const QCPRange range = plot_->timeRange();
  const WriteResult result =
      WriteRangeCsv(path, records(), texts(), series_,
                    PointsIn(series_.times(), range.lower, range.upper), decimalSeparator_);
  Report(path, result);
}

}  // namespace tovrik
