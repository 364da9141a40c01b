// The command line's KISS-over-TCP client: see tnc_client.h.
#include "tnc_client.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "base/backoff.h"
#include "base/errno_text.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
// Set only on Unix-like systems; without it, RunTncSession compiles to the stub that reports
// missing sockets.
#define TOVRIK_HAVE_SOCKETS 1
#endif

namespace tovrik {

#if TOVRIK_HAVE_SOCKETS
namespace {

// Each poll waits this long, so stop() is checked about five times a second and a timeout is
// counted in these steps: 5000 ms is 25 polls.
constexpr int kPollMilliseconds = 200;

// Owns one descriptor and closes it on destruction, with -1 meaning no descriptor; only moves are
// defined.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  // Swapping hands the old descriptor to `other`, whose destructor closes it, as when Connect
  // moves a working socket into the empty `result`.
  Socket& operator=(Socket&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Waits until `fd` is ready for `events`, polling `stop`; false when stopped or timed out.
bool WaitFor(int fd, short events, const std::function<bool()>& stop, int timeoutMs) {
  // A negative timeout waits without end, leaving only stop() or a poll error to end the wait.
  for (int waited = 0; timeoutMs < 0 || waited < timeoutMs; waited += kPollMilliseconds) {
    if (stop && stop()) return false;
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, kPollMilliseconds);
    // Any returned event counts, an error or hang-up included; the caller learns which from
    // SO_ERROR or from recv.
    if (n > 0) return true;
    // A signal interrupting poll is not a failure; the loop polls again.
    if (n < 0 && errno != EINTR) return false;
  }
  return false;
}

// Connects with a timeout, trying every address the host has.
Socket Connect(const HostPort& address, const std::function<bool()>& stop, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const std::string port = std::to_string(address.port);
  if (const int rc = ::getaddrinfo(address.host.c_str(), port.c_str(), &hints, &list); rc != 0) {
    error = ::gai_strerror(rc);
    return {};
  }
  Socket result;
  // Stops at the first address that connects; `error` keeps only the last failure's text, which
  // the caller reports when none connects.
  for (addrinfo* ai = list; ai != nullptr && !result; ai = ai->ai_next) {
    Socket s(::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol));
    if (!s) continue;
    ::fcntl(s.fd(), F_SETFL, ::fcntl(s.fd(), F_GETFL) | O_NONBLOCK);
    // A non-blocking connect usually returns EINPROGRESS; its completion is then awaited as
    // writability.
    if (::connect(s.fd(), ai->ai_addr, ai->ai_addrlen) != 0 && errno != EINPROGRESS) {
      error = ErrnoText(errno);
      continue;
    }
    if (!WaitFor(s.fd(), POLLOUT, stop, 5000)) {
      error = "timed out";
      continue;
    }
    // Writability alone does not mean success; SO_ERROR holds the outcome of the pending connect.
    int soError = 0;
    socklen_t length = sizeof soError;
    ::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &soError, &length);
    if (soError != 0) {
      error = ErrnoText(soError);
      continue;
    }
    result = std::move(s);
  }
  ::freeaddrinfo(list);
  return result;
}

// Sleeps for `pause`, waking early when stopped.
void Sleep(std::chrono::milliseconds pause, const std::function<bool()>& stop) {
  const auto until = std::chrono::steady_clock::now() + pause;
  // Sleeping in 50 ms slices answers a stop request within about that time.
  while (std::chrono::steady_clock::now() < until && !(stop && stop())) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Receives until the connection ends or the session is stopped; true when bytes came. The
// reason the connection ended goes to `error`.
bool Receive(const Socket& s, const TncSessionHooks& hooks, std::vector<std::uint8_t>& buffer,
             std::string& error) {
  bool delivered = false;
  for (;;) {
    // Stopped: returns without setting `error`.
    if (!WaitFor(s.fd(), POLLIN, hooks.stopRequested, -1)) return delivered;
    const ssize_t n = ::recv(s.fd(), buffer.data(), buffer.size(), 0);
    if (n > 0) {
      delivered = true;
      hooks.onBytes(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    // recv returning 0 is an orderly close by the TNC, leaving `error` empty so the lost message
    // carries no reason.
    error = n < 0 ? ErrnoText(errno) : std::string();
    return delivered;
  }
}

}  // namespace

bool RunTncSession(const HostPort& address, const TncSessionHooks& hooks, std::FILE* err) {
  const auto stopped = [&] { return hooks.stopRequested && hooks.stopRequested(); };
  const std::string name = address.ToString();
  Backoff backoff = TncBackoff();
  // One 64 KiB buffer serves every connection; the span given to onBytes points into it and is
  // overwritten by the next recv.
  std::vector<std::uint8_t> buffer(64 * 1024);
  while (!stopped()) {
    std::string error;
    std::string what;
    Socket s = Connect(address, hooks.stopRequested, error);
    if (!s) {
      what = "cannot connect to " + name + ": " + error;
    } else {
      std::fprintf(err, "tovrik-decode: connected to %s\n", name.c_str());
      // Only a connection that brought bytes counts as a success: a TNC that accepts and
      // closes at once is retried with growing pauses, as one that refuses.
      if (Receive(s, hooks, buffer, error)) backoff.Succeeded();
      what = "connection to " + name + " lost" + (error.empty() ? "" : ": " + error);
      if (hooks.onConnectionLost) hooks.onConnectionLost();
    }
    // Checked before the backoff so a stop neither prints a retry message nor waits.
    if (stopped()) break;
    const std::chrono::milliseconds pause = backoff.Failed();
    // The pause is rounded up to whole seconds for the message: 1500 ms shows as 2 s.
    std::fprintf(err, "tovrik-decode: %s; retrying in %lld s\n", what.c_str(),
                 static_cast<long long>((pause.count() + 999) / 1000));
    if (hooks.pause) {
      hooks.pause(pause);
    } else {
      Sleep(pause, hooks.stopRequested);
    }
  }
  return true;
}

#else

// Without sockets there is nothing to run; false tells the caller that live input is unavailable.
bool RunTncSession(const HostPort&, const TncSessionHooks&, std::FILE* err) {
  std::fprintf(err, "tovrik-decode: live input needs sockets, which this platform lacks\n");
  return false;
}

#endif

}  // namespace tovrik
