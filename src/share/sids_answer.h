// What a SiDS server's answer means for the beacon it was sent, and how it is said:
//
//   2xx                                   accepted; but a 2xx with a web page (HTML) waits
//   400, 422                              that beacon is refused, for good
//   401, 403, 404, 405, 410, 413, other 4xx  the address or the station is wrong: pause
//   408, 425, 429, 5xx, 3xx, no answer    later
#pragma once

#include <string>
#include <string_view>

#include "net/http_client.h"

namespace tovrik {

enum class SidsVerdict {
  kAccepted,
  kRefused,  // this beacon, for good
  kLater,    // try again after a pause that grows with failures in a row
  kPause,    // nothing is sent until the settings change or an hour has passed
  kStopped,  // the exchange was cancelled
};

struct SidsAnswer {
  SidsVerdict verdict = SidsVerdict::kLater;
  bool webPage = false;  // a 2xx with an HTML page: the address is no telemetry endpoint
  long status = 0;       // 0 when no answer came
  std::string answer;    // the server's answer on one line, cut short when long
  std::string reason;    // in words, without credentials; empty when accepted
};

// The verdict on an HTTP status alone.
SidsVerdict VerdictOfStatus(long status) noexcept;

// "404 Not Found", "500 Internal Server Error"; the number alone for one without a name here.
std::string StatusText(long status);

// What `response`, to a beacon posted to `url`, means.
SidsAnswer JudgeSidsAnswer(const HttpResponse& response, std::string_view url);

// The server's answer as one line of at most `limit` bytes: control characters become
// blanks, runs of blanks one.
std::string OneLine(std::string_view text, std::size_t limit = 500);

}  // namespace tovrik
