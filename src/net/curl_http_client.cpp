// The HTTP client on libcurl: see curl_http_client.h.
#include "net/curl_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "base/trim.h"
#include "base/version.h"

namespace tovrik {
namespace {

// How long a wait for the network lasts before the loop looks at Cancel() again; Cancel()
// also wakes it at once.
constexpr int kPollMilliseconds = 200;

// What one exchange gathers from libcurl's callbacks.
struct Exchange {
  HttpResponse response;
  const HttpClient::BodySink* sink = nullptr;  // GET; null for a POST
  std::size_t maxBodyBytes = 0;
  std::size_t bodyBytes = 0;
  bool tooLarge = false;
  bool sinkStopped = false;
  CURL* curl = nullptr;
};

std::size_t TakeHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const std::size_t bytes = size * count;
  const std::string_view line(data, bytes);
  if (line.starts_with("HTTP/")) {
    exchange->response.headers.clear();  // a new answer's head (after "100 Continue")
  } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
    exchange->response.headers.emplace_back(std::string(Trim(line.substr(0, colon), " \t")),
                                            std::string(Trim(line.substr(colon + 1), " \t\r\n")));
  }
  return bytes;
}

std::size_t TakeBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const std::size_t bytes = size * count;
  exchange->bodyBytes += bytes;
  if (exchange->sink == nullptr) {  // a POST keeps the start of its answer
    std::string& body = exchange->response.body;
    const std::size_t room = exchange->maxBodyBytes - std::min(exchange->maxBodyBytes, body.size());
    body.append(data, std::min(bytes, room));
    return bytes;
  }
  if (exchange->bodyBytes > exchange->maxBodyBytes) {
    exchange->tooLarge = true;
    return 0;  // ends the exchange
  }
  if (exchange->response.status == 0) {
    curl_easy_getinfo(exchange->curl, CURLINFO_RESPONSE_CODE, &exchange->response.status);
  }
  if (!(*exchange->sink)(exchange->response, std::string_view(data, bytes))) {
    exchange->sinkStopped = true;
    return 0;
  }
  return bytes;
}

class CurlHttpClient : public HttpClient {
 public:
  CurlHttpClient() {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
    easy_ = curl_easy_init();
  }

  ~CurlHttpClient() override {
    if (easy_ != nullptr) curl_easy_cleanup(easy_);
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
  }

  HttpResponse Post(const HttpRequest& request) override { return Transfer(request, nullptr); }

  HttpResponse Get(const HttpRequest& request, const BodySink& onBody) override {
    return Transfer(request, &onBody);
  }

  void Cancel() noexcept override {
    cancelled_ = true;
    if (multi_ != nullptr) curl_multi_wakeup(multi_);
  }

 private:
  HttpResponse Transfer(const HttpRequest& request, const BodySink* sink) {
    Exchange exchange;
    HttpResponse& response = exchange.response;
    if (cancelled_) {
      response.cancelled = true;
      return response;
    }
    if (easy_ == nullptr || multi_ == nullptr) {
      response.error = "the HTTP library could not start";
      return response;
    }
    exchange.sink = sink;
    exchange.maxBodyBytes = request.maxBodyBytes;
    exchange.curl = easy_;
    char errorText[CURL_ERROR_SIZE] = "";
    const std::string userAgent = "tovrik-decoder/" + std::string(kProgramVersion);
    curl_slist* headers = nullptr;
    for (const std::string& header : request.headers) {
      headers = curl_slist_append(headers, header.c_str());
    }
    if (sink == nullptr) headers = curl_slist_append(headers, "Expect:");  // no "100 Continue"

    curl_easy_reset(easy_);  // the multi handle keeps the open connection
    curl_easy_setopt(easy_, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    if (sink == nullptr) {
      curl_easy_setopt(easy_, CURLOPT_POST, 1L);
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.body.size()));
    } else {
      curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    // The time limit holds for the whole exchange, the name lookup included.
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeout.count()));
    // A name lookup still running when the exchange ends is left to its resolver thread,
    // which ends by itself when the system's resolver gives up; without this, ending the
    // exchange would wait for it (the system's own limits: 10 s and more).
    curl_easy_setopt(easy_, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);  // safe on a worker thread
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, TakeHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, TakeBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &exchange);

    // The multi interface, so that the wait can be cut short by Cancel().
    CURLcode code = CURLE_FAILED_INIT;
    if (curl_multi_add_handle(multi_, easy_) == CURLM_OK) {
      for (int running = 1;;) {
        if (curl_multi_perform(multi_, &running) != CURLM_OK || running == 0) break;
        if (cancelled_) {
          response.cancelled = true;
          break;
        }
        curl_multi_poll(multi_, nullptr, 0, kPollMilliseconds, nullptr);
      }
      int left = 0;
      while (const CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) {
          code = message->data.result;
        }
      }
      curl_multi_remove_handle(multi_, easy_);
    }
    curl_slist_free_all(headers);
    if (response.cancelled) return response;

    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &response.status);
    if (exchange.tooLarge) {
      response.error =
          "the answer is longer than " + std::to_string(request.maxBodyBytes) + " bytes";
    } else if (exchange.sinkStopped) {
      response.error = "the answer was not what was asked for";
    } else if (code != CURLE_OK) {
      response.error = errorText[0] != '\0' ? std::string(errorText) : curl_easy_strerror(code);
      response.status = 0;
    }
    return response;
  }

  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  std::atomic<bool> cancelled_ = false;
};

}  // namespace

std::unique_ptr<HttpClient> NewCurlHttpClient() { return std::make_unique<CurlHttpClient>(); }

}  // namespace tovrik
