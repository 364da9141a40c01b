// The sharing worker: see sids_sharer.h.
#include "share/sids_sharer.h"

#include <algorithm>

#include "base/utc_time.h"

namespace tovrik {
namespace {

std::string PauseText(std::chrono::milliseconds pause) {
  if (pause.count() % 1000 == 0) return std::to_string(pause.count() / 1000) + " s";
  return std::to_string(pause.count()) + " ms";
}

}  // namespace

SidsSharer::SidsSharer(SharerOptions options, OnCounts onCounts, OnMessage onMessage)
    : options_(std::move(options)),
      onCounts_(std::move(onCounts)),
      onMessage_(std::move(onMessage)),
      transport_(options_.timeout) {}

SidsSharer::~SidsSharer() { Stop(); }

bool SidsSharer::Start(std::string& error) {
  {
    std::lock_guard lock(mutex_);
    if (own_.file) return true;
    if (stop_) {
      error = "sharing was stopped";
      return false;
    }
    own_.file = SpoolFile::Create(options_.folder, error);
    if (!own_.file) return false;
    // Before anything of this run is queued, so that the left-overs go first.
    AdoptLeftovers();
  }
  Notify();
  worker_ = std::thread([this] { Run(); });
  return true;
}

void SidsSharer::AdoptLeftovers() {
  for (const auto& path : SpoolFile::List(options_.folder)) {
    if (path == own_.file->path()) continue;
    if (std::any_of(adopted_.begin(), adopted_.end(),
                    [&](const HeldSpool& held) { return held.file->path() == path; })) {
      continue;
    }
    std::string error;
    std::unique_ptr<SpoolFile> file = SpoolFile::Adopt(path, error);
    if (!error.empty()) messages_.push_back("sharing: " + error);
    if (!file) continue;
    SpoolContents contents = file->TakeAdopted();
    if (contents.waiting.empty()) {
      file->Remove();
      continue;
    }
    HeldSpool& held = adopted_.emplace_back(HeldSpool{std::move(file), contents.waiting.size()});
    for (SpoolEntry& entry : contents.waiting) {
      queue_.push_back({&held, entry.seq, std::move(entry.body)});
    }
    messages_.push_back("sharing: " + std::to_string(contents.waiting.size()) +
                        " beacons left waiting by an earlier run are sent first (" + path.string() +
                        ")");
  }
}

bool SidsSharer::Share(std::span<const std::string> bodies) {
  bool spooled = false;
  {
    std::lock_guard lock(mutex_);
    for (const std::string& body : bodies) {
      if (IsSpoolableBody(body)) backlog_.push_back(body);
    }
    spooled = SpoolBacklog();
  }
  wake_.notify_all();
  Notify();
  return spooled;
}

// Writes the bodies held in memory to the spool, in one flush; mutex_ held.
bool SidsSharer::SpoolBacklog() {
  if (backlog_.empty()) return true;
  if (!own_.file) return false;
  std::string lines;
  std::vector<std::uint64_t> seqs;
  for (const std::string& body : backlog_) {
    seqs.push_back(own_.file->TakeSeq());
    lines += SpoolRecordLine(seqs.back(), body);
  }
  std::string error;
  if (!own_.file->Append(lines, error)) {
    if (!backlogReported_) {
      messages_.push_back("sharing: " + error + "; " + std::to_string(backlog_.size()) +
                          " beacons are held in memory until the spool can be written");
      backlogReported_ = true;
    }
    return false;
  }
  backlogReported_ = false;
  for (std::size_t i = 0; i < seqs.size(); ++i) {
    queue_.push_back({&own_, seqs[i], std::move(backlog_[i])});
  }
  own_.waiting += seqs.size();
  backlog_.clear();
  return true;
}

void SidsSharer::Run() {
  Backoff backoff = options_.backoff;
  const auto keepGoing = [this] { return !stop_; };
  const auto stopped = [this] { return stop_.load(); };
  std::unique_lock lock(mutex_);
  while (!stop_) {
    const bool spooled = SpoolBacklog();
    if (queue_.empty()) {
      lock.unlock();
      Notify();
      lock.lock();
      if (!spooled) {
        wake_.wait_for(lock, backoff.Failed(), stopped);  // the disk may have room later
      } else if (!wake_.wait_for(lock, options_.rescan, [this] {
                   return stop_ || !queue_.empty() || !backlog_.empty();
                 })) {
        AdoptLeftovers();
      }
      continue;
    }
    const Item item = queue_.front();  // stays first until it has its answer
    lock.unlock();
    Notify();
    const PostResult result = transport_.Post(options_.url, item.body, keepGoing);
    lock.lock();
    if (result.kind == PostResult::Kind::kStopped) break;
    if (result.kind == PostResult::Kind::kRetry) {
      const auto pause = backoff.Failed();
      messages_.push_back("sharing: " + result.message + "; next try in " + PauseText(pause));
      lock.unlock();
      Notify();
      lock.lock();
      wake_.wait_for(lock, pause, stopped);
      continue;
    }
    backoff.Succeeded();
    if (!result.message.empty()) messages_.push_back("sharing: " + result.message);
    if (result.kind == PostResult::Kind::kRefused) LogRefusal(item, result);
    NoteAnswer(item,
               result.kind == PostResult::Kind::kAccepted ? Answer::kAccepted : Answer::kRefused,
               lock);
  }
  lock.unlock();
  Notify();
}

// Notes the answer of the queue's first item in its spool; `lock` holds mutex_. The counts
// are said first, so that whoever sees the answer in the spool has seen them too: a stop
// summary never says "waiting" of a beacon the spool has marked answered.
void SidsSharer::NoteAnswer(const Item& item, Answer answer, std::unique_lock<std::mutex>& lock) {
  queue_.pop_front();
  ++(answer == Answer::kAccepted ? counts_.shared : counts_.refused);
  lock.unlock();
  Notify();
  lock.lock();
  HeldSpool& held = *item.spool;
  std::string error;
  const auto mark = answer == Answer::kAccepted ? SpoolAnswer::kAccepted : SpoolAnswer::kRefused;
  if (!held.file->Append(SpoolDoneLine(item.seq, mark), error)) {
    messages_.push_back(
        "sharing: " + error +
        "; the answer could not be noted, so a later run may send the beacon again");
  }
  --held.waiting;
  if (held.waiting > 0) return;
  if (&held == &own_) {
    if (backlog_.empty() && !own_.file->Clear(error)) messages_.push_back("sharing: " + error);
    return;
  }
  held.file->Remove();
  adopted_.remove_if([&](const HeldSpool& h) { return &h == &held; });
}

void SidsSharer::LogRefusal(const Item& item, const PostResult& result) {
  const std::string line = UtcNowText() + " " + options_.url + " refused " +
                           std::to_string(result.status) + ": " + result.answer +
                           " | request: " + item.body + "\n";
  std::string error;
  if (!AppendToSharedLog(refusedLog(), line, error)) messages_.push_back("sharing: " + error);
}

void SidsSharer::Stop() {
  stop_ = true;
  transport_.Wake();
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  {
    std::lock_guard lock(mutex_);
    if (!own_.file) return;
    if (!SpoolBacklog()) {
      messages_.push_back("sharing: " + std::to_string(backlog_.size()) +
                          " beacons could not be written to the spool and are lost");
    }
    if (own_.waiting == 0) own_.file->Remove();  // nothing waits: leave nothing behind
  }
  Notify();
  // Lets go of the files; what waits stays counted.
  std::lock_guard lock(mutex_);
  own_.file.reset();
  for (HeldSpool& held : adopted_) held.file.reset();
}

ShareCounts SidsSharer::counts() const {
  std::lock_guard lock(mutex_);
  ShareCounts counts = counts_;
  counts.waiting = queue_.size() + backlog_.size();
  return counts;
}

bool SidsSharer::WaitUntilDone(const std::function<bool()>& stopRequested) const {
  for (;;) {
    if (counts().waiting == 0) return true;
    if (stopRequested && stopRequested()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void SidsSharer::Notify() {
  std::lock_guard callbacks(callbackMutex_);
  std::vector<std::string> messages;
  ShareCounts now;
  {
    std::lock_guard lock(mutex_);
    messages.swap(messages_);
    now = counts_;
    now.waiting = queue_.size() + backlog_.size();
  }
  if (onMessage_) {
    for (const std::string& message : messages) onMessage_(message);
  }
  if (onCounts_ && (!reported_ || now != *reported_)) onCounts_(now);
  reported_ = now;
}

}  // namespace tovrik
