// Addresses as the program shows them: see url_text.h.
#include "net/url_text.h"

namespace tovrik {
namespace {

// The end of the authority that starts at `start`: the first "/", "?", "#" or blank.
std::size_t AuthorityEnd(std::string_view text, std::size_t start) {
  for (std::size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '/' || c == '?' || c == '#' || static_cast<unsigned char>(c) <= ' ') return i;
  }
  return text.size();
}

}  // namespace

std::string TextWithoutCredentials(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t at = text.find("://"); at != std::string_view::npos;
       at = text.find("://", at + 3)) {
    const std::size_t start = at + 3;
    const std::size_t end = AuthorityEnd(text, start);
    const std::size_t sign = text.substr(start, end - start).rfind('@');
    if (sign == std::string_view::npos) continue;
    out.append(text.substr(copied, start - copied));
    out += "***";
    copied = start + sign;  // from the "@" on
  }
  out.append(text.substr(copied));
  return out;
}

std::string UrlWithoutCredentials(std::string_view url) { return TextWithoutCredentials(url); }

}  // namespace tovrik
