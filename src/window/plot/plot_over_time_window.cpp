// The plot-over-time window: see plot_over_time_window.h.
#include "window/plot/plot_over_time_window.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTimer>

#include "session/qt_text.h"
#include "window/plot/limits_dialog.h"
#include "window/plot/plot_colours.h"
#include "window/plot/plot_stations.h"
#include "window/plot/plot_texts.h"

namespace tovrik {
namespace {

// The mark of each palette slot in an overlay, where colours tell the channels apart.
constexpr std::array<QCPScatterStyle::ScatterShape, 10> kStationShapes{
    QCPScatterStyle::ssDisc,
    QCPScatterStyle::ssSquare,
    QCPScatterStyle::ssTriangle,
    QCPScatterStyle::ssDiamond,
    QCPScatterStyle::ssCross,
    QCPScatterStyle::ssPlus,
    QCPScatterStyle::ssTriangleInverted,
    QCPScatterStyle::ssStar,
    QCPScatterStyle::ssCrossSquare,
    QCPScatterStyle::ssPlusCircle};
// Each palette colour needs a mark. A colour added without a shape stops the build.
static_assert(kStationShapes.size() == kStationPalette.size());

}  // namespace

// Leaves the range asker, the "conf.ini" files and the state file empty: the platform's range
// dialog, no limits or call sign, no remembered choices.
PlotOverTimeWindow::PlotOverTimeWindow(std::unique_ptr<SaveChooser> chooser, QWidget* parent)
    : PlotOverTimeWindow(PlotWindowSetup{std::move(chooser), nullptr, {}, {}}, parent) {}

// A null chooser or asker is replaced by the platform's dialog. The decimal separator is taken
// from the default locale once, at construction.
PlotOverTimeWindow::PlotOverTimeWindow(PlotWindowSetup setup, QWidget* parent)
    : QWidget(parent, Qt::Window),
      chooser_(setup.saveChooser ? std::move(setup.saveChooser)
                                 : std::make_unique<DialogSaveChooser>()),
      rangeAsker_(setup.rangeAsker ? std::move(setup.rangeAsker)
                                   : std::make_unique<DialogValueRangeAsker>()),
      conf_(std::move(setup.conf)),
      stateFile_(std::move(setup.stateFile)),
      decimalSeparator_(QLocale().decimalPoint()),
      plot_(new StackedTimePlot) {
  setObjectName(QStringLiteral("PlotOverTime"));
  setWindowTitle(PlotWindowTitle({}));
  resize(1100, 800);
  plot_->setObjectName(QStringLiteral("timePlot"));
  plot_->SetDecimalSeparator(decimalSeparator_);
  plot_->SetTipProvider(
      [this](std::size_t point, std::size_t channel) { return TipOf(point, channel); });
  BuildControls();
  // The signal carries the index of the point's record in the store, not the index of the point.
  // Clicks on a point past the series are ignored.
  connect(plot_, &StackedTimePlot::pointClicked, this, [this](std::size_t point) {
    if (point < series_.size()) emit recordChosen(series_.record(point));
  });
  connect(plot_, &StackedTimePlot::valueAxisDoubleClicked, this,
          &PlotOverTimeWindow::AskValueRange);
  auto* home = new QShortcut(QKeySequence(Qt::Key_Home), this);
  connect(home, &QShortcut::activated, plot_, &StackedTimePlot::ShowAll);
  // The configuration and the remembered choices come before the first Rebuild, so the first build
  // already uses the restored channels, axis and merge setting.
  ReadConfiguration();
  ApplyChoices(ReadPlotChoices(stateFile_));
  Rebuild(true);
  plot_->setFocus();
}

PlotOverTimeWindow::~PlotOverTimeWindow() {
  // An active "saveTimer" means choices are waiting to be written. They are saved now rather than
  // lost with the window.
  if (auto* pending = findChild<QTimer*>(QStringLiteral("saveTimer"));
      pending && pending->isActive()) {
    SaveChoices();
  }
}

// The own call sign and the limits from "conf.ini"; read again with every load, since the
// sharing settings may have set the call sign meanwhile.
void PlotOverTimeWindow::ReadConfiguration() {
  // With neither file named, the call sign, limits and notes keep their current values.
  if (conf_.beside.empty() && conf_.user.empty()) return;
  const Conf conf = ReadConf(conf_);
  const auto callsign = conf.values.find("CALLSIGN");
  // A missing CALLSIGN clears the call sign, so the own station is shown as "this station".
  ownCallsign_ = callsign == conf.values.end() ? std::string() : callsign->second.text;
  const ConfLimits limits = ChannelLimitsOf(conf.values);
  plot_->SetLimits(limits.limits);
  // The notes are replaced on each read, not added to.
  confNotes_.clear();
  for (const std::string& error : limits.errors) confNotes_ << QString::fromLocal8Bit(error);
}

LimitsDialog* PlotOverTimeWindow::OpenLimitsDialog() {
  // The dialog deletes itself when closed, so the returned pointer is only good while it is open.
  auto* dialog = new LimitsDialog(conf_, limits(), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &LimitsDialog::limitsSaved, this, [this](const ChannelLimits& saved) {
    // Saved limits are applied at once. The old notes are dropped because they were about the
    // values read from "conf.ini", which the saved limits replace.
    plot_->SetLimits(saved);
    confNotes_.clear();
    UpdateNotes();
  });
  dialog->open();
  return dialog;
}

std::span<const TelemetryRecord> PlotOverTimeWindow::records() const {
  // Without a store, records() is empty and texts() is a static empty set, so callers need no null
  // check.
  if (store_ == nullptr) return {};
  return store_->Records;
}

const RecordTexts& PlotOverTimeWindow::texts() const {
  static const RecordTexts kNone;
  return store_ == nullptr ? kNone : store_->texts;
}

bool PlotOverTimeWindow::merging() const { return mergeBox_->isChecked(); }

void PlotOverTimeWindow::SetLoad(const LoadState& store, const QString& loadName,
                                 const QStringList& files) {
  // Only the pointer is kept. The merger, the merged count, the shown record and the export note
  // are reset because they belong to the previous store.
  store_ = &store;
  loadName_ = loadName;
  loadFiles_ = files;
  merger_.Clear();
  mergedUpTo_ = 0;
  exportNote_.clear();
  shownRecord_.reset();
  setWindowTitle(PlotWindowTitle(QFileInfo(loadName).fileName()));
  ReadConfiguration();
  Rebuild(true);
}

void PlotOverTimeWindow::ClearLoad() {
  store_ = nullptr;
  loadName_.clear();
  loadFiles_.clear();
  merger_.Clear();
  mergedUpTo_ = 0;
  shownRecord_.reset();
  setWindowTitle(PlotWindowTitle({}));
  Rebuild(true);
}

void PlotOverTimeWindow::UpdateMergerFor(std::size_t end, bool* replaced) {
  // The merger only ever gets the records it has not yet seen, [mergedUpTo_, end). For example,
  // mergedUpTo_ 10 and end 15 feeds records 10 to 14; an `end` at or below mergedUpTo_ does
  // nothing and leaves `*replaced` untouched.
  if (mergedUpTo_ >= end) return;
  const bool took = merger_.Add(records().first(end), texts(), mergedUpTo_);
  if (replaced != nullptr) *replaced = took;
  mergedUpTo_ = end;
}

void PlotOverTimeWindow::Rebuild(bool showAll) {
  // While remembered choices are being applied, each change they make would rebuild; this skips
  // those rebuilds.
  if (restoring_) return;
  const std::span<const TelemetryRecord> all = records();
  if (all.size() < mergedUpTo_) {  // the store was replaced without a SetLoad
    merger_.Clear();
    mergedUpTo_ = 0;
  }
  std::span<const std::uint8_t> kept;
  // Without merging, `kept` stays empty.
  if (merging()) {
    UpdateMergerFor(all.size(), nullptr);
    kept = merger_.keptFlags();
  }
  series_.Build(all, texts(), onBoardAxis_->isChecked() ? TimeAxis::kOnBoard : TimeAxis::kReceive,
                kept);
  plot_->SetSeries(&series_, ChosenChannels(), showAll);
  // AppendRecords compares against this count to tell an append from a replaced store.
  shownSeriesEnd_ = all.size();
  UpdateStations();
  UpdateNotes();
  UpdateMarker();
  UpdateExports();
}

// The quick path extends the series in place. For example, shownSeriesEnd_ 100, first 100 and five
// new records appends 100 to 104 and only tells the plot the series grew.
void PlotOverTimeWindow::AppendRecords(std::size_t first) {
  if (store_ == nullptr) return;
  const std::span<const TelemetryRecord> all = records();
  if (all.size() < shownSeriesEnd_) {  // not appended to: the store was replaced
    Rebuild(true);
    return;
  }
  bool replaced = false;
  std::span<const std::uint8_t> kept;
  if (merging()) {
    UpdateMergerFor(all.size(), &replaced);
    kept = merger_.keptFlags();
  }
  // A record merged in place of one shown, or one out of time order: all of it anew.
  if (replaced || first != shownSeriesEnd_ || !series_.Append(all, texts(), first, kept)) {
    // The full rebuild keeps the user's zoom unless the plot was showing everything.
    Rebuild(plot_->showingAll());
    return;
  }
  shownSeriesEnd_ = all.size();
  UpdateStations();
  plot_->SeriesGrew();
  UpdateNotes();
  UpdateMarker();
  UpdateExports();
}

QString PlotOverTimeWindow::StationNameOf(std::uint16_t station) const {
  if (store_ == nullptr) return {};
  return Latin1(StationName(store_->stations, station, ownCallsign_));
}

// Merging off, each station (up to the palette's size) in its colour: its name's.
void PlotOverTimeWindow::UpdateStations() {
  // Merging, an empty series or no store gives a plot in one colour, with no per-station series
  // kept.
  if (merging() || series_.empty() || store_ == nullptr) {
    plot_->SetStationParts({});
    stationSeries_.clear();
    return;
  }
  const std::vector<std::size_t> counts = series_.StationCounts();
  // Only stations with points get a name; the others stay empty, and GroupStations leaves them
  // out.
  std::vector<std::string> names(counts.size());
  for (std::size_t station = 0; station < counts.size(); ++station) {
    if (counts[station] > 0) {
      names[station] =
          StationName(store_->stations, static_cast<std::uint16_t>(station), ownCallsign_);
    }
  }
  const StationGroups groups =
      GroupStations(counts, names, kStationPalette.size(), kStationPalette.size());
  std::vector<StackedTimePlot::StationPart> parts;
  // With a single group, `stationSeries_` stays empty and the one part points at `series_` itself.
  if (groups.groups() > 1) {
    stationSeries_ = series_.Split(groups.groupOf, groups.groups());
  } else {
    stationSeries_.clear();  // one station: the series itself
  }
  for (std::size_t group = 0; group < groups.groups(); ++group) {
    const std::size_t slot = groups.paletteSlots[group];
    // A slot equal to the palette size marks the "other stations" group, which is drawn in the
    // others' colour with circles.
    const bool own = slot < kStationPalette.size();
    parts.push_back({stationSeries_.empty() ? &series_ : &stationSeries_[group],
                     Latin1(groups.names[group]),
                     own ? kStationPalette[slot] : kOtherStationsColour,
                     own ? kStationShapes[slot] : QCPScatterStyle::ssCircle});
  }
  plot_->SetStationParts(std::move(parts));
}

void PlotOverTimeWindow::SetShownRecord(std::size_t index) {
  shownRecord_ = index;
  UpdateMarker();
}

void PlotOverTimeWindow::UpdateMarker() {
  const std::span<const TelemetryRecord> all = records();
  // A shown record past the store's end, or none, gives no marker.
  if (!shownRecord_ || *shownRecord_ >= all.size()) {
    plot_->SetMarkedTime(std::nullopt);
    return;
  }
  const std::size_t index =
      merging() ? merger_.KeptFor(all, texts(), *shownRecord_) : *shownRecord_;
  plot_->SetMarkedTime(TimeOf(all[index], texts(), series_.axis()));
}

void PlotOverTimeWindow::UpdateExports() {
  const bool any = !series_.empty();
  for (QPushButton* button : {pngButton_, svgButton_, csvButton_}) button->setEnabled(any);
}

void PlotOverTimeWindow::UpdateNotes() { note_->setText(noteText()); }

QString PlotOverTimeWindow::noteText() const {
  QStringList parts;
  if (records().empty()) parts << QStringLiteral("No beacons loaded");
  // Implausible on-board times are counted within leftOff() but reported on their own. For
  // example, leftOff 5 and implausible 2 gives "3 beacons without ..." and "2 with an implausible
  // ...".
  parts << LeftOffText(series_.leftOff() - series_.implausible(), series_.axis());
  parts << ImplausibleText(series_.implausible());
  if (merging()) parts << MergedText(merger_.merged());
  parts << confNotes_;
  parts << exportNote_;
  // Empty parts are removed before joining, so a missing item leaves no stray ". ".
  parts.removeAll(QString());
  return parts.join(QStringLiteral(". "));
}

void PlotOverTimeWindow::AskValueRange(std::size_t channel) {
  ValueRangeChoice current;
  const std::optional<QCPRange> fixed = plot_->valueRange(channel);
  current.automatic = !fixed;
  // The dialog starts from the range the channel's axis shows now, taken from the last row that
  // shows it. Without such a row it uses the fixed range, or 0 to 1.
  QCPRange shown = fixed.value_or(QCPRange(0, 1));
  for (std::size_t row = 0; row < plot_->rowCount(); ++row) {
    if (plot_->rowChannel(row) == channel) shown = plot_->rowValueAxis(row)->range();
  }
  current.from = shown.lower;
  current.to = shown.upper;
  const std::optional<ValueRangeChoice> choice =
      rangeAsker_->Ask(this, ChannelTitle(channel), current);
  if (!choice) return;
  // Choosing automatic clears the fixed range. The choice is saved at once.
  plot_->SetValueRange(channel, choice->automatic
                                    ? std::nullopt
                                    : std::optional(QCPRange(choice->from, choice->to)));
  SaveChoices();
}

QStringList PlotOverTimeWindow::HeardBy(std::size_t index) const {
  const std::span<const TelemetryRecord> all = records();
  QStringList names;
  if (index >= all.size()) return names;
  // Names are kept once each, the record's own station first.
  const auto add = [&](std::uint16_t station) {
    const QString name = StationNameOf(station);
    if (!names.contains(name)) names << name;
  };
  add(all[index].Station());
  const std::optional<std::uint32_t> obc = all[index].ObcSeconds();
  // Without merging or without an on-board time, only the record's own station heard it.
  if (!merging() || !obc) return names;
  // The records merged into this one: the same on-board time, kept as this one.
  const std::size_t end = std::min(all.size(), mergedUpTo_);
  for (std::size_t other = 0; other < end; ++other) {
    if (other == index || all[other].ObcSeconds() != obc) continue;
    if (merger_.KeptFor(all, texts(), other) == index) add(all[other].Station());
  }
  return names;
}

QString PlotOverTimeWindow::TipOf(std::size_t point, std::size_t channel) const {
  const std::span<const TelemetryRecord> all = records();
  // A point past the series, or a record past the store, gives no tip. The number shown counts
  // from 1.
  if (point >= series_.size() || series_.record(point) >= all.size()) return {};
  const std::size_t index = series_.record(point);
  const TelemetryRecord& record = all[index];
  return PointTipText(index + 1, texts().RxTime(record), record.ObcTime(ObcTimeStyle::kFull),
                      channel, series_.value(channel, point), decimalSeparator_, HeardBy(index));
}

}  // namespace tovrik
