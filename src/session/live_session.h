// A live session: beacons decoded from a TNC's KISS stream over TCP as they arrive, handed on
// in batches and to the sinks its owner adds, and written to a KISS log of the form the
// reader reads. A dropped connection is retried after short pauses (TncBackoff) until the
// session is stopped.
#pragma once

#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <cstdint>
#include <vector>

#include "base/backoff.h"
#include "base/host_port.h"
#include "decoding/beacon_sink.h"
#include "decoding/kiss_reader.h"
#include "decoding/load_state.h"
#include "session/tnc_state.h"

namespace tovrik {

// The log's name for a session started at `startUtc`: "live-2026-12-12_101500.kss". A
// second session started within the same second gets "live-2026-12-12_101500-2.kss".
QString LiveLogName(const QDateTime& startUtc);

class LiveSession : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxLogNameTries = 100;

  // The log goes into `logFolder` (made if missing).
  LiveSession(HostPort address, QString logFolder, QObject* parent = nullptr);
  ~LiveSession() override;

  // Opens the log and connects; false with the reason when the log cannot be made.
  bool Start(QString* error);
  // Disconnects for good and closes the log; a log that got no byte is removed.
  void Stop();

  const QString& logPath() const { return logPath_; }
  bool running() const { return running_; }

  // `sink` gets every beacon decoded, after the log and before the batch is handed on; it
  // must outlive the session.
  void AddSink(BeaconSink& sink) { decoder_.AddSink(sink); }

  // For tests: the pauses between connection attempts grow from `first` to at most `last`.
  void SetRetryPauses(int firstMs, int lastMs);

 signals:
  // Beacons decoded from the bytes that just came (decoded.Records, in order, with their
  // texts); valid during the call only.
  void recordsDecoded(const tovrik::LoadState& decoded);
  // The connection's state: connecting, connected, lost and retrying, disconnected.
  void statusChanged(const QString& text);
  // The same while the session runs, for a display that counts down to the next attempt.
  void stateChanged(const tovrik::TncState& state);
  // The log could not be written (said once; the beacons still come in).
  void logFailed(const QString& text);

 private:
  void OnConnected();
  void OnReadyRead();
  void OnDisconnected();
  int ScheduleRetry(const QString& reason);
  void SayState(TncState::Phase phase, const QString& reason = {}, int retryMs = 0);
  QString Name() const;

  // The log gets the frames as the TNC sent them, time frames whole, so that reading it back
  // gives the records decoded here.
  struct LogSink : BeaconSink {
    void OnBeacon(const DecodedBeacon& beacon) override;
    void OnTimeFrame(FrameBytes frame) override;
    std::vector<std::uint8_t> buffer;  // KISS bytes not yet written
  };

  HostPort address_;
  LoadState decoded_;  // the stream's latest receive time, and the records not yet handed on
  QString logFolder_;
  QString logPath_;
  QFile log_;
  QTcpSocket socket_;
  QTimer retryTimer_;
  LogSink logSink_;
  KissStreamDecoder decoder_;
  Backoff backoff_ = TncBackoff();
  bool running_ = false;
  bool logFailed_ = false;  // a write to the log failed; said once
  bool connected_ = false;  // the socket reached the TNC since the last attempt began
  bool logged_ = false;     // the log got bytes
};

}  // namespace tovrik
