// The main window's menu bar: File, TLM File, View and Info, each item named as the tests know
// it. Every caption carries a mnemonic for the keyboard ("&File": Alt+F opens the menu).
#pragma once

class QAction;
class QMenuBar;

namespace tovrik {

struct MainMenu {
  // Fills `bar` with the menus and their items.
  explicit MainMenu(QMenuBar* bar);

  QAction* openKissLog;      // MenuFileOpen: "Open Kissfile"
  QAction* openSatnogsCsv;   // MnuOpenServerlog: "Open SatNOGS CSV"
  QAction* openArchive;      // MnuOpenArchive: "Open from Archive...", a range of the archive
  QAction* downloadSatnogs;  // MnuDownloadSatnogs: "Download from SatNOGS DB...", into the
                             // archive, then shown as a load
  QAction* connectTnc;       // MnuConnectTnc: "Connect to TNC...", starts a live session
  QAction* disconnectTnc;    // MnuDisconnect: "Disconnect", ends it
  QAction* shareLive;        // MnuShareLive: "Share Live Beacons with SatNOGS", a check item
  QAction* shareSettings;    // MnuShareSettings: "Sharing Settings...", where and as whom
  QAction* exit;             // MenuFileExit: "Exit"
  QAction* writeCsvFile;     // WriteCSVFile: "Write CSV File"
  QAction* writeReportFile;  // WriteTLMFile: "Write TLM File"
  QAction* plotOverTime;     // MnuPlotOverTime: "View" > "Plot over Time", the plot window
  QAction* info;             // MnuInfo: "Info", the About window
};

}  // namespace tovrik
