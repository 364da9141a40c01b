// Sharing the beacons of live sessions: see beacon_sharing.h.
#include "session/beacon_sharing.h"

#include <string>

#include "session/fs_path.h"
#include "share/share_setup.h"
#include "share/sids_fields.h"

namespace tovrik {

BeaconSharing::BeaconSharing(QString spoolFolder, QObject* parent)
    : QObject(parent), spoolFolder_(std::move(spoolFolder)) {}

BeaconSharing::~BeaconSharing() { Stop(); }

bool BeaconSharing::Start(const ShareSettings& settings, QString* error) {
  Stop();
  const ShareSetup setup = SetUpSharing(settings, ToFsPath(spoolFolder_));
  if (!setup.complete()) {
    if (error != nullptr)
      *error = tr("Sharing needs %1").arg(QString::fromStdString(setup.missing));
    return false;
  }
  // The sharer calls back on its own thread: the signals go out on this object's. Counts
  // still on their way when it stops are dropped, so that none outlive it.
  const std::uint64_t generation = generation_;
  auto sharer = std::make_unique<SidsSharer>(
      setup.options,
      [this, generation](const ShareCounts& counts) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, counts] {
              if (generation == generation_)
                emit countsChanged(counts.shared, counts.waiting, counts.refused);
            },
            Qt::QueuedConnection);
      },
      [this](const std::string& text) {
        QMetaObject::invokeMethod(
            this, [this, message = QString::fromStdString(text)] { emit this->message(message); },
            Qt::QueuedConnection);
      });
  std::string reason;
  if (!sharer->Start(reason)) {
    ++generation_;
    if (error != nullptr) *error = QString::fromStdString(reason);
    return false;
  }
  settings_ = settings;
  sharer_ = std::move(sharer);
  emit runningChanged(true);
  const ShareCounts counts = sharer_->counts();
  emit countsChanged(counts.shared, counts.waiting, counts.refused);
  return true;
}

void BeaconSharing::Stop() {
  const bool wasRunning = running();
  sharer_.reset();
  ++generation_;
  if (wasRunning) emit runningChanged(false);
}

quint64 BeaconSharing::waiting() const { return sharer_ ? sharer_->counts().waiting : 0; }

void BeaconSharing::Offer(std::span<const std::uint8_t> frame, std::string_view rxTime) {
  if (!sharer_) return;
  NotShared why{};
  if (const std::optional<SidsFields> fields = BeaconFields(settings_, frame, rxTime, why)) {
    sharer_->Share(FormEncode(*fields));
  }
}

}  // namespace tovrik
