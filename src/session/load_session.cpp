// The load session: see load_session.h.
#include "session/load_session.h"

#include <QDir>
#include <algorithm>
#include <utility>

#include "archive/archive_import.h"
#include "base/atomic_file.h"
#include "base/number_format.h"
#include "decoding/channels.h"
#include "export/csv_export.h"
#include "export/output_naming.h"
#include "export/tlm_report.h"
#include "session/archive_keeper.h"
#include "session/beacon_sharing.h"
#include "session/fs_path.h"
#include "session/live_session.h"
#include "session/load_summary.h"
#include "session/loader.h"
#include "session/output_file.h"
#include "session/qt_text.h"

namespace tovrik {

// The loader and the sharer are children of this session. The sharer spools into the live log
// folder. Loader news reaches the status line with an empty detail.
LoadSession::LoadSession(QString liveLogFolder, QObject* parent)
    : QObject(parent),
      liveLogFolder_(std::move(liveLogFolder)),
      loader_(new Loader(this)),
      sharing_(new BeaconSharing(liveLogFolder_, this)) {
  connect(loader_, &Loader::fileStarted, this,
          [this](const QString& path) { emit statusChanged(path, {}); });
  connect(loader_, &Loader::progress, this, &LoadSession::progressChanged);
  connect(loader_, &Loader::fileFailed, this,
          [this](const FailedFile& failure) { emit statusChanged(failure.Text(), {}); });
  connect(loader_, &Loader::finished, this, &LoadSession::OnLoadFinished);
}

// Stops the live session, the sharing and the loader before Qt deletes the children.
LoadSession::~LoadSession() { StopAll(); }

// An archive read does not go through the loader, so readingArchive_ covers it separately.
bool LoadSession::isLoading() const { return loader_->running() || readingArchive_; }

// Adopts the keeper as a child and wires the ledger round trip. The sharer asks with ledgerAsked,
// and the keeper's ledgerAnswered comes back to OnLedgerAnswer.
void LoadSession::EnableArchive(ArchiveKeeper* keeper) {
  archive_ = keeper;
  archive_->setParent(this);
  connect(archive_, &ArchiveKeeper::message, this,
          [this](const QString& text) { emit statusChanged(text, {}); });
  connect(archive_, &ArchiveKeeper::rangeRead, this, &LoadSession::OnArchiveRead);
  // What each server accepted goes into the archive's ledger.
  connect(sharing_, &BeaconSharing::beaconAnswered, archive_, &ArchiveKeeper::NoteShareAnswer);
  // And no beacon is queued for a server that has it.
  sharing_->SetLedgerAsked(true);
  connect(sharing_, &BeaconSharing::ledgerAsked, archive_, &ArchiveKeeper::AskLedger);
  connect(archive_, &ArchiveKeeper::ledgerAnswered, sharing_, &BeaconSharing::OnLedgerAnswer);
}

// Clears the records before the read starts. The flag is set before ReadRange, so a rangeRead that
// arrives during that call is still taken.
bool LoadSession::LoadArchive(const ArchiveRange& range) {
  if (archive_ == nullptr || isLoading()) return false;
  Disconnect();
  BeginLoad({}, LoadKind::kKiss);
  readingArchive_ = true;
  archive_->ReadRange(range);
  emit statusChanged(QStringLiteral("reading the archive"), {});
  emit busyChanged(true);
  emit recordsReplaced();
  return true;
}

// An answer that comes after StopAll cleared the flag is dropped. On an error, currentFile_ is
// emptied as well, so CanExport refuses every export until the next load.
void LoadSession::OnArchiveRead(const std::shared_ptr<ArchiveReadOutcome>& outcome) {
  if (!readingArchive_) return;
  readingArchive_ = false;
  emit busyChanged(false);
  if (outcome->error) {
    store_ = LoadState{};
    currentFile_.clear();
    emit statusChanged(QString::fromStdString(outcome->error.text), {});
  } else {
    store_ = std::move(outcome->load.state);
    // The exports and the screenshot are named after it, in the user's data folder.
    const ArchiveLoadDates dates = DatesOf(outcome->load, outcome->range);
    // The name may not exist as a file; it only places the exports beside it in the live log
    // folder.
    currentFile_ = QDir(liveLogFolder_).filePath(QString::fromStdString(ArchiveLoadName(dates)));
    files_ = {currentFile_};
    emit statusChanged(QString::fromStdString(ArchiveLoadText(dates, store_.RecordCount())),
                       FromFsPath(archive_->file()));
  }
  emit recordsReplaced();
  emit loadFinished();
}

bool LoadSession::ShowLoad(LoadState state, const QString& file, const QString& status,
                           const QString& detail) {
  if (isLoading()) return false;
  Disconnect();
  BeginLoad({file}, LoadKind::kSatnogs);
  kinds_.clear();  // in the archive already
  store_ = std::move(state);
  currentFile_ = file;
  emit statusChanged(status, detail);
  emit recordsReplaced();
  emit loadFinished();
  return true;
}

// Equal, non-empty lists make kinds.back() valid. A mismatch is refused before anything is
// disconnected or cleared.
bool LoadSession::Load(const QStringList& paths, const QList<LoadKind>& kinds) {
  if (paths.isEmpty() || paths.size() != kinds.size() || isLoading()) return false;
  Disconnect();
  BeginLoad(paths, kinds.back());
  kinds_ = kinds;
  loader_->Start(files_, kinds);
  emit busyChanged(true);
  emit recordsReplaced();
  return true;
}

// Nothing of an earlier load carries over.
void LoadSession::BeginLoad(QStringList files, LoadKind lastKind) {
  // Leaves currentFile_ and kinds_ alone; each caller sets them itself.
  files_ = std::move(files);
  lastKind_ = lastKind;
  store_ = LoadState{};
}

// A file counts as read unless a failure names exactly the same path string. For example, with
// files a, b and c where b failed, the summary reports a and c.
void LoadSession::OnLoadFinished() {
  LoadOutcome outcome = loader_->TakeOutcome();
  store_ = std::move(outcome.state);
  currentFile_ = outcome.lastReadFile;
  emit busyChanged(false);
  QStringList read;
  for (const QString& file : files_) {
    const bool failed = std::any_of(outcome.failedFiles.begin(), outcome.failedFiles.end(),
                                    [&](const FailedFile& f) { return f.path == file; });
    if (!failed) read.append(file);
  }
  const LoadSummary summary = SummarizeLoad(read, outcome.failedFiles, store_.RecordCount());
  emit statusChanged(summary.text, summary.detail);
  emit recordsReplaced();
  emit loadFinished();
  // Archived once shown, in the background: the same files, read again in the same order.
  if (archive_ != nullptr) {
    std::vector<ImportInput> inputs;
    // Pairs files_[i] with kinds_[i] and stops at the shorter list.
    for (qsizetype i = 0; i < files_.size() && i < kinds_.size(); ++i) {
      inputs.push_back({ToFsPath(files_[i]), kinds_[i]});
    }
    archive_->ArchiveFiles(std::move(inputs));
  }
}

// Refused while loading or while a session already exists. If Start fails, the new session is
// deleted and the store and files_ are left untouched.
bool LoadSession::Connect(const HostPort& address, QString* error) {
  if (isLoading() || live_ != nullptr) return false;
  auto* session = new LiveSession(address, liveLogFolder_, this);
  connect(session, &LiveSession::statusChanged, this, &LoadSession::liveStatusChanged);
  connect(session, &LiveSession::stateChanged, this, &LoadSession::tncStateChanged);
  connect(session, &LiveSession::logFailed, this,
          [this](const QString& text) { emit statusChanged(text, {}); });
  if (!session->Start(error)) {
    delete session;
    return false;
  }
  live_ = session;
  live_->AddSink(*sharing_);  // spooled before it is shown
  // StartLive may give no live archive; in that case only the sharer is added as a sink.
  if (archive_ != nullptr && (liveArchive_ = archive_->StartLive(address))) {
    live_->AddSink(*liveArchive_);
  }
  // first is the count before appending. For example, with 10 records and 3 decoded,
  // recordsAppended(10) marks rows 10 to 12 as new.
  connect(live_, &LiveSession::recordsDecoded, this, [this](const LoadState& decoded) {
    const auto first = static_cast<qsizetype>(store_.RecordCount());
    for (const TelemetryRecord& record : decoded.Records) store_.AppendFrom(record, decoded.texts);
    emit recordsAppended(first);
  });
  // A live session is a load of its own, named after its log.
  const LoadSummary replaced =
      SummarizeLiveStart(QString::fromStdString(address.ToString()), files_, store_.RecordCount());
  BeginLoad({live_->logPath()}, LoadKind::kKiss);
  currentFile_ = live_->logPath();
  emit statusChanged(replaced.text, replaced.detail);
  emit liveChanged(true);
  emit recordsReplaced();
  return true;
}

// live_ is cleared first, so the signals that Stop emits already see no live session. Deletion
// waits for the event loop, so a call that came through the session's own signals does not return
// into a deleted object. The live archive is retired only after Stop, once the session can feed it
// nothing more.
void LoadSession::Disconnect() {
  if (live_ == nullptr) return;
  LiveSession* session = std::exchange(live_, nullptr);
  session->Stop();
  // Written in the background; the session, stopped, hands it nothing more.
  if (liveArchive_) archive_->Retire(std::move(liveArchive_));
  session->deleteLater();
  emit liveChanged(false);
}

// Clearing readingArchive_ makes OnArchiveRead ignore a read answer that is still on its way.
void LoadSession::StopAll() {
  Disconnect();
  sharing_->Stop();
  loader_->Stop();
  readingArchive_ = false;
}

bool LoadSession::IsOneOfTheFiles(const QString& path) const {
  // The qualification is needed because this member hides the free function of the same name.
  return tovrik::IsOneOfTheFiles(path, files_);
}

// An output never replaces a file of the load it was made from.
bool LoadSession::ReplacesAnInput(const std::filesystem::path& output) {
  // Both paths go through FromFsPath before the comparison. When a match is found it is reported,
  // and the caller writes nothing.
  if (!IsOneOfTheFiles(FromFsPath(output))) return false;
  Report(IsALoadedFileStatus(FromFsPath(output)));
  return true;
}

void LoadSession::Report(const OutputStatus& status) {
  emit statusChanged(status.text, status.reason);
}

// An export needs a finished load with a file to be named after.
bool LoadSession::CanExport() {
  if (isLoading()) return false;
  // currentFile_ is empty before any load and after a failed archive read.
  if (currentFile_.isEmpty()) {
    emit statusChanged(QStringLiteral("no input file"), {});
    return false;
  }
  return true;
}

// The file goes beside currentFile_ with the CSV suffix, using the decimal separator converted for
// the core.
bool LoadSession::WriteCsvExport(const QString& decimalSeparator) {
  if (!CanExport()) return false;
  const std::filesystem::path path = OutputPath(ToFsPath(currentFile_), kCsvSuffix);
  if (ReplacesAnInput(path)) return false;
  CsvOptions options;
  options.decimalSeparator = DecimalSeparatorForCore(decimalSeparator);
  const WriteResult result = tovrik::WriteCsvExport(path, store_, options);
  Report(StatusOfWrite(FromFsPath(path), result));
  return result.ok;
}

bool LoadSession::WriteReport(std::optional<std::size_t> index, const QString& decimalSeparator) {
  if (!CanExport()) return false;
  const std::string separator = DecimalSeparatorForCore(decimalSeparator);
  // Values are filled only for an index within range. With 5 records, index 5 or no index leaves
  // every value empty, while captions, units and counts are still written.
  const bool shown = index && *index < store_.RecordCount();
  ReportContent content;
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    content.captions[i] = std::string(kChannels[i].caption);
    content.units[i] = std::string(kChannels[i].unit);
    if (shown) content.values[i] = FormatValue(store_.Records[*index].Values[i], separator);
  }
  content.totalRecords = store_.TotalRecords;
  content.recordCount = static_cast<std::int64_t>(store_.RecordCount());
  const std::filesystem::path path = OutputPath(ToFsPath(currentFile_), kTlmSuffix);
  if (ReplacesAnInput(path)) return false;
  const WriteResult result = WriteFileAtomically(path, FormatTlmReport(content));
  Report(StatusOfWrite(FromFsPath(path), result));
  return result.ok;
}

}  // namespace tovrik
