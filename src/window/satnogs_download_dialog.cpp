// "File" > "Download from SatNOGS DB...": see satnogs_download_dialog.h.
#include "window/satnogs_download_dialog.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimeZone>
#include <algorithm>
#include <array>

#include "config/conf_file.h"
#include "session/fs_path.h"
#include "window/dialog/utc_time_field.h"

namespace tovrik {
namespace {

// One day in milliseconds, for the first download's default start kFirstDownloadDays back.
constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

// Wrapping, mouse-selectable labels, so messages and counts can be copied.
QLabel* Label(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// A token as pasted from the profile page: blanks around it go; one with blanks, control
// characters or "#" in it is no token (the conf.ini could not keep it on one line).
std::optional<std::string> CleanToken(const QString& text) {
  const QString token = text.trimmed();
  if (token.isEmpty()) return std::nullopt;
  // Rejects the whole token on any whitespace, any character below 0x20, DEL (0x7F) or '#'. An
  // input that is empty after trimming is no token either.
  for (const QChar c : token) {
    if (c.isSpace() || c.unicode() < 0x20 || c == u'#' || c.unicode() == 0x7F) return std::nullopt;
  }
  return token.toStdString();
}

}  // namespace

// Shows only TokenTail of the token, never all of it, and names the environment variable when the
// token came from there. kNone falls through to the hint naming the user's conf.ini.
QString TokenStateText(const SatnogsDbSettings& settings, const QString& userConf) {
  switch (settings.tokenSource) {
    case SatnogsDbSettings::TokenSource::kEnvironment:
      return QObject::tr("token %1 (from %2)")
          .arg(QString::fromStdString(TokenTail(settings.token)),
               QLatin1String(kSatnogsTokenVariable));
    case SatnogsDbSettings::TokenSource::kUserConf:
      return QObject::tr("token %1").arg(QString::fromStdString(TokenTail(settings.token)));
    case SatnogsDbSettings::TokenSource::kNone:
      break;
  }
  return QObject::tr(
             "No token: put SATNOGS_TOKEN=… in %1 (your SatNOGS DB profile page shows it), or "
             "save it below")
      .arg(userConf);
}

QString DownloadProgressText(const SatnogsDownloadProgress& progress) {
  QString text = QObject::tr("page %1: %2 frames, %3 new")
                     .arg(progress.pages)
                     .arg(QString::fromStdString(GroupedCount(progress.frames)),
                          QString::fromStdString(GroupedCount(progress.newBeacons)));
  // The "back to" part appears only once a page has reported how far back in time it reached.
  if (progress.reachedMs)
    text += QObject::tr(", back to %1 UTC").arg(UtcTimeText(*progress.reachedMs));
  return text;
}

// The download walks back from toMs, so the covered share is toMs minus the reached time, clamped
// into the range. From 0, to 10,000 and reached 7,500 gives 2,500 * 1000 / 10,000 = 250. It is 0
// until reachedMs is known, and 0 for an empty or reversed range.
int DownloadCoveredPermille(const SatnogsDownloadProgress& progress) {
  if (!progress.reachedMs || progress.toMs <= progress.fromMs) return 0;
  const std::int64_t covered =
      progress.toMs - std::clamp(*progress.reachedMs, progress.fromMs, progress.toMs);
  return static_cast<int>(covered * 1000 / (progress.toMs - progress.fromMs));
}

// from_ and to_ read setup_, so setup_ must come before them in the class's member order. "From"
// defaults to the end of the last download, or kFirstDownloadDays before nowMs when nothing has
// been downloaded yet.
SatnogsDownloadDialog::SatnogsDownloadDialog(SatnogsDownloadDialogSetup setup, QWidget* parent)
    : QDialog(parent),
      setup_(std::move(setup)),
      summary_(Label(this, "DownloadSummary")),
      from_(
          NewUtcTimeField(this, "DownloadFrom",
                          setup_.lastUntilMs.value_or(setup_.nowMs - kFirstDownloadDays * kDayMs))),
      to_(NewUtcTimeField(this, "DownloadTo", setup_.nowMs)),
      tokenState_(Label(this, "TokenState")),
      tokenField_(new QLineEdit(this)),
      saveToken_(new QPushButton(tr("&Save Token"), this)),
      progress_(new QProgressBar(this)),
      counts_(Label(this, "DownloadCounts")),
      message_(Label(this, "DownloadMessage")),
      start_(new QPushButton(tr("&Download"), this)),
      cancel_(new QPushButton(tr("Cancel"), this)) {
  setObjectName(QStringLiteral("SatnogsDownloadDialog"));
  setWindowTitle(tr("Download from SatNOGS DB"));
  tokenField_->setObjectName(QStringLiteral("TokenField"));
  tokenField_->setEchoMode(QLineEdit::Password);
  tokenField_->setPlaceholderText(tr("API token from your SatNOGS DB profile page"));
  saveToken_->setObjectName(QStringLiteral("SaveToken"));
  saveToken_->setAutoDefault(false);
  progress_->setObjectName(QStringLiteral("DownloadProgress"));
  progress_->setRange(0, 1000);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  progress_->hide();  // until a download starts
  message_->setStyleSheet(QStringLiteral("color: #a00000"));
  start_->setObjectName(QStringLiteral("StartDownload"));
  start_->setDefault(true);
  cancel_->setObjectName(QStringLiteral("CancelDownload"));
  cancel_->setAutoDefault(false);
  const QString fromHint =
      setup_.lastUntilMs ? tr("From the end of the last download.")
                         : tr("Nothing downloaded yet: from %1 days back.").arg(kFirstDownloadDays);
  auto* fromNote = Label(this, "DownloadFromNote");
  fromNote->setWordWrap(false);  // one short line; wrapped, the form gave it three
  fromNote->setText(fromHint);

  auto* token = new QHBoxLayout;
  token->addWidget(tokenField_, 1);
  token->addWidget(saveToken_);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(start_, QDialogButtonBox::AcceptRole);
  buttons->addButton(cancel_, QDialogButtonBox::RejectRole);
  auto* form = new QFormLayout(this);
  form->addRow(summary_);
  form->addRow(tr("&From (UTC):"), from_);
  form->addRow(QString(), fromNote);
  form->addRow(tr("&To (UTC):"), to_);
  form->addRow(tr("API token:"), tokenState_);
  form->addRow(QString(), token);
  form->addRow(progress_);
  form->addRow(counts_);
  form->addRow(message_);
  form->addRow(buttons);
  setMinimumWidth(520);

  // Once a field is edited its flag stays set, even if the edit is undone. Until then sinceMs and
  // untilMs give nothing and the range is left to the downloader.
  connect(from_, &QDateTimeEdit::dateTimeChanged, this, [this] { fromChanged_ = true; });
  connect(to_, &QDateTimeEdit::dateTimeChanged, this, [this] { toChanged_ = true; });
  connect(saveToken_, &QPushButton::clicked, this, &SatnogsDownloadDialog::SaveToken);
  // Typing re-evaluates whether Save Token can be pressed.
  connect(tokenField_, &QLineEdit::textChanged, this, [this] { ShowSettings(); });
  connect(start_, &QPushButton::clicked, this, [this] {
    // The old message goes before asking; whether a download starts is decided by the receiver of
    // downloadAsked.
    message_->clear();
    emit downloadAsked();
  });
  connect(cancel_, &QPushButton::clicked, this, &SatnogsDownloadDialog::reject);
  // The settings are read before ShowSettings, which shows them and derives the buttons' states
  // from them.
  settings_ = setup_.readSettings();
  ShowSettings();
}

void SatnogsDownloadDialog::ShowSettings() {
  // Without a NORAD number the summary says where to set it, and Download stays disabled.
  summary_->setText(settings_.norad > 0
                        ? tr("Frames of NORAD %1 from %2")
                              .arg(settings_.norad)
                              .arg(QString::fromStdString(settings_.dbUrl))
                        : tr("NORAD is not set: Sharing Settings... or conf.ini sets it"));
  QString state = TokenStateText(settings_, setup_.userConf);
  for (const std::string& warning : settings_.warnings) {
    state += u'\n' + QString::fromStdString(warning);
  }
  tokenState_->setText(state);
  // While a download runs, the range and token inputs are locked and the reject button reads
  // Cancel; when idle it reads Close.
  const bool idle = !running_;
  from_->setEnabled(idle);
  to_->setEnabled(idle);
  tokenField_->setEnabled(idle);
  saveToken_->setEnabled(idle && !tokenField_->text().trimmed().isEmpty());
  start_->setEnabled(idle && settings_.norad > 0 && !settings_.token.empty());
  cancel_->setText(idle ? tr("Close") : tr("Cancel"));
}

std::optional<std::int64_t> SatnogsDownloadDialog::sinceMs() const {
  if (!fromChanged_) return std::nullopt;
  // Cut to the whole second: 12,345,678 ms becomes 12,345,000.
  return from_->dateTime().toMSecsSinceEpoch() / 1000 * 1000;
}

std::optional<std::int64_t> SatnogsDownloadDialog::untilMs() const {
  if (!toChanged_) return std::nullopt;
  // The field shows whole seconds: "to" holds its whole second.
  return to_->dateTime().toMSecsSinceEpoch() / 1000 * 1000 + 999;
}

void SatnogsDownloadDialog::SetRunning(bool running) {
  running_ = running;
  progress_->show();
  if (running) {
    // A 0..0 range makes the bar show a busy indicator; ShowProgress restores 0..1000 once
    // reachedMs arrives.
    progress_->setRange(0, 0);  // busy until the first page says how far it reached
    counts_->setText(tr("asking the SatNOGS DB…"));
  } else {
    // Once the run has ended, the bar stays visible with its last value.
    progress_->setRange(0, 1000);
  }
  ShowSettings();
  FitRows();
}

// Only ever grows the dialog, never shrinks it. Activating the layout first makes the size hints
// reflect new label text, and height-for-width accounts for the wrapped labels.
void SatnogsDownloadDialog::FitRows() {
  QLayout* rows = layout();
  rows->activate();
  const int needed = rows->hasHeightForWidth() ? rows->totalHeightForWidth(width())
                                               : rows->totalSizeHint().height();
  if (height() < needed) resize(width(), needed);
}

void SatnogsDownloadDialog::ShowProgress(const SatnogsDownloadProgress& progress) {
  // The bar leaves busy mode only when a page reports reachedMs; before that the value set below
  // is 0.
  if (running_ && progress.reachedMs) progress_->setRange(0, 1000);
  progress_->setValue(DownloadCoveredPermille(progress));
  counts_->setText(DownloadProgressText(progress));
}

void SatnogsDownloadDialog::ShowMessage(const QString& text) {
  message_->setText(text);
  FitRows();
}

// Writes SATNOGS_TOKEN into the user's conf.ini with permissions 0600, then rereads the settings
// so the new token is shown and Download can be enabled. It returns false, with the reason in the
// message label, for a rejected token or a failed write.
bool SatnogsDownloadDialog::SaveToken() {
  const std::optional<std::string> token = CleanToken(tokenField_->text());
  if (!token) {
    ShowMessage(tr("That is no token: it has blanks or other characters a token has not"));
    return false;
  }
  const std::array<ConfSetting, 1> setting{{{"SATNOGS_TOKEN", *token}}};
  const WriteResult written =
      UpdateConfFile(ToFsPath(setup_.userConf), setting, std::filesystem::perms(0600));
  if (!written.ok) {
    ShowMessage(tr("The token could not be saved: %1 %2")
                    .arg(setup_.userConf, QString::fromStdString(written.error)));
    return false;
  }
  // The token is cleared from the field once written, so it no longer sits in the dialog.
  tokenField_->clear();
  settings_ = setup_.readSettings();
  message_->clear();
  counts_->setText(tr("The token is saved in %1, readable by you only.").arg(setup_.userConf));
  ShowSettings();
  return true;
}

void SatnogsDownloadDialog::reject() {
  // The dialog closes right after asking, without waiting for the download to stop.
  if (running_) emit cancelAsked();  // closing the dialog ends the download too
  QDialog::reject();
}

}  // namespace tovrik
