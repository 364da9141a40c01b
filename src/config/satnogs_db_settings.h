// The settings of downloads from the SatNOGS DB: the server, the satellite and the user's API
// token, from the conf.ini files and the environment. The token is a secret: a message shows
// at most its last four characters («token …3f9a»).
//   user's conf.ini "SATNOGS_TOKEN=0123…3f9a", NORAD=43880 -> db.satnogs.org, 43880, kUserConf
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/conf.h"

namespace tovrik {

inline constexpr char kDefaultSatnogsDb[] = "https://db.satnogs.org";
// The environment variable that holds the token; it wins over the user's conf.ini.
inline constexpr char kSatnogsTokenVariable[] = "TOVRIK_SATNOGS_TOKEN";

struct SatnogsDbSettings {
  std::string dbUrl;  // SATNOGS_DB or kDefaultSatnogsDb
  int norad = 0;      // 0 when NORAD is unset or not a number
  std::string token;  // empty when none
  enum class TokenSource { kNone, kEnvironment, kUserConf } tokenSource = TokenSource::kNone;
  std::vector<std::string> warnings;  // never the token
};

// Reads SATNOGS_DB and NORAD by the usual rule (the user's file wins), and SATNOGS_TOKEN from
// the user's file only: the file beside the program is every user's, so a token there is
// ignored with a warning. `environmentToken` (TOVRIK_SATNOGS_TOKEN, may be null) wins when
// not empty. A user's file holding a token that group or others may read gives a warning.
SatnogsDbSettings ReadSatnogsDbSettings(const ConfFiles& files, const char* environmentToken);

// The last four characters of a token, as messages may show it: "…3f9a"; "" for an empty
// token; the whole of a token of four characters or fewer is never shown ("…").
std::string TokenTail(std::string_view token);

}  // namespace tovrik
