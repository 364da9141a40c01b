// Sharing the beacons of live sessions: see beacon_sharing.h.
#include "session/beacon_sharing.h"

#include <QStringList>
#include <string>
#include <vector>

#include "session/fs_path.h"
#include "share/sids_fields.h"

namespace tovrik {

BeaconSharing::BeaconSharing(QString spoolFolder, QObject* parent)
    : QObject(parent), spoolFolder_(std::move(spoolFolder)) {}

BeaconSharing::~BeaconSharing() { Stop(); }

bool BeaconSharing::Start(const ShareSettings& settings, QString* error) {
  Stop();
  const std::vector<std::string_view> missing = MissingShareSettings(settings);
  if (!missing.empty()) {
    QStringList names;
    for (std::string_view name : missing) names.append(QString::fromLatin1(name));
    if (error != nullptr) *error = tr("Sharing needs %1").arg(names.join(QStringLiteral(", ")));
    return false;
  }
  SharerOptions options;
  options.url = settings.url;
  options.folder = ToFsPath(spoolFolder_);
  options.timeout = std::chrono::seconds(settings.timeoutSeconds);
  // The sharer calls back on its own thread: the signals go out on this object's.
  auto sharer = std::make_unique<SidsSharer>(
      options,
      [this](const ShareCounts& counts) {
        QMetaObject::invokeMethod(
            this,
            [this, counts] { emit countsChanged(counts.shared, counts.waiting, counts.refused); },
            Qt::QueuedConnection);
      },
      [this](const std::string& text) {
        QMetaObject::invokeMethod(
            this, [this, message = QString::fromStdString(text)] { emit this->message(message); },
            Qt::QueuedConnection);
      });
  std::string reason;
  if (!sharer->Start(reason)) {
    if (error != nullptr) *error = QString::fromStdString(reason);
    return false;
  }
  settings_ = settings;
  sharer_ = std::move(sharer);
  const ShareCounts counts = sharer_->counts();
  emit countsChanged(counts.shared, counts.waiting, counts.refused);
  return true;
}

void BeaconSharing::Stop() { sharer_.reset(); }

void BeaconSharing::Offer(std::span<const std::uint8_t> frame, std::string_view rxTime) {
  if (!sharer_) return;
  NotShared why{};
  if (const std::optional<SidsFields> fields = BeaconFields(settings_, frame, rxTime, why)) {
    sharer_->Share(FormEncode(*fields));
  }
}

}  // namespace tovrik
