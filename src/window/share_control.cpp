// The window's side of sharing live beacons: see share_control.h.
#include "window/share_control.h"

#include <QAction>
#include <QSignalBlocker>
#include <QStringList>
#include <string>
#include <vector>

#include "config/conf.h"
#include "config/user_folders.h"
#include "session/beacon_sharing.h"
#include "session/fs_path.h"
#include "share/share_setup.h"
#include "window/main_menu.h"
#include "window/share_settings_dialog.h"

namespace tovrik {

ShareControl::ShareControl(BeaconSharing& sharing, const MainMenu& menu,
                           const QString& programFolder, QWidget* window)
    : QObject(window),
      sharing_(sharing),
      menu_(menu),
      programFolder_(programFolder),
      window_(window) {
  connect(menu_.shareLive, &QAction::toggled, this, &ShareControl::OnToggled);
  connect(menu_.shareSettings, &QAction::triggered, this, &ShareControl::OnSettings);
  connect(&sharing_, &BeaconSharing::message, menu_.shareLive, &QAction::setToolTip);
  ReadSettings();
}

// The check item is offered once every setting sharing needs is there and valid; its
// tooltip says what is missing or wrong.
void ShareControl::ReadSettings() {
  const Conf conf = ReadConf(ProgramConfFiles(ToFsPath(programFolder_)));
  std::vector<std::string> errors;
  settings_ = ShareSettingsFromConf(conf, errors);
  QStringList problems;
  for (const std::string& error : errors) problems.append(QString::fromStdString(error));
  const ShareSetup setup = SetUpSharing(settings_);
  if (!setup.complete()) {
    problems.append(tr("Sharing needs %1 (File > Sharing Settings...)")
                        .arg(QString::fromStdString(setup.missing)));
  }
  menu_.shareLive->setEnabled(problems.isEmpty() || sharing_.running());
  for (const std::string& warning : conf.warnings) problems.append(QString::fromStdString(warning));
  menu_.shareLive->setToolTip(problems.join(u'\n'));
  menu_.shareSettings->setEnabled(!UserConfigFile().empty());
}

void ShareControl::OnToggled(bool on) {
  if (!on) {
    sharing_.Stop();
    ReadSettings();  // offered again as the settings allow
    return;
  }
  QString error;
  if (!sharing_.Start(settings_, &error)) {
    {
      const QSignalBlocker blocker(menu_.shareLive);
      menu_.shareLive->setChecked(false);
    }
    ReadSettings();  // a restart that failed stopped what ran before it
    emit failed(error);
  }
}

void ShareControl::OnSettings() {
  ShareSettingsDialog dialog(ProgramConfFiles(ToFsPath(programFolder_)), settings_, window_);
  if (dialog.exec() != QDialog::Accepted) return;
  ReadSettings();
  if (sharing_.running()) OnToggled(true);  // the new settings from now on
}

}  // namespace tovrik
