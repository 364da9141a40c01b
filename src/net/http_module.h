// Where the programs get their HTTP clients: from tovrik-http.so, loaded on the first one
// and kept loaded for the rest of the run, so that a run that goes on no network never
// maps libcurl and its TLS libraries.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "net/http_client.h"

namespace tovrik {

// Makes a client; nothing, with the reason in words in `error`, when it cannot.
using HttpClientFactory = std::function<std::unique_ptr<HttpClient>(std::string& error)>;

// Clients of the program's module (in ModuleFolder()), or of the one in `folder`. A module
// that is missing, cannot be loaded or is of another build gives an error, never a crash:
// "/usr/lib/x86_64-linux-gnu/tovrik-decoder/tovrik-http.so could not be loaded: ...".
HttpClientFactory ModuleHttpClients();
HttpClientFactory ModuleHttpClients(std::filesystem::path folder);

}  // namespace tovrik
