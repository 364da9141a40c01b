// The main window's menu bar: see main_menu.h.
#include "window/main_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace tovrik {
namespace {

// Creates the item with its caption and shortcut, the default empty key sequence meaning none, and
// gives it the Latin-1 object name by which it can be found, as with findChild.
QAction* AddItem(QMenu* menu, const char* name, const QString& text,
                 const QKeySequence& shortcut = {}) {
  QAction* action = menu->addAction(text);
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(shortcut);
  return action;
}

}  // namespace

MainMenu::MainMenu(QMenuBar* bar) {
  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("MnuFile"));
  // The two file loads share Ctrl+O, with Shift for the SatNOGS CSV.
  openKissLog = AddItem(file, "MenuFileOpen", QStringLiteral("&Open Kissfile"),
                        QKeySequence(Qt::CTRL | Qt::Key_O));
  openSatnogsCsv = AddItem(file, "MnuOpenServerlog", QStringLiteral("Open &SatNOGS CSV"),
                           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  openArchive = AddItem(file, "MnuOpenArchive", QStringLiteral("Open from &Archive..."));
  downloadSatnogs =
      AddItem(file, "MnuDownloadSatnogs", QStringLiteral("Do&wnload from SatNOGS DB..."));
  file->addSeparator();
  connectTnc = AddItem(file, "MnuConnectTnc", QStringLiteral("Co&nnect to TNC..."));
  disconnectTnc = AddItem(file, "MnuDisconnect", QStringLiteral("&Disconnect"));
  // Disconnect starts greyed out, since no live session runs when the bar is built.
  disconnectTnc->setEnabled(false);
  shareLive = AddItem(file, "MnuShareLive", QStringLiteral("S&hare Live Beacons with SatNOGS"));
  // Checkable, so its checked state can show whether live beacons are being shared.
  shareLive->setCheckable(true);
  shareSettings = AddItem(file, "MnuShareSettings", QStringLiteral("Sharing Se&ttings..."));
  file->addSeparator();
  exit = AddItem(file, "MenuFileExit", QStringLiteral("E&xit"), QKeySequence(Qt::CTRL | Qt::Key_Q));

  QMenu* tlm = bar->addMenu(QStringLiteral("&TLM File"));
  // The "TLM File" menu carries the object name "MnuSettings"; a lookup by name must use that.
  tlm->setObjectName(QStringLiteral("MnuSettings"));
  writeCsvFile = AddItem(tlm, "WriteCSVFile", QStringLiteral("Write &CSV File"));
  writeReportFile = AddItem(tlm, "WriteTLMFile", QStringLiteral("Write &TLM File"));

  QMenu* view = bar->addMenu(QStringLiteral("&View"));
  view->setObjectName(QStringLiteral("MnuView"));
  plotOverTime = AddItem(view, "MnuPlotOverTime", QStringLiteral("&Plot over Time"),
                         QKeySequence(Qt::CTRL | Qt::Key_T));

  // Info is an action on the bar itself, with no drop-down, so a click triggers it directly.
  info = bar->addAction(QStringLiteral("&Info"));
  info->setObjectName(QStringLiteral("MnuInfo"));
}

}  // namespace tovrik
