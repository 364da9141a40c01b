// The plot-over-time window: the chosen channels of the current load over a true time axis,
// receive time (UTC) or on-board time, stacked or overlaid, with duplicates merged or each
// station in its colour, the limits of "conf.ini" shaded, the statistics of the range in
// view, and exports of the plots (PNG, SVG) and of the beacons in view (CSV). It remembers
// its choices in the user's window-state file and opens beside the main window.
#pragma once

#include <QStringList>
#include <QWidget>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "base/atomic_file.h"
#include "config/conf.h"
#include "decoding/duplicates.h"
#include "decoding/load_state.h"
#include "window/plot/plot_limits.h"
#include "window/plot/plot_memory.h"
#include "window/plot/save_chooser.h"
#include "window/plot/stacked_time_plot.h"
#include "window/plot/time_series.h"
#include "window/plot/value_range_dialog.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace tovrik {

class LimitsDialog;

// What the window is given: the dialogs it asks (none: the platform's), the "conf.ini" files
// its limits and the own call sign come from ("Limits..." writes `conf.user`; none: no
// limits), and the window-state file it remembers its choices in (none: it forgets).
struct PlotWindowSetup {
  std::unique_ptr<SaveChooser> saveChooser;
  std::unique_ptr<ValueRangeAsker> rangeAsker;
  ConfFiles conf;
  QString stateFile;
};

class PlotOverTimeWindow : public QWidget {
  Q_OBJECT

 public:
  explicit PlotOverTimeWindow(PlotWindowSetup setup, QWidget* parent = nullptr);
  // Without limits, call sign or memory.
  explicit PlotOverTimeWindow(std::unique_ptr<SaveChooser> chooser = nullptr,
                              QWidget* parent = nullptr);
  ~PlotOverTimeWindow() override;

  // Shows a new load or live session. The window reads `store` until the next SetLoad or
  // ClearLoad: it must stay alive that long, its records changing only by being appended
  // (then AppendRecords). `loadName`: the path of the load's last file, or a name. `files`:
  // the files of the load (the live log of a live session), which no export replaces.
  void SetLoad(const LoadState& store, const QString& loadName, const QStringList& files);
  // Records [first, end) were appended to the store of the last SetLoad.
  void AppendRecords(std::size_t first);
  // Shows nothing and lets go of the store.
  void ClearLoad();
  // The beacon the main window shows (from 0), marked in the plots.
  void SetShownRecord(std::size_t index);

  StackedTimePlot* plot() const { return plot_; }
  const TimeSeries& series() const { return series_; }
  // The note under the plots: beacons left off, duplicates merged, limits not understood,
  // the last export.
  QString noteText() const;
  // The choices as the window would remember them now.
  PlotChoices Choices() const;
  // The limits shown, as "conf.ini" set them or "Limits..." saved them.
  const ChannelLimits& limits() const { return plot_->limits(); }
  // Opens "Limits..." (window-modal); it is a child of the window until closed.
  LimitsDialog* OpenLimitsDialog();

 signals:
  // A point was clicked: show its beacon (from 0) in the main window.
  void recordChosen(std::size_t index);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void BuildControls();
  void ApplyChoices(const PlotChoices& choices);
  void SaveChoices();
  void ReadConfiguration();
  std::span<const TelemetryRecord> records() const;
  const RecordTexts& texts() const;  // those of records()
  bool merging() const;
  std::vector<std::size_t> ChosenChannels() const;
  // Builds the series anew (the axis, the merge or the load changed).
  void Rebuild(bool showAll);
  // The stations drawn apart (merging off) or not.
  void UpdateStations();
  void UpdateMergerFor(std::size_t end, bool* replaced);
  void UpdateNotes();
  void UpdateMarker();
  void UpdateExports();
  void AskValueRange(std::size_t channel);
  QString TipOf(std::size_t point, std::size_t channel) const;
  // The stations that heard record `index`: its own, and with merging those of the records
  // merged into it.
  QStringList HeardBy(std::size_t index) const;
  QString StationNameOf(std::uint16_t station) const;
  // The path of an export named after the load with `suffix`, offered in the last folder.
  // Empty when cancelled, or when the path names a file of the load (the note says so).
  QString AskPath(const QString& title, const QString& suffix, const QString& filter);
  void SavePng();
  void SaveSvg();
  void SaveCsv();
  void Report(const QString& path, const WriteResult& result);

  std::unique_ptr<SaveChooser> chooser_;
  std::unique_ptr<ValueRangeAsker> rangeAsker_;
  const ConfFiles conf_;
  const QString stateFile_;
  bool restoring_ = false;  // choices being applied, not made
  bool placed_ = false;     // shown once, beside the main window
  QByteArray geometry_;     // as remembered, until the window is first shown
  std::string ownCallsign_;
  QStringList confNotes_;  // LIMITS_ values not understood
  const LoadState* store_ = nullptr;
  QString loadName_;
  QStringList loadFiles_;
  DuplicateMerger merger_;
  std::size_t mergedUpTo_ = 0;      // records the merger has seen
  std::size_t shownSeriesEnd_ = 0;  // records the series was built from
  TimeSeries series_;
  std::vector<TimeSeries> stationSeries_;  // the series split by station, merging off
  std::optional<std::size_t> shownRecord_;
  QString exportFolder_;  // where the last export went
  QString exportNote_;
  QString decimalSeparator_;

  StackedTimePlot* plot_;
  QListWidget* channelList_;
  QCheckBox* overlayBox_;
  QRadioButton* receiveAxis_;
  QRadioButton* onBoardAxis_;
  QRadioButton* linesStyle_;
  QRadioButton* barsStyle_;
  QCheckBox* mergeBox_;
  QPushButton* limitsButton_;
  QPushButton* pngButton_;
  QPushButton* svgButton_;
  QPushButton* csvButton_;
  QLabel* note_;
};

}  // namespace tovrik
