// A plot whose points are pointed at and clicked: the tooltip of what lies under the cursor
// follows it from point to point, a press and release close together are a click on what
// lies there, and a double click shows everything again.
#pragma once

#include <qcustomplot.h>

namespace tovrik {

// A press and release at most this far apart (Manhattan distance) are a click.
inline constexpr int kClickSlopPixels = 3;

class PointingPlot : public QCustomPlot {
  Q_OBJECT

 public:
  enum class TipTiming {
    kOnHover,  // after the usual tooltip delay, then following the cursor
    kAtOnce,   // as soon as the cursor moves onto a point
  };

  explicit PointingPlot(TipTiming tipTiming, QWidget* parent = nullptr);

  // The tooltip of what is drawn at `pos`, in the widget's coordinates; empty for nothing.
  virtual QString TipAt(QPointF pos) const = 0;
  // Everything in view again.
  virtual void ShowAll() = 0;

 protected:
  // A click with the left button at `pos`, with `modifiers` held as it was let go.
  virtual void Clicked(QPointF pos, Qt::KeyboardModifiers modifiers) = 0;

  bool event(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  TipTiming tipTiming_;
};

}  // namespace tovrik
