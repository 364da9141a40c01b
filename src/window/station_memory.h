// What the main window remembers of its station between runs, in the user's window-state
// file: whether sharing was on, whether a live session ran when the program ended, the TNC
// it last connected to, and how many beacons still waited to be shared then. The next start
// offers to resume.
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

#include "base/host_port.h"

namespace tovrik {

struct RememberedStation {
  bool sharing = false;         // sharing was on
  bool live = false;            // a live session ran
  std::optional<HostPort> tnc;  // the TNC last connected to
  quint64 waiting = 0;          // beacons waiting to be shared when the program ended
  friend bool operator==(const RememberedStation&, const RememberedStation&) = default;
};

// Reads and writes the group "station" of the window-state file at `path`; each note is
// written at once, so that a crash keeps what was true before it. An empty path remembers
// nothing.
class StationMemory {
 public:
  explicit StationMemory(QString path) : path_(std::move(path)) {}

  RememberedStation Read() const;
  void NoteSharing(bool on);
  void NoteLive(bool running);
  void NoteTnc(const HostPort& tnc);
  void NoteWaiting(quint64 waiting);

 private:
  void Write(const QString& key, const QVariant& value);

  QString path_;
};

// The question asked at start to resume `live` (connect to the remembered TNC again) and
// `sharing`, or empty when neither is offered: «When the program last ended, it was receiving
// from the TNC 127.0.0.1:8001 and sharing beacons with the SiDS server (7 beacons were still
// waiting). Resume both?»
QString ResumeQuestion(const RememberedStation& station, bool live, bool sharing);

}  // namespace tovrik
