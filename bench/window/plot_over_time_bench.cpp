// Benchmarks of the plot-over-time window with a made-up mission of one and of five million
// beacons and all seven channels chosen: opening it until it is drawn, and a zoom step (the
// wheel) and a pan step (dragging) until the plots are drawn again, all on the offscreen
// platform; and the statistics of a range, by scan and by block summaries.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QMouseEvent>
#include <QWheelEvent>
#include <map>
#include <memory>
#include <vector>

#include "offscreen_main.h"
#include "plot_bench_data.h"
#include "window/plot/plot_over_time_window.h"
#include "window/plot/range_statistics.h"

namespace {

using tovrik::PlotOverTimeWindow;

// What the window is asked to draw besides the plain plots: range(1) of a benchmark.
enum Extras : std::int64_t {
  kPlain = 0,
  // Limits on every channel, the seven channels overlaid, merging off and the passes heard
  // by three stations, each in its colour.
  kAnalyst = 1,
};

const tovrik::LoadState& Mission(std::size_t count, std::int64_t extras = kPlain) {
  static std::map<std::pair<std::size_t, std::int64_t>, std::unique_ptr<tovrik::LoadState>>
      missions;
  auto& state = missions[{count, extras}];
  if (!state) {
    state = std::make_unique<tovrik::LoadState>();
    tovrik::bench::AddMission(*state, count);
    if (extras == kAnalyst) tovrik::bench::SpreadOverStations(*state, 3);
  }
  return *state;
}

// Limits in the middle of each channel's values, so that the bands show and many points lie
// beyond them.
tovrik::ChannelLimits MidLimits() {
  tovrik::ChannelLimits limits;
  for (std::size_t c = 0; c < tovrik::kChannelCount; ++c) {
    const double at = tovrik::ConvertChannel(c, 0);
    const double step = tovrik::ConvertChannel(c, 1) - at;
    limits[c] = {at + 60 * step, at + 90 * step, at + 170 * step, at + 200 * step};
  }
  return limits;
}

// A window showing all seven channels of `state`, drawn.
std::unique_ptr<PlotOverTimeWindow> OpenWindow(const tovrik::LoadState& state,
                                               std::int64_t extras = kPlain) {
  auto window = std::make_unique<PlotOverTimeWindow>();
  auto* list = window->findChild<QListWidget*>(QStringLiteral("channelList"));
  for (int row = 0; row < list->count(); ++row) list->item(row)->setCheckState(Qt::Checked);
  if (extras == kAnalyst) {
    window->plot()->SetLimits(MidLimits());
    window->findChild<QCheckBox*>(QStringLiteral("overlay"))->setChecked(true);
    window->findChild<QCheckBox*>(QStringLiteral("mergeDuplicates"))->setChecked(false);
  }
  window->SetLoad(state, QStringLiteral("mission.kss"), {});  // made up, no files
  window->show();
  QCoreApplication::processEvents();  // the layout, the replot and the paint
  return window;
}

void BM_OpenWindow(benchmark::State& state) {
  const tovrik::LoadState& mission =
      Mission(static_cast<std::size_t>(state.range(0)), state.range(1));
  for (auto _ : state) {
    auto window = OpenWindow(mission, state.range(1));
    state.PauseTiming();
    window.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["beacons"] = static_cast<double>(mission.RecordCount());
}

// The centre of the plots, where the wheel turns and dragging starts.
QPointF Centre(const PlotOverTimeWindow& window) {
  return QRectF(window.plot()->rowRect(0)->rect()).center();
}

void BM_ZoomStep(benchmark::State& state) {
  const auto window =
      OpenWindow(Mission(static_cast<std::size_t>(state.range(0)), state.range(1)), state.range(1));
  tovrik::StackedTimePlot* plot = window->plot();
  const QPointF at = Centre(*window);
  int replots = 0;
  QObject::connect(plot, &QCustomPlot::afterReplot, [&] { ++replots; });
  int step = 0;
  for (auto _ : state) {
    // In and out again about the whole mission: the most points in view.
    const int delta = (step++ % 2 == 0) ? 120 : -120;
    QWheelEvent wheel(at, plot->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(plot, &wheel);
    QCoreApplication::processEvents();
  }
  state.counters["replots"] = replots;
  std::size_t drawn = 0;
  for (std::size_t row = 0; row < plot->rowCount(); ++row)
    drawn += plot->rowGraph(row)->dataCount();
  state.counters["points_drawn"] = static_cast<double>(drawn);
}

void BM_PanStep(benchmark::State& state) {
  const auto window =
      OpenWindow(Mission(static_cast<std::size_t>(state.range(0)), state.range(1)), state.range(1));
  tovrik::StackedTimePlot* plot = window->plot();
  // Half the mission in view, dragged by 40 pixels to and fro.
  const QCPRange all = plot->timeRange();
  plot->rowRect(0)->axis(QCPAxis::atBottom)->setRange(all.lower, all.center());
  plot->replot();
  const QPointF at = Centre(*window);
  const auto mouse = [&](QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
    QMouseEvent event(type, pos, plot->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(plot, &event);
  };
  mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
  int step = 0;
  for (auto _ : state) {
    const double dx = (step++ % 2 == 0) ? 40 : 0;
    mouse(QEvent::MouseMove, at + QPointF(dx, 0), Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// The statistics of one channel over a range of `state.range(0)` points that leaves out a
// little at either end: a scan of every byte (argument 1: 0), or the block summaries (1).
void BM_RangeStatistics(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<double> times(count);
  std::vector<std::uint8_t> raw(count);
  for (std::size_t i = 0; i < count; ++i) {
    times[i] = static_cast<double>(i);
    raw[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
  }
  tovrik::ByteBlocks blocks;
  if (state.range(1) != 0) blocks.Build(raw);
  const double lower = 1000.5;
  const double upper = static_cast<double>(count) - 1000.5;
  for (auto _ : state) {
    const tovrik::RangeStatistics stats = tovrik::StatisticsOf(times, raw, blocks, 0, lower, upper);
    benchmark::DoNotOptimize(stats.mean);
  }
}

constexpr int kMillion = 1000000;

// Each plain, and with limits, overlay and station colours.
BENCHMARK(BM_OpenWindow)
    ->ArgsProduct({{kMillion, 5 * kMillion}, {kPlain, kAnalyst}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_ZoomStep)
    ->ArgsProduct({{kMillion, 5 * kMillion}, {kPlain, kAnalyst}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanStep)
    ->ArgsProduct({{kMillion, 5 * kMillion}, {kPlain, kAnalyst}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RangeStatistics)
    ->Args({5 * kMillion, 0})
    ->Args({5 * kMillion, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tovrik::bench::RunWindowBenchmarks(argc, argv); }
