// Shows the plot-over-time window on KISS logs and SatNOGS exports named on the command line
// (".csv" files are exports), or on a made-up mission, for looking at it and taking
// screenshots under Xvfb. Options:
//   --synthetic N        a made-up mission of N beacons instead of files
//   --stations N         its passes heard by N SatNOGS observers in turn
//   --channels 0,4,6     the channels chosen (default: the window's)
//   --onboard --bars --no-merge --overlay
//   --conf FILE          the user's conf.ini: its limits and call sign ("Limits..." writes it)
//   --value-range C FROM TO   channel C's values from FROM to TO, as the range dialog sets them
//   --wheel-values C N   N wheel steps over the value axis of channel C (negative: out)
//   --zoom N --pan N     N times "+" ("-" when negative), then N times Right (Left)
//   --crosshair SHARE    the pointer at SHARE (0..1) of the plots' width, in the last plot
//   --range FROM TO      the time range in view ("YYYY-MM-DD HH:MM:SS", UTC)
//   --shown N            the beacon the main window shows (from 0)
//   --hover N            points the mouse at beacon N in the first plot (its tooltip shows)
//   --click N            clicks beacon N in the first plot (prints the beacon chosen)
//   --export DIR         writes the three exports into DIR
//   --grab FILE          saves a picture of the window
//   --quit-after MS      ends after MS milliseconds (default: runs until closed)
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWheelEvent>
#include <cstdio>
#include <iostream>

#include "base/utc_time.h"
#include "decoding/kiss_reader.h"
#include "decoding/satnogs_csv_reader.h"
#include "plot_bench_data.h"
#include "session/fs_path.h"
#include "window/plot/plot_over_time_window.h"

namespace {

using tovrik::PlotOverTimeWindow;

class FolderChooser : public tovrik::SaveChooser {
 public:
  explicit FolderChooser(QString folder) : folder_(std::move(folder)) {}
  QString ChooseSavePath(QWidget*, const QString&, const QString& suggested,
                         const QString&) override {
    return QDir(folder_).filePath(QFileInfo(suggested).fileName());
  }

 private:
  QString folder_;
};

// The centre of beacon `record`'s point in the first plot, in the plot's coordinates.
std::optional<QPointF> PointOf(const PlotOverTimeWindow& window, std::size_t record) {
  tovrik::StackedTimePlot* plot = window.plot();
  const tovrik::TimeSeries& series = window.series();
  if (plot->rowCount() == 0) return std::nullopt;
  for (std::size_t point = 0; point < series.size(); ++point) {
    if (series.record(point) != record) continue;
    QCPAxisRect* rect = plot->rowRect(0);
    return QPointF(
        rect->axis(QCPAxis::atBottom)->coordToPixel(series.time(point)),
        rect->axis(QCPAxis::atLeft)->coordToPixel(series.value(plot->rowChannel(0), point)));
  }
  return std::nullopt;
}

void Mouse(QWidget* widget, QEvent::Type type, QPointF pos, Qt::MouseButton button) {
  QMouseEvent event(type, pos, widget->mapToGlobal(pos), button,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &event);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments().mid(1);
  tovrik::LoadState state;
  QString name;
  QStringList files;  // the files read, which no export replaces
  std::optional<std::size_t> shown, hover, click;
  QString exportDir, grab, channels, from, to;
  bool onBoard = false, bars = false, noMerge = false, overlay = false;
  QString conf;
  std::vector<std::pair<std::size_t, QCPRange>> valueRanges;
  std::vector<std::pair<std::size_t, int>> valueWheels;
  int zoom = 0, pan = 0;
  std::optional<double> crosshair;
  int quitAfter = -1;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    const auto next = [&] { return i + 1 < args.size() ? args[++i] : QString(); };
    if (a == "--synthetic") {
      const auto count = next().toULongLong();
      tovrik::bench::AddMission(state, count);
      name = QStringLiteral("mission_%1").arg(count);
    } else if (a == "--stations") {
      tovrik::bench::SpreadOverStations(state, std::max(1, next().toInt()));
    } else if (a == "--channels") {
      channels = next();
    } else if (a == "--onboard") {
      onBoard = true;
    } else if (a == "--bars") {
      bars = true;
    } else if (a == "--no-merge") {
      noMerge = true;
    } else if (a == "--overlay") {
      overlay = true;
    } else if (a == "--conf") {
      conf = next();
    } else if (a == "--value-range") {
      const auto channel = next().toULongLong();
      const double lower = next().toDouble();
      valueRanges.emplace_back(channel, QCPRange(lower, next().toDouble()));
    } else if (a == "--wheel-values") {
      const auto channel = next().toULongLong();
      valueWheels.emplace_back(channel, next().toInt());
    } else if (a == "--zoom") {
      zoom = next().toInt();
    } else if (a == "--pan") {
      pan = next().toInt();
    } else if (a == "--crosshair") {
      crosshair = next().toDouble();
    } else if (a == "--range") {
      from = next();
      to = next();
    } else if (a == "--shown") {
      shown = next().toULongLong();
    } else if (a == "--hover") {
      hover = next().toULongLong();
    } else if (a == "--click") {
      click = next().toULongLong();
    } else if (a == "--export") {
      exportDir = next();
    } else if (a == "--grab") {
      grab = next();
    } else if (a == "--quit-after") {
      quitAfter = next().toInt();
    } else {
      const std::string path = QFile::encodeName(a).toStdString();
      const auto result = a.endsWith(".csv", Qt::CaseInsensitive)
                              ? tovrik::DecodeSatnogsCsv(path, state)
                              : tovrik::DecodeKissFile(path, state);
      std::cerr << path << ": " << result.beacons << " beacons\n";
      name = a;
      files.append(a);
    }
  }

  tovrik::PlotWindowSetup setup;
  if (!exportDir.isEmpty()) setup.saveChooser = std::make_unique<FolderChooser>(exportDir);
  if (!conf.isEmpty()) setup.conf.user = tovrik::ToFsPath(conf);
  PlotOverTimeWindow window(std::move(setup));
  QObject::connect(&window, &PlotOverTimeWindow::recordChosen,
                   [](std::size_t index) { std::cout << "recordChosen " << index << std::endl; });
  if (!channels.isEmpty()) {
    auto* list = window.findChild<QListWidget*>("channelList");
    for (int row = 0; row < list->count(); ++row) list->item(row)->setCheckState(Qt::Unchecked);
    for (const QString& c : channels.split(',')) list->item(c.toInt())->setCheckState(Qt::Checked);
  }
  window.findChild<QRadioButton*>(onBoard ? "onBoardAxis" : "receiveAxis")->setChecked(true);
  window.findChild<QRadioButton*>(bars ? "barsStyle" : "linesStyle")->setChecked(true);
  window.findChild<QCheckBox*>("mergeDuplicates")->setChecked(!noMerge);
  window.findChild<QCheckBox*>("overlay")->setChecked(overlay);
  window.SetLoad(state, name, files);
  if (shown) window.SetShownRecord(*shown);
  window.show();
  QCoreApplication::processEvents();
  if (!from.isEmpty()) {
    const auto lower = tovrik::ParseRxTime(from.toStdString());
    const auto upper = tovrik::ParseRxTime(to.toStdString());
    if (lower && upper) {
      window.plot()->rowCount() > 0
          ? window.plot()
                ->rowRect(0)
                ->axis(QCPAxis::atBottom)
                ->setRange(static_cast<double>(*lower), static_cast<double>(*upper))
          : void();
      window.plot()->replot();
    }
  }
  QCoreApplication::processEvents();
  tovrik::StackedTimePlot* plot = window.plot();
  for (const auto& [channel, range] : valueRanges) plot->SetValueRange(channel, range);
  plot->replot();
  for (const auto& [channel, steps] : valueWheels) {
    for (std::size_t row = 0; row < plot->rowCount(); ++row) {
      if (plot->rowChannel(row) != channel) continue;
      const QCPAxis* axis = plot->rowValueAxis(row);
      const QRect rect = plot->rowRect(row)->rect();
      const QPointF at(axis->axisType() == QCPAxis::atLeft ? rect.left() - 6 : rect.right() + 6,
                       rect.center().y());
      QWheelEvent wheel(at, plot->mapToGlobal(at), QPoint(), QPoint(0, steps * 120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(plot, &wheel);
    }
  }
  for (int i = 0; i < std::abs(zoom); ++i) plot->ZoomTime(zoom > 0 ? 0.8 : 1.25);
  for (int i = 0; i < std::abs(pan); ++i) plot->PanTime(pan > 0 ? 0.1 : -0.1);
  plot->replot();
  QCoreApplication::processEvents();
  if (crosshair && plot->rowCount() > 0) {
    const QRect rect = plot->rowRect(plot->rowCount() - 1)->rect();
    Mouse(plot, QEvent::MouseMove,
          QPointF(rect.left() + *crosshair * rect.width(), rect.center().y()), Qt::NoButton);
  }
  for (std::size_t row = 0; row < plot->rowCount(); ++row) {
    std::cout << plot->rowCaption(row).toStdString() << " | values "
              << plot->rowValueAxis(row)->range().lower << " .. "
              << plot->rowValueAxis(row)->range().upper << " | readout "
              << plot->rowReadout(row).toStdString() << "\n";
  }
  if (!window.noteText().isEmpty()) std::cout << window.noteText().toStdString() << "\n";
  if (hover || click) {
    const std::size_t record = hover ? *hover : *click;
    if (const auto pos = PointOf(window, record)) {
      if (click) {
        Mouse(window.plot(), QEvent::MouseButtonPress, *pos, Qt::LeftButton);
        Mouse(window.plot(), QEvent::MouseButtonRelease, *pos, Qt::LeftButton);
      }
      Mouse(window.plot(), QEvent::MouseMove, *pos, Qt::NoButton);
    } else {
      std::cerr << "beacon " << record << " is not in the plots\n";
    }
  }
  if (!exportDir.isEmpty()) {
    for (const char* button : {"savePng", "saveSvg", "saveCsv"}) {
      window.findChild<QPushButton*>(button)->click();
      std::cout << window.noteText().toStdString() << "\n";
    }
  }
  if (!grab.isEmpty()) {
    QCoreApplication::processEvents();
    window.grab().save(grab);
  }
  if (quitAfter >= 0) QTimer::singleShot(quitAfter, &app, &QCoreApplication::quit);
  return QApplication::exec();
}
