// Benchmarks of the main window with big loads (12,000 and 200,000 records): loading a KISS
// log until its chart is drawn, the longest stall of the event loop during that load, a
// channel switch, a "B" toggle and a scroll step, each until the window has processed the
// events it caused (the chart's repaint included).
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <qcustomplot.h>

#include "offscreen_main.h"
#include "window/file_chooser.h"
#include "window/form1.h"

namespace {

// "2018-12-22 HH:MM:SS" frames between beacons of the worked example, the voltage byte varied.
std::string KissLog(int records) {
  constexpr std::string_view kBeaconHex =
      "86A24040404060A682A86240406103F0000000000000000000000000000000008051010059780402913364"
      "000000";
  std::string beacon;
  for (std::size_t i = 0; i < kBeaconHex.size(); i += 2) {
    beacon += static_cast<char>(std::stoi(std::string(kBeaconHex.substr(i, 2)), nullptr, 16));
  }
  std::string log;
  log.reserve(static_cast<std::size_t>(records) * 80);
  for (int i = 0; i < records; ++i) {
    char time[32];
    std::snprintf(time, sizeof time, "2018-12-22 %02d:%02d:%02d", i / 3600 % 24, i / 60 % 60,
                  i % 60);
    log += '\xC0';
    log += '\0';
    log += time;
    log += '\xC0';
    beacon[36] = static_cast<char>(i % 180);  // battery voltage; never a FEND or FESC byte
    log += '\xC0';
    log += '\0';
    log += beacon;
    log += '\xC0';
  }
  return log;
}

// Hands out the same file on every question.
class FixedChooser : public tovrik::FileChooser {
 public:
  explicit FixedChooser(QString path) : path_(std::move(path)) {}
  tovrik::FileChoice Choose(QWidget*, QStringView) override {
    return {tovrik::FileChoice::Status::kChosen, {path_}};
  }

 private:
  QString path_;
};

QString LogFile(int records) {
  static QTemporaryDir dir;
  static std::map<int, QString> files;
  auto& path = files[records];
  if (path.isEmpty()) {
    path = dir.filePath(QStringLiteral("bench_%1.kss").arg(records));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const std::string log = KissLog(records);
    file.write(log.data(), static_cast<qint64>(log.size()));
  }
  return path;
}

std::unique_ptr<tovrik::Form1> Window(int records) {
  auto form = std::make_unique<tovrik::Form1>(std::make_unique<FixedChooser>(LogFile(records)),
                                              QDir::tempPath());
  form->show();
  QCoreApplication::processEvents();
  return form;
}

void Load(tovrik::Form1& form) {
  QEventLoop wait;
  QObject::connect(&form, &tovrik::Form1::loadFinished, &wait, &QEventLoop::quit);
  form.findChild<QAction*>(QStringLiteral("MenuFileOpen"))->trigger();
  wait.exec();
  QCoreApplication::processEvents();  // the queued replot and the repaint
}

void BM_LoadUntilChartDrawn(benchmark::State& state) {
  const auto form = Window(static_cast<int>(state.range(0)));
  for (auto _ : state) Load(*form);
  state.counters["records"] = static_cast<double>(form->store().RecordCount());
}

// The longest the event loop went without running a 1 ms timer while a load ran, from the
// choice of the file until its chart was drawn: how long the window stood still.
void BM_LoadLongestStall(benchmark::State& state) {
  const auto form = Window(static_cast<int>(state.range(0)));
  double longestMs = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      longest = std::max(longest, now - last);
      last = now;
    });
    clock.start();
    ticker.start(1);
    Load(*form);
    longest = std::max(longest, clock.nsecsElapsed() - last);
    ticker.stop();
    longestMs = std::max(longestMs, static_cast<double>(longest) / 1e6);
  }
  state.counters["longest_stall_ms"] = longestMs;
}

void BM_ChannelSwitch(benchmark::State& state) {
  const auto form = Window(static_cast<int>(state.range(0)));
  Load(*form);
  int channel = 0;
  int replots = 0;
  QObject::connect(form->findChild<QCustomPlot*>(QStringLiteral("MSChart1")),
                   &QCustomPlot::afterReplot, [&] { ++replots; });
  for (auto _ : state) {
    channel = (channel + 1) % 7;
    form->findChild<QAbstractButton*>(QStringLiteral("Option1_%1").arg(channel))->click();
    QCoreApplication::processEvents();
  }
  state.counters["replots"] = replots;
}

void BM_BarToggle(benchmark::State& state) {
  const auto form = Window(static_cast<int>(state.range(0)));
  Load(*form);
  auto* check = form->findChild<QAbstractButton*>(QStringLiteral("Check1"));
  for (auto _ : state) {
    check->click();
    QCoreApplication::processEvents();
  }
}

void BM_ScrollStep(benchmark::State& state) {
  const auto form = Window(static_cast<int>(state.range(0)));
  Load(*form);
  auto* scroll = form->findChild<QScrollBar*>(QStringLiteral("HScroll1"));
  for (auto _ : state) {
    if (scroll->value() == scroll->maximum()) scroll->setValue(1);
    scroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCoreApplication::processEvents();
  }
}

constexpr int kSmallLoad = 12000;
constexpr int kBigLoad = 200000;

BENCHMARK(BM_LoadUntilChartDrawn)->Arg(kSmallLoad)->Arg(kBigLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLongestStall)->Arg(kSmallLoad)->Arg(kBigLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChannelSwitch)->Arg(kSmallLoad)->Arg(kBigLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarToggle)->Arg(kSmallLoad)->Arg(kBigLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollStep)->Arg(kSmallLoad)->Arg(kBigLoad)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tovrik::bench::RunWindowBenchmarks(argc, argv); }
