// Addresses as the program shows them: a user and password in a URL are never printed.
#pragma once

#include <string>
#include <string_view>

namespace tovrik {

// `url` with the user and password of its authority replaced by "***":
// "http://user:secret@example.org/api/" -> "http://***@example.org/api/"; a URL without
// them is returned as it is.
std::string UrlWithoutCredentials(std::string_view url);

// `text` with every credential of a URL in it replaced, as UrlWithoutCredentials does: for
// texts that may quote an address (a server's answer, a library's error).
std::string TextWithoutCredentials(std::string_view text);

}  // namespace tovrik
