// The plot-over-time window: see plot_over_time_window.h.
#include "window/plot/plot_over_time_window.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "session/output_file.h"
#include "session/qt_text.h"
#include "window/plot/limits_dialog.h"
#include "window/plot/plot_colours.h"
#include "window/plot/plot_exports.h"
#include "window/plot/plot_placement.h"
#include "window/plot/plot_stations.h"
#include "window/plot/plot_texts.h"

namespace tovrik {
namespace {

constexpr int kPanelWidth = 240;
constexpr QSize kLeastBeside(480, 360);  // narrower or lower it would not show the plots
constexpr int kSaveDelayMs = 300;        // choices made in a burst (the wheel) are saved once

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
static_assert(kStationShapes.size() == kStationPalette.size());

QGroupBox* Group(const QString& title, std::initializer_list<QWidget*> widgets) {
  auto* box = new QGroupBox(title);
  auto* layout = new QVBoxLayout(box);
  for (QWidget* widget : widgets) layout->addWidget(widget);
  return box;
}

QPushButton* Button(const QString& text, const QString& name) {
  auto* button = new QPushButton(text);
  button->setObjectName(name);
  return button;
}

}  // namespace

PlotOverTimeWindow::PlotOverTimeWindow(std::unique_ptr<SaveChooser> chooser, QWidget* parent)
    : PlotOverTimeWindow(PlotWindowSetup{std::move(chooser), nullptr, {}, {}}, parent) {}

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
  connect(plot_, &StackedTimePlot::pointClicked, this, [this](std::size_t point) {
    if (point < series_.size()) emit recordChosen(series_.record(point));
  });
  connect(plot_, &StackedTimePlot::valueAxisDoubleClicked, this,
          &PlotOverTimeWindow::AskValueRange);
  auto* home = new QShortcut(QKeySequence(Qt::Key_Home), this);
  connect(home, &QShortcut::activated, plot_, &StackedTimePlot::ShowAll);
  ReadConfiguration();
  ApplyChoices(ReadPlotChoices(stateFile_));
  Rebuild(true);
  plot_->setFocus();
}

PlotOverTimeWindow::~PlotOverTimeWindow() {
  if (auto* pending = findChild<QTimer*>(QStringLiteral("saveTimer"));
      pending && pending->isActive()) {
    SaveChoices();
  }
}

void PlotOverTimeWindow::BuildControls() {
  channelList_ = new QListWidget;
  channelList_->setObjectName(QStringLiteral("channelList"));
  for (std::size_t c = 0; c < kChannelCount; ++c) {
    auto* item = new QListWidgetItem(ChannelTitle(c), channelList_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(c == 0 ? Qt::Checked : Qt::Unchecked);
  }
  channelList_->setFixedHeight(channelList_->sizeHintForRow(0) * int{kChannelCount} +
                               2 * channelList_->frameWidth() + 4);
  overlayBox_ = new QCheckBox(QStringLiteral("Overlay in one plot"));
  overlayBox_->setObjectName(QStringLiteral("overlay"));
  overlayBox_->setToolTip(
      QStringLiteral("The channels chosen in one plot, each in its colour with its own value "
                     "axis: left, right, then further out"));
  receiveAxis_ = new QRadioButton(QStringLiteral("Receive time (UTC)"));
  receiveAxis_->setObjectName(QStringLiteral("receiveAxis"));
  receiveAxis_->setChecked(true);
  onBoardAxis_ = new QRadioButton(QStringLiteral("On-board time"));
  onBoardAxis_->setObjectName(QStringLiteral("onBoardAxis"));
  linesStyle_ = new QRadioButton(QStringLiteral("Lines with points"));
  linesStyle_->setObjectName(QStringLiteral("linesStyle"));
  linesStyle_->setChecked(true);
  barsStyle_ = new QRadioButton(QStringLiteral("Bars"));
  barsStyle_->setObjectName(QStringLiteral("barsStyle"));
  mergeBox_ = new QCheckBox(QStringLiteral("Merge duplicates"));
  mergeBox_->setObjectName(QStringLiteral("mergeDuplicates"));
  mergeBox_->setChecked(true);
  mergeBox_->setToolTip(
      QStringLiteral("Beacons with the same call signs, on-board time and values are shown "
                     "once, at their earliest receive time; off, each station in its colour"));
  limitsButton_ = Button(QStringLiteral("Limits..."), QStringLiteral("editLimits"));
  limitsButton_->setToolTip(
      QStringLiteral("The yellow and red limits of each channel, kept in conf.ini"));
  pngButton_ = Button(QStringLiteral("Plots as PNG..."), QStringLiteral("savePng"));
  svgButton_ = Button(QStringLiteral("Plots as SVG..."), QStringLiteral("saveSvg"));
  csvButton_ = Button(QStringLiteral("Beacons in view as CSV..."), QStringLiteral("saveCsv"));
  auto* hint = new QLabel(QStringLiteral(
      "Wheel, + and -: zoom. Drag, Left and Right: pan. Shift+drag: zoom to a band. Double "
      "click or Home: everything. On a value axis (or Ctrl+wheel): zoom and drag the values; "
      "double click it for a range. Click a point: show it in the main window."));
  hint->setWordWrap(true);
  note_ = new QLabel;
  note_->setObjectName(QStringLiteral("plotNote"));
  note_->setWordWrap(true);
  note_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* panel = new QVBoxLayout;
  panel->addWidget(Group(QStringLiteral("Channels"), {channelList_, overlayBox_}));
  panel->addWidget(Group(QStringLiteral("Time axis"), {receiveAxis_, onBoardAxis_}));
  panel->addWidget(Group(QStringLiteral("Draw as"), {linesStyle_, barsStyle_}));
  panel->addWidget(mergeBox_);
  panel->addWidget(limitsButton_);
  panel->addWidget(Group(QStringLiteral("Save"), {pngButton_, svgButton_, csvButton_}));
  panel->addWidget(hint);
  panel->addStretch();
  auto* panelWidget = new QWidget;
  panelWidget->setLayout(panel);
  panelWidget->setFixedWidth(kPanelWidth);
  auto* top = new QHBoxLayout;
  top->addWidget(panelWidget);
  top->addWidget(plot_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(note_);

  auto* saveTimer = new QTimer(this);
  saveTimer->setObjectName(QStringLiteral("saveTimer"));
  saveTimer->setSingleShot(true);
  saveTimer->setInterval(kSaveDelayMs);
  connect(saveTimer, &QTimer::timeout, this, &PlotOverTimeWindow::SaveChoices);
  const auto saveSoon = [this, saveTimer] {
    if (!restoring_) saveTimer->start();
  };
  connect(channelList_, &QListWidget::itemChanged, this, [this, saveSoon] {
    plot_->SetSeries(&series_, ChosenChannels(), false);
    saveSoon();
  });
  connect(overlayBox_, &QCheckBox::toggled, this, [this, saveSoon](bool overlay) {
    plot_->SetOverlay(overlay);
    saveSoon();
  });
  connect(receiveAxis_, &QRadioButton::toggled, this, [this, saveSoon] {
    Rebuild(true);
    saveSoon();
  });
  connect(linesStyle_, &QRadioButton::toggled, this, [this, saveSoon](bool lines) {
    plot_->SetStyle(lines ? PlotStyle::kLines : PlotStyle::kBars);
    saveSoon();
  });
  connect(mergeBox_, &QCheckBox::toggled, this, [this, saveSoon] {
    Rebuild(plot_->showingAll());
    saveSoon();
  });
  connect(plot_, &StackedTimePlot::valueRangeChanged, saveTimer, qOverload<>(&QTimer::start));
  connect(limitsButton_, &QPushButton::clicked, this, &PlotOverTimeWindow::OpenLimitsDialog);
  connect(pngButton_, &QPushButton::clicked, this, &PlotOverTimeWindow::SavePng);
  connect(svgButton_, &QPushButton::clicked, this, &PlotOverTimeWindow::SaveSvg);
  connect(csvButton_, &QPushButton::clicked, this, &PlotOverTimeWindow::SaveCsv);
}

void PlotOverTimeWindow::ApplyChoices(const PlotChoices& choices) {
  restoring_ = true;
  for (int row = 0; row < channelList_->count(); ++row) {
    const bool chosen = std::find(choices.channels.begin(), choices.channels.end(),
                                  static_cast<std::size_t>(row)) != choices.channels.end();
    channelList_->item(row)->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
  }
  overlayBox_->setChecked(choices.overlay);
  (choices.bars ? barsStyle_ : linesStyle_)->setChecked(true);
  (choices.axis == TimeAxis::kOnBoard ? onBoardAxis_ : receiveAxis_)->setChecked(true);
  mergeBox_->setChecked(choices.merging);
  for (std::size_t c = 0; c < kChannelCount; ++c) {
    const auto& range = choices.valueRanges[c];
    plot_->SetValueRange(
        c, range ? std::optional(QCPRange(range->first, range->second)) : std::nullopt);
  }
  geometry_ = choices.geometry;
  restoring_ = false;
}

PlotChoices PlotOverTimeWindow::Choices() const {
  PlotChoices choices;
  choices.channels = ChosenChannels();
  choices.overlay = overlayBox_->isChecked();
  choices.bars = barsStyle_->isChecked();
  choices.axis = onBoardAxis_->isChecked() ? TimeAxis::kOnBoard : TimeAxis::kReceive;
  choices.merging = merging();
  for (std::size_t c = 0; c < kChannelCount; ++c) {
    if (const std::optional<QCPRange> range = plot_->valueRange(c)) {
      choices.valueRanges[c] = std::pair{range->lower, range->upper};
    }
  }
  choices.geometry = placed_ ? saveGeometry() : geometry_;
  return choices;
}

void PlotOverTimeWindow::SaveChoices() {
  if (restoring_ || stateFile_.isEmpty()) return;
  if (auto* pending = findChild<QTimer*>(QStringLiteral("saveTimer"))) pending->stop();
  WritePlotChoices(stateFile_, Choices());
}

// The own call sign and the limits from "conf.ini"; read again with every load, since the
// sharing settings may have set the call sign meanwhile.
void PlotOverTimeWindow::ReadConfiguration() {
  if (conf_.beside.empty() && conf_.user.empty()) return;
  const Conf conf = ReadConf(conf_);
  const auto callsign = conf.values.find("CALLSIGN");
  ownCallsign_ = callsign == conf.values.end() ? std::string() : callsign->second.text;
  const ConfLimits limits = ChannelLimitsOf(conf.values);
  plot_->SetLimits(limits.limits);
  confNotes_.clear();
  for (const std::string& error : limits.errors) confNotes_ << QString::fromLocal8Bit(error);
}

LimitsDialog* PlotOverTimeWindow::OpenLimitsDialog() {
  auto* dialog = new LimitsDialog(conf_, limits(), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &LimitsDialog::limitsSaved, this, [this](const ChannelLimits& saved) {
    plot_->SetLimits(saved);
    confNotes_.clear();
    UpdateNotes();
  });
  dialog->open();
  return dialog;
}

std::span<const TelemetryRecord> PlotOverTimeWindow::records() const {
  if (store_ == nullptr) return {};
  return store_->Records;
}

bool PlotOverTimeWindow::merging() const { return mergeBox_->isChecked(); }

std::vector<std::size_t> PlotOverTimeWindow::ChosenChannels() const {
  std::vector<std::size_t> channels;
  for (int row = 0; row < channelList_->count(); ++row) {
    if (channelList_->item(row)->checkState() == Qt::Checked) {
      channels.push_back(static_cast<std::size_t>(row));
    }
  }
  return channels;
}

void PlotOverTimeWindow::SetLoad(const LoadState& store, const QString& loadName,
                                 const QStringList& files) {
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
  if (mergedUpTo_ >= end) return;
  const bool took = merger_.Add(records().first(end), mergedUpTo_);
  if (replaced != nullptr) *replaced = took;
  mergedUpTo_ = end;
}

void PlotOverTimeWindow::Rebuild(bool showAll) {
  if (restoring_) return;
  const std::span<const TelemetryRecord> all = records();
  if (all.size() < mergedUpTo_) {  // the store was replaced without a SetLoad
    merger_.Clear();
    mergedUpTo_ = 0;
  }
  std::span<const std::uint8_t> kept;
  if (merging()) {
    UpdateMergerFor(all.size(), nullptr);
    kept = merger_.keptFlags();
  }
  series_.Build(all, onBoardAxis_->isChecked() ? TimeAxis::kOnBoard : TimeAxis::kReceive, kept);
  plot_->SetSeries(&series_, ChosenChannels(), showAll);
  shownSeriesEnd_ = all.size();
  UpdateStations();
  UpdateNotes();
  UpdateMarker();
  UpdateExports();
}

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
  if (replaced || first != shownSeriesEnd_ || !series_.Append(all, first, kept)) {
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
  if (merging() || series_.empty() || store_ == nullptr) {
    plot_->SetStationParts({});
    stationSeries_.clear();
    return;
  }
  const std::vector<std::size_t> counts = series_.StationCounts();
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
  if (groups.groups() > 1) {
    stationSeries_ = series_.Split(groups.groupOf, groups.groups());
  } else {
    stationSeries_.clear();  // one station: the series itself
  }
  for (std::size_t group = 0; group < groups.groups(); ++group) {
    const std::size_t slot = groups.paletteSlots[group];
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
  if (!shownRecord_ || *shownRecord_ >= all.size()) {
    plot_->SetMarkedTime(std::nullopt);
    return;
  }
  const std::size_t index = merging() ? merger_.KeptFor(all, *shownRecord_) : *shownRecord_;
  plot_->SetMarkedTime(TimeOf(all[index], series_.axis()));
}

void PlotOverTimeWindow::UpdateExports() {
  const bool any = !series_.empty();
  for (QPushButton* button : {pngButton_, svgButton_, csvButton_}) button->setEnabled(any);
}

void PlotOverTimeWindow::UpdateNotes() { note_->setText(noteText()); }

QString PlotOverTimeWindow::noteText() const {
  QStringList parts;
  if (records().empty()) parts << QStringLiteral("No beacons loaded");
  parts << LeftOffText(series_.leftOff() - series_.implausible(), series_.axis());
  parts << ImplausibleText(series_.implausible());
  if (merging()) parts << MergedText(merger_.merged());
  parts << confNotes_;
  parts << exportNote_;
  parts.removeAll(QString());
  return parts.join(QStringLiteral(". "));
}

void PlotOverTimeWindow::AskValueRange(std::size_t channel) {
  ValueRangeChoice current;
  const std::optional<QCPRange> fixed = plot_->valueRange(channel);
  current.automatic = !fixed;
  QCPRange shown = fixed.value_or(QCPRange(0, 1));
  for (std::size_t row = 0; row < plot_->rowCount(); ++row) {
    if (plot_->rowChannel(row) == channel) shown = plot_->rowValueAxis(row)->range();
  }
  current.from = shown.lower;
  current.to = shown.upper;
  const std::optional<ValueRangeChoice> choice =
      rangeAsker_->Ask(this, ChannelTitle(channel), current);
  if (!choice) return;
  plot_->SetValueRange(channel, choice->automatic
                                    ? std::nullopt
                                    : std::optional(QCPRange(choice->from, choice->to)));
  SaveChoices();
}

QStringList PlotOverTimeWindow::HeardBy(std::size_t index) const {
  const std::span<const TelemetryRecord> all = records();
  QStringList names;
  if (index >= all.size()) return names;
  const auto add = [&](std::uint16_t station) {
    const QString name = StationNameOf(station);
    if (!names.contains(name)) names << name;
  };
  add(all[index].Station());
  const std::optional<std::uint32_t> obc = all[index].ObcSeconds();
  if (!merging() || !obc) return names;
  // The records merged into this one: the same on-board time, kept as this one.
  const std::size_t end = std::min(all.size(), mergedUpTo_);
  for (std::size_t other = 0; other < end; ++other) {
    if (other == index || all[other].ObcSeconds() != obc) continue;
    if (merger_.KeptFor(all, other) == index) add(all[other].Station());
  }
  return names;
}

QString PlotOverTimeWindow::TipOf(std::size_t point, std::size_t channel) const {
  const std::span<const TelemetryRecord> all = records();
  if (point >= series_.size() || series_.record(point) >= all.size()) return {};
  const std::size_t index = series_.record(point);
  const TelemetryRecord& record = all[index];
  return PointTipText(index + 1, record.RxTime(), record.ObcTime(ObcTimeStyle::kFull), channel,
                      series_.value(channel, point), decimalSeparator_, HeardBy(index));
}

void PlotOverTimeWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (placed_) return;
  placed_ = true;
  if (!geometry_.isEmpty()) restoreGeometry(geometry_);
  const QWidget* main = parentWidget();
  const QScreen* shown = main != nullptr ? main->screen() : screen();
  if (main == nullptr || !main->isVisible() || shown == nullptr) return;
  const QRect mainFrame = main->frameGeometry();
  const QRect screenRect = shown->availableGeometry();
  const QRect frame = frameGeometry();
  // A place of its own that the user chose stays, unless it covers the main window now.
  if (!geometry_.isEmpty() && !frame.intersects(mainFrame) && screenRect.contains(frame)) return;
  const QRect beside = BesideMainWindow(mainFrame, frame.size(), screenRect, kLeastBeside);
  resize(beside.size() - (frame.size() - size()));
  move(beside.topLeft());
}

void PlotOverTimeWindow::hideEvent(QHideEvent* event) {
  SaveChoices();
  QWidget::hideEvent(event);
}

QString PlotOverTimeWindow::AskPath(const QString& title, const QString& suffix,
                                    const QString& filter) {
  const QFileInfo load(loadName_);
  QString folder = exportFolder_;
  if (folder.isEmpty()) folder = load.isAbsolute() ? load.absolutePath() : QDir::homePath();
  const QString base =
      load.completeBaseName().isEmpty() ? QStringLiteral("tovrik") : load.completeBaseName();
  const QString path =
      chooser_->ChooseSavePath(this, title, QDir(folder).filePath(base + suffix), filter);
  if (path.isEmpty()) return {};
  exportFolder_ = QFileInfo(path).absolutePath();
  // The save dialog asks before replacing a file, but a file of the load is never replaced.
  if (IsOneOfTheFiles(path, loadFiles_)) {
    exportNote_ = IsALoadedFileStatus(path).Line();
    UpdateNotes();
    return {};
  }
  return path;
}

void PlotOverTimeWindow::Report(const QString& path, const WriteResult& result) {
  exportNote_ = StatusOfWrite(path, result).Line();
  UpdateNotes();
}

void PlotOverTimeWindow::SavePng() {
  if (series_.empty()) return;
  const QString path = AskPath(QStringLiteral("Save the plots as PNG"), QStringLiteral("_plot.png"),
                               QStringLiteral("PNG images (*.png)"));
  if (path.isEmpty()) return;
  plot_->replot();
  const WriteResult result = SavePlotPng(*plot_, path);
  Report(path, result);
}

void PlotOverTimeWindow::SaveSvg() {
  if (series_.empty()) return;
  const QString path = AskPath(QStringLiteral("Save the plots as SVG"), QStringLiteral("_plot.svg"),
                               QStringLiteral("SVG drawings (*.svg)"));
  if (path.isEmpty()) return;
  plot_->replot();
  const WriteResult result = SavePlotSvg(*plot_, path, windowTitle());
  Report(path, result);
}

void PlotOverTimeWindow::SaveCsv() {
  if (series_.empty()) return;
  const QString path = AskPath(QStringLiteral("Save the beacons in view as CSV"),
                               QStringLiteral("_range.csv"), QStringLiteral("CSV files (*.csv)"));
  if (path.isEmpty()) return;
  const QCPRange range = plot_->timeRange();
  const WriteResult result =
      WriteRangeCsv(path, records(), series_, PointsIn(series_.times(), range.lower, range.upper),
                    decimalSeparator_);
  Report(path, result);
}

}  // namespace tovrik
