// The sharing settings dialog: see share_settings_dialog.h.
#include "window/share_settings_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "config/conf_file.h"
#include "session/fs_path.h"
#include "share/share_setup.h"

namespace tovrik {
namespace {

QLineEdit* AddField(QFormLayout* form, const char* name, const QString& label,
                    const std::string& value, const QString& hint) {
  auto* edit = new QLineEdit(QString::fromStdString(value));
  edit->setObjectName(QString::fromLatin1(name));
  edit->setPlaceholderText(hint);
  form->addRow(label, edit);
  return edit;
}

}  // namespace

ShareSettingsDialog::ShareSettingsDialog(ConfFiles files, const ShareSettings& current,
                                         QWidget* parent)
    : QDialog(parent), files_(std::move(files)), settings_(current) {
  setObjectName(QStringLiteral("ShareSettingsDialog"));
  setWindowTitle(tr("Sharing with SatNOGS"));
  auto* form = new QFormLayout;
  const auto text = [&](std::string_view key) { return ShareSettingText(current, key); };
  url_ = AddField(form, "sidsUrl", tr("Server (SiDS):"), text("SIDS_URL"),
                  QString::fromUtf8(kSatnogsTelemetryUrl.data(), kSatnogsTelemetryUrl.size()));
  norad_ = AddField(form, "norad", tr("Satellite's NORAD number:"), text("NORAD"), "43880");
  satCallsign_ = AddField(form, "satCallsign", tr("Satellite's call sign:"), text("SAT_CALLSIGN"),
                          tr("only its beacons are shared"));
  callsign_ = AddField(form, "callsign", tr("Your call sign:"), text("CALLSIGN"), "DL1ABC");
  latitude_ = AddField(form, "latitude", tr("Latitude (north +):"), text("LATITUDE"), "48.1372");
  longitude_ =
      AddField(form, "longitude", tr("Longitude (east +):"), text("LONGITUDE"), "-11.5761");
  timeout_ = new QSpinBox;
  timeout_->setObjectName(QStringLiteral("timeout"));
  timeout_->setRange(1, 600);
  timeout_->setSuffix(tr(" s"));
  timeout_->setValue(current.timeoutSeconds);
  form->addRow(tr("Wait for an answer:"), timeout_);

  missing_ = new QLabel;
  missing_->setObjectName(QStringLiteral("missingText"));
  missing_->setWordWrap(true);
  error_ = new QLabel;
  error_->setObjectName(QStringLiteral("errorText"));
  error_->setWordWrap(true);
  error_->setStyleSheet(QStringLiteral("color: #b00000"));
  error_->hide();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (Save()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(missing_);
  layout->addWidget(error_);
  layout->addWidget(buttons);
  for (QLineEdit* edit : {url_, norad_, callsign_, latitude_, longitude_, satCallsign_}) {
    connect(edit, &QLineEdit::textChanged, this, &ShareSettingsDialog::ShowMissing);
  }
  ShowMissing();
}

ShareSettings ShareSettingsDialog::FromFields(QStringList& errors) const {
  ShareSettings settings;
  const auto apply = [&](std::string_view key, QString value) {
    if (auto error = ApplyShareSetting(settings, key, value.toStdString())) {
      errors.append(QString::fromStdString(*error));
    }
  };
  apply("SIDS_URL", url_->text());
  apply("NORAD", norad_->text());
  apply("CALLSIGN", callsign_->text());
  apply("LATITUDE", latitude_->text().replace(u',', u'.'));  // a decimal comma is meant too
  apply("LONGITUDE", longitude_->text().replace(u',', u'.'));
  apply("SAT_CALLSIGN", satCallsign_->text());
  apply("SIDS_TIMEOUT", QString::number(timeout_->value()));
  return settings;
}

void ShareSettingsDialog::ShowMissing() {
  QStringList errors;
  const ShareSetup setup = SetUpSharing(FromFields(errors));
  missing_->setText(setup.complete()
                        ? tr("Complete: beacons can be shared.")
                        : tr("Sharing still needs: %1").arg(QString::fromStdString(setup.missing)));
}

bool ShareSettingsDialog::Save() {
  QStringList errors;
  const ShareSettings settings = FromFields(errors);
  if (errors.isEmpty()) {
    const ConfValues beside = ReadConf({files_.beside, {}}).values;
    const WriteResult written = UpdateConfFile(files_.user, ShareConfSettings(settings, beside));
    if (!written.ok) {
      errors.append(FromFsPath(files_.user) + u' ' + QString::fromLocal8Bit(written.error.c_str()));
    }
  }
  error_->setText(errors.join(u'\n'));
  error_->setVisible(!errors.isEmpty());
  if (!errors.isEmpty()) return false;
  settings_ = settings;
  emit settingsSaved(settings_);
  return true;
}

}  // namespace tovrik
