// The tooltip of a chart that follows the cursor from point to point.
#pragma once

#include <QPoint>
#include <QString>

class QWidget;

namespace tovrik {

// Shows `tip` at `globalPos` for `widget`, or hides the tooltip when there is none.
void ShowTipOrHide(QWidget* widget, QPoint globalPos, const QString& tip);

}  // namespace tovrik
