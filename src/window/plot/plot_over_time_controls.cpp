// The plot-over-time window's panel beside the plots, the choices it makes, remembers
// and applies again, and where it opens.
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "window/plot/plot_over_time_window.h"
#include "window/plot/plot_placement.h"
#include "window/plot/plot_texts.h"

namespace tovrik {
namespace {

// The panel keeps this width, and the plot takes the rest of the window.
constexpr int kPanelWidth = 240;
constexpr QSize kLeastBeside(480, 360);  // narrower or lower it would not show the plots
constexpr int kSaveDelayMs = 300;        // choices made in a burst (the wheel) are saved once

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

// plot_ must already exist: it is laid out beside the panel and its signals are connected here.
void PlotOverTimeWindow::BuildControls() {
  channelList_ = new QListWidget;
  channelList_->setObjectName(QStringLiteral("channelList"));
  for (std::size_t c = 0; c < kChannelCount; ++c) {
    auto* item = new QListWidgetItem(ChannelTitle(c), channelList_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // Only channel 0 starts checked, as in the PlotChoices defaults. The axis, style and merge
    // defaults below match PlotChoices too.
    item->setCheckState(c == 0 ? Qt::Checked : Qt::Unchecked);
  }
  // The height fits all seven rows plus the frame, so the list never scrolls.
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

  // A single-shot timer restarted by each change. A burst of changes is saved once, 300 ms after
  // the last one.
  auto* saveTimer = new QTimer(this);
  saveTimer->setObjectName(QStringLiteral("saveTimer"));
  saveTimer->setSingleShot(true);
  saveTimer->setInterval(kSaveDelayMs);
  connect(saveTimer, &QTimer::timeout, this, &PlotOverTimeWindow::SaveChoices);
  const auto saveSoon = [this, saveTimer] {
    // While ApplyChoices sets the widgets, their signals still update the plot, but the choices
    // being applied are not saved back.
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
  // Both time-axis buttons are exclusive within their group box, so every switch toggles
  // receiveAxis_. Connecting only it rebuilds once per switch; the same holds for linesStyle_
  // below.
  connect(receiveAxis_, &QRadioButton::toggled, this, [this, saveSoon] {
    Rebuild(true);
    saveSoon();
  });
  connect(linesStyle_, &QRadioButton::toggled, this, [this, saveSoon](bool lines) {
    plot_->SetStyle(lines ? PlotStyle::kLines : PlotStyle::kBars);
    saveSoon();
  });
  connect(mergeBox_, &QCheckBox::toggled, this, [this, saveSoon] {
    // The merge toggle passes whether the plot shows everything right now, while a time-axis
    // change always passes true.
    Rebuild(plot_->showingAll());
    saveSoon();
  });
  // Started directly, without the restoring_ check. SaveChoices itself returns while restoring_ is
  // set.
  connect(plot_, &StackedTimePlot::valueRangeChanged, saveTimer, qOverload<>(&QTimer::start));
  connect(limitsButton_, &QPushButton::clicked, this, &PlotOverTimeWindow::OpenLimitsDialog);
  connect(pngButton_, &QPushButton::clicked, this, &PlotOverTimeWindow::SavePng);
  connect(svgButton_, &QPushButton::clicked, this, &PlotOverTimeWindow::SaveSvg);
  connect(csvButton_, &QPushButton::clicked, this, &PlotOverTimeWindow::SaveCsv);
}

// restoring_ stays set until every widget and value range is applied, so none of the signals this
// fires starts a save.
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
  // The geometry is only stored here; showEvent restores it on the first show.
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
  // Until the window has been placed, the remembered geometry is passed on unchanged, not that of
  // the unplaced window.
  choices.geometry = placed_ ? saveGeometry() : geometry_;
  return choices;
}

void PlotOverTimeWindow::SaveChoices() {
  if (restoring_ || stateFile_.isEmpty()) return;
  // Stops a pending timer, so a save just made is not repeated when that timer fires.
  if (auto* pending = findChild<QTimer*>(QStringLiteral("saveTimer"))) pending->stop();
  WritePlotChoices(stateFile_, Choices());
}

// Each row index is the channel's index, so the result is sorted with no duplicates.
std::vector<std::size_t> PlotOverTimeWindow::ChosenChannels() const {
  std::vector<std::size_t> channels;
  for (int row = 0; row < channelList_->count(); ++row) {
    if (channelList_->item(row)->checkState() == Qt::Checked) {
      channels.push_back(static_cast<std::size_t>(row));
    }
  }
  return channels;
}

void PlotOverTimeWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window is placed only on its first show. Later shows keep wherever it is.
  if (placed_) return;
  placed_ = true;
  if (!geometry_.isEmpty()) restoreGeometry(geometry_);
  const QWidget* main = parentWidget();
  const QScreen* shown = main != nullptr ? main->screen() : screen();
  // Without a visible main window or a known screen, the restored or default place stays.
  if (main == nullptr || !main->isVisible() || shown == nullptr) return;
  const QRect mainFrame = main->frameGeometry();
  const QRect screenRect = shown->availableGeometry();
  const QRect frame = frameGeometry();
  // A place of its own that the user chose stays, unless it covers the main window now.
  if (!geometry_.isEmpty() && !frame.intersects(mainFrame) && screenRect.contains(frame)) return;
  const QRect beside = BesideMainWindow(mainFrame, frame.size(), screenRect, kLeastBeside);
  // resize takes the size without the window frame, so the frame's margins are taken off. For a
  // frame of 800x600 around 790x570, a place of 700x500 resizes the window to 690x470.
  resize(beside.size() - (frame.size() - size()));
  move(beside.topLeft());
}

void PlotOverTimeWindow::hideEvent(QHideEvent* event) {
  // Hiding saves at once rather than waiting for the timer.
  SaveChoices();
  QWidget::hideEvent(event);
}

}  // namespace tovrik
