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
#include <QShortcut>
#include <QVBoxLayout>

#include "session/output_file.h"
#include "session/qt_text.h"
#include "window/plot/plot_exports.h"
#include "window/plot/plot_texts.h"

namespace tovrik {
namespace {

constexpr int kPanelWidth = 240;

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
    : QWidget(parent, Qt::Window),
      chooser_(chooser ? std::move(chooser) : std::make_unique<DialogSaveChooser>()),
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
  auto* home = new QShortcut(QKeySequence(Qt::Key_Home), this);
  connect(home, &QShortcut::activated, plot_, &StackedTimePlot::ShowAll);
  plot_->SetSeries(&series_, ChosenChannels(), true);
}

void PlotOverTimeWindow::BuildControls() {
  channelList_ = new QListWidget;
  channelList_->setObjectName(QStringLiteral("channelList"));
  for (std::size_t c = 0; c < kChannelCount; ++c) {
    const Channel& channel = kChannels[c];
    auto* item = new QListWidgetItem(
        QStringLiteral("%1 (%2)").arg(Latin1(channel.caption), Latin1(channel.unit)), channelList_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(c == 0 ? Qt::Checked : Qt::Unchecked);
  }
  channelList_->setFixedHeight(channelList_->sizeHintForRow(0) * int{kChannelCount} +
                               2 * channelList_->frameWidth() + 4);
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
                     "once, at their earliest receive time"));
  pngButton_ = Button(QStringLiteral("Plots as PNG..."), QStringLiteral("savePng"));
  svgButton_ = Button(QStringLiteral("Plots as SVG..."), QStringLiteral("saveSvg"));
  csvButton_ = Button(QStringLiteral("Beacons in view as CSV..."), QStringLiteral("saveCsv"));
  auto* hint = new QLabel(
      QStringLiteral("Wheel: zoom. Drag: pan. Shift+drag: zoom to a band. Double click or "
                     "Home: everything. Click a point: show it in the main window."));
  hint->setWordWrap(true);
  note_ = new QLabel;
  note_->setObjectName(QStringLiteral("plotNote"));
  note_->setWordWrap(true);
  note_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* panel = new QVBoxLayout;
  panel->addWidget(Group(QStringLiteral("Channels"), {channelList_}));
  panel->addWidget(Group(QStringLiteral("Time axis"), {receiveAxis_, onBoardAxis_}));
  panel->addWidget(Group(QStringLiteral("Draw as"), {linesStyle_, barsStyle_}));
  panel->addWidget(mergeBox_);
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

  connect(channelList_, &QListWidget::itemChanged, this,
          [this] { plot_->SetSeries(&series_, ChosenChannels(), false); });
  connect(receiveAxis_, &QRadioButton::toggled, this, [this] { Rebuild(true); });
  connect(linesStyle_, &QRadioButton::toggled, this,
          [this](bool lines) { plot_->SetStyle(lines ? PlotStyle::kLines : PlotStyle::kBars); });
  connect(mergeBox_, &QCheckBox::toggled, this, [this] { Rebuild(plot_->showingAll()); });
  connect(pngButton_, &QPushButton::clicked, this, &PlotOverTimeWindow::SavePng);
  connect(svgButton_, &QPushButton::clicked, this, &PlotOverTimeWindow::SaveSvg);
  connect(csvButton_, &QPushButton::clicked, this, &PlotOverTimeWindow::SaveCsv);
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
  UpdateNotes();
  UpdateMarker();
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
  plot_->SeriesGrew();
  UpdateNotes();
  UpdateMarker();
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

void PlotOverTimeWindow::UpdateNotes() { note_->setText(noteText()); }

QString PlotOverTimeWindow::noteText() const {
  QStringList parts;
  parts << LeftOffText(series_.leftOff(), series_.axis());
  if (merging()) parts << MergedText(merger_.merged());
  parts << exportNote_;
  parts.removeAll(QString());
  return parts.join(QStringLiteral(". "));
}

QString PlotOverTimeWindow::TipOf(std::size_t point, std::size_t channel) const {
  const std::span<const TelemetryRecord> all = records();
  if (point >= series_.size() || series_.record(point) >= all.size()) return {};
  const std::size_t index = series_.record(point);
  const TelemetryRecord& record = all[index];
  return PointTipText(index + 1, record.RxTime(), record.ObcTime(ObcTimeStyle::kFull), channel,
                      series_.value(channel, point), decimalSeparator_);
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
  const QString path = AskPath(QStringLiteral("Save the plots as PNG"), QStringLiteral("_plot.png"),
                               QStringLiteral("PNG images (*.png)"));
  if (path.isEmpty()) return;
  plot_->replot();
  const WriteResult result = SavePlotPng(*plot_, path);
  Report(path, result);
}

void PlotOverTimeWindow::SaveSvg() {
  const QString path = AskPath(QStringLiteral("Save the plots as SVG"), QStringLiteral("_plot.svg"),
                               QStringLiteral("SVG drawings (*.svg)"));
  if (path.isEmpty()) return;
  plot_->replot();
  const WriteResult result = SavePlotSvg(*plot_, path, windowTitle());
  Report(path, result);
}

void PlotOverTimeWindow::SaveCsv() {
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
