// Runs a program as a child process, its standard output and error in one text, killed when
// it outlives a limit: for tests of whole programs and of namespaces (unshare -m).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tovrik::testing {

struct ChildRun {
  int status = -1;        // the exit status, or -signal when killed by one
  bool timedOut = false;  // killed at the limit
  std::string output;     // standard output and error
};

// Runs `argv` (argv[0] looked up on the PATH) and waits for it, at most `limit`.
inline ChildRun RunChild(const std::vector<std::string>& argv, std::chrono::seconds limit) {
  ChildRun run;
  std::FILE* output = std::tmpfile();
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fileno(output), 1);
  posix_spawn_file_actions_adddup2(&actions, fileno(output), 2);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned == 0) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        run.timedOut = true;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
  std::rewind(output);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, output)) > 0;) {
    run.output.append(buffer, n);
  }
  std::fclose(output);
  return run;
}

}  // namespace tovrik::testing
