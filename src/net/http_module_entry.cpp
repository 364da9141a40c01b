// The entry of tovrik-http.so: the table through which a program makes its HTTP clients.
#include "net/curl_http_client.h"
#include "net/http_client.h"

namespace {

tovrik::HttpClient* NewClient() { return tovrik::NewCurlHttpClient().release(); }

constexpr tovrik::HttpModuleApi kApi{tovrik::kHttpModuleAbi, &NewClient};

}  // namespace

extern "C" __attribute__((visibility("default"))) const tovrik::HttpModuleApi* TovrikHttpModule() {
  return &kApi;
}
