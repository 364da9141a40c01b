// Sharing the beacons of live sessions: see beacon_sharing.h.
#include "session/beacon_sharing.h"

#include <string>
#include <vector>

#include "net/url_text.h"
#include "session/fs_path.h"
#include "share/share_setup.h"
#include "share/sids_fields.h"

namespace tovrik {

BeaconSharing::BeaconSharing(QString spoolFolder, QObject* parent)
    : QObject(parent), spoolFolder_(std::move(spoolFolder)), http_(ModuleHttpClients()) {}

BeaconSharing::~BeaconSharing() { Stop(); }

bool BeaconSharing::Start(const ShareSettings& settings, QString* error) {
  Stop();
  const ShareSetup setup = SetUpSharing(settings, ToFsPath(spoolFolder_));
  if (!setup.complete()) {
    if (error != nullptr)
      *error = tr("Sharing needs %1").arg(QString::fromStdString(setup.missing));
    return false;
  }
  std::string reason;
  std::unique_ptr<HttpClient> client = http_ ? http_(reason) : nullptr;
  if (!client) {
    if (error != nullptr)
      *error = tr("Sharing cannot start: %1").arg(QString::fromStdString(reason));
    return false;
  }
  // The sharer calls back on its own thread: the signals go out on this object's. News still
  // on its way when it stops is dropped, so that none outlives it.
  const std::uint64_t generation = generation_;
  const auto post = [this, generation](auto what) {
    QMetaObject::invokeMethod(
        this,
        [this, generation, what = std::move(what)] {
          if (generation == generation_) what();
        },
        Qt::QueuedConnection);
  };
  auto sharer = std::make_unique<SidsSharer>(
      setup.options, std::move(client),
      [this, post](const ShareState& state) {
        post([this, state] {
          state_ = state;
          emit stateChanged(state);
          emit countsChanged(state.counts.shared, state.counts.waiting, state.counts.refused);
        });
      },
      [this, post](const std::string& text) {
        post([this, message = QString::fromStdString(text)] { emit this->message(message); });
      },
      [this, post](const ShareOutcome& outcome) {
        post([this, outcome] { emit beaconAnswered(outcome); });
      });
  if (!sharer->Start(reason)) {
    ++generation_;
    if (error != nullptr) *error = QString::fromStdString(reason);
    return false;
  }
  settings_ = settings;
  sharer_ = std::move(sharer);
  state_ = sharer_->state();
  emit stateChanged(state_);
  emit countsChanged(state_.counts.shared, state_.counts.waiting, state_.counts.refused);
  emit runningChanged(true);
  return true;
}

void BeaconSharing::Stop() {
  const bool wasRunning = running();
  if (sharer_ && !asking_.empty()) {
    // Never lost for want of the ledger's word: the server's answer settles it.
    std::vector<std::string> bodies;
    for (auto& [id, body] : asking_) bodies.push_back(std::move(body));
    sharer_->Share(bodies);
  }
  asking_.clear();
  alreadyShared_ = 0;
  sharer_.reset();
  state_ = ShareState{};
  ++generation_;
  if (wasRunning) emit runningChanged(false);
}

quint64 BeaconSharing::waiting() const { return sharer_ ? sharer_->state().counts.waiting : 0; }

void BeaconSharing::Offer(std::span<const std::uint8_t> frame, std::string_view rxTime,
                          std::optional<std::uint16_t> rxMillis) {
  if (!sharer_) return;
  NotShared why{};
  if (const std::optional<SidsFields> fields =
          BeaconFields(settings_, frame, rxTime, rxMillis, why)) {
    std::string body = FormEncode(*fields);
    if (!ledgerAsked_) {
      sharer_->Share(body);
      return;
    }
    const quint64 id = nextAsk_++;
    asking_.emplace_back(id, std::move(body));
    emit ledgerAsked(id, UrlWithoutCredentials(settings_.url), asking_.back().second);
  }
}

void BeaconSharing::OnLedgerAnswer(quint64 id, bool accepted) {
  // The answers come in the order asked; one for a stopped run finds nothing.
  if (!sharer_ || asking_.empty() || asking_.front().first != id) return;
  const std::string body = std::move(asking_.front().second);
  asking_.pop_front();
  if (!accepted) {
    sharer_->Share(body);
    return;
  }
  if (alreadyShared_++ == 0) {
    emit message(tr("Beacons already shared with %1 are not sent again")
                     .arg(QString::fromStdString(UrlWithoutCredentials(settings_.url))));
  }
}

}  // namespace tovrik
