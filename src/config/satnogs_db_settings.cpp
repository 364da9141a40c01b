// Reading the SatNOGS DB settings and keeping the token out of messages: see
// satnogs_db_settings.h.
#include "config/satnogs_db_settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>

#include "config/conf_file.h"

namespace tovrik {
namespace {

// Written in upper case, as ConfKey files keys, so `find` matches "satnogs_token" too.
constexpr char kTokenKey[] = "SATNOGS_TOKEN";
// Any id up to nine digits.
constexpr int kMaxNorad = 999'999'999;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) {
    return p == (t >= 'A' && t <= 'Z' ? static_cast<char>(t + 32) : t);
  });
}

// from_chars takes no sign "+" and no blanks, and it fails on overflow. "43880" gives 43880; "+1",
// "0", "-5", "438x" and too many digits give 0.
int ParseNorad(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value <= 0 || value > kMaxNorad) {
    return 0;
  }
  return value;
}

// Group or others may read the file (a link is followed, as the reader does).
bool OthersMayRead(const std::filesystem::path& path) {
  // stat follows links, as the reader does. A file that cannot be stat'ed gives no warning.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && (info.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

}  // namespace

// Each file is parsed on its own rather than through ReadConf, so that a token beside the program
// can be taken out before merging. The beside file comes first and the user's second, so the
// user's keys replace it.
SatnogsDbSettings ReadSatnogsDbSettings(const ConfFiles& files, const char* environmentToken) {
  SatnogsDbSettings settings;
  settings.dbUrl = kDefaultSatnogsDb;
  ConfValues merged;
  for (const bool beside : {true, false}) {
    const std::filesystem::path& path = beside ? files.beside : files.user;
    if (path.empty()) continue;
    const ConfFileText file = ReadConfFile(path);
    if (!file.error.empty()) {
      settings.warnings.push_back(path.string() + ": could not be read: " + file.error);
      continue;
    }
    ConfValues values = ParseConf(file.text, path.string());
    const auto token = values.find(kTokenKey);
    // An empty SATNOGS_TOKEN counts as none: it gives no warning and is never used.
    if (token != values.end() && !token->second.text.empty()) {
      if (beside) {
        settings.warnings.push_back(
            path.string() +
            ": SATNOGS_TOKEN is ignored here, as every user of the computer would share it; "
            "put it in " +
            (files.user.empty() ? std::string("your own conf.ini") : files.user.string()) +
            " or in " + kSatnogsTokenVariable);
        // Erased before merging, so a token beside the program is never used, even when the user's
        // file has none.
        values.erase(token);
      } else if (OthersMayRead(path)) {
        settings.warnings.push_back(path.string() +
                                    ": holds SATNOGS_TOKEN and other users may read it; "
                                    "chmod 600 " +
                                    path.string());
      }
    }
    // Moving into `merged` in file order lets the user's file win, key by key.
    for (auto& [key, value] : values) merged[key] = std::move(value);
  }

  // An empty SATNOGS_DB keeps kDefaultSatnogsDb without a warning.
  if (const auto db = merged.find("SATNOGS_DB"); db != merged.end() && !db->second.text.empty()) {
    std::string url = db->second.text;
    if (StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://")) {
      while (url.size() > 1 && url.back() == '/') url.pop_back();
      settings.dbUrl = url;
    } else {
      // The value is not quoted: it could be a token pasted into the wrong key.
      settings.warnings.push_back(db->second.origin +
                                  ": SATNOGS_DB is not an http:// or https:// address; " +
                                  kDefaultSatnogsDb + " is used");
    }
  }
  // A NORAD that is present but not valid gives 0, the same as no NORAD.
  if (const auto norad = merged.find("NORAD"); norad != merged.end()) {
    settings.norad = ParseNorad(norad->second.text);
  }
  // An environment variable that is set but empty falls back to the user's file.
  if (environmentToken != nullptr && *environmentToken != '\0') {
    settings.token = environmentToken;
    settings.tokenSource = SatnogsDbSettings::TokenSource::kEnvironment;
  } else if (const auto token = merged.find(kTokenKey);
             token != merged.end() && !token->second.text.empty()) {
    settings.token = token->second.text;
    settings.tokenSource = SatnogsDbSettings::TokenSource::kUserConf;
  }
  return settings;
}

// Counts bytes, not characters: a token of ten bytes such as "abcdef3f9a" gives "…3f9a".
std::string TokenTail(std::string_view token) {
  if (token.empty()) return {};
  // A short token shown in part would be shown nearly whole.
  if (token.size() <= 4) return "…";
  return "…" + std::string(token.substr(token.size() - 4));
}

}  // namespace tovrik
