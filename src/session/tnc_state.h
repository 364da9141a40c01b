// Where a running live session stands with its TNC, as the session says it and the window
// shows it.
#pragma once

#include <QString>

namespace tovrik {

struct TncState {
  enum class Phase {
    kConnecting,  // an attempt is under way
    kConnected,   // the TNC accepted; its bytes are read
    kWaiting,     // the last attempt failed or the connection was lost: the next comes later
  };
  Phase phase = Phase::kConnecting;
  QString address;  // "127.0.0.1:8001"
  QString reason;   // kWaiting: why, in a word or two ("refused", "lost")
  int retryMs = 0;  // kWaiting: the pause before the next attempt
};

}  // namespace tovrik
