// Fixtures of the plot-over-time window's tests: passes of beacons as KISS logs and SatNOGS
// exports read into a load, a save dialog the tests script, and the window on screen.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <deque>
#include <string>
#include <vector>

#include "base/utc_time.h"
#include "decoding/kiss_reader.h"
#include "decoding/satnogs_csv_reader.h"
#include "support/fixtures.h"
#include "window/plot/plot_over_time_window.h"

namespace tovrik::testing {

inline std::int64_t Seconds(std::string_view rxTime) { return ParseRxTime(rxTime).value(); }

// Beacon i of a pass: on board `obcStart` + 20 i, battery voltage byte 80 + i.
inline Bytes PassBeacon(std::uint32_t obcStart, int i) {
  return Beacon(
      {static_cast<std::uint8_t>(80 + i), 120, 4, 2, static_cast<std::uint8_t>(100 + i), 51, 100},
      obcStart + 20 * static_cast<std::uint32_t>(i));
}

// A KISS log of a pass of `count` beacons, beacon i received at `start` + 20 i + `late`.
inline Bytes KissPass(std::string_view start, int count, std::uint32_t obcStart, int late = 0) {
  Bytes log;
  for (int i = 0; i < count; ++i) {
    const Bytes part = Concat({KissTimeFrame(RxTimeText(Seconds(start) + 20 * i + late)),
                               KissDataFrame(PassBeacon(obcStart, i))});
    log.insert(log.end(), part.begin(), part.end());
  }
  return log;
}

// A SatNOGS export of the same pass heard by a station `late` seconds after `start` + 20 i,
// newest line first.
inline std::string SatnogsPass(std::string_view start, int count, std::uint32_t obcStart,
                               int late) {
  std::string text;
  for (int i = count - 1; i >= 0; --i) {
    text +=
        SatnogsLine(RxTimeText(Seconds(start) + 20 * i + late), PassBeacon(obcStart, i)) + "\r\n";
  }
  return text;
}

inline void ReadKiss(LoadState& state, const Bytes& log) { DecodeKissBytes(log, state); }
inline void ReadSatnogs(LoadState& state, const std::string& text) {
  DecodeSatnogsText(text, state);
}

// A save dialog that hands out scripted answers (none: cancelled) and keeps what it offered.
class ScriptedSaver : public SaveChooser {
 public:
  QString ChooseSavePath(QWidget*, const QString&, const QString& suggested,
                         const QString& filter) override {
    suggested_.push_back(suggested);
    filters_.push_back(filter);
    if (answers_.empty()) return {};
    QString answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  void Answer(const QString& path) { answers_.push_back(path); }
  const std::vector<QString>& suggested() const { return suggested_; }
  const std::vector<QString>& filters() const { return filters_; }

 private:
  std::deque<QString> answers_;
  std::vector<QString> suggested_;
  std::vector<QString> filters_;
};

// The window on screen, 1000 x 700, given `setup` with a scripted save dialog.
struct PlotWindowUnderTest {
  explicit PlotWindowUnderTest(PlotWindowSetup setup = {})
      : saver(new ScriptedSaver), window(WithSaver(std::move(setup), saver)) {
    window.resize(1000, 700);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
  }
  // Loads `state`, read from `name` (or from `files`), and lets the window draw it.
  void Load(const LoadState& state, const QString& name = QStringLiteral("/data/pass.kss"),
            QStringList files = {}) {
    if (files.isEmpty()) files = {name};
    window.SetLoad(state, name, files);
    Settle();
  }
  void Settle() {
    QCoreApplication::processEvents();
    window.plot()->replot();
  }
  StackedTimePlot& plot() { return *window.plot(); }
  static PlotWindowSetup WithSaver(PlotWindowSetup setup, ScriptedSaver* saver) {
    setup.saveChooser.reset(saver);
    return setup;
  }

  ScriptedSaver* saver;  // owned by the window
  PlotOverTimeWindow window;
};

// Where point `point` of row `row` is drawn, in the plot's coordinates.
inline QPointF PointPosition(StackedTimePlot& plot, std::size_t row, std::size_t point,
                             const TimeSeries& series) {
  QCPAxisRect* rect = plot.rowRect(row);
  return {rect->axis(QCPAxis::atBottom)->coordToPixel(series.time(point)),
          rect->axis(QCPAxis::atLeft)->coordToPixel(series.value(plot.rowChannel(row), point))};
}

inline void SendMouse(QWidget* widget, QEvent::Type type, QPointF pos, Qt::MouseButton button,
                      Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, held, modifiers);
  QApplication::sendEvent(widget, &event);
}

// Presses at `from`, moves to `to` and lets go, with `modifiers` held.
inline void Drag(QWidget* widget, QPointF from, QPointF to,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  SendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
  SendMouse(widget, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton, modifiers);
  SendMouse(widget, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, modifiers);
  SendMouse(widget, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
}

}  // namespace tovrik::testing
