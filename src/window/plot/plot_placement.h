// Where the plot window opens: beside the main window, never over it while the screen has
// room. Frames in screen coordinates, decorations included.
#pragma once

#include <QRect>
#include <QSize>

namespace tovrik {

// The space left between the two windows.
inline constexpr int kBesideGap = 8;

// The frame for a window of `size` beside `mainFrame` on `screen`: on the right when it fits
// there, else on the left; else narrowed to the wider side when that leaves it at least
// `least` wide, else below or above with at least `least` height; else at the screen's edge
// on the side with the most room, covering as little of the main window as it can. Its top
// is the main window's, kept on the screen.
//   main (300, 100, 687 x 450), size 1100 x 800, screen 1920 x 1080 -> (995, 100, 925 x 800)
QRect BesideMainWindow(const QRect& mainFrame, const QSize& size, const QRect& screen, QSize least);

}  // namespace tovrik
