// The HTTP client on libcurl: what tovrik-http.so holds, and what in-process tests link.
#pragma once

#include <memory>

#include "net/http_client.h"

namespace tovrik {

// A client of its own: one exchange at a time, Cancel() from any thread. Name lookups run
// in libcurl's resolver thread; one still waiting when the exchange ends (its time limit,
// Cancel) is left to end by itself, never waited for.
std::unique_ptr<HttpClient> NewCurlHttpClient();

}  // namespace tovrik
