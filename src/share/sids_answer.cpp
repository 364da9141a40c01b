// What a SiDS server's answer means: see sids_answer.h.
#include "share/sids_answer.h"

#include <algorithm>

#include "base/trim.h"
#include "net/url_text.h"

namespace tovrik {
namespace {

// ASCII-only lower-casing, independent of the locale; every byte outside A-Z passes through
// unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only `text` is lowered, so `prefix` must already be lower case: "Text/HTML; charset=utf-8"
// matches "text/html".
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(),
                                                    [](char p, char t) { return p == Lower(t); });
}

// A page counts as HTML by its Content-Type header, or, when that does not say so, by the trimmed
// body opening with a doctype or an html tag.
bool IsHtml(std::string_view contentType, std::string_view answer) {
  if (StartsWithNoCase(Trim(contentType), "text/html")) return true;
  answer = Trim(answer);
  return StartsWithNoCase(answer, "<!doctype html") || StartsWithNoCase(answer, "<html");
}

}  // namespace

// The order matters: 400 and 422, and then 408, 425 and 429, are picked out before the 4xx range
// turns into kPause. Everything outside 2xx and 4xx (1xx, 3xx, 5xx, 0) is kLater. For example, 404
// gives kPause, 429 gives kLater and 503 gives kLater.
SidsVerdict VerdictOfStatus(long status) noexcept {
  if (status >= 200 && status <= 299) return SidsVerdict::kAccepted;
  if (status == 400 || status == 422) return SidsVerdict::kRefused;
  if (status == 408 || status == 425 || status == 429) return SidsVerdict::kLater;
  if (status >= 400 && status <= 499) return SidsVerdict::kPause;
  return SidsVerdict::kLater;
}

std::string StatusText(long status) {
  struct Named {
    long status;
    std::string_view name;
  };
  static constexpr Named kNames[] = {
      {200, "OK"},
      {201, "Created"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {408, "Request Timeout"},
      {410, "Gone"},
      {413, "Content Too Large"},
      {422, "Unprocessable Content"},
      {425, "Too Early"},
      {429, "Too Many Requests"},
      {500, "Internal Server Error"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
  };
  // Linear scan of the small table; a status without a name here, such as 418, gives just "418".
  for (const Named& named : kNames) {
    if (named.status == status) return std::to_string(status) + " " + std::string(named.name);
  }
  return std::to_string(status);
}

std::string OneLine(std::string_view text, std::size_t limit) {
  std::string line;
  for (char c : text) {
    // The cut is tested before each byte, so "..." is added only when more text follows, and the
    // line can reach `limit` plus three bytes.
    if (line.size() >= limit) {
      line += "...";
      break;
    }
    // Bytes 0 to 32 and DEL count as blanks; bytes from 0x80 up, such as those of UTF-8 text, are
    // kept.
    const bool blank = static_cast<unsigned char>(c) <= ' ' || c == 0x7F;
    // A blank at the start or right after another is dropped, so "a\r\n  b" becomes "a b".
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line += blank ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

SidsAnswer JudgeSidsAnswer(const HttpResponse& response, std::string_view url) {
  SidsAnswer judged;
  const std::string server = UrlWithoutCredentials(url);
  // Cancellation is checked first and carries no reason or status: the sharer ends its loop on
  // kStopped.
  if (response.cancelled) {
    judged.verdict = SidsVerdict::kStopped;
    return judged;
  }
  // No HTTP answer at all leaves status at 0; the beacon waits, and the client's error is given
  // without credentials.
  if (!response.answered()) {
    judged.verdict = SidsVerdict::kLater;
    judged.reason = "no answer from " + server + ": " + TextWithoutCredentials(response.error);
    return judged;
  }
  judged.status = response.status;
  judged.verdict = VerdictOfStatus(response.status);
  judged.answer = TextWithoutCredentials(OneLine(response.body));
  // The HTML test runs for every status, but it changes the verdict only for a 2xx.
  judged.webPage = IsHtml(response.Header("Content-Type"), response.body);
  const std::string status = std::to_string(response.status);
  const std::string said = judged.webPage
                               ? " with a web page (HTML), not a telemetry answer"
                               : (judged.answer.empty() ? std::string() : " " + judged.answer);
  switch (judged.verdict) {
    case SidsVerdict::kAccepted:
      // A 2xx with a web page means SIDS_URL points at a site, not the endpoint, so the beacon
      // keeps waiting instead of counting as shared.
      if (judged.webPage) {
        judged.verdict = SidsVerdict::kLater;
        judged.reason = "the server answers " + StatusText(response.status) + said +
                        ": check SIDS_URL (" + server + "); the beacons wait";
      }
      break;
    case SidsVerdict::kRefused:
      judged.reason = server + " refused a frame: " + status + said;
      break;
    case SidsVerdict::kPause:
      // For 401 and 403 the reason also points at the station's settings, since the refusal may
      // concern the station rather than the address.
      judged.reason =
          "the server answers " + StatusText(response.status) + ": check SIDS_URL (" + server +
          ")" +
          (response.status == 401 || response.status == 403 ? " and the station's settings" : "");
      break;
    case SidsVerdict::kLater:
    case SidsVerdict::kStopped:
      if (response.status >= 300 && response.status <= 399) {
        const std::string location = response.Header("Location");
        judged.reason =
            server + " redirects (" + status + ") to " +
            (location.empty() ? std::string("another address") : UrlWithoutCredentials(location)) +
            ": set SIDS_URL to the address the server names; the beacons wait";
      } else {
        // Other kLater statuses, such as 503 or 429, give the status and the answer's one line.
        judged.reason = server + " answered " + status + said;
      }
      break;
  }
  return judged;
}

}  // namespace tovrik
