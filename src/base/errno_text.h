// The system's text for an error number, as messages to the user give the reason of a
// failed call ("cannot open x: No such file or directory").
#pragma once

#include <cerrno>
#include <string>

namespace tovrik {

// The text of `error` (ENOENT -> "No such file or directory"); a call that failed without
// setting an error number (0) gets the text of `ifNone`. Safe to call from any thread.
std::string ErrnoText(int error, int ifNone = EIO);

}  // namespace tovrik
