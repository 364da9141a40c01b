// The station strip: see station_strip.h.
#include "window/station_strip.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>

#include "session/beacon_sharing.h"
#include "session/load_session.h"
#include "window/controls.h"

namespace tovrik {

// A label that shows as much of its text as fits, ending in "…", the whole text in its
// tooltip when cut (unless a tooltip of its own was given). It never widens the strip.
class ElidedLabel : public QLabel {
 public:
  // An ignored horizontal policy keeps a long text from widening the layout, and the fixed
  // vertical policy holds the label to one line's height.
  ElidedLabel(QWidget* parent, const QString& name) : QLabel(parent) {
    setObjectName(name);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Text from the server or the connection is shown as written, never read as rich text.
    setTextFormat(Qt::PlainText);
  }

  const QString& fullText() const { return full_; }
  void SetFullText(const QString& text, const QString& tip = {}) {
    // An unchanged text and tip return at once, so the strip's 250 ms refreshes do not re-elide
    // every label.
    if (text == full_ && tip == tip_) return;
    full_ = text;
    tip_ = tip;
    Elide();
  }

 protected:
  // A change in width re-elides, so more of the text shows once the label grows.
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    Elide();
  }

 private:
  void Elide() {
    // Elides to the label's present width. The tooltip is the given tip if there is one, else the
    // full text only when it was cut, else none.
    const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, width());
    setText(shown);
    setToolTip(!tip_.isEmpty() ? tip_ : (shown == full_ ? QString() : full_));
  }

  QString full_;
  QString tip_;
};

namespace {

const QColor kFailureText(176, 0, 0);
constexpr int kTickMs = 250;

// Rounds up to whole seconds, with 1 as the least: 1 ms gives "1", 1001 ms gives "2", and 0 or a
// negative value gives "1", so the countdown never shows "0 s".
QString SecondsUp(qint64 ms) { return QString::number(std::max<qint64>(1, (ms + 999) / 1000)); }

}  // namespace

// The waiting phase leaves the switch and shares the last line, which has the reason and the
// countdown: with 2500 ms left it ends in "— next try in 3 s".
QString TncStateText(const TncState& state, qint64 msToNextTry) {
  const QString tnc = QObject::tr("TNC %1: ").arg(state.address);
  switch (state.phase) {
    case TncState::Phase::kConnecting:
      return tnc + QObject::tr("connecting");
    case TncState::Phase::kConnected:
      return tnc + QObject::tr("connected");
    case TncState::Phase::kWaiting:
      break;
  }
  return tnc + QObject::tr("%1 — next try in %2 s").arg(state.reason, SecondsUp(msToNextTry));
}

QString AgeText(qint64 ms) {
  // Truncates at each step: 59999 ms gives "59 s", 3599000 gives "59 min", 3725000 gives "1 h 2
  // min", and a negative age gives "0 s".
  const qint64 seconds = std::max<qint64>(0, ms / 1000);
  if (seconds < 60) return QObject::tr("%1 s").arg(seconds);
  if (seconds < 3600) return QObject::tr("%1 min").arg(seconds / 60);
  return QObject::tr("%1 h %2 min").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

QString HeardText(quint64 beacons, qint64 msSinceLast) {
  if (beacons == 0) return QObject::tr("no beacons yet");
  if (beacons == 1) return QObject::tr("1 beacon, heard %1 ago").arg(AgeText(msSinceLast));
  return QObject::tr("%1 beacons, the last heard %2 ago").arg(beacons).arg(AgeText(msSinceLast));
}

QString SharingCountsText(quint64 shared, quint64 waiting, quint64 refused) {
  return QObject::tr("Sharing: shared %1, waiting %2, refused %3")
      .arg(shared)
      .arg(waiting)
      .arg(refused);
}

// Each part of the short state is present only when that part is active, and the text is empty
// when neither is: connected and sharing with 3 waiting gives "connected, 3 waiting".
QString ShortStationState(const std::optional<TncState>& tnc, bool sharing, quint64 waiting) {
  QStringList words;
  if (tnc) {
    switch (tnc->phase) {
      case TncState::Phase::kConnecting:
        words << QObject::tr("connecting");
        break;
      case TncState::Phase::kConnected:
        words << QObject::tr("connected");
        break;
      case TncState::Phase::kWaiting:
        words << QObject::tr("retrying");
        break;
    }
  }
  if (sharing)
    words << (waiting > 0 ? QObject::tr("%1 waiting").arg(waiting) : QObject::tr("sharing"));
  return words.join(QStringLiteral(", "));
}

// No failure gives an empty reason and detail, which clears the red label. The detail becomes the
// label's tooltip, with the server's answer on a line of its own.
SharingFailure FailureOfSharing(const ShareState& state) {
  if (state.lastFailure.empty()) return {};
  QString detail = QStringLiteral("sharing: ") + QString::fromStdString(state.lastFailure);
  if (!state.lastAnswer.empty()) {
    detail += QObject::tr("\nThe server's answer: ") + QString::fromStdString(state.lastAnswer);
  }
  return SharingFailure{QString::fromStdString(state.lastFailure), detail};
}

// The four labels are children of the strip; Refresh shows only those whose part is active.
StationStrip::StationStrip(LoadSession& session, QWidget* parent)
    : QFrame(parent),
      session_(session),
      tncText_(new ElidedLabel(this, QStringLiteral("StationTnc"))),
      heardText_(new ElidedLabel(this, QStringLiteral("StationHeard"))),
      sharingText_(new ElidedLabel(this, QStringLiteral("StationSharing"))),
      reasonText_(new ElidedLabel(this, QStringLiteral("StationShareReason"))) {
  setObjectName(QStringLiteral("StationStrip"));
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Sunken);
  setAutoFillBackground(true);
  SetColour(this, QPalette::Window, kFormColour);
  setFont(ClassicFont(kWindowPoints));
  SetColour(this, QPalette::WindowText, Qt::black);
  SetColour(reasonText_, QPalette::WindowText, kFailureText);
  heardText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(8, 3, 8, 3);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(1);
  grid->addWidget(tncText_, 0, 0);
  grid->addWidget(heardText_, 0, 1);
  grid->addWidget(sharingText_, 1, 0);
  grid->addWidget(reasonText_, 1, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);

  // The retry deadline is set on entering the waiting phase; the ticker's refreshes then count it
  // down on screen.
  connect(&session_, &LoadSession::tncStateChanged, this, [this](const TncState& state) {
    tnc_ = state;
    if (state.phase == TncState::Phase::kWaiting) nextTry_.setRemainingTime(state.retryMs);
    Refresh();
  });
  connect(&session_, &LoadSession::liveChanged, this, &StationStrip::OnLiveChanged);
  // Beacons are counted only while a TNC state is known, and the count is the store's whole record
  // count rather than a running sum.
  connect(&session_, &LoadSession::recordsAppended, this, [this] {
    if (!tnc_) return;
    heard_ = session_.store().RecordCount();
    lastHeard_.start();
    Refresh();
  });
  BeaconSharing& sharing = session_.sharing();
  connect(&sharing, &BeaconSharing::runningChanged, this, &StationStrip::OnSharingRunning);
  connect(&sharing, &BeaconSharing::countsChanged, this, &StationStrip::OnCounts);
  connect(&sharing, &BeaconSharing::stateChanged, this,
          [this](const ShareState& state) { ShowSharingFailure(FailureOfSharing(state)); });
  // Ticking every 250 ms keeps the retry countdown and the age of the last beacon moving when no
  // other event arrives.
  ticker_.setInterval(kTickMs);
  connect(&ticker_, &QTimer::timeout, this, &StationStrip::Refresh);
  Refresh();
}

// A session that starts or ends resets the heard count. The TNC state is dropped only on stop; on
// start the previous state stays until the session reports a new one.
void StationStrip::OnLiveChanged(bool running) {
  heard_ = 0;
  lastHeard_.invalidate();
  if (!running) tnc_.reset();
  Refresh();
}

// Starting or stopping sharing zeroes the counts and clears the failure, so figures from a
// previous run never show.
void StationStrip::OnSharingRunning(bool running) {
  sharing_ = running;
  shared_ = waiting_ = refused_ = 0;
  failure_ = {};
  Refresh();
}

void StationStrip::OnCounts(quint64 shared, quint64 waiting, quint64 refused) {
  shared_ = shared;
  waiting_ = waiting;
  refused_ = refused;
  Refresh();
}

void StationStrip::ShowSharingFailure(const SharingFailure& failure) {
  failure_ = failure;
  Refresh();
}

void StationStrip::Refresh() {
  // Texts are updated only for the parts that are active, and before they are made visible, so a
  // part that appears again never shows stale text.
  if (tnc_) {
    tncText_->SetFullText(TncStateText(*tnc_, nextTry_.remainingTime()));
    heardText_->SetFullText(
        HeardText(heard_, lastHeard_.isValid() ? lastHeard_.elapsed() : qint64{0}));
  }
  tncText_->setVisible(tnc_.has_value());
  heardText_->setVisible(tnc_.has_value());
  if (sharing_) {
    sharingText_->SetFullText(SharingCountsText(shared_, waiting_, refused_));
    reasonText_->SetFullText(failure_.reason, failure_.detail);
  }
  sharingText_->setVisible(sharing_);
  reasonText_->setVisible(sharing_);

  // The strip hides itself when nothing is active, and the ticker runs only while the strip is
  // shown.
  const bool shown = tnc_.has_value() || sharing_;
  setHidden(!shown);
  if (shown && !ticker_.isActive()) ticker_.start();
  if (!shown) ticker_.stop();

  // The signal is emitted only when the short text changes, so the 250 ms ticks do not flood its
  // listeners.
  const QString state = ShortStationState(tnc_, sharing_, waiting_);
  if (state != shortState_) {
    shortState_ = state;
    emit shortStateChanged();
  }
}

}  // namespace tovrik
