// The tooltip of a chart: see tooltip.h.
#include "layout/tooltip.h"

#include <QToolTip>

namespace tovrik {

void ShowTipOrHide(QWidget* widget, QPoint globalPos, const QString& tip) {
  if (tip.isEmpty()) {
    QToolTip::hideText();
  } else {
    QToolTip::showText(globalPos, tip, widget);
  }
}

}  // namespace tovrik
