// The main window Form1: see form1.h.
#include "window/form1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "about/program_icon.h"
#include "config/conf.h"
#include "config/user_folders.h"
#include "session/archive_keeper.h"
#include "session/beacon_sharing.h"
#include "session/fs_path.h"
#include "session/live_session.h"
#include "session/window_state.h"
#include "window/beacon_panel.h"
#include "window/chart_panel.h"
#include "window/configuration.h"
#include "window/controls.h"
#include "window/main_menu.h"
#include "window/plot/plot_over_time_window.h"
#include "window/record_browser.h"
#include "window/satnogs_download_command.h"
#include "window/screenshot_command.h"
#include "window/share_control.h"
#include "window/station_strip.h"
#include "window/status_line.h"

namespace tovrik {
namespace {

constexpr QSize kClientSize(10305 / kTwipsPerPixel, 6330 / kTwipsPerPixel);  // 687 x 422

// The local files (not folders) among dropped URLs, as full paths in the platform's form.
QStringList DroppedFiles(const QMimeData* data) {
  QStringList paths;
  // Null data or data without URLs gives an empty list, which makes dragEnterEvent refuse the
  // drag.
  if (data == nullptr || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    const QFileInfo file(url.toLocalFile());
    // Remote URLs and folders are skipped, so only local files reach OpenFiles.
    if (file.isDir()) continue;
    paths.append(QDir::toNativeSeparators(file.absoluteFilePath()));
  }
  return paths;
}

}  // namespace

QString LiveTitle(const QString& state) {
  // The caption is followed by "— " and the short state of the strip.
  return kForm1Caption.toString() + QStringLiteral("— ") + state;
}

QString QuitWhileWaitingQuestion(quint64 waiting) {
  // One beacon gets the singular wording; any other count is put into %1 of the plural one.
  if (waiting == 1) {
    return QObject::tr(
        "1 beacon still waits for the SiDS server; it is sent the next time sharing runs. "
        "Quit anyway?");
  }
  return QObject::tr(
             "%1 beacons still wait for the SiDS server; they are sent the next time sharing "
             "runs. Quit anyway?")
      .arg(waiting);
}

Form1::Form1(std::unique_ptr<FileChooser> chooser, const QString& programFolder, QWidget* parent)
    : Form1(std::move(chooser), std::make_unique<DialogTncAddressAsker>(), programFolder,
            FromFsPath(UserDataFolder()), WindowStateFile(), parent) {
  // The program keeps the archive in the user's data folder, through its module.
  std::vector<std::string> warnings;
  // Any warnings from reading the archive settings are collected into warnings; a null keeper
  // leaves the archive off, which OnOpenArchive then reports.
  auto keeper = KeeperFromConf(ToFsPath(programFolder), UserDataFolder(), warnings);
  // The session takes the released keeper; this constructor no longer owns it.
  if (keeper) session_->EnableArchive(keeper.release());
  // Only the first warning is shown in the status line.
  if (!warnings.empty()) statusLine_->Show(QString::fromStdString(warnings.front()));
}

Form1::Form1(std::unique_ptr<FileChooser> chooser, std::unique_ptr<TncAddressAsker> asker,
             const QString& programFolder, const QString& liveLogFolder,
             const QString& windowStateFile, QWidget* parent)
    : QMainWindow(parent),
      chooser_(std::move(chooser)),
      asker_(std::move(asker)),
      rangeAsker_(std::make_unique<DialogArchiveRangeAsker>()),
      programFolder_(programFolder),
      session_(new LoadSession(liveLogFolder, this)),
      decimalSeparator_(QLocale().decimalPoint()),
      memory_(windowStateFile) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(kForm1Caption.toString());
  setWindowIcon(ProgramIcon());
  // No maximise button; together with the fixed client size and the SetFixedSize layout
  // constraint, the window keeps one size.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  SetColour(this, QPalette::Window, kFormColour);
  setFont(ClassicFont(kWindowPoints));

  // The form, and the station strip under it while a live session or sharing runs.
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* client = new QWidget(central);
  client->setObjectName(QStringLiteral("ClientArea"));
  client->setFixedSize(kClientSize);
  client->setAutoFillBackground(true);
  column->addWidget(client);
  strip_ = new StationStrip(*session_, central);
  strip_->setFixedWidth(kClientSize.width());
  column->addWidget(strip_);
  setCentralWidget(central);
  beacon_ = new BeaconPanel(client);
  // The panel holds a reference to the session's store, not a copy, so the chart always reads the
  // session's current records.
  chart_ = new ChartPanel(session_->store(), client);
  screenshotButton_ =
      MakeControl<QPushButton>(client, QStringLiteral("Command1"), ClassicFont(kWindowPoints));
  screenshotButton_->setText(QStringLiteral("S"));
  screenshotButton_->setToolTip(QStringLiteral("Save a picture of the window"));
  screenshotButton_->setFocusPolicy(Qt::NoFocus);  // hidden while the picture is taken
  PlaceTwips(screenshotButton_, 120, 5880, 495, 315);
  statusLine_ = new StatusLine(client);
  browser_ = new RecordBrowser(client);
  screenshot_ = new ScreenshotCommand(client, {chart_->barsBox(), screenshotButton_}, *session_,
                                      *statusLine_);
  menu_ = std::make_unique<MainMenu>(menuBar());
  sharing_ = new ShareControl(session_->sharing(), *menu_, programFolder, this);
  download_ = new SatnogsDownloadCommand(
      *session_, ProgramConfFiles(ToFsPath(programFolder)), [this] { return MayEndLiveSession(); },
      this);
  // The window's size follows the layout's size hint, so it grows and shrinks with the station
  // strip and cannot be resized by hand.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  // Called only after every part above exists, because the connections need their pointers.
  ConnectParts();

  // Start-up: the channel grid, then the screenshot settings.
  beacon_->ResetChannels();
  const Configuration config = ReadConfiguration(programFolder, FromFsPath(UserConfigFile()));
  const QString shots =
      ScreenshotFolder(config, QFileInfo(programFolder).isWritable(),
                       QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
  // The second argument says whether the pictures-folder fallback replaced the configured or
  // default path.
  screenshot_->SetFolder(shots, shots != config.imagePath);
  screenshotButton_->setVisible(config.screenshotVisible);
  // The remembered TNC address wins; otherwise TNC from conf.ini if it parses as HOST:PORT;
  // otherwise kDefaultTncAddress.
  tncAddress_ = memory_.Read().tnc.value_or(
      ParseHostPort(config.tncAddress.toStdString()).value_or(*ParseHostPort(kDefaultTncAddress)));
  // The first warning is shown, and all of them joined by newlines are passed as the second
  // argument.
  if (!config.warnings.isEmpty())
    statusLine_->Show(config.warnings.front(), config.warnings.join(u'\n'));

  // replaced_ is still true here, so this first draw goes through ChannelChart::Draw.
  chart_->DrawChart(currentChannel_);
  setAcceptDrops(true);
}

Form1::~Form1() {
  if (plotWindow_ != nullptr) plotWindow_->ClearLoad();  // the store goes first
  // EndStation does nothing when Exit or closeEvent has already run it.
  EndStation();
}

// The one plot-over-time window: made on first use, it follows the load from then on.
void Form1::ShowPlotOverTime() {
  // Created on the first request only; later calls just bring it forward.
  if (plotWindow_ == nullptr) {
    PlotWindowSetup setup;
    setup.conf = ProgramConfFiles(ToFsPath(programFolder_));
    setup.stateFile = FromFsPath(UserWindowStateFile());
    plotWindow_ = new PlotOverTimeWindow(std::move(setup), this);
    // A point chosen there shows its beacon here, in front.
    connect(plotWindow_, &PlotOverTimeWindow::recordChosen, this, [this](std::size_t index) {
      browser_->MoveTo(index);
      raise();
      activateWindow();
    });
    // The window is given the current load at creation; from then on OnRecordsReplaced and the
    // append handler keep it up to date.
    plotWindow_->SetLoad(store(), currentFile(), session_->files());
    // A shown index at or past the record count, for example during a load, is not passed on.
    if (const auto index = browser_->shownIndex(); index && *index < store().RecordCount()) {
      plotWindow_->SetShownRecord(*index);
    }
  }
  plotWindow_->show();
  plotWindow_->raise();
  plotWindow_->activateWindow();
}

void Form1::ConnectParts() {
  connect(menu_->openKissLog, &QAction::triggered, this, [this] { StartLoad(LoadKind::kKiss); });
  connect(menu_->openSatnogsCsv, &QAction::triggered, this,
          [this] { StartLoad(LoadKind::kSatnogs); });
  connect(menu_->openArchive, &QAction::triggered, this, &Form1::OnOpenArchive);
  connect(menu_->downloadSatnogs, &QAction::triggered, download_, &SatnogsDownloadCommand::Run);
  connect(download_, &SatnogsDownloadCommand::said, statusLine_, &StatusLine::Show);
  connect(menu_->connectTnc, &QAction::triggered, this, &Form1::OnConnectTnc);
  connect(menu_->disconnectTnc, &QAction::triggered, session_, &LoadSession::Disconnect);
  connect(menu_->exit, &QAction::triggered, this, &Form1::OnExit);
  connect(menu_->writeCsvFile, &QAction::triggered, this,
          [this] { session_->WriteCsvExport(decimalSeparator_); });
  connect(menu_->writeReportFile, &QAction::triggered, this,
          [this] { session_->WriteReport(browser_->shownIndex(), decimalSeparator_); });
  connect(menu_->info, &QAction::triggered, this, [this] { ShowInfoWindow(info_); });
  connect(menu_->plotOverTime, &QAction::triggered, this, &Form1::ShowPlotOverTime);
  connect(screenshotButton_, &QPushButton::clicked, screenshot_, &ScreenshotCommand::Run);

  connect(beacon_, &BeaconPanel::channelChosen, this, &Form1::ChooseChannel);
  connect(chart_, &ChartPanel::recordClicked, browser_, &RecordBrowser::MoveTo);
  connect(browser_, &RecordBrowser::positionChanged, this, &Form1::ShowRecord);

  connect(session_, &LoadSession::recordsReplaced, this, &Form1::OnRecordsReplaced);
  connect(session_, &LoadSession::recordsAppended, this, [this](qsizetype first) {
    // The browser grows from first to the new count, then the chart and the plot window take the
    // same new records.
    browser_->Grow(static_cast<std::size_t>(first), store().RecordCount());
    chart_->Append(static_cast<std::size_t>(first));
    if (plotWindow_ != nullptr) plotWindow_->AppendRecords(static_cast<std::size_t>(first));
  });
  connect(session_, &LoadSession::loadFinished, this, &Form1::loadFinished);
  connect(session_, &LoadSession::statusChanged, statusLine_, &StatusLine::Show);
  // The connection's state and the sharing counts stand in the strip, where they hide no
  // command's result; the title keeps a short state.
  connect(session_, &LoadSession::liveStatusChanged, this,
          [this](const QString& text) { liveState_ = text; });
  connect(strip_, &StationStrip::shortStateChanged, this, &Form1::UpdateTitle);
  connect(session_, &LoadSession::progressChanged, browser_, &RecordBrowser::ShowText);
  connect(session_, &LoadSession::busyChanged, this, &Form1::OnBusyChanged);
  connect(session_, &LoadSession::liveChanged, this, [this](bool running) {
    // The remembered live state is not changed while ending, so the stops made by StopAll do not
    // erase what the next start offers to resume.
    if (!ending_) memory_.NoteLive(running);
    UpdateLiveMenus();
    // Only a disconnect moves the last connection text to the status line and then clears it.
    if (running) return;
    statusLine_->Show(liveState_);  // "Disconnected from ..."
    liveState_.clear();
  });
  connect(&session_->sharing(), &BeaconSharing::runningChanged, this, [this](bool running) {
    if (!ending_) memory_.NoteSharing(running);
  });
  connect(sharing_, &ShareControl::failed, statusLine_,
          [this](const QString& text) { statusLine_->Show(text); });
}

const QString& Form1::imagePath() const { return screenshot_->folder(); }

void Form1::ChooseChannel(int index) {
  // An out-of-range index is ignored, as in ChartPanel::ShowChannel.
  if (index < 0 || index >= int{kChannelCount}) return;
  currentChannel_ = index;
  beacon_->Highlight(index);
  ShowRecord();
  chart_->ShowChannel(index);
}

void Form1::ShowRecord() {
  const std::optional<std::size_t> index = browser_->shownIndex();
  // An index past the record count counts as no record: the beacon panel is blanked and the chart
  // mark is cleared.
  const bool shown = index && *index < store().RecordCount();  // none while a load runs
  beacon_->ShowRecord(shown ? &store().Records[*index] : nullptr, store().texts, decimalSeparator_);
  chart_->SetMarked(shown ? index : std::nullopt);
  if (plotWindow_ != nullptr && shown) plotWindow_->SetShownRecord(*index);
}

// A load started (no records yet) or ended, or a live session began: the window shows the
// records from the first choice of channel on.
void Form1::OnRecordsReplaced() {
  chart_->RecordsReplaced();
  if (plotWindow_ != nullptr) plotWindow_->SetLoad(store(), currentFile(), session_->files());
  // While a load runs, the beacon panel and the browser text are emptied and the chart is redrawn
  // from the store as it stands; this draw clears the chart's replaced flag.
  if (isLoading()) {
    beacon_->ShowRecord(nullptr, store().texts, decimalSeparator_);
    browser_->ShowText({});
    chart_->DrawChart(currentChannel_);
    return;
  }
  // The browser is told whether a live session is running along with the count.
  browser_->SetCount(store().RecordCount(), liveSession() != nullptr);
  // KISS loads open on kKissLoadChannel; every other kind, including archive loads, opens on
  // kSatnogsLoadChannel. ChooseChannel also redraws the chart and the shown record.
  ChooseChannel(session_->lastKind() == LoadKind::kKiss ? kKissLoadChannel : kSatnogsLoadChannel);
}

void Form1::OnBusyChanged(bool busy) {
  // While busy, the load, download and export commands are disabled, along with the screenshot
  // button.
  for (QAction* action : {menu_->openKissLog, menu_->openSatnogsCsv, menu_->openArchive,
                          menu_->downloadSatnogs, menu_->writeCsvFile, menu_->writeReportFile}) {
    action->setEnabled(!busy);
  }
  screenshotButton_->setEnabled(!busy);
  browser_->SetBrowsable(!busy);  // nothing to browse until the load is in; keeps the position
  if (busy) {
    setCursor(Qt::BusyCursor);
  } else {
    unsetCursor();
  }
  // The TNC menus depend on isLoading, so they are updated on every change of busy state.
  UpdateLiveMenus();
}

void Form1::UpdateLiveMenus() {
  // Connect is enabled only with no live session and no load; Disconnect is enabled only during a
  // live session.
  menu_->connectTnc->setEnabled(liveSession() == nullptr && !isLoading());
  menu_->disconnectTnc->setEnabled(liveSession() != nullptr);
}

void Form1::StartLoad(LoadKind kind) {
  if (isLoading()) return;
  const FileChoice choice =
      chooser_->Choose(this, kind == LoadKind::kKiss ? kKissFilter : kCsvFilter);
  if (choice.status == FileChoice::Status::kCancelled) return;
  if (choice.status == FileChoice::Status::kTooMany) {
    QMessageBox box(QMessageBox::NoIcon, Latin1(kProgramName), kTooManyFilesMessage.toString(),
                    QMessageBox::Ok, this);
    box.exec();
    return;
  }
  // The sorted list is built before asking about the live session, and the question comes only
  // after a real choice.
  const QStringList paths = SortLoadList(choice.paths);
  if (!MayEndLiveSession()) return;
  // Every chosen path is loaded as the kind of the command that opened the dialog.
  session_->Load(paths, QList<LoadKind>(paths.size(), kind));
}

bool Form1::OpenFiles(const QStringList& paths) {
  // Returns false for an empty list or a running load; relative paths are made absolute against
  // the current folder.
  if (paths.isEmpty() || isLoading()) return false;
  QStringList full;
  for (const QString& path : paths) {
    full.append(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
  }
  // PlanMixedLoad gives each path its own kind, since a drop can mix files of several kinds.
  const MixedLoad load = PlanMixedLoad(full);
  if (!MayEndLiveSession()) return false;
  return session_->Load(load.paths, load.kinds);
}

// Files opened or dropped during a live session end it: the user says whether that is meant,
// since the pass it is receiving could be lost.
bool Form1::MayEndLiveSession() {
  if (liveSession() == nullptr) return true;
  QMessageBox box(QMessageBox::Question, Latin1(kProgramName), kEndLiveSessionQuestion.toString(),
                  QMessageBox::Yes | QMessageBox::No, this);
  // No is the default, so pressing Enter keeps the live session.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void Form1::OnConnectTnc() {
  if (isLoading() || liveSession() != nullptr) return;
  // The asker is preset with the last address; an empty result means the user cancelled.
  const std::optional<HostPort> address = asker_->Ask(this, tncAddress_);
  if (!address) return;
  ConnectTo(*address);
}

void Form1::ConnectTo(const HostPort& address) {
  // The guards are repeated because OfferToResume calls this directly.
  if (isLoading() || liveSession() != nullptr) return;
  // The address is kept for the next ask even when connecting fails; the window state records it
  // only after success.
  tncAddress_ = address;
  QString error;
  if (!session_->Connect(address, &error)) {
    statusLine_->Show(error);  // the shown load stays
    return;
  }
  memory_.NoteTnc(address);
}

void Form1::OfferToResume(bool withLive) {
  const RememberedStation last = memory_.Read();
  // A live resume is offered only when the caller allows it and no session or load is running.
  const bool live = withLive && liveSession() == nullptr && !isLoading();
  // Only when the settings still allow it.
  const bool sharing = !session_->sharing().running() && menu_->shareLive->isEnabled();
  const QString question = ResumeQuestion(last, live, sharing);
  if (question.isEmpty()) return;
  QMessageBox box(QMessageBox::Question, Latin1(kProgramName), question,
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setDefaultButton(QMessageBox::Yes);
  const bool resume = box.exec() == QMessageBox::Yes;
  // Resuming live needs both a remembered live session and a remembered TNC address, which is
  // dereferenced below.
  const bool resumeLive = live && last.live && last.tnc;
  const bool resumeSharing = sharing && last.sharing;
  if (!resume) {  // asked once: the next start asks nothing
    if (resumeLive) memory_.NoteLive(false);
    if (resumeSharing) memory_.NoteSharing(false);
    return;
  }
  if (resumeSharing) menu_->shareLive->setChecked(true);  // sends what waits at once
  if (resumeLive) ConnectTo(*last.tnc);
}

void Form1::OnOpenArchive() {
  if (isLoading()) return;
  ArchiveKeeper* archive = session_->archive();
  if (archive == nullptr) {
    statusLine_->Show(QStringLiteral("the archive is off (ARCHIVE=off in conf.ini)"));
    return;
  }
  ArchiveOverview overview;
  ArchiveError error;
  // When the overview cannot be read, its error text is shown and no range is asked for.
  if (!archive->Overview(overview, error)) {
    statusLine_->Show(QString::fromStdString(error.text));
    return;
  }
  const auto range =
      rangeAsker_->Ask(this, overview, QDateTime::currentDateTimeUtc().toMSecsSinceEpoch());
  // The range is asked for first, then whether to end a live session; either refusal leaves the
  // shown load as it is.
  if (!range || !MayEndLiveSession()) return;
  session_->LoadArchive(*range);
}

void Form1::UpdateTitle() {
  const QString state = strip_->shortState();
  // An empty short state gives the plain caption.
  setWindowTitle(state.isEmpty() ? kForm1Caption.toString() : LiveTitle(state));
}

bool Form1::MayQuit() {
  const quint64 waiting = session_->sharing().waiting();
  // With nothing waiting, quitting asks nothing.
  if (waiting == 0) return true;
  QMessageBox box(QMessageBox::Question, Latin1(kProgramName), QuitWhileWaitingQuestion(waiting),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void Form1::EndStation() {
  if (ending_) return;  // Exit ends it, then the application closes this window
  ending_ = true;
  // The waiting count is saved before StopAll, while sharing still holds it.
  memory_.NoteWaiting(session_->sharing().waiting());
  session_->StopAll();
}

void Form1::OnExit() {
  // Once ending has started, Exit does not ask again.
  if (!ending_ && !MayQuit()) return;
  EndStation();
  QApplication::quit();  // closes the windows; this one asks nothing again
}

void Form1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first show centres the window; later shows keep where the user moved it.
  if (centred_) return;
  centred_ = true;
  if (const QScreen* shown = screen()) {
    QRect frame = frameGeometry();
    // The frame geometry, title bar included, is centred on the screen's available area, which
    // excludes areas such as the taskbar.
    frame.moveCenter(shown->availableGeometry().center());
    move(frame.topLeft());
  }
}

void Form1::closeEvent(QCloseEvent* event) {
  if (!ending_ && !MayQuit()) {
    // Ignoring the event keeps the window open, with the session still running.
    event->ignore();
    return;
  }
  EndStation();
  if (plotWindow_ != nullptr) plotWindow_->close();  // it goes with the main window
  QMainWindow::closeEvent(event);
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
  // A drag is accepted only when no load runs and it carries at least one local file.
  if (!isLoading() && !DroppedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event) {
  const QStringList paths = DroppedFiles(event->mimeData());
  // Checked again, because a load may have started between the drag entering and the drop.
  if (paths.isEmpty() || isLoading()) return;
  event->acceptProposedAction();
  OpenFiles(paths);
}

}  // namespace tovrik
