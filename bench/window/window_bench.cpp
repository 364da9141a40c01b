// Benchmarks of the main window with big loads (12,000 and 200,000 records): loading a KISS
// log until its chart is drawn, the longest stall of the event loop during that load, a
// channel switch, a "B" toggle and a scroll step, each until the window has processed the
// events it caused (the chart's repaint included). A second argument of 1 gives the window an
// archive, in a temporary folder: the load with the archive on (its writing in the background
// timed apart), and a channel switch or scroll step while the archive writes.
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
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <qcustomplot.h>
#include <sqlite3.h>

#include "archive/archive_provider.h"
#include "offscreen_main.h"
#include "session/archive_keeper.h"
#include "session/load_session.h"
#include "window/file_chooser.h"
#include "window/form1.h"
#include "window/tnc_address_dialog.h"

namespace {

// "2018-12-DD HH:MM:SS" frames between beacons of the worked example, the voltage byte varied;
// each receive time once, so that every beacon is new to an empty archive.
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
    std::snprintf(time, sizeof time, "2018-12-%02d %02d:%02d:%02d", 22 + i / 86400, i / 3600 % 24,
                  i / 60 % 60, i % 60);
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

// The window's archive, through the program's module, in a temporary folder (never the
// user's). One keeper for the window's life, as in the program (a worker thread that ends
// and another that starts would hand the loads memory of theirs, and the loads would pay for
// its fresh pages); emptied between loads with a connection of the benchmark's own, so that
// every beacon archived is new to it, as on the first load of a file.
class BenchArchive {
 public:
  BenchArchive(tovrik::LoadSession& session, QString log) : log_(std::move(log)) {
    tovrik::ArchiveKeeperSetup setup;
    setup.provider = tovrik::ArchiveProvider::FromModule();
    setup.file = folder_.filePath(QStringLiteral("archive.sqlite")).toStdString();
    keeper_ = new tovrik::ArchiveKeeper(std::move(setup));
    QObject::connect(keeper_, &tovrik::ArchiveKeeper::filesArchived,
                     [this](quint64, quint64 added) {
                       added_ += added;
                       ++imports_;
                       writing_ = false;
                     });
    QObject::connect(keeper_, &tovrik::ArchiveKeeper::message, [](const QString& text) {
      std::fprintf(stderr, "archive: %s\n", qPrintable(text));
    });
    session.EnableArchive(keeper_);  // the session's child from now on
  }

  // Forgets every beacon archived so far; the archive must have written all it was given.
  void Empty() {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(keeper_->file().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
      sqlite3_busy_timeout(db, 10000);
      if (sqlite3_exec(db, "DELETE FROM beacon", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "emptying the archive: %s\n", sqlite3_errmsg(db));
      }
    }
    sqlite3_close(db);
  }

  // The load archived in the background (the window does so once the load is shown).
  void Loaded() { writing_ = true; }
  // The log archived once more in the background, as the window archives a load.
  void Write() {
    keeper_->ArchiveFiles({{log_.toStdString(), tovrik::InputKind::kKiss}});
    writing_ = true;
  }
  bool writing() const { return writing_; }

  // Waits until the archive has written all it was given; how long that took, in ms.
  double Finish() {
    QElapsedTimer clock;
    clock.start();
    keeper_->WaitUntilIdle();
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    QCoreApplication::processEvents();  // its word that the files are archived
    return ms;
  }

  std::uint64_t added() const { return added_; }  // beacons new in the archive, all told
  int imports() const { return imports_; }        // loads archived to the end

 private:
  const QString log_;
  QTemporaryDir folder_;  // outlives the keeper, which the window ends
  tovrik::ArchiveKeeper* keeper_ = nullptr;
  bool writing_ = false;
  std::uint64_t added_ = 0;
  int imports_ = 0;
};

// A window on a log of `records`, with an archive or without; its live logs in a temporary
// folder, and no window state remembered, so that nothing of the user's is read or written.
struct BenchWindow {
  BenchWindow(int records, bool withArchive)
      : form(std::make_unique<FixedChooser>(LogFile(records)),
             std::make_unique<tovrik::DialogTncAddressAsker>(), QDir::tempPath(), liveLogs.path(),
             QString()) {
    if (withArchive) archive.emplace(form.session(), LogFile(records));
    form.show();
    QCoreApplication::processEvents();
  }

  // Until the chart of the load is drawn; the archive then writes it in the background.
  void Load() {
    QEventLoop wait;
    QObject::connect(&form, &tovrik::Form1::loadFinished, &wait, &QEventLoop::quit);
    form.findChild<QAction*>(QStringLiteral("MenuFileOpen"))->trigger();
    wait.exec();
    QCoreApplication::processEvents();  // the queued replot and the repaint
    if (archive) archive->Loaded();
  }

  // Keeps the archive writing: when it has written all, pauses the clock, empties it and gives
  // it the log again.
  void KeepArchiveWriting(benchmark::State& state) {
    if (!archive || archive->writing()) return;
    state.PauseTiming();
    archive->Empty();
    archive->Write();
    state.ResumeTiming();
  }

  QTemporaryDir liveLogs;
  std::optional<BenchArchive> archive;  // its folder outlives the window, which ends its keeper
  tovrik::Form1 form;
};

// With the archive on, the time it took to write each load after the load was shown (not in
// the load's time) and the beacons it added per load: all of the load's when it ran.
void ArchiveCounters(benchmark::State& state, const BenchWindow& w, double finishMs) {
  if (!w.archive) return;
  const double imports = std::max(w.archive->imports(), 1);
  state.counters["archive_ms"] = finishMs / imports;
  state.counters["archived"] = static_cast<double>(w.archive->added()) / imports;
}

// Args: records, archive: 0 off, the loads one after the other; 1 on, the clock stopped
// between loads while the archive writes the last one; 2 off, the clock stopped between loads
// for about as long as the archive takes, the window idle (a load after a pause runs slower
// than one right after another on a busy machine: 2 is the fair comparison for 1).
void BM_LoadUntilChartDrawn(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  BenchWindow w(records, state.range(1) == 1);
  double finishMs = 0;
  for (auto _ : state) {
    w.Load();
    if (state.range(1) == 2) {
      state.PauseTiming();
      QThread::msleep(static_cast<unsigned long>(100 + records / 250));
      state.ResumeTiming();
    }
    if (w.archive) {
      state.PauseTiming();
      finishMs += w.archive->Finish();
      w.archive->Empty();
      state.ResumeTiming();
    }
  }
  state.counters["records"] = static_cast<double>(w.form.store().RecordCount());
  ArchiveCounters(state, w, finishMs);
}

// The longest the event loop went without running a 1 ms timer while a load ran, from the
// choice of the file until its chart was drawn: how long the window stood still.
void BM_LoadLongestStall(benchmark::State& state) {
  BenchWindow w(static_cast<int>(state.range(0)), false);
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
    w.Load();
    longest = std::max(longest, clock.nsecsElapsed() - last);
    ticker.stop();
    longestMs = std::max(longestMs, static_cast<double>(longest) / 1e6);
  }
  state.counters["longest_stall_ms"] = longestMs;
}

// Args: records, archive (1: each switch while the archive writes in the background).
void BM_ChannelSwitch(benchmark::State& state) {
  BenchWindow w(static_cast<int>(state.range(0)), state.range(1) != 0);
  w.Load();
  int channel = 0;
  int replots = 0;
  QObject::connect(w.form.findChild<QCustomPlot*>(QStringLiteral("MSChart1")),
                   &QCustomPlot::afterReplot, [&] { ++replots; });
  for (auto _ : state) {
    w.KeepArchiveWriting(state);
    channel = (channel + 1) % 7;
    w.form.findChild<QAbstractButton*>(QStringLiteral("Option1_%1").arg(channel))->click();
    QCoreApplication::processEvents();
  }
  state.counters["replots"] = replots;
  ArchiveCounters(state, w, 0);
}

void BM_BarToggle(benchmark::State& state) {
  BenchWindow w(static_cast<int>(state.range(0)), false);
  w.Load();
  auto* check = w.form.findChild<QAbstractButton*>(QStringLiteral("Check1"));
  for (auto _ : state) {
    check->click();
    QCoreApplication::processEvents();
  }
}

// Args: records, archive (1: each step while the archive writes in the background).
void BM_ScrollStep(benchmark::State& state) {
  BenchWindow w(static_cast<int>(state.range(0)), state.range(1) != 0);
  w.Load();
  auto* scroll = w.form.findChild<QScrollBar*>(QStringLiteral("HScroll1"));
  for (auto _ : state) {
    w.KeepArchiveWriting(state);
    if (scroll->value() == scroll->maximum()) scroll->setValue(1);
    scroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCoreApplication::processEvents();
  }
  ArchiveCounters(state, w, 0);
}

constexpr int kSmallLoad = 12000;
constexpr int kBigLoad = 200000;

// The archive's writing runs on a thread of its own: the loads with it on are timed by the wall
// clock, whose best of rounds the performance record compares. A fixed count of loads where
// each waits for the archive or a pause, which the clock does not count.
BENCHMARK(BM_LoadUntilChartDrawn)
    ->ArgsProduct({{kSmallLoad, kBigLoad}, {0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadUntilChartDrawn)
    ->ArgsProduct({{kSmallLoad, kBigLoad}, {1, 2}})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLongestStall)->Arg(kSmallLoad)->Arg(kBigLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChannelSwitch)
    ->ArgsProduct({{kSmallLoad, kBigLoad}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarToggle)->Arg(kSmallLoad)->Arg(kBigLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollStep)
    ->ArgsProduct({{kSmallLoad, kBigLoad}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tovrik::bench::RunWindowBenchmarks(argc, argv); }
