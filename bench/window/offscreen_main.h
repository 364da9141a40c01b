// The main of the window benchmarks: a QApplication on the offscreen platform (unless
// QT_QPA_PLATFORM names another), then the benchmarks asked for.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

namespace tovrik::bench {

inline int RunWindowBenchmarks(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace tovrik::bench
