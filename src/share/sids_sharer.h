// Shares beacons with a SiDS server without losing any: each request body is first written
// to this program's spool and flushed, with the server it is for, then a worker thread sends
// the waiting ones in their order, one at a time, pausing longer after each failure in a
// row, and notes every answer in the spool. Spools left by programs that ended or crashed
// are read on the worker and their beacons for this server sent first; beacons waiting for
// other servers stay where they are, and are said. While the disk has no room, beacons are
// held in memory and sent from there. One implementation for the command-line decoder and
// the window.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "base/backoff.h"
#include "net/http_client.h"
#include "share/sids_answer.h"
#include "share/spool_file.h"

namespace tovrik {

struct ShareCounts {
  std::uint64_t shared = 0;    // accepted by the server since Start
  std::uint64_t waiting = 0;   // for this server, without an answer yet; earlier runs' included
  std::uint64_t refused = 0;   // refused since Start; see sids-refused.log
  std::uint64_t inMemory = 0;  // of the waiting, those the full disk did not take: lost at a stop
  std::uint64_t lost = 0;      // held in memory when sharing stopped
  friend bool operator==(const ShareCounts&, const ShareCounts&) = default;
};

// Beacons in the spools that wait for another server, or for none known (an older spool's).
struct WaitingElsewhere {
  std::string server;  // without credentials; empty: unknown
  std::uint64_t beacons = 0;
  friend bool operator==(const WaitingElsewhere&, const WaitingElsewhere&) = default;
};

// What sharing is doing, for the window's title and station strip and the command line.
struct ShareState {
  ShareCounts counts;
  // The server's answer says its address or the station is wrong: nothing is sent until the
  // settings change or the pause has passed.
  bool paused = false;
  // Paused, or the last answer was a web page: waiting longer will not help, the user must.
  bool needsUser = false;
  // Why the last failed try failed, in words; empty before any and once a beacon is accepted.
  std::string lastFailure;
  std::string lastAnswer;  // the server's answer to it on one line; empty when none came
  std::vector<WaitingElsewhere> elsewhere;  // found when the spools were read
  friend bool operator==(const ShareState&, const ShareState&) = default;
};

// A beacon's final answer, for a ledger of what each server took.
struct ShareOutcome {
  bool accepted = false;  // else refused
  std::string server;     // the address it was sent to, without credentials
  std::string frameHex;   // the frame as sent
  std::string timestamp;  // its receive time as sent, "2025-06-01T14:02:07.250Z"
  long status = 0;
  std::string answer;  // the server's answer on one line
};

struct SharerOptions {
  std::string url;                                              // the server's SiDS address
  std::filesystem::path folder;                                 // the spool and the logs
  std::chrono::milliseconds timeout{std::chrono::seconds(30)};  // per request, lookup included
  Backoff backoff{};                                            // the pause after failures
  std::chrono::milliseconds rescan{std::chrono::minutes(1)};    // idle: look for left-overs
  std::chrono::milliseconds pause{std::chrono::hours(1)};       // after "the address is wrong"
  bool sendUnknown = false;  // also send older spools' beacons, whose server is unknown, here
  // Whether the server has accepted each of these request bodies before (a ledger kept
  // beside the spool): those it has are not queued. Called with the sharer's lock held, so
  // it must not call the sharer; the answer callback notes a beacon before it stops waiting,
  // so that a body is always either waiting or in the ledger.
  std::function<std::vector<bool>(std::span<const std::string_view>)> accepted;
};

class SidsSharer {
 public:
  // The callbacks run on the worker thread or on a thread calling Share or Stop, one at a
  // time; they may call counts() and state() but nothing else of the sharer.
  using OnState = std::function<void(const ShareState&)>;
  using OnMessage = std::function<void(const std::string&)>;
  using OnOutcome = std::function<void(const ShareOutcome&)>;

  SidsSharer(SharerOptions options, std::unique_ptr<HttpClient> client, OnState onState = {},
             OnMessage onMessage = {}, OnOutcome onOutcome = {});
  ~SidsSharer();  // stops
  SidsSharer(const SidsSharer&) = delete;
  SidsSharer& operator=(const SidsSharer&) = delete;

  // Makes this program's spool and starts the worker, which first reads the spools no
  // running program holds. False, with the reason, when the spool cannot be made, there is
  // no client, or after Stop.
  bool Start(std::string& error);

  // Waits until the spools left by earlier runs have been read (true), or `stopRequested`
  // returns true or sharing stops (false). What is shared after it is never a beacon that
  // already waits for this server.
  bool WaitUntilReady(const std::function<bool()>& stopRequested) const;

  // Writes request bodies (see FormEncode) to the spool, flushed, and has them sent after
  // those waiting; a body that already waits for this server is not taken again. Before the
  // spools of earlier runs are read, the bodies wait in memory for that. False when the disk
  // took none of them: they are held in memory and sent from there, and written as soon as
  // the disk takes them.
  bool Share(std::span<const std::string> bodies);
  bool Share(const std::string& body) { return Share(std::span<const std::string>(&body, 1)); }

  // Stops at once, never waiting for the network: a request in flight is abandoned and
  // stays waiting in the spool, which the next program that shares sends. Deletes the spool
  // when nothing waits in it. A stopped sharer stays stopped; counts() still tells what
  // waits, and how many beacons held in memory were lost.
  void Stop();

  ShareCounts counts() const;
  ShareState state() const;

  enum class Done { kAnswered, kStopped, kNeedsUser };
  // Waits until nothing waits (kAnswered), `stopRequested` returns true (kStopped), or the
  // sharer waits for the user (kNeedsUser: paused, or a web page for an answer).
  Done WaitUntilDone(const std::function<bool()>& stopRequested) const;

  std::filesystem::path refusedLog() const { return options_.folder / kRefusedLogName; }

 private:
  struct HeldSpool {
    std::unique_ptr<SpoolFile> file;
    std::size_t waiting = 0;  // its beacons still in the queue
    bool keep = false;        // it holds more: let go of it, not deleted, once these are sent
  };
  struct Item {
    HeldSpool* spool;  // null: in memory only, the disk had no room for it
    std::uint64_t seq;
    std::string body;
  };
  // What an adopted spool held for this server and for others.
  struct ReadSpool;

  // "1 beacon", "2 beacons": for the messages.
  static std::string Beacons(std::uint64_t count);
  void Run();
  void AdoptLeftovers();
  std::optional<ReadSpool> ReadLeftover(const std::filesystem::path& path);
  // These run with mutex_ held.
  bool ShareLocked(std::span<const std::string> bodies);
  bool SpoolInMemory();
  void Enqueue(HeldSpool* spool, std::uint64_t seq, std::string body);
  std::unordered_set<std::string> TakenBefore(const std::vector<SpoolEntry>& entries);
  void NoteAnswer(SpoolMark mark, std::unique_lock<std::mutex>& lock);
  void LogRefusal(const std::string& body, const SidsAnswer& answer);
  ShareState StateLocked() const;
  // Hands the messages so far and a changed state to the callbacks; mutex_ not held.
  void Notify();

  const SharerOptions options_;
  const std::unique_ptr<HttpClient> client_;
  const OnState onState_;
  const OnMessage onMessage_;
  const OnOutcome onOutcome_;

  mutable std::mutex mutex_;  // guards everything below but the atomics
  mutable std::condition_variable wake_;
  HeldSpool own_;
  std::list<HeldSpool> adopted_;                        // stable: items point into it
  std::deque<Item> queue_;                              // in the order to send
  std::unordered_set<std::string_view> waitingBodies_;  // the bodies in queue_
  // Bodies of earlier runs' spools answered since Start: the same beacon offered again (a
  // rerun of the same --share FILE) is not queued again, ledger or not.
  std::unordered_set<std::string> answeredLeftovers_;
  std::size_t inMemory_ = 0;        // items of queue_ without a spool
  std::vector<std::string> early_;  // shared before the left-overs were read
  bool ready_ = false;              // the left-overs were read
  bool diskFullSaid_ = false;
  ShareState state_;                   // all but the counts of what waits
  std::vector<std::string> messages_;  // for the next Notify
  // The worker's own: left-overs with no beacon for this server, as they were when read, and
  // the beacons each left-over holds for other servers.
  std::map<std::filesystem::path, std::pair<std::uintmax_t, std::filesystem::file_time_type>>
      elsewhereOnly_;
  std::map<std::filesystem::path, std::map<std::string, std::uint64_t>> elsewhereByFile_;

  std::mutex callbackMutex_;            // one callback at a time; taken before mutex_
  std::optional<ShareState> reported_;  // guarded by callbackMutex_
  std::atomic<bool> stop_ = false;
  std::thread worker_;
};

}  // namespace tovrik
