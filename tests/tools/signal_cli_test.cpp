// The command-line program itself under Ctrl+C and SIGTERM: it stops at once in every mode,
// even while it waits for a pipe nobody reads, and leaves the earlier output and no
// temporary file behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/fixtures.h"

namespace tovrik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program started with `args`; its standard output and error go to the given ends.
class Program {
 public:
  Program(const std::vector<std::string>& args, int out, int err) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out, STDOUT_FILENO);
      ::dup2(err, STDERR_FILENO);
      std::vector<char*> argv{const_cast<char*>(TOVRIK_DECODE_BINARY)};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(TOVRIK_DECODE_BINARY, argv.data());
      ::_exit(127);
    }
  }
  ~Program() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // Whether it has set up its signal handlers (so that a signal now tests them).
  bool CatchesSignals() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("SigCgt:")) {
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        return (mask >> (SIGINT - 1) & 1) && (mask >> (SIGTERM - 1) & 1);
      }
    }
    return false;
  }

  void Signal(int signal) const { ::kill(pid_, signal); }

  // Its exit status once it ended by itself within `timeout`; -1 when it did not end, -2
  // when a signal killed it.
  int Wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int wstatus = 0;
    while (::waitpid(pid_, &wstatus, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(5ms);
    }
    status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -2;
    return *status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

std::size_t FilesIn(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

testing::Bytes KissLog(std::size_t beacons) {
  testing::Bytes log = testing::KissTimeFrame("2018-12-22 20:15:33");
  const testing::Bytes frame = testing::KissDataFrame(testing::WorkedExample());
  for (std::size_t i = 0; i < beacons; ++i) log.insert(log.end(), frame.begin(), frame.end());
  return log;
}

struct Pipe {
  Pipe() { EXPECT_EQ(::pipe(ends), 0); }
  ~Pipe() {
    ::close(ends[0]);
    ::close(ends[1]);
  }
  int ends[2];
};

// Fault: SIGINT and SIGTERM were caught and ignored except in the live mode, so a run that
// wrote into a pipe nobody read could not be stopped, and a big log ran to its end and
// replaced the output.
TEST(DecodeProgram, StopsAtOnceOnCtrlCOrSigtermInEveryMode) {
  testing::TempDir dir;
  const fs::path log = dir.Write("pass.kss", KissLog(20000));  // about 1.2 MB of CSV
  const fs::path small = dir.Write("small.kss", KissLog(1));
  const fs::path earlier = dir.Write("pass_my.csv", "earlier export\r\n");
  ASSERT_EQ(::mkfifo((dir / "fifo.csv").c_str(), 0600), 0);
  const int null = ::open("/dev/null", O_WRONLY);
  // Many inputs fill a pipe for the messages nobody reads while the export is written.
  std::vector<std::string> manyInputs{"-o", earlier.string()};
  for (int i = 0; i < 3000; ++i) manyInputs.push_back(small.string());
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool outputToPipe, errorToPipe, writesTheExport;
  } cases[] = {
      {"an export into a pipe nobody reads",
       {"-o", (dir / "fifo.csv").string(), log.string()},
       false,
       false,
       false},
      {"standard output into a pipe nobody reads", {"-o", "-", log.string()}, true, false, false},
      {"an export half written", manyInputs, false, true, true},
      {"live, waiting for a TNC", {"--connect", "127.0.0.1:9"}, false, false, false},
  };
  for (const auto& c : cases) {
    for (const int signal : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(std::string(c.name) + (signal == SIGINT ? ", SIGINT" : ", SIGTERM"));
      const std::size_t files = FilesIn(dir.path());
      Pipe out, err;
      Program program(c.args, c.outputToPipe ? out.ends[1] : null,
                      c.errorToPipe ? err.ends[1] : null);
      const auto deadline = std::chrono::steady_clock::now() + 20s;
      while (!program.CatchesSignals() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
      if (c.writesTheExport) {  // until the temporary file is there
        while (FilesIn(dir.path()) == files && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(2ms);
        ASSERT_EQ(FilesIn(dir.path()), files + 1);
      }
      std::this_thread::sleep_for(100ms);  // into the wait
      program.Signal(signal);
      EXPECT_EQ(program.Wait(10s), 128 + signal);
      EXPECT_EQ(FilesIn(dir.path()), files) << "a temporary file was left";
      EXPECT_EQ(testing::ReadFile(earlier), "earlier export\r\n");
    }
  }
  ::close(null);
}

}  // namespace
}  // namespace tovrik
