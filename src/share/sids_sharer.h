// Shares beacons with a SiDS server without losing any: each request body is first written
// to this program's spool and flushed, then a worker thread sends the waiting ones in their
// order, one at a time, pausing longer after each failure in a row, and notes every answer
// in the spool. Spools left by programs that ended or crashed are adopted and sent first.
// One implementation for the command-line decoder and the window.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/backoff.h"
#include "share/sids_transport.h"
#include "share/spool_file.h"

namespace tovrik {

struct ShareCounts {
  std::uint64_t shared = 0;   // accepted by the server since Start
  std::uint64_t waiting = 0;  // without an answer yet, left-overs of earlier runs included
  std::uint64_t refused = 0;  // refused since Start; see sids-refused.log
  friend bool operator==(const ShareCounts&, const ShareCounts&) = default;
};

struct SharerOptions {
  std::string url;                                              // the server's SiDS address
  std::filesystem::path folder;                                 // the spool and the refused log
  std::chrono::milliseconds timeout{std::chrono::seconds(30)};  // per request
  Backoff backoff{};                                            // the pause after failures
  std::chrono::milliseconds rescan{std::chrono::minutes(1)};    // idle: look for left-overs
};

inline constexpr std::string_view kRefusedLogName = "sids-refused.log";

class SidsSharer {
 public:
  // Both callbacks run on the worker thread or on the thread calling Share, one at a time;
  // they may call counts() but nothing else of the sharer.
  using OnCounts = std::function<void(const ShareCounts&)>;
  using OnMessage = std::function<void(const std::string&)>;

  explicit SidsSharer(SharerOptions options, OnCounts onCounts = {}, OnMessage onMessage = {});
  ~SidsSharer();  // stops
  SidsSharer(const SidsSharer&) = delete;
  SidsSharer& operator=(const SidsSharer&) = delete;

  // Makes this program's spool, takes over the spools no running program holds, and starts
  // sending. False, with the reason, when the spool cannot be made or after Stop.
  bool Start(std::string& error);

  // Writes request bodies (see FormEncode) to the spool, flushed, and has them sent after
  // those waiting. False when they could not be written (a full disk): they are then held
  // in memory and written as soon as the disk takes them, before anything newer.
  bool Share(std::span<const std::string> bodies);
  bool Share(const std::string& body) { return Share(std::span<const std::string>(&body, 1)); }

  // Stops at once: a request in flight is abandoned and stays waiting in the spool, which
  // the next program that shares sends. Deletes the spool when nothing waits in it. A
  // stopped sharer stays stopped; counts() still tells what waits.
  void Stop();

  ShareCounts counts() const;

  // Waits until nothing is waiting (true) or `stopRequested` returns true (false).
  bool WaitUntilDone(const std::function<bool()>& stopRequested) const;

  std::filesystem::path refusedLog() const { return options_.folder / kRefusedLogName; }

 private:
  struct HeldSpool {
    std::unique_ptr<SpoolFile> file;
    std::size_t waiting = 0;
  };
  struct Item {
    HeldSpool* spool;
    std::uint64_t seq;
    std::string body;
  };
  enum class Answer { kAccepted, kRefused };

  void Run();
  // These four run with mutex_ held.
  void AdoptLeftovers();
  bool SpoolBacklog();
  void NoteAnswer(const Item& item, Answer answer, std::unique_lock<std::mutex>& lock);
  void LogRefusal(const Item& item, const PostResult& result);
  // Hands the messages so far and changed counts to the callbacks; mutex_ not held.
  void Notify();

  const SharerOptions options_;
  const OnCounts onCounts_;
  const OnMessage onMessage_;
  SidsTransport transport_;

  mutable std::mutex mutex_;  // guards everything below but the atomics
  std::condition_variable wake_;
  HeldSpool own_;
  std::list<HeldSpool> adopted_;       // stable: items point into it
  std::deque<Item> queue_;             // spooled, in the order to send
  std::deque<std::string> backlog_;    // not yet spooled: the disk was full
  ShareCounts counts_;                 // all but `waiting`, which is the queue and backlog
  std::vector<std::string> messages_;  // for the next Notify
  bool backlogReported_ = false;

  std::mutex callbackMutex_;             // one callback at a time; taken before mutex_
  std::optional<ShareCounts> reported_;  // guarded by callbackMutex_
  std::atomic<bool> stop_ = false;
  std::thread worker_;
};

}  // namespace tovrik
