// Runs a piece of a test in a child process that has dropped root for the unprivileged
// "nobody" (uid and gid 65534), for the rules that depend on who the user is.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>

namespace tovrik::testing {

// The exit status `body` returns in the child; nothing when the test does not run as root
// or the child could not drop to nobody.
inline std::optional<int> RunAsNobody(const std::function<int()>& body) {
  if (::geteuid() != 0) return std::nullopt;
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
    const int status = body();
    std::fflush(nullptr);
    ::_exit(status);
  }
  int wstatus = 0;
  if (child < 0 || ::waitpid(child, &wstatus, 0) != child || !WIFEXITED(wstatus) ||
      WEXITSTATUS(wstatus) == 99) {
    return std::nullopt;
  }
  return WEXITSTATUS(wstatus);
}

}  // namespace tovrik::testing
