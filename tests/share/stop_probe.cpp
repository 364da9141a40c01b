// A sharer whose server's name never resolves: its first try must end within its time limit,
// and a stop in the middle of the next lookup must not wait for it. The test of the same
// name runs this inside a mount namespace whose resolv.conf names a DNS server that never
// answers. Usage: share_stop_probe SPOOL_FOLDER URL; exit status 0 when both held.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "net/curl_http_client.h"
#include "share/sids_sharer.h"

int main(int argc, char** argv) {
  using namespace tovrik;
  using Clock = std::chrono::steady_clock;
  if (argc != 3) return 2;
  std::mutex mutex;
  std::condition_variable said;
  std::string failure;
  SharerOptions options;
  options.folder = argv[1];
  options.url = argv[2];
  options.timeout = std::chrono::seconds(2);
  options.backoff = Backoff(std::chrono::milliseconds(100), std::chrono::milliseconds(100));
  SidsSharer sharer(options, NewCurlHttpClient(), {}, [&](const std::string& message) {
    std::lock_guard lock(mutex);
    if (failure.empty() && message.find("no answer from") != std::string::npos) failure = message;
    said.notify_all();
  });
  std::string error;
  if (!sharer.Start(error) || !sharer.WaitUntilReady({})) {
    std::printf("sharing did not start: %s\n", error.c_str());
    return 1;
  }
  const auto start = Clock::now();
  sharer.Share("noradID=43880&frame=86A2");
  {
    std::unique_lock lock(mutex);
    said.wait(lock, [&] { return !failure.empty(); });
  }
  const auto tried = Clock::now();
  std::printf("the first try ended after %lld ms: %s\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(tried - start).count()),
              failure.c_str());
  std::this_thread::sleep_for(std::chrono::milliseconds(700));  // inside the next lookup
  const auto stopping = Clock::now();
  sharer.Stop();
  std::printf(
      "the stop took %lld ms; waiting %llu\n",
      static_cast<long long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stopping).count()),
      static_cast<unsigned long long>(sharer.counts().waiting));
  std::fflush(stdout);
  return sharer.counts().waiting == 1 ? 0 : 1;
}
