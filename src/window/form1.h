// The main window Form1: assembles the beacon panel, the chart panel, the record browser
// and the status line around the load session, with the File, TLM File and Info menus.
// Files load through the File menu, by dropping them on the window or from the command
// line; beacons also come live from a TNC.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

#include "about/info.h"
#include "base/host_port.h"
#include "session/load_session.h"
#include "window/file_chooser.h"
#include "window/open_from_archive_dialog.h"
#include "window/station_memory.h"
#include "window/tnc_address_dialog.h"

class QPushButton;

namespace tovrik {

class BeaconPanel;
class ChartPanel;
class LiveSession;
class PlotOverTimeWindow;
class RecordBrowser;
class SatnogsDownloadCommand;
class ScreenshotCommand;
class ShareControl;
class StationStrip;
class StatusLine;
struct MainMenu;

// The window's caption, three trailing spaces included.
inline constexpr QStringView kForm1Caption = u"TOVRIK Telemetry Beacon Decoder (VELSAR)   ";
inline constexpr QStringView kTooManyFilesMessage = u"Es wurden zu viele Dateien ausgewählt!";
inline constexpr QStringView kEndLiveSessionQuestion =
    u"Opening files ends the live session, and beacons still to come in this pass would be "
    u"lost. End it?";
// Asked when the program ends while beacons wait for the server; %1 is their count.
QString QuitWhileWaitingQuestion(quint64 waiting);
// The channel each load command chooses when its files have been read.
inline constexpr int kKissLoadChannel = 0;     // Batt Voltage
inline constexpr int kSatnogsLoadChannel = 5;  // EPS Temperature

// The caption while a live session or sharing runs: the short state after the window's
// caption, as "TOVRIK Telemetry Beacon Decoder (VELSAR)   — connected, 3 waiting"; the
// station strip under the form says it all.
QString LiveTitle(const QString& state);

class Form1 : public QMainWindow {
  Q_OBJECT

 public:
  // `chooser` asks for the files of a load; `programFolder` holds "conf.ini" and is the
  // default screenshot folder. Live sessions ask for the TNC with the dialog and keep their
  // logs in the user's data folder (UserDataFolder).
  Form1(std::unique_ptr<FileChooser> chooser, const QString& programFolder,
        QWidget* parent = nullptr);
  // The same with the TNC asked through `asker`, the logs of live sessions in
  // `liveLogFolder` and what the station remembers between runs in `windowStateFile` (none
  // when empty; see session/window_state.h).
  Form1(std::unique_ptr<FileChooser> chooser, std::unique_ptr<TncAddressAsker> asker,
        const QString& programFolder, const QString& liveLogFolder, const QString& windowStateFile,
        QWidget* parent = nullptr);
  ~Form1() override;

  LoadSession& session() const { return *session_; }
  const LoadState& store() const { return session_->store(); }
  const QString& currentFile() const { return session_->currentFile(); }
  const QStringList& loadList() const { return session_->files(); }
  bool isLoading() const { return session_->isLoading(); }
  LiveSession* liveSession() const { return session_->liveSession(); }
  const QString& imagePath() const;
  int currentChannel() const { return currentChannel_; }
  // The TNC "Connect to TNC..." offers: the last one connected to (in this run or, as the
  // window-state file remembers, an earlier one), else the one in "conf.ini", else
  // kDefaultTncAddress.
  const HostPort& tncAddress() const { return tncAddress_; }

  // Loads `paths` as a drop does: ".csv" files as SatNOGS exports, all others as KISS logs,
  // the KISS logs first, each kind sorted; a live session ends first. False, doing nothing,
  // when there are no paths or a load runs.
  bool OpenFiles(const QStringList& paths);
  // The choice of channel `index` (0..6), as a click on its option button makes it.
  void ChooseChannel(int index);
  // The record at the browser position into the beacon panel; nothing when there is none.
  void ShowRecord();
  // At start: offers to resume what ran when the program last ended, sharing and (when
  // `withLive`) the live session from the remembered TNC. Sharing then sends what waits in
  // the spool at once, live session or not.
  void OfferToResume(bool withLive);
  // "Download from SatNOGS DB...".
  SatnogsDownloadCommand& satnogsDownload() const { return *download_; }
  // "Open from Archive..." asks for its range through `asker` from now on.
  void SetArchiveRangeAsker(std::unique_ptr<ArchiveRangeAsker> asker) {
    rangeAsker_ = std::move(asker);
  }

 signals:
  // A load has finished and the window shows its records.
  void loadFinished();

 private:
  void ConnectParts();
  void StartLoad(LoadKind kind);
  void OnRecordsReplaced();
  void OnBusyChanged(bool busy);
  void UpdateLiveMenus();
  bool MayEndLiveSession();
  void ShowPlotOverTime();
  void UpdateTitle();

  void OnConnectTnc();
  void ConnectTo(const HostPort& address);
  void OnOpenArchive();
  void OnExit();
  // Whether the program may end: asks when beacons still wait for the server.
  bool MayQuit();
  // The program ends: what waits is noted, then everything stops, which the station's memory
  // does not take for the user's choice.
  void EndStation();

  std::unique_ptr<FileChooser> chooser_;
  std::unique_ptr<TncAddressAsker> asker_;
  std::unique_ptr<ArchiveRangeAsker> rangeAsker_;
  QString programFolder_;  // holds the "conf.ini" beside the program
  LoadSession* session_;
  HostPort tncAddress_;
  int currentChannel_ = 0;
  QString decimalSeparator_;
  QString liveState_;  // the live session's last word, while one runs
  StationMemory memory_;
  bool ending_ = false;  // the program ends: stopping is no choice to remember
  bool centred_ = false;
  QPointer<Info> info_;

  std::unique_ptr<MainMenu> menu_;
  ShareControl* sharing_;
  SatnogsDownloadCommand* download_;
  ScreenshotCommand* screenshot_;
  PlotOverTimeWindow* plotWindow_ = nullptr;  // made on first use
  BeaconPanel* beacon_;
  ChartPanel* chart_;
  RecordBrowser* browser_;
  StatusLine* statusLine_;         // Text4
  QPushButton* screenshotButton_;  // Command1: "S"
  StationStrip* strip_;            // under the form, while a live session or sharing runs

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

}  // namespace tovrik
