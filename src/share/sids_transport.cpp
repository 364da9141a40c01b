// Sends SiDS requests with libcurl: see sids_transport.h.
#include "share/sids_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "base/trim.h"
#include "base/version.h"
#include "share/sids_fields.h"

namespace tovrik {
namespace {

// Only the first 64 KiB of an answer are kept: the answer is only shown on one line and in
// messages, so a large page cannot fill memory.
constexpr std::size_t kMaxKeptAnswer = 64 * 1024;

// How long curl_multi_poll may block before Post checks `keepGoing` again; without a Wake, a stop
// is noticed within about this time.
constexpr int kPollMilliseconds = 200;

struct Exchange {
  std::string answer;
};

// Always reports every byte as consumed, even past the cap, because returning less makes libcurl
// abort the transfer with a write error. With 65,000 bytes kept and a 1,000-byte chunk, `room` is
// 536, so 536 are appended and 1,000 returned.
std::size_t KeepAnswer(char* data, std::size_t size, std::size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const std::size_t bytes = size * count;
  // The min keeps the subtraction from wrapping should the kept answer ever exceed the cap.
  const std::size_t room = kMaxKeptAnswer - std::min(kMaxKeptAnswer, exchange->answer.size());
  exchange->answer.append(data, std::min(bytes, room));
  return bytes;
}

// ASCII-only lowering that ignores the locale; bytes outside A–Z pass through unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only `text` is lowered, so `prefix` must already be lowercase.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(),
                                                    [](char p, char t) { return p == Lower(t); });
}

// A page counts as HTML by its Content-Type (a prefix match, so "text/html; charset=utf-8" counts)
// or by how its trimmed body begins, for servers that send HTML under another type.
bool IsHtml(const char* contentType, std::string_view answer) {
  if (contentType != nullptr && StartsWithNoCase(contentType, "text/html")) return true;
  answer = Trim(answer, " \n\r\t");
  return StartsWithNoCase(answer, "<!doctype html") || StartsWithNoCase(answer, "<html");
}

}  // namespace

// 2xx is accepted. 4xx other than 429 is refused, since sending it again would get the same
// answer. Everything else, 429, 3xx, 5xx and 0 included, is retried: 404 is refused, while 429 and
// 503 are retried.
PostResult::Kind KindOfStatus(long status) noexcept {
  if (status >= 200 && status <= 299) return PostResult::Kind::kAccepted;
  if (status >= 400 && status <= 499 && status != 429) return PostResult::Kind::kRefused;
  return PostResult::Kind::kRetry;
}

// Runs of spaces and control characters become one space, and leading and trailing ones go. "
// ok\r\n done " becomes "ok done". Once `limit` characters are kept and text remains, "..." is
// added and the rest dropped.
std::string OneLine(std::string_view text, std::size_t limit) {
  std::string line;
  for (char c : text) {
    if (line.size() >= limit) {
      line += "...";
      break;
    }
    const bool blank = static_cast<unsigned char>(c) <= ' ' || c == 0x7F;
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line += blank ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The process-wide libcurl setup runs once however many transports exist. A handle that fails to
// start stays null, which Post reports instead of sending.
SidsTransport::SidsTransport(std::chrono::milliseconds timeout) : timeout_(timeout) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  multi_ = curl_multi_init();
  easy_ = curl_easy_init();
}

SidsTransport::~SidsTransport() {
  if (easy_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(easy_));
  if (multi_ != nullptr) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

// Makes a curl_multi_poll blocked in Post return at once, so that `keepGoing` is checked without
// waiting out the poll interval.
void SidsTransport::Wake() {
  if (multi_ != nullptr) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

PostResult SidsTransport::Post(const std::string& url, std::string_view body,
                               const std::function<bool()>& keepGoing) {
  PostResult result;
  CURL* curl = static_cast<CURL*>(easy_);
  CURLM* multi = static_cast<CURLM*>(multi_);
  if (curl == nullptr || multi == nullptr) {
    result.message = "the HTTP library could not start";
    return result;
  }
  Exchange exchange;
  char errorText[CURL_ERROR_SIZE] = "";
  const std::string userAgent = "tovrik-decoder/" + std::string(kProgramVersion);
  curl_slist* headers =
      curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
  headers = curl_slist_append(headers, "Expect:");  // no "100 Continue" round trip

  curl_easy_reset(curl);  // the multi handle keeps the open connection
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  // libcurl does not copy the body here, so it must live until the transfer ends; it does, because
  // Post returns only after the handle is removed.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
  // A redirect is not followed; the 3xx comes back and is explained below.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count()));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // safe on a worker thread
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, KeepAnswer);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);

  // The multi interface, so that the wait can be cut short by Wake().
  CURLcode code = CURLE_FAILED_INIT;
  bool stopped = false;
  if (curl_multi_add_handle(multi, curl) == CURLM_OK) {
    // Each pass moves the transfer forward, stops when it is finished or on a multi error, asks
    // `keepGoing`, then sleeps until activity, a Wake, or the poll interval.
    for (int running = 1;;) {
      if (curl_multi_perform(multi, &running) != CURLM_OK || running == 0) break;
      if (keepGoing && !keepGoing()) {
        stopped = true;
        break;
      }
      curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr);
    }
    int left = 0;
    // `code` keeps CURLE_FAILED_INIT when no done message for this handle arrives, so a multi
    // error is reported as no answer.
    while (const CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == curl) code = message->data.result;
    }
    curl_multi_remove_handle(multi, curl);
  }
  curl_slist_free_all(headers);

  // An abandoned request carries no message and no status.
  if (stopped) {
    result.kind = PostResult::Kind::kStopped;
    return result;
  }
  if (code != CURLE_OK) {
    result.message = "no answer from " + url + ": " +
                     (errorText[0] != '\0' ? std::string(errorText) : curl_easy_strerror(code));
    return result;
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
  const char* contentType = nullptr;
  curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType);
  result.kind = KindOfStatus(result.status);
  result.answer = OneLine(exchange.answer);
  const bool html = IsHtml(contentType, exchange.answer);
  const std::string status = std::to_string(result.status);
  const std::string htmlNote =
      html ? " with a web page (HTML), not a telemetry answer: is SIDS_URL the telemetry endpoint?"
           : "";
  // A 3xx is a retry by KindOfStatus, yet its message asks the user to change SIDS_URL to the
  // named address.
  if (result.status >= 300 && result.status <= 399) {
    const char* location = nullptr;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
    result.message = url + " redirects (" + status + ") to " +
                     (location != nullptr ? location : "another address") +
                     ": set SIDS_URL to the address the server names; the beacons wait";
  } else if (result.kind == PostResult::Kind::kAccepted) {
    // A plain acceptance leaves the message empty; only an HTML answer is worth saying.
    if (html) result.message = url + " accepted the frame" + htmlNote;
  } else if (result.kind == PostResult::Kind::kRefused) {
    result.message = url + " refused a frame: " + status +
                     (html ? htmlNote : (result.answer.empty() ? "" : " " + result.answer));
  } else {
    result.message = url + " answered " + status +
                     (html ? htmlNote : (result.answer.empty() ? "" : " " + result.answer));
  }
  return result;
}

}  // namespace tovrik
