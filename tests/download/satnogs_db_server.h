// A SatNOGS DB of the tests' own on a loopback port, speaking its telemetry API: GET
// /api/telemetry/?satellite=N&start=ISO&end=ISO with "Authorization: Token T", a JSON array
// newest first, 25 a page, the next page named by an opaque cursor in the `Link` header. A
// script may answer a request otherwise: 429 with Retry-After, 500, a malformed page, or
// hold the answer (so that a test can kill the client at a known point).
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/utc_argument.h"
#include "base/utc_time.h"
#include "support/loopback_server.h"

namespace tovrik::testing {

// One telemetry entry as the server holds it; ms is milliseconds since the Unix epoch, though the
// answer gives it only to the second.
struct DbFrame {
  std::string hex;  // upper case, as the DB gives it
  std::int64_t ms = 0;
  std::string observer;
};

// What the server recorded of each request, in arrival order; arrived is taken once the headers
// are read.
struct DbRequest {
  std::string path, query, authorization;
  std::map<std::string, std::string> fields;  // of the query
  std::chrono::steady_clock::time_point arrived;
};

// A script's choice for one request; every action but kHold is answered by Answer, and only
// kAnswer and kElsewhere can count in pagesServed.
enum class DbAction {
  kAnswer,     // the page
  kThrottle,   // 429 with "Retry-After: 1"
  kFail500,    // 500
  kMalformed,  // 200 with the page cut in the middle
  kHuge,       // 200 with the page padded to 9 MiB by a long "decoded" member
  kElsewhere,  // the page, its next page named on another host (localhost for 127.0.0.1)
  kHold,       // no answer until the server stops
};

class SatnogsDbServer {
 public:
  using Script = std::function<DbAction(const DbRequest&, int index)>;

  // Only requests whose satellite field equals norad get frames; any other number gets an empty
  // page.
  SatnogsDbServer(std::vector<DbFrame> frames, std::string token, int norad = 43880)
      : frames_(std::move(frames)), token_(std::move(token)), norad_(norad) {}

  std::string url() const { return "http://127.0.0.1:" + std::to_string(connections_.port()); }
  // Set under mutex_ because Serve copies script_ on connection threads; an empty Script makes
  // every request kAnswer.
  void SetScript(Script script) {
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
  }
  // Appended unsorted; Answer sorts its own selection, so later requests see these frames in time
  // order with the rest.
  void AddFrames(const std::vector<DbFrame>& more) {
    std::lock_guard lock(mutex_);
    frames_.insert(frames_.end(), more.begin(), more.end());
  }
  // A copy, so callers can read it while connections go on; position i is the index the script was
  // given for that request.
  std::vector<DbRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // Requests answered with a whole page of the usual size (not 429, 500, cut, huge or held).
  int pagesServed() const { return pagesServed_; }

 private:
  // Splits on '&', then on the first '=', without percent-decoding; a pair without '=' maps to an
  // empty value and a repeated name keeps its last value, e.g. "satellite=43880&cursor=cD7" gives
  // satellite 43880 and cursor cD7.
  static std::map<std::string, std::string> ParseQuery(std::string_view query) {
    std::map<std::string, std::string> fields;
    while (!query.empty()) {
      const std::size_t amp = query.find('&');
      const std::string_view pair = query.substr(0, amp);
      const std::size_t eq = pair.find('=');
      fields[std::string(pair.substr(0, eq))] =
          eq == std::string_view::npos ? "" : std::string(pair.substr(eq + 1));
      query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    }
    return fields;
  }

  // Reads until the blank line that ends the headers and ignores any body; returns false if the
  // peer closes or recv fails first, and Serve then records nothing. The path is the text between
  // the first two spaces of the request line.
  static bool ReadRequest(int fd, DbRequest& request) {
    std::string buffer;
    char chunk[4096];
    while (buffer.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
    const std::size_t lineEnd = buffer.find("\r\n");
    const std::string first = buffer.substr(0, lineEnd);
    const std::size_t a = first.find(' '), b = first.find(' ', a + 1);
    request.path = first.substr(a + 1, b - a - 1);
    if (const std::size_t mark = request.path.find('?'); mark != std::string::npos) {
      request.query = request.path.substr(mark + 1);
      request.path.erase(mark);
    }
    request.fields = ParseQuery(request.query);
    request.arrived = std::chrono::steady_clock::now();
    // The header name is matched case-insensitively on a lowered copy, but the value is cut from
    // the original buffer so the token keeps its case; the leading CRLF keeps a match off the
    // request line.
    const std::string key = "\r\nauthorization: ";
    std::string lower = buffer;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    if (const std::size_t at = lower.find(key); at != std::string::npos) {
      const std::size_t start = at + key.size();
      request.authorization = buffer.substr(start, buffer.find("\r\n", start) - start);
    }
    return true;
  }

  // The timestamp is written to the second, dropping milliseconds, which is why Expected rounds ms
  // down; the nested "decoded" object and the fixed members are there for the parser to pass over.
  static std::string Json(const DbFrame& f, int norad) {
    const std::int64_t s = f.ms / 1000;
    const DateTime t = CivilFromUnixSeconds(s);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return "{\"sat_id\":\"XBYR-1234\",\"norad_cat_id\":" + std::to_string(norad) +
           ",\"transmitter\":\"abc\",\"app_source\":\"network\",\"decoded\":{\"fields\":[1,"
           "\"x\"]},\"frame\":\"" +
           f.hex + "\",\"observer\":\"" + f.observer + "\",\"timestamp\":\"" + stamp +
           "\",\"version\":\"1.0\",\"schema\":null}";
  }

  std::string Answer(const DbRequest& request, DbAction action) {
    const auto reply = [](const std::string& status, const std::string& extra,
                          const std::string& body) {
      return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\n" + extra +
             "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
             body;
    };
    // The token is checked before the action, so a wrong token gets 401 even on a request scripted
    // to throttle or fail.
    if (request.authorization != "Token " + token_) {
      return reply("401 Unauthorized", "", "{\"detail\":\"Invalid token.\"}");
    }
    if (action == DbAction::kThrottle) {
      return reply("429 Too Many Requests", "Retry-After: 1\r\n", "{\"detail\":\"throttled\"}");
    }
    if (action == DbAction::kFail500) return reply("500 Internal Server Error", "", "oops");
    const auto field = [&](const char* name) {
      const auto it = request.fields.find(name);
      return it == request.fields.end() ? std::string() : it->second;
    };
    const auto start = ParseUtcArgument(field("start"));
    const auto end = ParseUtcArgument(field("end"));
    std::vector<DbFrame> selected;
    {
      std::lock_guard lock(mutex_);
      // A wrong satellite, or a start or end that does not parse, selects nothing and yields an
      // empty page, not an error. Both bounds are inclusive and compare the second-rounded time,
      // as the client sees it.
      if (field("satellite") == std::to_string(norad_) && start && end) {
        for (const DbFrame& f : frames_) {
          if (f.ms / 1000 * 1000 >= *start && f.ms / 1000 * 1000 <= *end) selected.push_back(f);
        }
      }
    }
    // Newest first; stable, so frames with equal ms keep the order they were added in.
    std::stable_sort(selected.begin(), selected.end(),
                     [](const DbFrame& a, const DbFrame& b) { return a.ms > b.ms; });
    // The cursor: an opaque text for the page's number, as the client must not build it.
    const std::string cursor = field("cursor");
    // Page p is written as "cD" followed by 7p and read back by dividing by 7, e.g. cD7 is page 1
    // and cD273 is page 39, the 40th.
    const std::size_t page = cursor.empty() ? 0 : std::stoul(cursor.substr(2)) / 7;
    std::string body = "[";
    // Page p holds selected[25p] up to, but not including, selected[25p+25], fewer on the last
    // page.
    for (std::size_t i = page * 25; i < std::min(selected.size(), page * 25 + 25); ++i) {
      if (body.size() > 1) body += ",";
      body += Json(selected[i], norad_);
    }
    body += "]";
    std::string link;
    // A next link only while frames remain past this page: with 1000 frames, page 39 ends at 1000
    // and gets none. The query is cut at any "&cursor=" and a new cursor appended, so the cursor
    // always stays last.
    if (selected.size() > (page + 1) * 25) {
      link = "Link: <" + url() + "/api/telemetry/?" +
             request.query.substr(0, request.query.find("&cursor=")) + "&cursor=cD" +
             std::to_string((page + 1) * 7) + ">; rel=\"next\"\r\n";
    }
    // Half the body under a 200 with the link kept, so only parsing can tell it failed; it does
    // not count as served.
    if (action == DbAction::kMalformed) {
      return reply("200 OK", link, body.substr(0, body.size() / 2));
    }
    if (action == DbAction::kHuge) {
      // 9 << 20 bytes of 'x' go in as the first element, so the body stays a valid array, only too
      // long.
      body.insert(1, "{\"decoded\":\"" + std::string(9 << 20, 'x') + "\"},");
      return reply("200 OK", link, body);
    }
    if (action == DbAction::kElsewhere && !link.empty()) {
      // Only the link's host changes, its port stays; a last page without a link is answered as
      // usual.
      link.replace(link.find("127.0.0.1"), 9, "localhost");
    }
    ++pagesServed_;
    return reply("200 OK", link, body);
  }

  // Runs on a connection thread. The request is recorded and given its index under the lock before
  // the script runs, so indexes are unique and match requests(); the script runs outside the lock,
  // so it may call into the client.
  void Serve(int fd) {
    DbRequest request;
    if (ReadRequest(fd, request)) {
      int index;
      Script script;
      {
        std::lock_guard lock(mutex_);
        index = static_cast<int>(requests_.size());
        requests_.push_back(request);
        script = script_;
      }
      const DbAction action = script ? script(request, index) : DbAction::kAnswer;
      // A held request gets no reply at all; the thread polls every 10 ms until the server stops.
      if (action == DbAction::kHold) {
        while (!connections_.stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      } else {
        const std::string answer = Answer(request, action);
        std::string_view rest = answer;
        // send may take only part, so the loop resumes at the rest; MSG_NOSIGNAL keeps a client
        // that has hung up from raising SIGPIPE, and any failure just ends the reply.
        while (!rest.empty()) {
          const ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
          if (n <= 0) break;
          rest.remove_prefix(static_cast<std::size_t>(n));
        }
      }
    }
  }

  std::vector<DbFrame> frames_;
  const std::string token_;
  const int norad_;
  // Atomic because Answer increments it outside mutex_ from several connection threads.
  std::atomic<int> pagesServed_{0};
  // Guards frames_, script_ and requests_.
  mutable std::mutex mutex_;
  Script script_;
  std::vector<DbRequest> requests_;
  // Members are destroyed in reverse order, so this one, declared last, is destroyed before the
  // members that Serve reads.
  LoopbackConnections connections_{16, [this](int fd) { Serve(fd); }};  // stopped first
};

}  // namespace tovrik::testing
