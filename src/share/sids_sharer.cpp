// The sharing worker: see sids_sharer.h.
#include "share/sids_sharer.h"

#include <algorithm>

#include "base/utc_time.h"
#include "net/url_text.h"
#include "share/sids_fields.h"

namespace tovrik {
namespace {

std::string PauseText(std::chrono::milliseconds pause) {
  const auto count = pause.count();
  // The largest whole unit is chosen. 7,200,000 gives "2 h" and 90,000 gives "90 s", since it is
  // not whole minutes. 1,500 gives "1500 ms". Zero skips hours and minutes and gives "0 s".
  if (count != 0 && count % 3'600'000 == 0) return std::to_string(count / 3'600'000) + " h";
  if (count != 0 && count % 60'000 == 0) return std::to_string(count / 60'000) + " min";
  if (count % 1000 == 0) return std::to_string(count / 1000) + " s";
  return std::to_string(count) + " ms";
}

}  // namespace

std::string SidsSharer::Beacons(std::uint64_t count) {
  // "1 beacon", but "0 beacons" and "3 beacons".
  return std::to_string(count) + (count == 1 ? " beacon" : " beacons");
}

SidsSharer::SidsSharer(SharerOptions options, std::unique_ptr<HttpClient> client, OnState onState,
                       OnMessage onMessage, OnOutcome onOutcome)
    : options_(std::move(options)),
      client_(std::move(client)),
      onState_(std::move(onState)),
      onMessage_(std::move(onMessage)),
      onOutcome_(std::move(onOutcome)) {}

SidsSharer::~SidsSharer() { Stop(); }

bool SidsSharer::Start(std::string& error) {
  {
    std::lock_guard lock(mutex_);
    // An open spool means the worker is already running, so a second Start returns true without
    // another thread. After Stop, stop_ stays set and Start fails.
    if (own_.file) return true;
    if (stop_) {
      error = "sharing was stopped";
      return false;
    }
    if (!client_) {
      error = "there is no HTTP client";
      return false;
    }
    own_.file = SpoolFile::Create(options_.folder, error);
    if (!own_.file) return false;
  }
  // The thread starts after the lock is released; Run first adopts left-overs and then takes
  // mutex_ itself.
  worker_ = std::thread([this] { Run(); });
  return true;
}

bool SidsSharer::WaitUntilReady(const std::function<bool()>& stopRequested) const {
  std::unique_lock lock(mutex_);
  while (!ready_) {
    if (stop_ || (stopRequested && stopRequested())) return false;
    // A 50 ms poll, so that `stopRequested`, which cannot signal wake_, is still seen while the
    // left-overs are read.
    wake_.wait_for(lock, std::chrono::milliseconds(50));
  }
  return true;
}

bool SidsSharer::Share(std::span<const std::string> bodies) {
  bool spooled = false;
  {
    std::lock_guard lock(mutex_);
    spooled = ShareLocked(bodies);
  }
  // The worker is woken, and then messages and state are reported on the caller's thread; the
  // result is true when everything new went to the spool.
  wake_.notify_all();
  Notify();
  return spooled;
}

void SidsSharer::Enqueue(HeldSpool* spool, std::uint64_t seq, std::string body) {
  // waitingBodies_ holds views into the queued strings, so a body must leave it before its item is
  // popped, as NoteAnswer does. inMemory_ counts the items with no spool.
  queue_.push_back({spool, seq, std::move(body)});
  waitingBodies_.insert(queue_.back().body);  // a deque's elements stay where they are
  if (spool == nullptr) ++inMemory_;
}

// Writes new bodies to this program's spool, in one flush, and queues them; mutex_ held.
bool SidsSharer::ShareLocked(std::span<const std::string> bodies) {
  // Until Run has adopted the left-overs, bodies wait in early_ without checks. Run replays them
  // here, so duplicates of left-over beacons are then dropped.
  if (!ready_) {
    for (const std::string& body : bodies) {
      if (IsSpoolableBody(body)) early_.push_back(body);
    }
    return true;
  }
  // After Stop has released the spool, nothing more is taken.
  if (!own_.file) return false;
  std::vector<const std::string*> fresh;
  std::unordered_set<std::string_view> batch;
  // A body is dropped when it cannot be spooled, already waits, was already answered from a
  // left-over spool, or repeats within this batch.
  for (const std::string& body : bodies) {
    if (IsSpoolableBody(body) && !waitingBodies_.contains(body) &&
        !answeredLeftovers_.contains(body) && batch.insert(body).second) {
      fresh.push_back(&body);
    }
  }
  // Bodies the callback marks accepted are dropped, and a shorter answer keeps the rest. From A, B
  // and C with {false, true}, A and C remain, compacted in place.
  if (options_.accepted && !fresh.empty()) {
    std::vector<std::string_view> asked;
    asked.reserve(fresh.size());
    for (const std::string* body : fresh) asked.emplace_back(*body);
    const std::vector<bool> accepted = options_.accepted(asked);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
      if (i >= accepted.size() || !accepted[i]) fresh[kept++] = fresh[i];
    }
    fresh.resize(kept);
  }
  if (fresh.empty()) return true;
  // Beacons held in memory are written first so that sequence numbers keep arrival order. If that
  // fails, inMemory_ stays above 0, and the new ones are held too rather than spooled ahead of
  // them.
  if (inMemory_ > 0) SpoolInMemory();  // the older ones first
  if (inMemory_ == 0) {
    std::string lines;
    std::vector<std::uint64_t> seqs;
    for (const std::string* body : fresh) {
      seqs.push_back(own_.file->TakeSeq());
      lines += SpoolRecordLine(seqs.back(), options_.url, *body);
    }
    std::string error;
    // The whole batch is written in one Append and queued only after it succeeds.
    if (own_.file->Append(lines, error)) {
      for (std::size_t i = 0; i < fresh.size(); ++i) Enqueue(&own_, seqs[i], *fresh[i]);
      own_.waiting += fresh.size();
      return true;
    }
    // The disk-full message is said once, until SpoolInMemory succeeds again.
    if (!diskFullSaid_) {
      messages_.push_back("sharing: " + error +
                          "; beacons are sent from memory and written to the spool once the "
                          "disk has room (a stop loses those still held)");
      diskFullSaid_ = true;
    }
  }
  // Reached when the write failed or older beacons still wait in memory; false tells the caller
  // these were not spooled.
  for (const std::string* body : fresh) Enqueue(nullptr, 0, *body);
  return false;
}

// Writes the beacons held in memory to this program's spool, oldest first; mutex_ held.
bool SidsSharer::SpoolInMemory() {
  std::vector<Item*> items;
  // Beacons held in memory are collected from the back until all inMemory_ are found, then
  // reversed to oldest first. On a failed write nothing changes, and they are tried again later.
  for (auto it = queue_.rbegin(); it != queue_.rend() && items.size() < inMemory_; ++it) {
    if (it->spool == nullptr) items.push_back(&*it);
  }
  std::reverse(items.begin(), items.end());
  std::string lines;
  std::vector<std::uint64_t> seqs;
  for (const Item* item : items) {
    seqs.push_back(own_.file->TakeSeq());
    lines += SpoolRecordLine(seqs.back(), options_.url, item->body);
  }
  std::string error;
  if (!own_.file->Append(lines, error)) return false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i]->spool = &own_;
    items[i]->seq = seqs[i];
  }
  own_.waiting += items.size();
  inMemory_ = 0;
  if (diskFullSaid_) {
    messages_.push_back(
        "sharing: the disk has room again; the beacons held in memory are in "
        "the spool");
    diskFullSaid_ = false;
  }
  return true;
}

void SidsSharer::Run() {
  AdoptLeftovers();
  Notify();  // what the left-overs held is said before anything is shared after them
  {
    std::lock_guard lock(mutex_);
    ready_ = true;
    std::vector<std::string> early;
    early.swap(early_);
    // ready_ is set only after the left-overs are adopted, so bodies shared early are checked
    // against them.
    ShareLocked(early);
  }
  wake_.notify_all();
  Notify();

  // A local copy: the growth of the waits starts afresh for each run.
  Backoff backoff = options_.backoff;
  const auto stopped = [this] { return stop_.load(); };
  std::chrono::steady_clock::time_point pausedUntil;
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (inMemory_ > 0) SpoolInMemory();
    if (state_.paused) {
      lock.unlock();
      Notify();
      lock.lock();
      // Only the pause's end or a stop ends this wait; beacons shared meanwhile just join the
      // queue.
      if (wake_.wait_until(lock, pausedUntil, stopped)) break;
      state_.paused = false;
      state_.needsUser = false;
      messages_.push_back("sharing: the pause is over; trying " +
                          UrlWithoutCredentials(options_.url) + " again");
      continue;
    }
    if (queue_.empty()) {
      lock.unlock();
      Notify();
      lock.lock();
      // When the rescan interval passes with nothing queued, the left-overs are adopted again
      // outside the lock.
      if (!wake_.wait_for(lock, options_.rescan, [this] { return stop_ || !queue_.empty(); })) {
        lock.unlock();
        AdoptLeftovers();
        lock.lock();
      }
      continue;
    }
    // Copied because the lock is released during the request; new items go to the back, so this
    // one stays first.
    const std::string body = queue_.front().body;  // stays first until it has its answer
    lock.unlock();
    Notify();
    HttpRequest request;
    // The fields go in the query as well as in the body.
    request.url = SidsPostUrl(options_.url, body);
    request.headers = {"Content-Type: application/x-www-form-urlencoded"};
    request.body = body;
    request.timeout = options_.timeout;
    const SidsAnswer answer = JudgeSidsAnswer(client_->Post(request), options_.url);
    lock.lock();
    // A cancelled request is not noted, so the beacon stays waiting in its spool.
    if (answer.verdict == SidsVerdict::kStopped) break;
    if (answer.verdict == SidsVerdict::kLater || answer.verdict == SidsVerdict::kPause) {
      state_.lastFailure = answer.reason;
      state_.lastAnswer = answer.answer;
      // needsUser makes WaitUntilDone return kNeedsUser instead of waiting for an answer that
      // needs new settings.
      state_.needsUser = answer.webPage || answer.verdict == SidsVerdict::kPause;
      if (answer.verdict == SidsVerdict::kPause) {
        state_.paused = true;
        pausedUntil = std::chrono::steady_clock::now() + options_.pause;
        messages_.push_back("sharing: " + answer.reason + "; sharing pauses with " +
                            Beacons(queue_.size()) + " waiting, and tries again in " +
                            PauseText(options_.pause) + " or when the settings change");
        // Back to the top, where the paused branch waits until pausedUntil.
        continue;
      }
      // Each failure in a row lengthens the wait; afterwards the same first beacon is tried again.
      const auto pause = backoff.Failed();
      messages_.push_back("sharing: " + answer.reason + "; next try in " + PauseText(pause));
      lock.unlock();
      Notify();
      lock.lock();
      wake_.wait_for(lock, pause, stopped);
      continue;
    }
    // A refusal is still an answer from the server, so the waits return to their shortest.
    backoff.Succeeded();
    state_.needsUser = false;
    const bool accepted = answer.verdict == SidsVerdict::kAccepted;
    if (!accepted) {
      state_.lastFailure = answer.reason;
      state_.lastAnswer = answer.answer;
      messages_.push_back("sharing: " + answer.reason);
      LogRefusal(body, answer);
    } else {
      state_.lastFailure.clear();  // the server takes beacons again
      state_.lastAnswer.clear();
    }
    if (onOutcome_) {
      // Said while the beacon still waits: a ledger has it before it can be shared again.
      const ShareOutcome outcome{accepted,
                                 UrlWithoutCredentials(options_.url),
                                 FormField(body, "frame"),
                                 FormField(body, "timestamp"),
                                 answer.status,
                                 answer.answer};
      lock.unlock();
      {
        std::lock_guard callbacks(callbackMutex_);
        // Called without mutex_ but under callbackMutex_, so it never runs alongside onMessage_ or
        // onState_ in Notify.
        onOutcome_(outcome);
      }
      lock.lock();
    }
    NoteAnswer(accepted ? SpoolMark::kAccepted : SpoolMark::kRefused, lock);
  }
  lock.unlock();
  Notify();
}

// Notes the answer of the queue's first item in its spool; `lock` holds mutex_. The counts
// are said first, so that whoever sees the answer in the spool has seen them too: a stop
// summary never says "waiting" of a beacon the spool has marked answered.
void SidsSharer::NoteAnswer(SpoolMark mark, std::unique_lock<std::mutex>& lock) {
  // The view is erased before the item is moved, because it points into the item's string.
  waitingBodies_.erase(queue_.front().body);
  Item item = std::move(queue_.front());
  queue_.pop_front();
  // Bodies answered from a left-over spool are remembered, so that the same beacon shared again is
  // not sent again.
  if (item.spool != nullptr && item.spool != &own_) answeredLeftovers_.insert(std::move(item.body));
  if (item.spool == nullptr) --inMemory_;
  ++(mark == SpoolMark::kAccepted ? state_.counts.shared : state_.counts.refused);
  lock.unlock();
  Notify();
  lock.lock();
  if (item.spool == nullptr) return;  // held in memory only: nothing to note
  HeldSpool& held = *item.spool;
  std::string error;
  // If the mark cannot be written, the beacon still counts as answered in this run.
  if (!held.file->Append(SpoolDoneLine(item.seq, mark), error)) {
    messages_.push_back(
        "sharing: " + error +
        "; the answer could not be noted, so a later run may send the beacon again");
  }
  --held.waiting;
  if (held.waiting > 0) return;
  // When a spool has nothing left waiting, this program's own spool is cleared but kept open. An
  // adopted one is closed or removed and then dropped from adopted_.
  if (&held == &own_) {
    if (!own_.file->Clear(error)) messages_.push_back("sharing: " + error);
    return;
  }
  if (held.keep) {
    held.file.reset();  // what else it holds waits for its own server
  } else {
    held.file->Remove();
  }
  adopted_.remove_if([&](const HeldSpool& h) { return &h == &held; });
}

// One line per refusal: the UTC time, the server without credentials, the status, the answer and
// the whole request; called with mutex_ held.
void SidsSharer::LogRefusal(const std::string& body, const SidsAnswer& answer) {
  const std::string line = UtcNowText() + " " + UrlWithoutCredentials(options_.url) + " refused " +
                           std::to_string(answer.status) + ": " + answer.answer +
                           " | request: " + body + "\n";
  std::string error;
  if (!AppendToSharedLog(refusedLog(), line, error)) messages_.push_back("sharing: " + error);
}

void SidsSharer::Stop() {
  // stop_ is set before Cancel and the wake-up, so a request in flight returns kStopped and every
  // wait ends. A second call finds no worker and no spool and returns early.
  stop_ = true;
  if (client_) client_->Cancel();
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  {
    std::lock_guard lock(mutex_);
    if (!own_.file) return;
    // early_ is not empty when Stop comes before Run has set ready_.
    if (!early_.empty()) {
      // Shared before the left-overs were read: into the spool all the same.
      ready_ = true;
      std::vector<std::string> early;
      early.swap(early_);
      ShareLocked(early);
    }
    if (inMemory_ > 0) SpoolInMemory();
    // What still cannot be written is counted lost and taken out of the queue and out of
    // waitingBodies_.
    if (inMemory_ > 0) {
      state_.counts.lost += inMemory_;
      messages_.push_back("sharing: " + Beacons(inMemory_) +
                          " held in memory are lost: the disk had no room for them");
      std::erase_if(queue_, [this](const Item& item) {
        if (item.spool != nullptr) return false;
        waitingBodies_.erase(item.body);
        return true;
      });
      inMemory_ = 0;
    }
    // The own spool is removed only when nothing in it waits; otherwise it stays for a later run.
    if (own_.waiting == 0) own_.file->Remove();  // nothing waits: leave nothing behind
  }
  Notify();
  // Lets go of the files; what waits stays counted.
  std::lock_guard lock(mutex_);
  own_.file.reset();
  for (HeldSpool& held : adopted_) held.file.reset();
}

ShareState SidsSharer::StateLocked() const {
  ShareState state = state_;
  // Bodies in early_ are in no spool yet, so they count both as waiting and as held in memory.
  state.counts.waiting = queue_.size() + early_.size();
  state.counts.inMemory = inMemory_ + early_.size();
  return state;
}

ShareCounts SidsSharer::counts() const {
  std::lock_guard lock(mutex_);
  return StateLocked().counts;
}

ShareState SidsSharer::state() const {
  std::lock_guard lock(mutex_);
  return StateLocked();
}

SidsSharer::Done SidsSharer::WaitUntilDone(const std::function<bool()>& stopRequested) const {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      // ready_ is required, so an empty queue does not count as done before the left-overs are
      // read.
      if (ready_ && queue_.empty() && early_.empty()) return Done::kAnswered;
      if (state_.needsUser) return Done::kNeedsUser;
    }
    if (stop_ || (stopRequested && stopRequested())) return Done::kStopped;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void SidsSharer::Notify() {
  // callbackMutex_ is taken before mutex_; Run and Share release mutex_ before calling this, so
  // the two locks are always taken in that order.
  std::lock_guard callbacks(callbackMutex_);
  std::vector<std::string> messages;
  ShareState now;
  {
    std::lock_guard lock(mutex_);
    messages.swap(messages_);
    now = StateLocked();
  }
  if (onMessage_) {
    for (const std::string& message : messages) onMessage_(message);
  }
  // State is reported only when it differs from the last report; reported_ is guarded by
  // callbackMutex_.
  if (onState_ && (!reported_ || now != *reported_)) onState_(now);
  reported_ = now;
}

}  // namespace tovrik
