// The window's side of sharing live beacons: the menu's check item, enabled once the
// settings are complete, and the settings dialog that writes them to the user's "conf.ini".
// The counts stand in the station strip.
#pragma once

#include <QObject>
#include <QString>

#include "share/share_settings.h"

class QWidget;

namespace tovrik {

class BeaconSharing;
struct MainMenu;

class ShareControl : public QObject {
  Q_OBJECT

 public:
  // Reads the settings from "conf.ini" beside the program and in the user's folder.
  ShareControl(BeaconSharing& sharing, const MainMenu& menu, const QString& programFolder,
               QWidget* window);

  const ShareSettings& settings() const { return settings_; }

 signals:
  // Sharing could not start; the reason.
  void failed(const QString& text);

 private:
  void ReadSettings();
  void OnToggled(bool on);
  void OnSettings();

  BeaconSharing& sharing_;
  const MainMenu& menu_;
  QString programFolder_;
  QWidget* window_;
  ShareSettings settings_;
};

}  // namespace tovrik
