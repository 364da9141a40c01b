// The window's screenshot files: see screenshot.h.
#include "window/screenshot.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <vector>

#include "session/output_file.h"

namespace tovrik {

// Only the file name of `currentFile` is kept, so its folder never reaches the result, and the
// extension is whatever follows the last dot: "a.b.kss" gives "a.b.bmp", "trace" gives
// "trace.bmp", and ".kss" (dot at 0) gives ".bmp".
QString ScreenshotBmpPath(const QString& imagePath, const QString& currentFile) {
  QString name = QFileInfo(currentFile).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot < 0) {
    name += QStringLiteral(".bmp");
  } else {
    name = name.left(dot + 1) + QStringLiteral("bmp");
  }
  return imagePath + name;
}

QString ScreenshotPngPath(const QString& bmpPath) {
  // The test ignores case, so "X.BMP" gives "X.png"; a path that does not end in those letters
  // keeps its whole name and gets ".png" added, so "shot" gives "shot.png".
  if (bmpPath.endsWith(QStringLiteral("bmp"), Qt::CaseInsensitive)) {
    return bmpPath.left(bmpPath.size() - 3) + QStringLiteral("png");
  }
  return bmpPath + QStringLiteral(".png");
}

QImage ToPaletteImage(const QImage& image, QRgb transparent) {
  // RGB32 drops any alpha, and the count keys are forced opaque so that two pixels which differ
  // only in the unused top byte count as one colour.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  QHash<QRgb, qsizetype> counts;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) ++counts[line[x] | 0xFF000000u];
  }
  std::vector<std::pair<qsizetype, QRgb>> byCount;
  byCount.reserve(static_cast<std::size_t>(counts.size()));
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    byCount.emplace_back(it.value(), it.key());
  // Most frequent first, with ties broken by the smaller RGB value, so the palette comes out the
  // same on every run whatever order the hash hands its entries in.
  std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });

  // The transparent colour takes slot 0 even when the image lacks it; met again in the loop it is
  // skipped so it never takes two slots, and the loop stops at 256 entries.
  QList<QRgb> palette{transparent | 0xFF000000u};
  for (const auto& [count, colour] : byCount) {
    if (palette.size() == 256) break;
    if (colour != palette.front()) palette.push_back(colour);
  }
  QImage indexed =
      rgb.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither | Qt::AvoidDither);
  QList<QRgb> table = indexed.colorTable();
  // The converted table is searched by RGB alone rather than trusting index 0, and only the
  // matching entry has its alpha cleared to 0.
  for (QRgb& colour : table) {
    if ((colour & 0x00FFFFFFu) == (transparent & 0x00FFFFFFu)) colour = colour & 0x00FFFFFFu;
  }
  indexed.setColorTable(table);
  return indexed;
}

// Encoding goes to memory first, so an image that cannot be encoded leaves the disk untouched;
// only complete bytes reach WriteBytes.
WriteResult SaveImageFile(const QImage& image, const QString& path, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, format)) return {false, "the image could not be encoded"};
  return WriteBytes(path, bytes);
}

}  // namespace tovrik
