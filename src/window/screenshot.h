// The window's screenshot files: their names, the BMP of the captured client area, and the
// PNG beside it as a palette image with the window's background transparent.
#pragma once

#include <QImage>
#include <QString>

#include "base/atomic_file.h"

namespace tovrik {

// The window background, which the PNG makes transparent.
inline constexpr QRgb kScreenshotTransparent = qRgb(240, 240, 240);

// `imagePath` (a prefix, used as written) + the name of `currentFile` with its extension
// replaced by "bmp"; a name without "." gets ".bmp". "/data/pass1.kss" with "/shots/" gives
// "/shots/pass1.bmp".
QString ScreenshotBmpPath(const QString& imagePath, const QString& currentFile);

// The PNG beside a BMP path: its "bmp" extension replaced by "png".
QString ScreenshotPngPath(const QString& bmpPath);

// At most 256 colours as an 8-bit palette image: the most frequent colours of `image` (the
// transparent one always among them), every pixel mapped to the nearest; `transparent`
// gets alpha 0 in the palette.
QImage ToPaletteImage(const QImage& image, QRgb transparent = kScreenshotTransparent);

// Saves `image` in `format` ("BMP", "PNG") through WriteFileAtomically: only a plain file or
// a new one, and a failure leaves no half-written file.
WriteResult SaveImageFile(const QImage& image, const QString& path, const char* format);

}  // namespace tovrik
