// The sharing settings dialog: see share_settings_dialog.h.
#include "window/share_settings_dialog.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "config/conf_file.h"
#include "session/fs_path.h"
#include "window/controls.h"
#include "window/dialog/checked_dialog.h"

namespace tovrik {
namespace {

// The fields as the dialog labels them, by their conf.ini keys.
struct Field {
  // Matched against the key strings that FromFields and ShareSettingText use.
  std::string_view key;
  const char* name;   // the QLineEdit's object name
  const char* label;  // as the form shows it, without the colon
  const char* hint;   // grey in the empty field
};
// The order of this table is the order in which MissingFieldsText names the fields; the
// constructor adds the fields in its own order.
constexpr Field kFields[] = {
    {"SIDS_URL", "sidsUrl", "Server (SiDS)", "default: https://db.satnogs.org/api/telemetry/"},
    {"NORAD", "norad", "Satellite's NORAD number", "e.g. 43880"},
    {"SAT_CALLSIGN", "satCallsign", "Satellite's call sign",
     "e.g. SAT1; only its beacons are shared"},
    {"CALLSIGN", "callsign", "Your call sign", "e.g. DL1ABC"},
    {"LATITUDE", "latitude", "Latitude (north +)", "e.g. 48.1372"},
    {"LONGITUDE", "longitude", "Longitude (east +)", "e.g. -11.5761"},
};

// A key missing from the table silently falls back to the first field (the server) rather than
// failing; every key the constructor passes is in the table.
const Field& FieldOf(std::string_view key) {
  for (const Field& field : kFields) {
    if (field.key == key) return field;
  }
  return kFields[0];
}

// A field at least as wide as its hint, so that the hint is read whole.
QLineEdit* AddField(QFormLayout* form, const Field& field, const std::string& value) {
  auto* edit = new QLineEdit(QString::fromStdString(value));
  edit->setObjectName(QString::fromLatin1(field.name));
  const QString hint = QObject::tr(field.hint);
  edit->setPlaceholderText(hint);
  // The edit's width minus its text room is its frame and margins; adding that to the hint's pixel
  // width, plus 2, lets the whole hint fit. This is measured before any layout, on the edit's
  // initial width.
  const int chrome = edit->width() - TextRoom(*edit);
  edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(hint) + chrome + 2);
  form->addRow(QObject::tr(field.label) + u':', edit);
  return edit;
}

}  // namespace

// The table is walked rather than `keys`, so labels follow the table's order, a key given twice
// yields one label, and a key not in the table is dropped; an empty span gives the phrase with
// nothing after the colon.
QString MissingFieldsText(std::span<const std::string_view> keys) {
  QStringList labels;  // in the order the fields stand
  for (const Field& field : kFields) {
    if (std::find(keys.begin(), keys.end(), field.key) != keys.end())
      labels.append(QObject::tr(field.label));
  }
  return QObject::tr("Sharing still needs: %1").arg(labels.join(QStringLiteral(", ")));
}

ShareSettingsDialog::ShareSettingsDialog(ConfFiles files, const ShareSettings& current,
                                         QWidget* parent)
    : QDialog(parent), files_(std::move(files)), settings_(current) {
  setObjectName(QStringLiteral("ShareSettingsDialog"));
  setWindowTitle(tr("Sharing with SatNOGS"));
  auto* form = new QFormLayout;
  // Each field starts with the current setting as text, so opening and saving without edits writes
  // the same values back.
  const auto text = [&](std::string_view key) { return ShareSettingText(current, key); };
  const auto add = [&](std::string_view key) { return AddField(form, FieldOf(key), text(key)); };
  url_ = add("SIDS_URL");
  norad_ = add("NORAD");
  satCallsign_ = add("SAT_CALLSIGN");
  callsign_ = add("CALLSIGN");
  latitude_ = add("LATITUDE");
  longitude_ = add("LONGITUDE");
  timeout_ = new QSpinBox;
  timeout_->setObjectName(QStringLiteral("timeout"));
  // The spin box keeps its value within 1 to 600 seconds, so a current timeout outside that range
  // shows clamped to the nearer end.
  timeout_->setRange(1, 600);
  timeout_->setSuffix(tr(" s"));
  timeout_->setValue(current.timeoutSeconds);
  form->addRow(tr("Wait for an answer:"), timeout_);

  missing_ = new QLabel;
  missing_->setObjectName(QStringLiteral("missingText"));
  missing_->setWordWrap(true);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(missing_);
  // The Save button runs Save(), and the returned label is where Save puts its errors.
  error_ = AddCheckedEnding(*this, *layout, QDialogButtonBox::Save, [this] { return Save(); });
  // Every text field re-checks completeness on each keystroke; the timeout spin box is not
  // connected to ShowMissing.
  for (QLineEdit* edit : {url_, norad_, callsign_, latitude_, longitude_, satCallsign_}) {
    connect(edit, &QLineEdit::textChanged, this, &ShareSettingsDialog::ShowMissing);
  }
  ShowMissing();
}

// Starts from a default ShareSettings rather than `settings_`, so the result depends on the fields
// alone. Every key is applied even after an error, so all bad values are listed at once.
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
  // "48,1372" is read as "48.1372".
  apply("LATITUDE", latitude_->text().replace(u',', u'.'));  // a decimal comma is meant too
  apply("LONGITUDE", longitude_->text().replace(u',', u'.'));
  apply("SAT_CALLSIGN", satCallsign_->text());
  // The timeout goes through the same text path as the other keys, so ApplyShareSetting checks it
  // too.
  apply("SIDS_TIMEOUT", QString::number(timeout_->value()));
  return settings;
}

void ShareSettingsDialog::ShowMissing() {
  QStringList errors;
  // Errors are dropped here: a bad value is reported only on Save, and the label only says which
  // settings are still missing.
  const std::vector<std::string_view> missing = MissingShareSettings(FromFields(errors));
  missing_->setText(missing.empty() ? tr("Complete: beacons can be shared.")
                                    : MissingFieldsText(missing));
}

bool ShareSettingsDialog::Save() {
  QStringList errors;
  const ShareSettings settings = FromFields(errors);
  if (errors.isEmpty()) {
    // Only the file beside the program is read, to learn which keys it sets; ShareConfSettings
    // gets those so that a key set there is written even at its default.
    const ConfValues beside = ReadConf({files_.beside, {}}).values;
    const WriteResult written = UpdateConfFile(files_.user, ShareConfSettings(settings, beside));
    if (!written.ok) {
      // The message names the user file, followed by the write's own error text.
      errors.append(FromFsPath(files_.user) + u' ' + QString::fromLocal8Bit(written.error.c_str()));
    }
  }
  // Called even when there are no errors, so a message left by an earlier failed save is cleared.
  ShowErrors(*error_, errors.join(u'\n'));
  if (!errors.isEmpty()) return false;
  // `settings_` and the signal change only after the file was written, so settings() never reports
  // values the file does not hold.
  settings_ = settings;
  emit settingsSaved(settings_);
  return true;
}

}  // namespace tovrik
