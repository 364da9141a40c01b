// The dialog that edits the settings of sharing beacons with a SiDS server and writes them
// into the user's "conf.ini", keeping the file's other lines.
#pragma once

#include <QDialog>
#include <QString>
#include <span>
#include <string_view>

#include "config/conf.h"
#include "share/share_settings.h"

class QLabel;
class QLineEdit;
class QSpinBox;

namespace tovrik {

// What sharing still needs, named as the dialog labels its fields and in their order: the
// keys "CALLSIGN", "NORAD" give «Sharing still needs: Satellite's NORAD number, Your call
// sign».
QString MissingFieldsText(std::span<const std::string_view> keys);

class ShareSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // Shows `current`; "Save" writes to the user's file of `files` (its folder is made when
  // missing). A key that the file beside the program sets is written even with its default,
  // so that the value chosen here is the one that holds.
  ShareSettingsDialog(ConfFiles files, const ShareSettings& current, QWidget* parent = nullptr);

  // The settings as last saved (or as given, before a save).
  const ShareSettings& settings() const { return settings_; }

  // Checks every field and writes the file; on a bad value or a failed write it shows why,
  // writes nothing and returns false. "Save" calls it and closes the dialog on success.
  bool Save();

 signals:
  // The file now holds `settings`.
  void settingsSaved(const tovrik::ShareSettings& settings);

 private:
  // The fields as settings; the errors of bad values in `errors`.
  ShareSettings FromFields(QStringList& errors) const;
  void ShowMissing();

  const ConfFiles files_;
  ShareSettings settings_;
  QLineEdit* url_;
  QLineEdit* norad_;
  QLineEdit* callsign_;
  QLineEdit* latitude_;
  QLineEdit* longitude_;
  QLineEdit* satCallsign_;
  QSpinBox* timeout_;
  QLabel* missing_;  // what sharing still needs
  QLabel* error_;    // why the last save failed
};

}  // namespace tovrik
