// The main window Form1: see form1.h.
#include "window/form1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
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

#include "about/program_icon.h"
#include "config/user_folders.h"
#include "session/fs_path.h"
#include "session/live_session.h"
#include "window/beacon_panel.h"
#include "window/chart_panel.h"
#include "window/configuration.h"
#include "window/controls.h"
#include "window/main_menu.h"
#include "window/plot/plot_over_time_window.h"
#include "window/record_browser.h"
#include "window/screenshot_command.h"
#include "window/share_control.h"
#include "window/status_line.h"

namespace tovrik {
namespace {

constexpr QSize kClientSize(10305 / kTwipsPerPixel, 6330 / kTwipsPerPixel);  // 687 x 422

// The local files (not folders) among dropped URLs, as full paths in the platform's form.
QStringList DroppedFiles(const QMimeData* data) {
  QStringList paths;
  if (data == nullptr || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    const QFileInfo file(url.toLocalFile());
    if (file.isDir()) continue;
    paths.append(QDir::toNativeSeparators(file.absoluteFilePath()));
  }
  return paths;
}

}  // namespace

QString LiveTitle(const QString& state) {
  return kForm1Caption.toString() + QStringLiteral("— ") + state;
}

Form1::Form1(std::unique_ptr<FileChooser> chooser, const QString& programFolder, QWidget* parent)
    : Form1(std::move(chooser), std::make_unique<DialogTncAddressAsker>(), programFolder,
            FromFsPath(UserDataFolder()), parent) {}

Form1::Form1(std::unique_ptr<FileChooser> chooser, std::unique_ptr<TncAddressAsker> asker,
             const QString& programFolder, const QString& liveLogFolder, QWidget* parent)
    : QMainWindow(parent),
      chooser_(std::move(chooser)),
      asker_(std::move(asker)),
      session_(new LoadSession(liveLogFolder, this)),
      decimalSeparator_(QLocale().decimalPoint()) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(kForm1Caption.toString());
  setWindowIcon(ProgramIcon());
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  SetColour(this, QPalette::Window, kFormColour);
  setFont(ClassicFont(kWindowPoints));

  auto* client = new QWidget(this);
  client->setFixedSize(kClientSize);
  client->setAutoFillBackground(true);
  setCentralWidget(client);
  beacon_ = new BeaconPanel(client);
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
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  ConnectParts();

  // Start-up: the channel grid, then the screenshot settings.
  beacon_->ResetChannels();
  const Configuration config = ReadConfiguration(programFolder, FromFsPath(UserConfigFile()));
  const QString shots =
      ScreenshotFolder(config, QFileInfo(programFolder).isWritable(),
                       QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
  screenshot_->SetFolder(shots, shots != config.imagePath);
  screenshotButton_->setVisible(config.screenshotVisible);
  tncAddress_ =
      ParseHostPort(config.tncAddress.toStdString()).value_or(*ParseHostPort(kDefaultTncAddress));
  if (!config.warnings.isEmpty())
    statusLine_->Show(config.warnings.front(), config.warnings.join(u'\n'));

  chart_->DrawChart(currentChannel_);
  setAcceptDrops(true);
}

Form1::~Form1() {
  if (plotWindow_ != nullptr) plotWindow_->ClearLoad();  // the store goes first
  session_->StopAll();
}

// The one plot-over-time window: made on first use, it follows the load from then on.
void Form1::ShowPlotOverTime() {
  if (plotWindow_ == nullptr) {
    plotWindow_ = new PlotOverTimeWindow(nullptr, this);
    connect(plotWindow_, &PlotOverTimeWindow::recordChosen, browser_, &RecordBrowser::MoveTo);
    plotWindow_->SetLoad(store(), currentFile(), session_->files());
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
    browser_->Grow(static_cast<std::size_t>(first), store().RecordCount());
    chart_->Append(static_cast<std::size_t>(first));
    if (plotWindow_ != nullptr) plotWindow_->AppendRecords(static_cast<std::size_t>(first));
  });
  connect(session_, &LoadSession::loadFinished, this, &Form1::loadFinished);
  connect(session_, &LoadSession::statusChanged, statusLine_, &StatusLine::Show);
  // The connection's state and the sharing counts stand in the title, where they hide no
  // command's result.
  connect(session_, &LoadSession::liveStatusChanged, this, [this](const QString& text) {
    liveState_ = text;
    UpdateTitle();
  });
  connect(session_, &LoadSession::progressChanged, browser_, &RecordBrowser::ShowText);
  connect(session_, &LoadSession::busyChanged, this, &Form1::OnBusyChanged);
  connect(session_, &LoadSession::liveChanged, this, [this](bool running) {
    UpdateLiveMenus();
    if (running) return;
    statusLine_->Show(liveState_);  // "Disconnected from ..."
    liveState_.clear();
    UpdateTitle();
  });
  connect(sharing_, &ShareControl::countsChanged, this, &Form1::UpdateTitle);
  connect(sharing_, &ShareControl::failed, statusLine_,
          [this](const QString& text) { statusLine_->Show(text); });
}

const QString& Form1::imagePath() const { return screenshot_->folder(); }

void Form1::ChooseChannel(int index) {
  if (index < 0 || index >= int{kChannelCount}) return;
  currentChannel_ = index;
  beacon_->Highlight(index);
  ShowRecord();
  chart_->ShowChannel(index);
}

void Form1::ShowRecord() {
  const std::optional<std::size_t> index = browser_->shownIndex();
  const bool shown = index && *index < store().RecordCount();  // none while a load runs
  beacon_->ShowRecord(shown ? &store().Records[*index] : nullptr, decimalSeparator_);
  chart_->SetMarked(shown ? index : std::nullopt);
  if (plotWindow_ != nullptr && shown) plotWindow_->SetShownRecord(*index);
}

// A load started (no records yet) or ended, or a live session began: the window shows the
// records from the first choice of channel on.
void Form1::OnRecordsReplaced() {
  chart_->RecordsReplaced();
  if (plotWindow_ != nullptr) plotWindow_->SetLoad(store(), currentFile(), session_->files());
  if (isLoading()) {
    beacon_->ShowRecord(nullptr, decimalSeparator_);
    browser_->ShowText({});
    chart_->DrawChart(currentChannel_);
    return;
  }
  browser_->SetCount(store().RecordCount(), liveSession() != nullptr);
  ChooseChannel(session_->lastKind() == LoadKind::kKiss ? kKissLoadChannel : kSatnogsLoadChannel);
}

void Form1::OnBusyChanged(bool busy) {
  for (QAction* action :
       {menu_->openKissLog, menu_->openSatnogsCsv, menu_->writeCsvFile, menu_->writeReportFile}) {
    action->setEnabled(!busy);
  }
  screenshotButton_->setEnabled(!busy);
  browser_->SetBrowsable(!busy);  // nothing to browse until the load is in; keeps the position
  if (busy) {
    setCursor(Qt::BusyCursor);
  } else {
    unsetCursor();
  }
  UpdateLiveMenus();
}

void Form1::UpdateLiveMenus() {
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
  const QStringList paths = SortLoadList(choice.paths);
  if (!MayEndLiveSession()) return;
  session_->Load(paths, QList<LoadKind>(paths.size(), kind));
}

bool Form1::OpenFiles(const QStringList& paths) {
  if (paths.isEmpty() || isLoading()) return false;
  QStringList full;
  for (const QString& path : paths) {
    full.append(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
  }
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
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void Form1::OnConnectTnc() {
  if (isLoading() || liveSession() != nullptr) return;
  const std::optional<HostPort> address = asker_->Ask(this, tncAddress_);
  if (!address) return;
  tncAddress_ = *address;
  QString error;
  if (!session_->Connect(*address, &error)) statusLine_->Show(error);  // the shown load stays
}

void Form1::UpdateTitle() {
  QString title = liveState_.isEmpty() ? kForm1Caption.toString() : LiveTitle(liveState_);
  if (!sharing_->countsText().isEmpty()) title += QStringLiteral(" — ") + sharing_->countsText();
  setWindowTitle(title);
}

void Form1::OnExit() {
  session_->StopAll();
  QApplication::quit();
}

void Form1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (centred_) return;
  centred_ = true;
  if (const QScreen* shown = screen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(shown->availableGeometry().center());
    move(frame.topLeft());
  }
}

void Form1::closeEvent(QCloseEvent* event) {
  session_->StopAll();
  QMainWindow::closeEvent(event);
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
  if (!isLoading() && !DroppedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event) {
  const QStringList paths = DroppedFiles(event->mimeData());
  if (paths.isEmpty() || isLoading()) return;
  event->acceptProposedAction();
  OpenFiles(paths);
}

}  // namespace tovrik
