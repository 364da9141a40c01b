// The station strip under the main window's form, shown while a live session or sharing
// runs: the TNC and its state (counting down to the next attempt), the beacons of the session
// and how long ago the last one was heard, and what sharing has done, with the reason of its
// last failure and the server's answer in the tooltip. The form above keeps its size, and the
// screenshot pictures the form alone. The title gets a short state from it.
#pragma once

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFrame>
#include <QString>
#include <QTimer>
#include <optional>

#include "session/tnc_state.h"
#include "share/sids_sharer.h"

namespace tovrik {

class ElidedLabel;
class LoadSession;

// Why sharing last failed: a line for the strip and what stands behind it for the tooltip.
struct SharingFailure {
  QString reason;  // "no answer from http://…: Couldn't connect to server"; empty: none
  QString detail;  // the whole message, the server's answer with it
};

// "TNC 127.0.0.1:8001: connected", "TNC 127.0.0.1:8001: refused — next try in 2 s" with
// `msToNextTry` left (rounded up, at least 1 s).
QString TncStateText(const TncState& state, qint64 msToNextTry);
// "12 s", "4 min", "2 h 5 min".
QString AgeText(qint64 ms);
// "no beacons yet", "1 beacon, heard 5 s ago", "34 beacons, the last heard 4 min ago".
QString HeardText(quint64 beacons, qint64 msSinceLast);
// "Sharing: shared 12, waiting 3, refused 0".
QString SharingCountsText(quint64 shared, quint64 waiting, quint64 refused);
// The title's short state: "connected", "retrying, sharing", "3 waiting"; empty when neither
// a live session (`tnc`) nor sharing runs.
QString ShortStationState(const std::optional<TncState>& tnc, bool sharing, quint64 waiting);
// Why sharing last failed, from its state: the reason for the strip, and for the tooltip the
// reason with the server's answer. Empty while nothing failed since the last acceptance.
SharingFailure FailureOfSharing(const ShareState& state);

class StationStrip : public QFrame {
  Q_OBJECT

 public:
  // Follows `session`'s live sessions and its sharing; hidden while neither runs.
  explicit StationStrip(LoadSession& session, QWidget* parent = nullptr);

  const QString& shortState() const { return shortState_; }
  // Why sharing last failed, beside its counts; an empty reason clears it.
  void ShowSharingFailure(const SharingFailure& failure);

 signals:
  void shortStateChanged();

 private:
  void OnLiveChanged(bool running);
  void OnSharingRunning(bool running);
  void OnCounts(quint64 shared, quint64 waiting, quint64 refused);
  // The texts that count (the countdown, the age), which rows show, the short state.
  void Refresh();

  LoadSession& session_;
  std::optional<TncState> tnc_;  // while a live session runs
  QDeadlineTimer nextTry_;
  quint64 heard_ = 0;  // beacons of this live session
  QElapsedTimer lastHeard_;
  bool sharing_ = false;
  quint64 shared_ = 0, waiting_ = 0, refused_ = 0;
  SharingFailure failure_;
  QString shortState_;
  QTimer ticker_;

  ElidedLabel* tncText_;      // StationTnc
  ElidedLabel* heardText_;    // StationHeard
  ElidedLabel* sharingText_;  // StationSharing
  ElidedLabel* reasonText_;   // StationShareReason
};

}  // namespace tovrik
