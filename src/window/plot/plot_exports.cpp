// The plot window's exports: see plot_exports.h.
#include "window/plot/plot_exports.h"

#include <qcustomplot.h>
#include <QBuffer>
#include <QSvgGenerator>

#include "export/csv_export.h"
#include "session/fs_path.h"
#include "session/output_file.h"
#include "session/qt_text.h"

namespace tovrik {

// The picture is encoded into memory first. When encoding fails, an error is returned and the file
// at path is not touched.
WriteResult SavePlotPng(QCustomPlot& plot, const QString& path) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!plot.toPixmap(plot.width(), plot.height()).save(&buffer, "PNG")) {
    return {false, "the picture could not be made"};
  }
  return WriteBytes(path, bytes);
}

WriteResult SavePlotSvg(QCustomPlot& plot, const QString& path, const QString& title) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(plot.size());
  // The view box matches the size, so one SVG unit is one plot pixel.
  svg.setViewBox(QRect(QPoint(0, 0), plot.size()));
  svg.setTitle(title);
  QCPPainter painter;
  if (!painter.begin(&svg)) return {false, "the drawing could not be made"};
  // Draws the whole plot into the SVG generator; this path does no clipping, which is why
  // LimitBands cuts its bands itself.
  plot.toPainter(&painter, plot.width(), plot.height());
  painter.end();
  return WriteBytes(path, bytes);
}

WriteResult WriteRangeCsv(const QString& path, std::span<const TelemetryRecord> records,
                          const RecordTexts& texts, const TimeSeries& series, IndexRange points,
                          const QString& decimalSeparator) {
  CsvOptions options;
  options.full = true;
  options.decimalSeparator = DecimalSeparatorForCore(decimalSeparator);
  const CsvLineWriter lines(options);
  const std::string header = CsvHeader(options);
  return WriteFileAtomically(ToFsPath(path), [&](const auto& write) {
    if (!write(header)) return;
    CsvBuffer buffer;
    // The loop stops at whichever comes first, points.end or the end of the series. A point whose
    // record lies outside records is skipped.
    for (std::size_t point = points.begin; point < points.end && point < series.size(); ++point) {
      const std::size_t record = series.record(point);
      if (record >= records.size()) continue;
      // Add returns false when a write failed, and the export then stops.
      if (!buffer.Add(lines, records[record], texts, write)) return;
    }
    // Writes the lines still held in the buffer.
    buffer.Flush(write);
  });
}

}  // namespace tovrik
