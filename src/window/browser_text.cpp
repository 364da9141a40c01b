// Texts of the record browser: see browser_text.h.
#include "window/browser_text.h"

#include <Qt>
#include <algorithm>

namespace tovrik {

QString PositionText(qint64 position, qint64 count) {
  return QStringLiteral("#%1 / %2").arg(position).arg(count);
}

QString FrameCaption(const QString& caption, const QString& unit) {
  if (unit.isEmpty()) return caption;
  return caption + QStringLiteral(" (") + unit + u')';
}

std::string_view RowLabel(std::string_view rxTime) {
  constexpr std::size_t kStart = 11;  // "YYYY-MM-DD " before the time
  constexpr std::size_t kLength = 8;  // "HH:MM:SS"
  // A time of 11 characters or fewer gives an empty label. substr clamps a short tail, so
  // "2025-06-01 14:02" gives "14:02". The view points into rxTime, so the caller must keep that
  // text alive.
  if (rxTime.size() <= kStart) return {};
  return rxTime.substr(kStart, kLength);
}

QString ChartTipText(qint64 position, std::string_view rxTime, const QString& value,
                     std::string_view unit) {
  QString text = QStringLiteral("#%1  %2  %3").arg(position).arg(Latin1(rxTime)).arg(value);
  if (!unit.empty()) {
    text += u' ' + Latin1(unit);
  }
  return text;
}

std::optional<qint64> BrowserKeyTarget(int key, qint64 position, qint64 count) {
  // A count of zero or less means there are no records to move to.
  if (count < 1) return std::nullopt;
  qint64 target = 0;
  switch (key) {
    case Qt::Key_Left:
      target = position - 1;
      break;
    case Qt::Key_Right:
      target = position + 1;
      break;
    case Qt::Key_PageUp:
      target = position - kBrowserPageStep;
      break;
    case Qt::Key_PageDown:
      target = position + kBrowserPageStep;
      break;
    case Qt::Key_Home:
      target = 1;
      break;
    case Qt::Key_End:
      target = count;
      break;
    default:
      return std::nullopt;
  }
  // The target is pulled into 1..count. With count 12, Page Down from 5 gives 15, which becomes
  // 12, and Page Up from 3 gives -7, which becomes 1.
  return std::clamp<qint64>(target, 1, count);
}

}  // namespace tovrik
