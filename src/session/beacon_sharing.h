// Sharing the beacons of live sessions with a SiDS server (SatNOGS DB by default): the
// sharer of src/share with its state, messages and answers as Qt signals on the owner's
// thread.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "decoding/beacon_sink.h"
#include "net/http_module.h"
#include "share/share_settings.h"
#include "share/sids_sharer.h"

namespace tovrik {

// As a sink of a live session it offers every beacon it is handed.
class BeaconSharing : public QObject, public BeaconSink {
  Q_OBJECT

 public:
  // The spool and the logs go into `spoolFolder`; the HTTP clients come from the program's
  // module, loaded when sharing first starts.
  explicit BeaconSharing(QString spoolFolder, QObject* parent = nullptr);
  ~BeaconSharing() override;

  // Where the HTTP clients come from from now on (tests run the client in their process).
  void SetHttpClients(HttpClientFactory http) { http_ = std::move(http); }

  // Starts sharing with `settings`; false with the reason when they are incomplete, the HTTP
  // module cannot be loaded or the spool cannot be made. The spools of earlier runs are read
  // off this thread.
  bool Start(const ShareSettings& settings, QString* error);
  // Stops at once, never waiting for the network; beacons still waiting stay in the spool for
  // the next start.
  void Stop();
  bool running() const { return sharer_ != nullptr; }
  // What sharing does now; the default state when it does not run.
  ShareState state() const { return state_; }
  // The beacons waiting for the server while sharing runs (left-overs of earlier runs
  // included); 0 when it does not run.
  quint64 waiting() const;

  // A beacon received live: spooled and sent when it is the satellite's and has a receive
  // time. `frame` is the 46-byte AX.25 frame.
  void Offer(std::span<const std::uint8_t> frame, std::string_view rxTime,
             std::optional<std::uint16_t> rxMillis = std::nullopt);
  void OnBeacon(const DecodedBeacon& beacon) override {
    Offer(beacon.frame(), beacon.rxTime(), beacon.record.RxMillis());
  }

  // With a ledger of what each server accepted (the archive's), a beacon is first asked
  // about with ledgerAsked and queued for the server once OnLedgerAnswer says it has not
  // accepted it. Beacons still being asked about when sharing stops are queued unasked.
  void SetLedgerAsked(bool asked) { ledgerAsked_ = asked; }
  void OnLedgerAnswer(quint64 id, bool accepted);

 signals:
  void countsChanged(quint64 shared, quint64 waiting, quint64 refused);
  // The counts, the pause, the last failure's reason and the server's answer to it.
  void stateChanged(const tovrik::ShareState& state);
  // A word of the sharer: a server that failed, a refused beacon, a full disk.
  void message(const QString& text);
  // A beacon's final answer: accepted or refused, by which server, for a ledger.
  void beaconAnswered(const tovrik::ShareOutcome& outcome);
  // Asks the ledger whether `server` (without credentials) accepted the beacon of the
  // request `body`; OnLedgerAnswer(id, ...) is the answer.
  void ledgerAsked(quint64 id, const std::string& server, const std::string& body);
  // Sharing started or stopped (a restart with new settings says both).
  void runningChanged(bool running);

 private:
  QString spoolFolder_;
  HttpClientFactory http_;
  ShareSettings settings_;
  ShareState state_;
  std::unique_ptr<SidsSharer> sharer_;
  bool ledgerAsked_ = false;
  std::deque<std::pair<quint64, std::string>> asking_;  // bodies waiting for the ledger's word
  quint64 nextAsk_ = 0;
  std::uint64_t alreadyShared_ = 0;  // of this run of sharing
  std::uint64_t generation_ = 0;     // names the sharer running; news of earlier ones is dropped
};

}  // namespace tovrik
