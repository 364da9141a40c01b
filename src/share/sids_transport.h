// Sends SiDS requests: one HTTP POST of a form-encoded body, answered or not. HTTPS is
// verified against the system's certificates; redirects are not followed.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace tovrik {

struct PostResult {
  enum class Kind {
    kAccepted,  // 2xx
    kRefused,   // a 4xx other than 429: the frame is refused, never to be sent again
    kRetry,     // no answer, 429, 5xx, a redirect or anything else: try again later
    kStopped,   // ended by the caller before an answer came
  };
  Kind kind = Kind::kRetry;
  long status = 0;      // the HTTP status; 0 when none came
  std::string answer;   // the server's answer on one line, cut short when long
  std::string message;  // what went wrong, or what looks wrong, in words; empty when fine
};

// The kind of an HTTP status.
PostResult::Kind KindOfStatus(long status) noexcept;

// The server's answer as one line of at most `limit` bytes: control characters become
// blanks, runs of blanks one.
std::string OneLine(std::string_view text, std::size_t limit = 500);

class SidsTransport {
 public:
  explicit SidsTransport(std::chrono::milliseconds timeout);
  ~SidsTransport();
  SidsTransport(const SidsTransport&) = delete;
  SidsTransport& operator=(const SidsTransport&) = delete;

  // Posts `body` to `url` and waits for the answer, at most the timeout. `keepGoing` is
  // called a few times a second and after Wake(); when it returns false the request ends
  // (kStopped). The connection stays open for the next request.
  PostResult Post(const std::string& url, std::string_view body,
                  const std::function<bool()>& keepGoing);

  // Makes a Post in progress call `keepGoing` now. Safe from any thread.
  void Wake();

 private:
  void* multi_ = nullptr;  // CURLM*
  void* easy_ = nullptr;   // CURL*
  std::chrono::milliseconds timeout_;
};

}  // namespace tovrik
