// An HTTP client as sharing and downloads use it: a POST of a form body and a GET whose body
// streams to a callback, each with its headers and a time limit, cancellable from another
// thread. The program's implementation lives in the module tovrik-http.so (libcurl), loaded
// only by the runs that go on the network (see net/http_module.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrik {

struct HttpRequest {
  std::string url;                   // http:// or https://; a user and password in it are used
  std::vector<std::string> headers;  // "Name: value" lines
  std::string body;                  // what a POST sends; a GET sends nothing
  std::chrono::milliseconds timeout{std::chrono::seconds(30)};  // the whole exchange, name
                                                                // resolution included
  std::size_t maxBodyBytes = 64 * 1024;  // POST: the answer kept; GET: more is an error
};

struct HttpResponse {
  long status = 0;  // the HTTP status; 0 when no answer came
  std::vector<std::pair<std::string, std::string>> headers;  // of the answer, in order
  std::string body;        // POST: the answer's first maxBodyBytes; GET: empty (streamed)
  std::string error;       // why no whole answer came, in words; empty when one came
  bool cancelled = false;  // ended by Cancel()

  bool answered() const noexcept { return error.empty() && !cancelled && status != 0; }
  // The value of the answer's header `name` (any letter case; the last one when repeated),
  // blanks around it trimmed; empty when there is none. Header("Retry-After") -> "120".
  std::string Header(std::string_view name) const;
};

// The ABI of tovrik-http.so: a module of another build of the program is not used.
inline constexpr std::uint32_t kHttpModuleAbi = 1;

class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Posts `request.body` to `request.url` and waits for the answer, at most the timeout.
  // Redirects are not followed; HTTPS is verified against the system's certificates. The
  // connection stays open for the next request to the same server.
  virtual HttpResponse Post(const HttpRequest& request) = 0;

  // Gets `request.url`, handing the answer's body to `onBody` piece by piece as it comes
  // (the status and headers are known by then: `head`). A body longer than maxBodyBytes,
  // or `onBody` returning false, ends the exchange with an error.
  using BodySink = std::function<bool(const HttpResponse& head, std::string_view piece)>;
  virtual HttpResponse Get(const HttpRequest& request, const BodySink& onBody) = 0;

  // Ends the exchange in progress at once, and every later one (cancelled). Safe from any
  // thread; never waits for the network, a name lookup included.
  virtual void Cancel() noexcept = 0;
};

// The module's table, returned by its C function TovrikHttpModule().
struct HttpModuleApi {
  std::uint32_t abi;           // kHttpModuleAbi
  HttpClient* (*newClient)();  // a client of its own; the caller deletes it
};

inline constexpr char kHttpModuleFile[] = "tovrik-http.so";
inline constexpr char kHttpModuleEntry[] = "TovrikHttpModule";

// The headers of an answer: "Name: value" with any letter case in the name.
inline std::string HttpResponse::Header(std::string_view name) const {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  std::string value;
  for (const auto& [key, text] : headers) {
    if (key.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; same && i < key.size(); ++i) same = lower(key[i]) == lower(name[i]);
    if (same) value = text;
  }
  return value;
}

}  // namespace tovrik
