// A SiDS server of the tests' own on a loopback port: it parses every request, checks each
// field against the convention and the station's settings, and answers as a script says
// (accept, fail with 500, drop the connection, refuse with 400, stall, ...). It keeps which
// frames it stored and how many requests were in flight at once.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/version.h"
#include "share/sids_fields.h"
#include "support/loopback_server.h"

namespace tovrik::testing {

struct SidsRequest {
  std::string method, path, query, contentType, body;
  std::map<std::string, std::string> fields;       // of the body
  std::map<std::string, std::string> queryFields;  // of the address's query
};

// What the station sends in every request.
struct ExpectedStation {
  std::string norad, source, latitude, longitude;
  std::string satSourceHex;  // the frame's source address bytes (offsets 7..13), as hex
};

enum class SidsAction {
  kAccept,     // 201 with a JSON answer; the frame is stored
  kFail500,    // 500; not stored
  kBusy429,    // 429; not stored
  kDrop,       // stored, then the connection is closed without an answer
  kRefuse400,  // 400 with an answer naming the fault; not stored
  kStall,      // no answer until the client gives up; not stored
  kRedirect,   // 301 to another address; not stored
  kHtml200,    // 200 with a web page; stored
  kStatus,     // the status the status script gives, with a short text; stored when 2xx
};

class SidsTestServer {
 public:
  using Script = std::function<SidsAction(const SidsRequest&, int index)>;

  SidsTestServer(ExpectedStation expected, Script script)
      : expected_(std::move(expected)), script_(std::move(script)) {}
  // Answers each request with the status `statusScript` gives.
  using StatusScript = std::function<int(const SidsRequest&, int index)>;
  SidsTestServer(ExpectedStation expected, StatusScript statusScript)
      : SidsTestServer(std::move(expected),
                       [](const SidsRequest&, int) { return SidsAction::kStatus; }) {
    statusScript_ = std::move(statusScript);
  }

  std::string url() const {
    return "http://127.0.0.1:" + std::to_string(connections_.port()) + "/api/telemetry/";
  }
  // The same server under another address, with a user and password in it.
  std::string urlWithCredentials() const {
    return "http://tovrik:s3cret-pw@127.0.0.1:" + std::to_string(connections_.port()) +
           "/api/telemetry/";
  }

  // Field faults seen, one text each.
  std::vector<std::string> faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
  }
  // Frame hex -> how often it was stored.
  std::map<std::string, int> stored() const {
    std::lock_guard lock(mutex_);
    return stored_;
  }
  // Frame hex -> how often the answer to it was dropped.
  std::map<std::string, int> dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
  }
  // Frames in the order they were first stored.
  std::vector<std::string> firstStored() const {
    std::lock_guard lock(mutex_);
    return order_;
  }
  std::vector<SidsRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  int maxInFlight() const { return maxInFlight_; }
  std::size_t storedCount() const {
    std::lock_guard lock(mutex_);
    return order_.size();
  }

 private:
  static std::string Decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '+') {
        out += ' ';
      } else if (text[i] == '%' && i + 2 < text.size()) {
        out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
      } else {
        out += text[i];
      }
    }
    return out;
  }

  static std::map<std::string, std::string> ParseForm(std::string_view body) {
    std::map<std::string, std::string> fields;
    while (!body.empty()) {
      const std::size_t amp = body.find('&');
      const std::string_view pair = body.substr(0, amp);
      const std::size_t eq = pair.find('=');
      fields[Decode(pair.substr(0, eq))] =
          eq == std::string_view::npos ? "" : Decode(pair.substr(eq + 1));
      body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
    }
    return fields;
  }

  // Every field as the convention and the station's settings have it.
  void Check(const SidsRequest& r) {
    std::vector<std::string> faults;
    const auto expect = [&](bool ok, const std::string& what) {
      if (!ok) faults.push_back(what + " in " + r.body);
    };
    const auto field = [&](const char* name) {
      const auto it = r.fields.find(name);
      return it == r.fields.end() ? std::string("<missing>") : it->second;
    };
    expect(r.method == "POST", "method " + r.method);
    expect(r.queryFields == r.fields, "the query's fields differ from the body's: " + r.query);
    expect(r.path == "/api/telemetry/", "path " + r.path);
    expect(r.contentType == "application/x-www-form-urlencoded", "content type " + r.contentType);
    expect(r.fields.size() == 8, "field count " + std::to_string(r.fields.size()));
    expect(field("noradID") == expected_.norad, "noradID");
    expect(field("source") == expected_.source, "source");
    expect(std::regex_match(field("timestamp"),
                            std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")),
           "timestamp");
    const std::string frame = field("frame");
    expect(std::regex_match(frame, std::regex("[0-9A-F]{92}")), "frame");
    expect(frame.size() == 92 && frame.substr(14, 14) == expected_.satSourceHex, "frame source");
    expect(field("locator") == "longLat", "locator");
    expect(field("longitude") == expected_.longitude, "longitude");
    expect(field("latitude") == expected_.latitude, "latitude");
    expect(field("version") == std::string(kProgramVersion), "version");
    std::lock_guard lock(mutex_);
    faults_.insert(faults_.end(), faults.begin(), faults.end());
  }

  void Store(const std::string& frame) {
    std::lock_guard lock(mutex_);
    if (stored_[frame]++ == 0) order_.push_back(frame);
  }

  static bool SendAll(int fd, std::string_view text) {
    while (!text.empty()) {
      const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // Reads one request; false when the connection ends first.
  static bool ReadRequest(int fd, std::string& buffer, SidsRequest& request) {
    std::size_t headerEnd;
    const auto fill = [&] {
      char chunk[4096];
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer.append(chunk, static_cast<std::size_t>(n));
      return true;
    };
    while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (!fill()) return false;
    }
    const std::string head = buffer.substr(0, headerEnd);
    std::size_t length = 0;
    request = {};
    std::size_t lineStart = 0;
    for (std::size_t i = 0; lineStart <= head.size(); ++i) {
      std::size_t lineEnd = head.find("\r\n", lineStart);
      if (lineEnd == std::string::npos) lineEnd = head.size();
      const std::string line = head.substr(lineStart, lineEnd - lineStart);
      if (i == 0) {
        const std::size_t a = line.find(' '), b = line.find(' ', a + 1);
        request.method = line.substr(0, a);
        request.path = line.substr(a + 1, b - a - 1);
        if (const std::size_t mark = request.path.find('?'); mark != std::string::npos) {
          request.query = request.path.substr(mark + 1);
          request.path.erase(mark);
        }
      } else if (const std::size_t colon = line.find(':'); colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), ::tolower);
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        if (name == "content-length") length = std::stoul(value);
        if (name == "content-type") request.contentType = value;
      }
      lineStart = lineEnd + 2;
    }
    while (buffer.size() < headerEnd + 4 + length) {
      if (!fill()) return false;
    }
    request.body = buffer.substr(headerEnd + 4, length);
    buffer.erase(0, headerEnd + 4 + length);
    request.fields = ParseForm(request.body);
    request.queryFields = ParseForm(request.query);
    return true;
  }

  void Serve(int fd) {
    std::string buffer;
    for (SidsRequest request; !connections_.stopping() && ReadRequest(fd, buffer, request);) {
      const int inFlight = ++inFlight_;
      for (int seen = maxInFlight_;
           inFlight > seen && !maxInFlight_.compare_exchange_weak(seen, inFlight);) {
      }
      Check(request);
      int index;
      {
        std::lock_guard lock(mutex_);
        index = static_cast<int>(requests_.size());
        requests_.push_back(request);
      }
      const std::string frame = request.fields["frame"];
      const SidsAction action = script_(request, index);
      std::string answer;
      switch (action) {
        case SidsAction::kAccept:
          Store(frame);
          answer = Answer("201 Created", "application/json", "{\"ok\":true}");
          break;
        case SidsAction::kHtml200:
          Store(frame);
          answer = Answer("200 OK", "text/html", "<!DOCTYPE html><html>Log in</html>");
          break;
        case SidsAction::kFail500:
          answer = Answer("500 Internal Server Error", "text/plain", "database down");
          break;
        case SidsAction::kBusy429:
          answer = Answer("429 Too Many Requests", "text/plain", "slow down");
          break;
        case SidsAction::kRefuse400:
          answer = Answer("400 Bad Request", "application/json", "{\"frame\":[\"bad frame\"]}");
          break;
        case SidsAction::kRedirect:
          answer =
              "HTTP/1.1 301 Moved Permanently\r\nLocation: https://example.org/new/\r\n"
              "Content-Length: 0\r\n\r\n";
          break;
        case SidsAction::kDrop:
          Store(frame);
          {
            std::lock_guard lock(mutex_);
            ++dropped_[frame];
          }
          break;
        case SidsAction::kStatus: {
          const int status = statusScript_(request, index);
          if (status >= 200 && status <= 299) Store(frame);
          answer = Answer(std::to_string(status) + " Status", "text/plain",
                          "status " + std::to_string(status));
          break;
        }
        case SidsAction::kStall:
          for (int i = 0; i < 100 && !connections_.stopping(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
          break;
      }
      --inFlight_;
      if (answer.empty() || !SendAll(fd, answer)) break;
    }
  }

  static std::string Answer(std::string_view status, std::string_view type, std::string_view body) {
    return "HTTP/1.1 " + std::string(status) + "\r\nContent-Type: " + std::string(type) +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
  }

  const ExpectedStation expected_;
  const Script script_;
  StatusScript statusScript_;
  std::atomic<int> inFlight_ = 0, maxInFlight_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> faults_;
  std::map<std::string, int> stored_, dropped_;
  std::vector<std::string> order_;
  std::vector<SidsRequest> requests_;
  LoopbackConnections connections_{8, [this](int fd) { Serve(fd); }};  // stopped first
};

}  // namespace tovrik::testing
