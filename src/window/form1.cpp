// The main window Form1: see form1.h.
#include "window/form1.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <limits>
#include <utility>

#include "about/program_icon.h"
#include "export/atomic_file.h"
#include "export/csv_export.h"
#include "export/output_naming.h"
#include "export/tlm_report.h"
#include "window/browser_text.h"
#include "window/configuration.h"
#include "window/screenshot.h"

namespace tovrik {
namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int kClientWidth = 10305 / kTwipsPerPixel;  // 687
constexpr int kClientHeight = 6330 / kTwipsPerPixel;  // 422
constexpr double kFontPoints = 8.25;
constexpr double kChartFramePoints = 9.75;
constexpr int kInitialScrollMaximum = 32767;

const QColor kFormColour(240, 240, 240);
const QColor kChosenValueColour(255, 255, 192);
const QColor kOtherValueColour(255, 255, 255);
const QColor kGreyText(128, 128, 128);
const QColor kCallsignText(0, 0, 192);

// Grid positions of the channel controls, by column and by row.
constexpr std::array<int, 3> kOptionLeft = {120, 3480, 6840};
constexpr std::array<int, 3> kValueLeft = {2040, 5400, 8760};
constexpr std::array<int, 3> kUnitLeft = {2880, 6240, 9600};
constexpr std::array<int, 3> kRowTop = {240, 480, 720};

void PlaceTwips(QWidget* widget, int left, int top, int width, int height) {
  widget->setGeometry(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
                      height / kTwipsPerPixel);
}

// "MS Sans Serif" where the system has it, else a face of about its widths (the captions are
// sized for it: "Battery Temperature" does not fit its button in wider faces), else the
// platform's sans-serif face.
QFont WindowFont(double points, bool bold = false) {
  static const QString family = [] {
    for (const char* wanted : {"MS Sans Serif", "Arial", "Liberation Sans", "Nimbus Sans"}) {
      if (QFontDatabase::hasFamily(QString::fromLatin1(wanted))) return QString::fromLatin1(wanted);
    }
    QFont fallback = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    fallback.setStyleHint(QFont::SansSerif);
    return fallback.family();
  }();
  QFont font(family);
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(role, colour);
  widget->setPalette(palette);
}

template <typename Widget>
Widget* MakeControl(QWidget* parent, const QString& name, const QFont& font) {
  auto* widget = new Widget(parent);
  widget->setObjectName(name);
  widget->setFont(font);
  SetColour(widget, QPalette::WindowText, Qt::black);
  return widget;
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font) {
  auto* label = MakeControl<QLabel>(parent, name, font);
  label->setText(text);
  return label;
}

QLineEdit* MakeTextBox(QWidget* parent, const QString& name, const QFont& font, bool framed) {
  auto* box = MakeControl<QLineEdit>(parent, name, font);
  box->setReadOnly(true);
  box->setFrame(framed);
  SetColour(box, QPalette::Base, kFormColour);
  return box;
}

QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Texts go into the files one byte per character, as the logs come in.
std::string ToLatin1(const QString& text) { return text.toLatin1().toStdString(); }

std::filesystem::path ToFsPath(const QString& path) {
#if defined(_WIN32)
  return std::filesystem::path(path.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString FromFsPath(const std::filesystem::path& path) {
#if defined(_WIN32)
  return QString::fromStdWString(path.wstring());
#else
  return QFile::decodeName(QByteArray::fromStdString(path.string()));
#endif
}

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

bool InMenuBar(const QWidget* widget) {
  for (; widget != nullptr; widget = widget->parentWidget()) {
    if (qobject_cast<const QMenuBar*>(widget) != nullptr) return true;
  }
  return false;
}

}  // namespace

Form1::Form1(std::unique_ptr<FileChooser> chooser, const QString& programFolder, QWidget* parent)
    : Form1(std::move(chooser), std::make_unique<DialogTncAddressAsker>(), programFolder,
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), parent) {}

Form1::Form1(std::unique_ptr<FileChooser> chooser, std::unique_ptr<TncAddressAsker> asker,
             const QString& programFolder, const QString& liveLogFolder, QWidget* parent)
    : QMainWindow(parent),
      chooser_(std::move(chooser)),
      asker_(std::move(asker)),
      liveLogFolder_(liveLogFolder),
      loader_(new Loader(this)),
      decimalSeparator_(QLocale().decimalPoint()) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(kForm1Caption.toString());
  setWindowIcon(ProgramIcon());
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  SetColour(this, QPalette::Window, kFormColour);
  setFont(WindowFont(kFontPoints));

  auto* client = new QWidget(this);
  client->setFixedSize(kClientWidth, kClientHeight);
  client->setAutoFillBackground(true);
  setCentralWidget(client);
  BuildControls(client);
  BuildMenus();
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  ConnectControls();

  // Start-up: the channel grid, then the screenshot settings.
  ResetChannels();
  const Configuration config = ReadConfiguration(programFolder);
  ImagePath = config.imagePath;
  Command1->setVisible(config.screenshotVisible);
  tncAddress_ =
      ParseHostPort(config.tncAddress.toStdString()).value_or(*ParseHostPort(kDefaultTncAddress));
  MSChart1->Draw(store_, CurrentChannel, ChartStyle::kBars);

  setAcceptDrops(true);
  qApp->installEventFilter(this);
}

Form1::~Form1() {
  qApp->removeEventFilter(this);
  StopLive();
  loader_->Stop();
}

void Form1::BuildControls(QWidget* client) {
  const QFont regular = WindowFont(kFontPoints);
  const QFont bold = WindowFont(kFontPoints, true);

  Frame2 = MakeControl<QGroupBox>(client, QStringLiteral("Frame2"), bold);
  Frame2->setTitle(QStringLiteral("Beacon"));
  SetColour(Frame2, QPalette::WindowText, kGreyText);
  PlaceTwips(Frame2, 120, 120, 10095, 1095);
  optionGroup_ = new QButtonGroup(this);
  for (int i = 0; i < int{kChannelCount}; ++i) {
    const auto column = static_cast<std::size_t>(i % 3);
    const auto row = static_cast<std::size_t>(i / 3);
    const QString index = QString::number(i);
    Option1[i] = MakeControl<QRadioButton>(Frame2, QStringLiteral("Option1_") + index, regular);
    PlaceTwips(Option1[i], kOptionLeft[column], kRowTop[row], 1815, 255);
    optionGroup_->addButton(Option1[i], i);
    Text1[i] = MakeTextBox(Frame2, QStringLiteral("Text1_") + index, regular, true);
    PlaceTwips(Text1[i], kValueLeft[column], kRowTop[row], 735, 285);
    Label2[i] = MakeLabel(Frame2, QStringLiteral("Label2_") + index, {}, regular);
    PlaceTwips(Label2[i], kUnitLeft[column], kRowTop[row], 375, 255);
  }

  Label1 = MakeLabel(client, QStringLiteral("Label1"), {}, bold);
  SetColour(Label1, QPalette::WindowText, kCallsignText);
  PlaceTwips(Label1, 120, 1320, 1815, 255);
  Label4 = MakeLabel(client, QStringLiteral("Label4"), QStringLiteral("OBC Time"), regular);
  PlaceTwips(Label4, 3840, 1320, 975, 255);
  Label3 = MakeLabel(client, QStringLiteral("Label3"), {}, bold);
  PlaceTwips(Label3, 4920, 1320, 2295, 255);
  Label5 = MakeLabel(client, QStringLiteral("Label5"), QStringLiteral("RX Time"), regular);
  PlaceTwips(Label5, 7320, 1320, 975, 255);
  Label6 = MakeLabel(client, QStringLiteral("Label6"), {}, bold);
  PlaceTwips(Label6, 8400, 1320, 1815, 255);

  Frame1 =
      MakeControl<QGroupBox>(client, QStringLiteral("Frame1"), WindowFont(kChartFramePoints, true));
  PlaceTwips(Frame1, 120, 1680, 10095, 4095);
  MSChart1 = MakeControl<ChannelChart>(Frame1, QStringLiteral("MSChart1"), regular);
  MSChart1->SetLabelFont(regular);
  MSChart1->setToolTip(QStringLiteral("graphical value"));
  PlaceTwips(MSChart1, 120, 240, 9855, 3735);
  Check1 = MakeControl<QCheckBox>(Frame1, QStringLiteral("Check1"), regular);
  Check1->setText(QStringLiteral("B"));
  Check1->setChecked(true);
  Check1->setStyleSheet(QStringLiteral("QCheckBox { spacing: 2px; }"));  // "B" fits its 25 pixels
  PlaceTwips(Check1, 9600, 3840, 375, 255);
  Check1->raise();  // it stands on the chart's lower edge

  Command1 = new QPushButton(QStringLiteral("S"), client);
  Command1->setObjectName(QStringLiteral("Command1"));
  Command1->setFont(regular);
  PlaceTwips(Command1, 120, 5880, 495, 315);
  Text4 = MakeTextBox(client, QStringLiteral("Text4"), regular, false);
  SetColour(Text4, QPalette::Text, kGreyText);
  PlaceTwips(Text4, 720, 5880, 6855, 285);
  Text2 = MakeTextBox(client, QStringLiteral("Text2"), regular, false);
  Text2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  SetColour(Text2, QPalette::Text, QApplication::palette("QMenu").color(QPalette::WindowText));
  PlaceTwips(Text2, 7800, 5880, 975, 285);
  HScroll1 = new QScrollBar(Qt::Horizontal, client);
  HScroll1->setObjectName(QStringLiteral("HScroll1"));
  HScroll1->setRange(1, kInitialScrollMaximum);
  HScroll1->setValue(1);
  HScroll1->setSingleStep(1);
  HScroll1->setPageStep(1);
  HScroll1->setTracking(false);  // the record follows the thumb when it is let go
  PlaceTwips(HScroll1, 8880, 5880, 1335, 375);
}

void Form1::BuildMenus() {
  const auto addItem = [this](QMenu* menu, const QString& name, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    return action;
  };
  QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
  file->setObjectName(QStringLiteral("MnuFile"));
  MenuFileOpen = addItem(file, QStringLiteral("MenuFileOpen"), QStringLiteral("Open Kissfile"));
  MenuFileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  MnuOpenServerlog =
      addItem(file, QStringLiteral("MnuOpenServerlog"), QStringLiteral("Open SatNOGS CSV"));
  MnuOpenServerlog->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  file->addSeparator();
  MnuConnectTnc =
      addItem(file, QStringLiteral("MnuConnectTnc"), QStringLiteral("Connect to TNC..."));
  MnuDisconnect = addItem(file, QStringLiteral("MnuDisconnect"), QStringLiteral("Disconnect"));
  MnuDisconnect->setEnabled(false);
  file->addSeparator();
  MenuFileExit = addItem(file, QStringLiteral("MenuFileExit"), QStringLiteral("Exit"));
  MenuFileExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  QMenu* tlm = menuBar()->addMenu(QStringLiteral("TLM File"));
  tlm->setObjectName(QStringLiteral("MnuSettings"));
  WriteCSVFile = addItem(tlm, QStringLiteral("WriteCSVFile"), QStringLiteral("Write CSV File"));
  WriteTLMFile = addItem(tlm, QStringLiteral("WriteTLMFile"), QStringLiteral("Write TLM File"));
  MnuInfo = menuBar()->addAction(QStringLiteral("Info"));
  MnuInfo->setObjectName(QStringLiteral("MnuInfo"));
}

void Form1::ConnectControls() {
  connect(MenuFileOpen, &QAction::triggered, this, &Form1::OnOpenKissFile);
  connect(MnuOpenServerlog, &QAction::triggered, this, &Form1::OnOpenSatnogsCsv);
  connect(MnuConnectTnc, &QAction::triggered, this, &Form1::OnConnectTnc);
  connect(MnuDisconnect, &QAction::triggered, this, &Form1::OnDisconnectTnc);
  connect(MenuFileExit, &QAction::triggered, this, &Form1::OnExit);
  connect(WriteCSVFile, &QAction::triggered, this, &Form1::OnWriteCsvFile);
  connect(WriteTLMFile, &QAction::triggered, this, &Form1::OnWriteTlmFile);
  connect(MnuInfo, &QAction::triggered, this, &Form1::OnInfo);
  connect(Command1, &QPushButton::clicked, this, &Form1::OnScreenshot);
  connect(optionGroup_, &QButtonGroup::idClicked, this, &Form1::ChooseChannel);
  connect(Check1, &QCheckBox::toggled, this, [this] { DrawChart(CurrentChannel); });
  connect(HScroll1, &QScrollBar::valueChanged, this, &Form1::RefreshBrowser);
  connect(MSChart1, &ChannelChart::recordClicked, this, [this](std::size_t index) {
    if (!HScroll1->isEnabled() || index >= store_.RecordCount()) return;
    HScroll1->setValue(static_cast<int>(std::min<std::size_t>(
        index + 1, static_cast<std::size_t>(std::numeric_limits<int>::max()))));
  });

  connect(loader_, &Loader::fileStarted, Text4, &QLineEdit::setText);
  connect(loader_, &Loader::progress, Text2, &QLineEdit::setText);
  connect(loader_, &Loader::fileFailed, this, [this](const QString& path) {
    Text4->setText(path + QStringLiteral(" could not be opened"));
  });
  connect(loader_, &Loader::finished, this, &Form1::OnLoadFinished);
}

bool Form1::isLoading() const { return loader_->running(); }

void Form1::ResetChannels() {
  store_.Records.clear();
  store_.Records.shrink_to_fit();
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    Option1[i]->setText(Latin1(kChannels[i].caption));
    Label2[i]->setText(Latin1(kChannels[i].unit));
  }
}

void Form1::ChooseChannel(int index) {
  if (index < 0 || index >= int{kChannelCount}) return;
  CurrentChannel = index;
  Frame1->setTitle(FrameCaption(Option1[index]->text(), Label2[index]->text()));
  Option1[index]->setChecked(true);  // the group clears the others
  for (int i = 0; i < int{kChannelCount}; ++i) {
    SetColour(Text1[i], QPalette::Base, i == index ? kChosenValueColour : kOtherValueColour);
  }
  ShowRecord();
  DrawChart(index);
}

void Form1::RefreshBrowser() {
  const std::size_t count = store_.RecordCount();
  const int maximum =
      static_cast<int>(std::clamp<std::size_t>(count, 1, std::numeric_limits<int>::max()));
  {
    const QSignalBlocker blocker(HScroll1);  // the position is shown below
    HScroll1->setMaximum(maximum);
  }
  if (count == 0) {
    Text2->clear();
  } else {
    Text2->setText(PositionText(HScroll1->value(), static_cast<qint64>(count)));
  }
  ShowRecord();
}

void Form1::ShowRecord() {
  const int position = HScroll1->value();
  if (position < 1 || static_cast<std::size_t>(position) > store_.RecordCount()) {
    ClearRecordDisplay();
    return;
  }
  const TelemetryRecord& record = store_.Records[static_cast<std::size_t>(position - 1)];
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    Text1[i]->setText(ValueText(record.Values[i], decimalSeparator_));
  }
  Label1->setText(Latin1(record.Callsigns()));
  Label3->setText(QString::fromStdString(record.ObcTime(ObcTimeStyle::kDisplay)));
  Label6->setText(Latin1(record.RxTime()));
}

void Form1::ClearRecordDisplay() {
  for (QLineEdit* box : Text1) box->clear();
  Label1->clear();
  Label3->clear();
  Label6->clear();
}

void Form1::DrawChart(int channel) {
  MSChart1->Draw(store_, channel, Check1->isChecked() ? ChartStyle::kBars : ChartStyle::kLine);
}

void Form1::OnOpenKissFile() { StartLoad(LoadKind::kKiss); }

void Form1::OnOpenSatnogsCsv() { StartLoad(LoadKind::kSatnogs); }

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
  LoadFiles(paths, QList<LoadKind>(paths.size(), kind));
}

bool Form1::OpenFiles(const QStringList& paths) {
  if (paths.isEmpty() || isLoading()) return false;
  QStringList full;
  for (const QString& path : paths) {
    full.append(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
  }
  const MixedLoad load = PlanMixedLoad(full);
  LoadFiles(load.paths, load.kinds);
  return true;
}

// Starts the load of `paths`, each with its reader; a live session ends first. The load
// ends by choosing the channel of the last file's kind.
void Form1::LoadFiles(const QStringList& paths, const QList<LoadKind>& kinds) {
  if (paths.isEmpty()) return;
  StopLive();
  List3 = paths;
  ResetChannels();
  ClearRecordDisplay();
  Text2->clear();
  DrawChart(CurrentChannel);

  loadKind_ = kinds.back();
  SetLoading(true);
  loader_->Start(List3, kinds, LoadState{});  // nothing of an earlier load carries over
}

void Form1::OnLoadFinished() {
  LoadOutcome outcome = loader_->TakeOutcome();
  store_ = std::move(outcome.state);
  CurrentFile = outcome.lastReadFile;
  SetLoading(false);
  Text4->setText(outcome.failedFiles.isEmpty()
                     ? CurrentFile
                     : outcome.failedFiles.back() + QStringLiteral(" could not be opened"));
  ChooseChannel(loadKind_ == LoadKind::kKiss ? kKissLoadChannel : kSatnogsLoadChannel);
  RefreshBrowser();
  emit loadFinished();
}

void Form1::SetLoading(bool loading) {
  for (QAction* action : {MenuFileOpen, MnuOpenServerlog, WriteCSVFile, WriteTLMFile}) {
    action->setEnabled(!loading);
  }
  Command1->setEnabled(!loading);
  HScroll1->setEnabled(!loading);  // nothing to browse until the load is in; keeps the position
  if (loading) {
    setCursor(Qt::BusyCursor);
  } else {
    unsetCursor();
  }
  UpdateLiveMenus();
}

void Form1::UpdateLiveMenus() {
  MnuConnectTnc->setEnabled(live_ == nullptr && !isLoading());
  MnuDisconnect->setEnabled(live_ != nullptr);
}

void Form1::OnConnectTnc() {
  if (isLoading() || live_ != nullptr) return;
  const std::optional<HostPort> address = asker_->Ask(this, tncAddress_);
  if (!address) return;
  tncAddress_ = *address;

  auto* session = new LiveSession(*address, store_, liveLogFolder_, this);
  connect(session, &LiveSession::statusChanged, Text4, &QLineEdit::setText);
  QString error;
  if (!session->Start(&error)) {  // the shown load stays
    delete session;
    Text4->setText(error);
    return;
  }
  live_ = session;
  connect(live_, &LiveSession::recordsAppended, this, &Form1::OnRecordsAppended);

  // A live session is a load of its own: it starts from nothing and is named after its log.
  store_ = LoadState{};
  ResetChannels();
  ClearRecordDisplay();
  Text2->clear();
  Text4->setToolTip({});
  List3 = QStringList{live_->logPath()};
  CurrentFile = live_->logPath();
  loadKind_ = LoadKind::kKiss;
  {
    const QSignalBlocker blocker(HScroll1);
    HScroll1->setValue(1);
  }
  ChooseChannel(kKissLoadChannel);
  RefreshBrowser();
  UpdateLiveMenus();
}

void Form1::OnDisconnectTnc() { StopLive(); }

void Form1::StopLive() {
  if (live_ == nullptr) return;
  LiveSession* session = std::exchange(live_, nullptr);
  session->Stop();
  session->deleteLater();
  UpdateLiveMenus();
}

// New records of the live session: the browser follows them while it stands on the last
// record, and the chart grows by them.
void Form1::OnRecordsAppended(qsizetype first) {
  const std::size_t count = store_.RecordCount();
  const bool follow =
      !HScroll1->isSliderDown() && (first == 0 || HScroll1->value() == static_cast<int>(first));
  {
    const QSignalBlocker blocker(HScroll1);  // shown once below
    HScroll1->setMaximum(
        static_cast<int>(std::clamp<std::size_t>(count, 1, std::numeric_limits<int>::max())));
    if (follow) HScroll1->setValue(HScroll1->maximum());
  }
  RefreshBrowser();
  MSChart1->Append(store_, static_cast<std::size_t>(first));
}

void Form1::OnExit() {
  StopLive();
  loader_->Stop();
  QApplication::quit();
}

void Form1::OnInfo() { ShowInfoWindow(info_); }

void Form1::ReportWrite(const QString& path, const WriteResult& result) {
  if (result.ok) {
    Text4->setText(path + QStringLiteral(" has been written"));
    Text4->setToolTip({});
  } else {
    Text4->setText(path + QStringLiteral(" could not be written"));
    Text4->setToolTip(QString::fromStdString(result.error));
  }
}

void Form1::OnWriteCsvFile() {
  if (isLoading()) return;
  if (CurrentFile.isEmpty()) {
    Text4->setText(QStringLiteral("no input file"));
    return;
  }
  const std::filesystem::path path = OutputPath(ToFsPath(CurrentFile), kCsvSuffix);
  CsvOptions options;
  options.decimalSeparator = ToLatin1(decimalSeparator_);
  ReportWrite(FromFsPath(path), WriteCsvExport(path, store_, options));
}

void Form1::OnWriteTlmFile() {
  if (isLoading()) return;
  if (CurrentFile.isEmpty()) {
    Text4->setText(QStringLiteral("no input file"));
    return;
  }
  ReportContent content;
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    content.captions[i] = ToLatin1(Option1[i]->text());
    content.values[i] = ToLatin1(Text1[i]->text());
    content.units[i] = ToLatin1(Label2[i]->text());
  }
  content.totalRecords = store_.TotalRecords;
  content.recordCount = static_cast<std::int64_t>(store_.RecordCount());
  const std::filesystem::path path = OutputPath(ToFsPath(CurrentFile), kTlmSuffix);
  ReportWrite(FromFsPath(path), WriteFileAtomically(path, FormatTlmReport(content)));
}

QImage Form1::CaptureClientArea() {
  // The two small buttons never appear in the picture.
  const bool checkShown = !Check1->isHidden();
  const bool buttonShown = !Command1->isHidden();
  Check1->hide();
  Command1->hide();
  QImage picture = centralWidget()->grab().toImage();
  Check1->setVisible(checkShown);
  Command1->setVisible(buttonShown);
  return picture;
}

void Form1::OnScreenshot() {
  if (isLoading()) return;
  if (CurrentFile.isEmpty()) {
    Text4->setText(QStringLiteral("no input file"));
    return;
  }
  const QImage picture = CaptureClientArea();
  const QString bmpPath = ScreenshotBmpPath(ImagePath, CurrentFile);
  QString error;
  if (!SaveImageFile(picture, bmpPath, "BMP", &error)) {
    Text4->setText(bmpPath + QStringLiteral(" could not be written"));
    Text4->setToolTip(error);
    return;
  }
  Text4->setText(bmpPath + QStringLiteral(" saved"));
  Text4->setToolTip({});
  const QString pngPath = ScreenshotPngPath(bmpPath);
  if (!SaveImageFile(ToPaletteImage(picture), pngPath, "PNG", &error)) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Error"),
                    pngPath + QStringLiteral(" could not be written: ") + error, QMessageBox::Ok,
                    this);
    box.exec();
    return;
  }
  Text4->setText(pngPath + QStringLiteral(" converted and saved"));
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
  StopLive();
  loader_->Stop();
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

bool Form1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && BrowseByKey(watched, *static_cast<QKeyEvent*>(event))) {
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// Left/Right, Page Up/Down, Home/End without modifiers, sent to any widget of this window
// but the menu bar (which steps through its menus with them): the browser moves.
bool Form1::BrowseByKey(QObject* watched, const QKeyEvent& key) {
  const auto* widget = qobject_cast<const QWidget*>(watched);
  if (widget == nullptr || widget->window() != this || InMenuBar(widget)) return false;
  if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  const std::optional<qint64> target =
      BrowserKeyTarget(key.key(), HScroll1->value(), static_cast<qint64>(store_.RecordCount()));
  if (!target) return false;
  if (HScroll1->isEnabled()) HScroll1->setValue(static_cast<int>(*target));
  return true;
}

}  // namespace tovrik
