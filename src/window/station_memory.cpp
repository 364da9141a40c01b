// What the main window remembers of its station: see station_memory.h.
#include "window/station_memory.h"

#include <QObject>
#include <QSettings>

#include "session/window_state.h"

namespace tovrik {
namespace {

// All four keys sit in the "station" group that the header names.
constexpr QLatin1String kSharingKey("station/sharing");
constexpr QLatin1String kLiveKey("station/live");
constexpr QLatin1String kTncKey("station/tnc");
constexpr QLatin1String kWaitingKey("station/waiting");

}  // namespace

// When the state file cannot be opened, the result is the defaults: not sharing, not live, no TNC,
// nothing waiting; a missing key gets the same default.
RememberedStation StationMemory::Read() const {
  RememberedStation station;
  const std::unique_ptr<QSettings> state = OpenWindowState(path_);
  if (!state) return station;
  station.sharing = state->value(kSharingKey, false).toBool();
  station.live = state->value(kLiveKey, false).toBool();
  // A missing key reads as an empty string, and what that yields is up to ParseHostPort.
  station.tnc = ParseHostPort(state->value(kTncKey).toString().toStdString());
  station.waiting = state->value(kWaitingKey, 0).toULongLong();
  return station;
}

void StationMemory::NoteSharing(bool on) { Write(kSharingKey, on); }
void StationMemory::NoteLive(bool running) { Write(kLiveKey, running); }
void StationMemory::NoteWaiting(quint64 waiting) { Write(kWaitingKey, waiting); }

void StationMemory::NoteTnc(const HostPort& tnc) {
  Write(kTncKey, QString::fromStdString(tnc.ToString()));
}

// The file is opened anew on each call and synced at once. A value that equals the stored one when
// both are compared as text is not written again, so repeated notes leave the file untouched.
void StationMemory::Write(const QString& key, const QVariant& value) {
  const std::unique_ptr<QSettings> state = OpenWindowState(path_);
  if (!state) return;
  if (state->contains(key) && state->value(key).toString() == value.toString()) return;
  state->setValue(key, value);
  state->sync();
}

QString ResumeQuestion(const RememberedStation& station, bool live, bool sharing) {
  // Reconnecting is offered only when the caller allows it, a live session ran, and a TNC is
  // remembered to connect to.
  live = live && station.live && station.tnc.has_value();
  sharing = sharing && station.sharing;
  if (!live && !sharing) return {};
  QString doing;
  if (live) {
    doing = QObject::tr("receiving from the TNC %1")
                .arg(QString::fromStdString(station.tnc->ToString()));
  }
  if (sharing) {
    if (!doing.isEmpty()) doing += QObject::tr(" and ");
    doing += QObject::tr("sharing beacons with the SiDS server");
    // The waiting count is mentioned only along with sharing, and a count of 0 adds nothing.
    if (station.waiting == 1) {
      doing += QObject::tr(" (1 beacon was still waiting)");
    } else if (station.waiting > 1) {
      doing += QObject::tr(" (%1 beacons were still waiting)").arg(station.waiting);
    }
  }
  const QString ask = live && sharing ? QObject::tr("Resume both?")
                      : live          ? QObject::tr("Connect again?")
                                      : QObject::tr("Share again?");
  return QObject::tr("When the program last ended, it was %1. %2").arg(doing, ask);
}

}  // namespace tovrik
