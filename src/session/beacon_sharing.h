// Sharing the beacons of live sessions with a SiDS server (SatNOGS DB by default): the
// sharer of src/share with its counts and messages as Qt signals on the owner's thread.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "decoding/beacon_sink.h"
#include "share/share_settings.h"
#include "share/sids_sharer.h"

namespace tovrik {

// As a sink of a live session it offers every beacon it is handed.
class BeaconSharing : public QObject, public BeaconSink {
  Q_OBJECT

 public:
  // The spool and the refused log go into `spoolFolder`.
  explicit BeaconSharing(QString spoolFolder, QObject* parent = nullptr);
  ~BeaconSharing() override;

  // Starts sharing with `settings`; false with the reason when they are incomplete or the
  // spool cannot be made.
  bool Start(const ShareSettings& settings, QString* error);
  // Stops at once; beacons still waiting stay in the spool for the next start.
  void Stop();
  bool running() const { return sharer_ != nullptr; }
  // The beacons waiting for the server while sharing runs (left-overs of earlier runs
  // included); 0 when it does not run.
  quint64 waiting() const;

  // A beacon received live: spooled and sent when it is the satellite's and has a receive
  // time. `frame` is the 46-byte AX.25 frame.
  void Offer(std::span<const std::uint8_t> frame, std::string_view rxTime);
  void OnBeacon(const DecodedBeacon& beacon) override { Offer(beacon.frame(), beacon.rxTime()); }

 signals:
  void countsChanged(quint64 shared, quint64 waiting, quint64 refused);
  // A word of the sharer: a server that failed, a refused beacon, a full disk.
  void message(const QString& text);
  // Sharing started or stopped (a restart with new settings says both).
  void runningChanged(bool running);

 private:
  QString spoolFolder_;
  ShareSettings settings_;
  std::unique_ptr<SidsSharer> sharer_;
  std::uint64_t generation_ = 0;  // names the sharer running; counts of earlier ones are dropped
};

}  // namespace tovrik
