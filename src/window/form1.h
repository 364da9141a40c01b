// The main window Form1: the channel grid of the shown beacon, its call signs and times, the
// chart of the chosen channel, the status line, the position box and the record browser,
// with the File, TLM File and Info menus. Files load through the File menu, by dropping
// them on the window or from the command line; beacons also come live from a TNC.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

#include "about/info.h"
#include "decoding/channels.h"
#include "decoding/load_state.h"
#include "export/atomic_file.h"
#include "window/channel_chart.h"
#include "window/file_chooser.h"
#include "window/live_session.h"
#include "window/loader.h"
#include "window/tnc_address_dialog.h"

class QAction;
class QButtonGroup;
class QKeyEvent;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace tovrik {

// The window's caption, three trailing spaces included.
inline constexpr QStringView kForm1Caption = u"TOVRIK Telemetry Beacon Decoder (VELSAR)   ";
inline constexpr QStringView kTooManyFilesMessage = u"Es wurden zu viele Dateien ausgewählt!";
// The channel each load command chooses when its files have been read.
inline constexpr int kKissLoadChannel = 0;     // Batt Voltage
inline constexpr int kSatnogsLoadChannel = 5;  // EPS Temperature

class Form1 : public QMainWindow {
  Q_OBJECT

 public:
  // `chooser` asks for the files of a load; `programFolder` holds "conf.ini" and is the
  // default screenshot folder. Live sessions ask for the TNC with the dialog and keep their
  // logs in the user's application data folder.
  Form1(std::unique_ptr<FileChooser> chooser, const QString& programFolder,
        QWidget* parent = nullptr);
  // The same with the TNC asked through `asker` and the logs of live sessions in
  // `liveLogFolder`.
  Form1(std::unique_ptr<FileChooser> chooser, std::unique_ptr<TncAddressAsker> asker,
        const QString& programFolder, const QString& liveLogFolder, QWidget* parent = nullptr);
  ~Form1() override;

  const LoadState& store() const { return store_; }
  // The last file read by the last load (empty before any, or when none could be read).
  const QString& currentFile() const { return CurrentFile; }
  const QString& imagePath() const { return ImagePath; }
  int currentChannel() const { return CurrentChannel; }
  // The files of the last load, in reading order.
  const QStringList& loadList() const { return List3; }
  // True while a load runs: loads, exports and screenshots must not start then.
  bool isLoading() const;
  // The live session while one runs, else null.
  LiveSession* liveSession() const { return live_; }
  // The TNC "Connect to TNC..." offers: the last one connected to in this run, else the one
  // in "conf.ini", else kDefaultTncAddress.
  const HostPort& tncAddress() const { return tncAddress_; }

  // Loads `paths` as a drop does: ".csv" files as SatNOGS exports, all others as KISS logs,
  // the KISS logs first, each kind sorted; a live session ends first. False, doing nothing,
  // when there are no paths or a load runs.
  bool OpenFiles(const QStringList& paths);

  // Channel captions and units onto the grid; the store's record count to 0.
  void ResetChannels();
  // The choice of channel `index` (0..6), as a click on its option button makes it.
  void ChooseChannel(int index);
  // The browser after a change of position or of the records: position text and record.
  void RefreshBrowser();
  // The record at the browser position into the grid and the labels; nothing when there
  // is no such record.
  void ShowRecord();
  // The chart of `channel` over all records, as bars or a line as "B" says.
  void DrawChart(int channel);

 signals:
  // A load has finished and the window shows its records.
  void loadFinished();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // The browser's keys, wherever the focus is in the window.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls(QWidget* client);
  void BuildMenus();
  void ConnectControls();
  void StartLoad(LoadKind kind);
  void LoadFiles(const QStringList& paths, const QList<LoadKind>& kinds);
  void OnLoadFinished();
  void SetLoading(bool loading);
  void UpdateLiveMenus();
  void ClearRecordDisplay();
  bool BrowseByKey(QObject* watched, const QKeyEvent& key);

  void OnConnectTnc();
  void OnDisconnectTnc();
  // Ends the live session, if one runs; its records stay.
  void StopLive();
  void OnRecordsAppended(qsizetype first);

  void OnOpenKissFile();
  void OnOpenSatnogsCsv();
  void OnExit();
  void OnInfo();
  // Exports and screenshot, named after CurrentFile.
  void OnWriteCsvFile();
  void OnWriteTlmFile();
  void OnScreenshot();
  void ReportWrite(const QString& path, const WriteResult& result);
  QImage CaptureClientArea();

  std::unique_ptr<FileChooser> chooser_;
  std::unique_ptr<TncAddressAsker> asker_;
  QString liveLogFolder_;
  HostPort tncAddress_;
  LiveSession* live_ = nullptr;  // owned as a child while it runs
  Loader* loader_;
  LoadKind loadKind_ = LoadKind::kKiss;
  QString decimalSeparator_;
  bool centred_ = false;
  QPointer<Info> info_;

  // The window's state.
  LoadState store_;        // the records of the last load or live session
  QString CurrentFile;     // the file the exports and the screenshot are named after; the
                           // log of a live session
  int CurrentChannel = 0;  // the channel chosen last
  QString ImagePath;       // prefix of screenshot paths
  QStringList List3;       // the files of the last load, sorted

  // Menu items.
  QAction* MenuFileOpen = nullptr;      // "Open Kissfile"
  QAction* MnuOpenServerlog = nullptr;  // "Open SatNOGS CSV"
  QAction* MnuConnectTnc = nullptr;     // "Connect to TNC...": starts a live session
  QAction* MnuDisconnect = nullptr;     // "Disconnect": ends it
  QAction* MenuFileExit = nullptr;      // "Exit"
  QAction* WriteCSVFile = nullptr;      // "Write CSV File"
  QAction* WriteTLMFile = nullptr;      // "Write TLM File"
  QAction* MnuInfo = nullptr;           // "Info": the About window

  // Controls.
  QGroupBox* Frame2 = nullptr;                         // "Beacon": the channel grid
  std::array<QRadioButton*, kChannelCount> Option1{};  // channel selectors
  QButtonGroup* optionGroup_ = nullptr;                // Option1 as one group
  std::array<QLineEdit*, kChannelCount> Text1{};       // channel values of the record
  std::array<QLabel*, kChannelCount> Label2{};         // channel units
  QLabel* Label1 = nullptr;                            // the record's call signs
  QLabel* Label3 = nullptr;                            // the record's on-board time
  QLabel* Label4 = nullptr;                            // "OBC Time"
  QLabel* Label5 = nullptr;                            // "RX Time"
  QLabel* Label6 = nullptr;                            // the record's receive time
  QGroupBox* Frame1 = nullptr;                         // names the chosen channel
  ChannelChart* MSChart1 = nullptr;                    // the chosen channel's chart
  QCheckBox* Check1 = nullptr;                         // "B": bars or line
  QPushButton* Command1 = nullptr;                     // "S": screenshot
  QLineEdit* Text4 = nullptr;                          // the status line
  QLineEdit* Text2 = nullptr;                          // record position, load progress
  QScrollBar* HScroll1 = nullptr;                      // the record browser
};

}  // namespace tovrik
