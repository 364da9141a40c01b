// The command-line decoder run as the real program in a home of the test's own (its conf.ini
// and data folder), its output in files there, and a wait for what it has written so far.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dirs.h"
#include "support/wait_for.h"

extern char** environ;

namespace tovrik::testing {

// The program run in a home of the test's own (its conf.ini and data folder).
class Program {
 public:
  Program(const TempDir& home, const std::vector<std::string>& args, const std::string& name,
          const std::vector<std::string>& moreEnv = {})
      : out_(home / (name + ".out")), err_(home / (name + ".err")) {
    std::vector<std::string> env{"XDG_CONFIG_HOME=" + (home / "cfg").string(),
                                 "XDG_DATA_HOME=" + (home / "data").string(),
                                 "HOME=" + home.path().string()};
    env.insert(env.end(), moreEnv.begin(), moreEnv.end());
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view entry(*e);
      // The user's own SatNOGS DB token is none of the test's business.
      if (!entry.starts_with("XDG_") && !entry.starts_with("HOME=") &&
          !entry.starts_with("TOVRIK_SATNOGS_TOKEN=")) {
        env.emplace_back(entry);
      }
    }
    std::vector<char*> argv{const_cast<char*>(TOVRIK_DECODE_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (pid_ > 0) Signal(SIGKILL);
  }

  // Waits for the end; the exit status, or -signal.
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
  int Signal(int signal) {
    ::kill(pid_, signal);
    return Wait();
  }
  std::string out() const { return ReadFile(out_); }
  std::string err() const { return ReadFile(err_); }
  std::size_t lines() const {
    const std::string text = out();
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  }

 private:
  std::filesystem::path out_, err_;
  pid_t pid_ = -1;
};

// The lines of a run's standard error that do not start with the program's name, the pointer
// to the help after a usage error excepted.
inline std::vector<std::string> LinesWithoutName(std::string_view err) {
  std::vector<std::string> unnamed;
  while (!err.empty()) {
    const std::size_t end = std::min(err.find('\n'), err.size());
    const std::string_view line = err.substr(0, end);
    if (!line.starts_with("tovrik-decode: ") && line != "Try 'tovrik-decode --help'.") {
      unnamed.emplace_back(line);
    }
    err.remove_prefix(std::min(end + 1, err.size()));
  }
  return unnamed;
}

}  // namespace tovrik::testing
