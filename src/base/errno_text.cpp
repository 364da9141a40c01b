// Texts of error numbers: see errno_text.h.
#include "base/errno_text.h"

#include <cstring>

namespace tovrik {
namespace {

// strerror_r comes in two kinds: the GNU one returns the text, the POSIX one fills `buffer`.
[[maybe_unused]] const char* TextOf(const char* gnuText, const char*) { return gnuText; }
[[maybe_unused]] const char* TextOf(int posixResult, const char* buffer) {
  return posixResult == 0 ? buffer : "unknown error";
}

}  // namespace

std::string ErrnoText(int error, int ifNone) {
  char buffer[256] = {};
  return TextOf(::strerror_r(error != 0 ? error : ifNone, buffer, sizeof buffer), buffer);
}

}  // namespace tovrik
