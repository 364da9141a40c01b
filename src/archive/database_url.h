// A team database's address as the user writes it, "postgresql://user:secret@host/db", and the
// same without its password for every message, log and title:
//   "postgresql://ops:hunter2@db.example.org:5432/tlm?sslmode=require&password=x"
//   -> "postgresql://ops@db.example.org:5432/tlm?sslmode=require"
// Header only: both the program and the archive module use it.
#pragma once

#include <string>
#include <string_view>

namespace tovrik {

// Whether `url` is a PostgreSQL connection URI ("postgresql://" or "postgres://").
inline bool IsDatabaseUrl(std::string_view url) {
  return url.starts_with("postgresql://") || url.starts_with("postgres://");
}

// The password of `url`: the one after "user:" before the "@" of its authority, or a
// "password=" parameter of its query. Empty when it has none.
inline std::string DatabaseUrlPassword(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  const std::string_view rest = url.substr(scheme + 3);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?"));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view user = authority.substr(0, at);
    if (const std::size_t colon = user.find(':'); colon != std::string_view::npos)
      return std::string(user.substr(colon + 1));
  }
  if (const std::size_t query = rest.find('?'); query != std::string_view::npos) {
    std::string_view params = rest.substr(query + 1);
    while (!params.empty()) {
      const std::size_t amp = params.find('&');
      const std::string_view param = params.substr(0, amp);
      if (param.starts_with("password=")) return std::string(param.substr(9));
      if (amp == std::string_view::npos) break;
      params.remove_prefix(amp + 1);
    }
  }
  return {};
}

// `url` without its password: the ":secret" of the authority and every "password="
// parameter of the query are left out. Anything that is no URI is given back as "(the
// address)", since it might be a password mistyped.
inline std::string RedactDatabaseUrl(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return "(the address)";
  std::string out(url.substr(0, scheme + 3));
  std::string_view rest = url.substr(scheme + 3);
  const std::size_t authorityEnd = rest.find_first_of("/?");
  const std::string_view authority = rest.substr(0, authorityEnd);
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view user = authority.substr(0, at);
    out += user.substr(0, user.find(':'));
    out += authority.substr(at);
  } else {
    out += authority;
  }
  if (authorityEnd == std::string_view::npos) return out;
  rest.remove_prefix(authorityEnd);
  const std::size_t query = rest.find('?');
  out += rest.substr(0, query);
  if (query == std::string_view::npos) return out;
  std::string_view params = rest.substr(query + 1);
  char separator = '?';
  while (!params.empty()) {
    const std::size_t amp = params.find('&');
    const std::string_view param = params.substr(0, amp);
    if (!param.empty() && !param.starts_with("password=")) {
      out += separator;
      out += param;
      separator = '&';
    }
    if (amp == std::string_view::npos) break;
    params.remove_prefix(amp + 1);
  }
  return out;
}

// `text` with every occurrence of `secret` replaced by "***": for messages of a library
// that might repeat what it was given. Secrets shorter than 3 characters are left, since
// they would cut words apart.
inline std::string HideSecret(std::string text, std::string_view secret) {
  if (secret.size() < 3) return text;
  for (std::size_t at = text.find(secret); at != std::string::npos;
       at = text.find(secret, at + 3)) {
    text.replace(at, secret.size(), "***");
  }
  return text;
}

}  // namespace tovrik
