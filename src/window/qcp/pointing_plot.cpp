// The plot pointed at and clicked: see pointing_plot.h.
#include "window/qcp/pointing_plot.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

namespace tovrik {
namespace {

// Shows `tip` at `globalPos` for `widget`, or hides the tooltip when there is none.
void ShowTipOrHide(QWidget* widget, QPoint globalPos, const QString& tip) {
  if (tip.isEmpty()) {
    QToolTip::hideText();
  } else {
    QToolTip::showText(globalPos, tip, widget);
  }
}

}  // namespace

PointingPlot::PointingPlot(TipTiming tipTiming, QWidget* parent)
    : QCustomPlot(parent), tipTiming_(tipTiming) {}

bool PointingPlot::event(QEvent* event) {
  if (tipTiming_ == TipTiming::kOnHover && event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = TipAt(help->pos());
    if (!tip.isEmpty()) {
      QToolTip::showText(help->globalPos(), tip, this);
      return true;
    }
    // Elsewhere the widget's own tooltip.
  }
  return QCustomPlot::event(event);
}

void PointingPlot::mouseMoveEvent(QMouseEvent* event) {
  QCustomPlot::mouseMoveEvent(event);
  if (event->buttons() != Qt::NoButton) return;
  // Shown on hover, a tooltip already up follows the cursor from point to point.
  if (tipTiming_ == TipTiming::kOnHover && !QToolTip::isVisible()) return;
  ShowTipOrHide(this, event->globalPosition().toPoint(), TipAt(event->position()));
}

void PointingPlot::mouseReleaseEvent(QMouseEvent* event) {
  const bool click =
      event->button() == Qt::LeftButton &&
      (event->position().toPoint() - mMousePressPos).manhattanLength() <= kClickSlopPixels;
  QCustomPlot::mouseReleaseEvent(event);
  if (click) Clicked(event->position(), event->modifiers());
}

void PointingPlot::mouseDoubleClickEvent(QMouseEvent* event) {
  QCustomPlot::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) ShowAll();
}

}  // namespace tovrik
