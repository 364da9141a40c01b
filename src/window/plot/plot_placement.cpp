// Where the plot window opens: see plot_placement.h.
#include "window/plot/plot_placement.h"

#include <algorithm>

namespace tovrik {

QRect BesideMainWindow(const QRect& mainFrame, const QSize& size, const QRect& screen,
                       QSize least) {
  // The window is never larger than the screen.
  int width = std::min(size.width(), screen.width());
  int height = std::min(size.height(), screen.height());
  // Room on each side excludes the gap. For example, screen right 1919 and main right 986 leaves
  // 1919 − 986 − 8 = 925.
  const int roomRight = screen.right() - mainFrame.right() - kBesideGap;
  const int roomLeft = mainFrame.left() - screen.left() - kBesideGap;
  const int roomBelow = screen.bottom() - mainFrame.bottom() - kBesideGap;
  const int roomAbove = mainFrame.top() - screen.top() - kBesideGap;
  const auto clampY = [&](int y) {
    // Keeps the whole height on the screen; a window as tall as the screen is pinned to its top.
    return std::clamp(y, screen.top(), screen.bottom() + 1 - height);
  };
  const auto clampX = [&](int x) {
    return std::clamp(x, screen.left(), screen.right() + 1 - width);
  };
  const int right = mainFrame.right() + 1 + kBesideGap;

  if (roomRight >= width) return QRect(right, clampY(mainFrame.top()), width, height);
  if (roomLeft >= width) {
    return QRect(mainFrame.left() - kBesideGap - width, clampY(mainFrame.top()), width, height);
  }
  // Narrowed to the wider side, with the full height kept.
  if (std::max(roomRight, roomLeft) >= least.width()) {
    width = std::max(roomRight, roomLeft);
    const int x = roomRight >= roomLeft ? right : mainFrame.left() - kBesideGap - width;
    return QRect(x, clampY(mainFrame.top()), width, height);
  }
  if (std::max(roomBelow, roomAbove) >= least.height()) {
    // Below or above keeps the width, takes at most the room there as height, and keeps x on the
    // screen.
    height = std::min(height, std::max(roomBelow, roomAbove));
    const int y = roomBelow >= roomAbove ? mainFrame.bottom() + 1 + kBesideGap
                                         : mainFrame.top() - kBesideGap - height;
    return QRect(clampX(mainFrame.left()), y, width, height);
  }
  // No room anywhere: at the screen's edge on the wider side.
  const int x = roomRight >= roomLeft ? screen.right() + 1 - width : screen.left();
  return QRect(x, clampY(mainFrame.top()), width, height);
}

}  // namespace tovrik
