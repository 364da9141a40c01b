// A live session from a TNC: see live_session.h.
#include "session/live_session.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "base/utc_time.h"
#include "decoding/kiss_encoder.h"

namespace tovrik {

namespace {

// Why an attempt failed, in the words of a state display: "refused", "host not found".
QString AttemptFailure(QAbstractSocket::SocketError error, const QString& errorText) {
  switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
      return QObject::tr("refused");
    case QAbstractSocket::HostNotFoundError:
      return QObject::tr("host not found");
    case QAbstractSocket::SocketTimeoutError:
      return QObject::tr("timed out");
    case QAbstractSocket::RemoteHostClosedError:
      return QObject::tr("closed");
    case QAbstractSocket::NetworkError:
      return QObject::tr("network unreachable");
    default:
      return errorText;
  }
}

}  // namespace

QString LiveLogName(const QDateTime& startUtc) {
  return QStringLiteral("live-") +
         QString::fromStdString(FileNameStamp(startUtc.toSecsSinceEpoch())) +
         QStringLiteral(".kss");
}

void LiveSession::LogSink::OnBeacon(const DecodedBeacon& beacon) {
  AppendKissFrame(buffer, beacon.kissFrame);
}

void LiveSession::LogSink::OnTimeFrame(FrameBytes frame) { AppendKissFrame(buffer, frame); }

LiveSession::LiveSession(HostPort address, QString logFolder, QObject* parent)
    : QObject(parent),
      address_(std::move(address)),
      logFolder_(std::move(logFolder)),
      decoder_(decoded_, UtcNowText) {
  decoder_.AddSink(logSink_);
  retryTimer_.setSingleShot(true);
  connect(&retryTimer_, &QTimer::timeout, this, [this] {
    emit statusChanged(tr("Connecting to %1").arg(Name()));
    SayState(TncState::Phase::kConnecting);
    socket_.abort();  // a socket still closing would refuse to connect
    socket_.connectToHost(QString::fromStdString(address_.host), address_.port);
  });
  connect(&socket_, &QTcpSocket::connected, this, &LiveSession::OnConnected);
  connect(&socket_, &QTcpSocket::readyRead, this, &LiveSession::OnReadyRead);
  connect(&socket_, &QTcpSocket::disconnected, this, &LiveSession::OnDisconnected);
  connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
    // A refused or failed attempt never connected: no disconnected() follows it.
    if (!connected_ && running_ && !retryTimer_.isActive()) {
      const QString reason = socket_.errorString();
      const int seconds = ScheduleRetry(AttemptFailure(error, reason));
      emit statusChanged(tr("%1: %2; retrying in %3 s").arg(Name(), reason).arg(seconds));
    }
  });
}

LiveSession::~LiveSession() { Stop(); }

void LiveSession::SetRetryPauses(int firstMs, int lastMs) {
  backoff_ = Backoff(std::chrono::milliseconds(firstMs), std::chrono::milliseconds(lastMs));
}

QString LiveSession::Name() const { return QString::fromStdString(address_.ToString()); }

bool LiveSession::Start(QString* error) {
  if (running_) return true;
  if (!QDir().mkpath(logFolder_)) {
    if (error != nullptr) *error = tr("%1 could not be made").arg(logFolder_);
    return false;
  }
  // Two sessions started within one second would get the same name: the second gets "-2".
  const QString name = LiveLogName(QDateTime::currentDateTimeUtc());
  const QString stem = QFileInfo(name).completeBaseName();
  bool opened = false;
  for (int n = 1; n <= kMaxLogNameTries && !opened; ++n) {
    logPath_ =
        QDir(logFolder_).filePath(n == 1 ? name : QStringLiteral("%1-%2.kss").arg(stem).arg(n));
    log_.setFileName(logPath_);
    opened = log_.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    if (!opened && !log_.exists()) break;  // not a name clash: the folder refuses the file
  }
  if (!opened) {
    if (error != nullptr) *error = tr("%1 could not be written").arg(logPath_);
    return false;
  }
  logFailed_ = false;
  logged_ = false;
  running_ = true;
  emit statusChanged(tr("Connecting to %1").arg(Name()));
  SayState(TncState::Phase::kConnecting);
  socket_.connectToHost(QString::fromStdString(address_.host), address_.port);
  return true;
}

void LiveSession::Stop() {
  if (!running_) return;
  running_ = false;
  connected_ = false;
  retryTimer_.stop();
  socket_.abort();
  log_.close();
  if (!logged_) log_.remove();  // a session that never heard its TNC leaves nothing behind
  emit statusChanged(tr("Disconnected from %1").arg(Name()));
}

void LiveSession::OnConnected() {
  connected_ = true;
  decoder_.Restart();
  emit statusChanged(tr("Connected to %1").arg(Name()));
  SayState(TncState::Phase::kConnected);
}

void LiveSession::OnReadyRead() {
  const QByteArray bytes = socket_.readAll();
  if (bytes.isEmpty()) return;
  backoff_.Succeeded();  // the TNC speaks: the next drop is retried soon again
  decoder_.Feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                          static_cast<std::size_t>(bytes.size())));
  std::vector<std::uint8_t>& logBytes = logSink_.buffer;
  if (!logBytes.empty()) {
    const auto size = static_cast<qint64>(logBytes.size());
    const bool written =
        log_.write(reinterpret_cast<const char*>(logBytes.data()), size) == size && log_.flush();
    logBytes.clear();
    logged_ = true;
    if (!written && !logFailed_) {  // said once; the beacons still come in
      logFailed_ = true;
      const QString text = tr("%1 could not be written: %2").arg(logPath_, log_.errorString());
      emit statusChanged(text);
      emit logFailed(text);
    }
  }
  if (!decoded_.Records.empty()) {
    emit recordsDecoded(decoded_);
    decoded_.ClearRecords();
  }
}

void LiveSession::OnDisconnected() {
  if (!running_ || !connected_) return;
  if (socket_.bytesAvailable() > 0) OnReadyRead();  // what came just before the end
  connected_ = false;
  const int seconds = ScheduleRetry(tr("lost"));
  emit statusChanged(tr("Connection to %1 lost; retrying in %2 s").arg(Name()).arg(seconds));
}

// Every failed attempt, refused or dropped, makes the next pause longer, up to TncBackoff's
// cap; returns the pause in whole seconds, rounded up, for the status text.
int LiveSession::ScheduleRetry(const QString& reason) {
  const auto pause = backoff_.Failed();
  retryTimer_.start(pause);
  SayState(TncState::Phase::kWaiting, reason, static_cast<int>(pause.count()));
  return static_cast<int>((pause.count() + 999) / 1000);
}

void LiveSession::SayState(TncState::Phase phase, const QString& reason, int retryMs) {
  emit stateChanged(TncState{phase, Name(), reason, retryMs});
}

}  // namespace tovrik
