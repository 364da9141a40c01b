// The command-line decoder against a TNC of our own on a loopback port: the stream arrives
// in chunks split at random points, the connection drops once and is accepted again.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "decode_cli.h"
#include "support/cli_run.h"
#include "support/fixtures.h"
#include "support/loopback.h"
#include "tnc_client.h"

namespace tovrik {
namespace {

using testing::Bytes;
using testing::Concat;

// Stands in for a TNC on a loopback port: port_ is handed to ListenOnLoopback and is what port()
// reports, and each instance runs one serving thread. The destructor joins that thread, so the
// `release` flag given to Serve or AcceptAndClose has to be set before the object goes out of
// scope, or the destructor waits for good.
class LoopbackTnc {
 public:
  LoopbackTnc() { listener_ = testing::ListenOnLoopback(port_); }
  // The thread is joined before the listener is closed, because the thread still accepts on it.
  ~LoopbackTnc() {
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
  }

  // Serves `first` on one connection and drops it, then `second` on the next, which stays
  // open until `release`.
  void Serve(Bytes first, Bytes second, const std::atomic<bool>& release) {
    // `release` is captured by reference, so the caller's atomic must outlive the thread; the byte
    // buffers are moved into the lambda and owned by it.
    thread_ = std::thread([this, first = std::move(first), second = std::move(second), &release] {
      // A fixed seed gives the same chunk splits on every run, so a failure can be repeated.
      std::mt19937 random(7);
      const int a = ::accept(listener_, nullptr, nullptr);
      SendInRandomChunks(a, first, random);
      ::close(a);
      // Closing the first connection makes the decoder see a drop; this accept only returns once
      // the decoder has reconnected.
      const int b = ::accept(listener_, nullptr, nullptr);
      SendInRandomChunks(b, second, random);
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ::close(b);
    });
  }

  // Until `release`: accepts every connection, sends it `bytes` (maybe none) and closes it
  // at once.
  void AcceptAndClose(Bytes bytes, const std::atomic<bool>& release) {
    // poll waits at most 20 ms, so the loop rechecks `release` instead of blocking in accept after
    // the client has stopped connecting.
    thread_ = std::thread([this, bytes = std::move(bytes), &release] {
      while (!release) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const int a = ::accept(listener_, nullptr, nullptr);
        // MSG_NOSIGNAL makes a send to a peer that already closed return an error instead of
        // raising SIGPIPE in the test process.
        if (!bytes.empty()) ::send(a, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        ::close(a);
      }
    });
  }

  // Stops listening: connections are refused from now on.
  void Refuse() {
    ::close(listener_);
    // Marks the listener closed, so the destructor does not close the descriptor a second time.
    listener_ = -1;
  }

  std::uint16_t port() const { return port_; }

 private:
  // Chunk sizes run from 1 to 40 bytes: random() % 40 gives 0 to 39, plus one, capped by what is
  // left. With 100 bytes and draws giving 39, 39, 39, the chunks are 40, 40 and 20. The 1 ms sleep
  // lets the receiver read between sends, so frames can be cut across reads.
  static void SendInRandomChunks(int fd, const Bytes& bytes, std::mt19937& random) {
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1 + random() % 40);
      ::send(fd, bytes.data() + at, n, MSG_NOSIGNAL);
      at += n;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

// Reads back what has been written so far to a tmpfile. fflush pushes out buffered output, rewind
// reads from the start, and the closing fseek to the end restores the position, so later writes
// append instead of overwriting.
std::string Contents(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  std::fseek(f, 0, SEEK_END);
  return text;
}

// Five time-and-beacon pairs with times 09:50:03 to 09:54:03. The first three go on the first
// connection, which is dropped, and the last two go on the reconnection.
TEST(DecodeCliLive, PrintsBeaconsAsTheyArriveAndReconnects) {
  Bytes first, second;
  for (int i = 0; i < 5; ++i) {
    const std::string time = "2024-03-10 09:5" + std::to_string(i) + ":03";
    auto& part = i < 3 ? first : second;
    for (const Bytes& b :
         {testing::KissTimeFrame(time), testing::KissDataFrame(testing::WorkedExample())}) {
      part.insert(part.end(), b.begin(), b.end());
    }
  }
  LoopbackTnc tnc;
  std::atomic<bool> done = false, release = false;
  tnc.Serve(first, second, release);

  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  int status = -1;
  std::thread decoder([&] {
    const std::vector<std::string> args{"--no-archive", "--connect",
                                        "127.0.0.1:" + std::to_string(tnc.port())};
    // The lambda passed last is polled by RunDecode and ends the session once `done` is set.
    status = RunDecode(args, out, err, ".", [&] { return done.load(); });
  });
  // Wait for the five lines (bounded, so a fault fails the test rather than hanging it).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string text;
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    text = Contents(out);
    // Six newlines: the header plus five beacon lines.
    if (std::count(text.begin(), text.end(), '\n') >= 6) break;
  }
  // done is set before the join so that RunDecode returns, and release only after it, so the
  // second connection stays open until the decoder has stopped by request rather than by a drop;
  // the destructor then joins the serving thread.
  done = true;
  decoder.join();
  release = true;

  std::string expected =
      "time;Batt Voltage;Batt Current;3V3 Bus Current;5V Bus Current;COMM Temperature;"
      "EPS Temperature;Battery Temperature;\r\n";
  for (int i = 0; i < 5; ++i) {
    expected +=
        "2024-03-10 09:5" + std::to_string(i) + ":03;7.5;120.0;100.0;50.0;21.3;-2.3;10.0;\r\n";
  }
  // Each beacon carries the time of the time frame before it, across the reconnect too.
  EXPECT_EQ(text, expected);
  EXPECT_EQ(status, 0);
  const std::string messages = Contents(err);
  EXPECT_NE(messages.find("lost"), std::string::npos) << messages;
  // Exactly three lines on standard error, one of them about the lost connection.
  EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 3) << messages;
  std::fclose(out);
  std::fclose(err);
}

// Fault: a TNC that accepted and closed at once was retried every second forever; only
// refused connections made the pause grow.
// Fault: the pause grew to 30 s, and a TNC restarted meanwhile lost the beacons it decoded
// before the next attempt (5 of them in one pass); it grows to 2 s and no further.
TEST(TncClient, EveryAttemptWithoutBytesMakesThePauseGrowToTwoSeconds) {
  using std::chrono::milliseconds;
  // Expected pauses over seven attempts without bytes: 1 s after the first, then 2 s each, the
  // ceiling.
  const std::vector<milliseconds> growing{
      milliseconds(1000), milliseconds(2000), milliseconds(2000), milliseconds(2000),
      milliseconds(2000), milliseconds(2000), milliseconds(2000)};
  // In the third case, a single 0xC0 byte received before each close keeps every pause at 1 s.
  const struct {
    const char* name;
    bool refuse;
    Bytes bytes;
    std::vector<milliseconds> pauses;
    std::string_view message;
  } cases[] = {
      {"refused", true, {}, growing, "Connection refused; retrying in 2 s"},
      {"accepted and closed at once", false, {}, growing, "lost; retrying in 2 s"},
      {"closed after some bytes",
       false,
       {0xC0},
       std::vector<milliseconds>(7, milliseconds(1000)),
       "lost; retrying in 1 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackTnc tnc;
    std::atomic<bool> release = false;
    if (c.refuse) {
      tnc.Refuse();
    } else {
      tnc.AcceptAndClose(c.bytes, release);
    }
    std::vector<milliseconds> pauses;
    TncSessionHooks hooks;
    hooks.onBytes = [](std::span<const std::uint8_t>) {};
    // The session ends once as many pauses were recorded as the case expects; the pause hook
    // records instead of sleeping, so the seven retries take no real time.
    hooks.stopRequested = [&] { return pauses.size() == c.pauses.size(); };
    hooks.pause = [&](milliseconds pause) { pauses.push_back(pause); };
    std::FILE* err = std::tmpfile();
    RunTncSession({"127.0.0.1", tnc.port()}, hooks, err);
    // Released only after the session ended; the destructor's join then ends the AcceptAndClose
    // loop within one 20 ms poll. The refused case runs no thread.
    release = true;
    EXPECT_EQ(pauses, c.pauses);
    const std::string messages = testing::Drain(err);
    EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
  }
}

// Fault: the messages named an IPv6 TNC "::1:8001", which reads as another address; it is
// "[::1]:8001", as the user writes it.
TEST(TncClient, MessagesNameTheTncAsTheUserWritesIt) {
  // The listener is closed first, so the connect fails; the first pause sets `paused`, which stops
  // the session after one attempt.
  LoopbackTnc tnc;
  tnc.Refuse();
  const std::string port = std::to_string(tnc.port());
  const struct {
    const char* host;
    std::string named;
  } cases[] = {
      {"127.0.0.1", "127.0.0.1:" + port},
      {"::1", "[::1]:" + port},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    TncSessionHooks hooks;
    hooks.onBytes = [](std::span<const std::uint8_t>) {};
    bool paused = false;
    hooks.stopRequested = [&] { return paused; };
    hooks.pause = [&](std::chrono::milliseconds) { paused = true; };
    std::FILE* err = std::tmpfile();
    RunTncSession({c.host, tnc.port()}, hooks, err);
    const std::string messages = testing::Drain(err);
    // The IPv6 host is named in brackets before the port, as it is written on the command line.
    EXPECT_NE(messages.find("cannot connect to " + c.named + ": "), std::string::npos) << messages;
  }
}

// Fault: "--connect H:P > /dev/full" printed nothing, dropped every beacon and exited 0.
TEST(DecodeCliLive, AFailingOutputIsReportedAndEndsTheSession) {
  // Fifty data frames without a time frame give the decoder plenty to write after its output has
  // failed.
  Bytes stream;
  for (int i = 0; i < 50; ++i) {
    const Bytes frame = testing::KissDataFrame(testing::WorkedExample());
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  // A 300-byte buffer behind fmemopen lets the first writes succeed and later ones fail, so the
  // failure comes mid-session; /dev/full fails from the first write.
  char small[300];
  const struct {
    const char* name;
    std::FILE* out;
  } cases[] = {
      {"/dev/full", std::fopen("/dev/full", "w")},
      {"room for the header and a beacon", fmemopen(small, sizeof small, "w")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.out, nullptr);
    LoopbackTnc tnc;
    std::atomic<bool> release = false;
    tnc.AcceptAndClose(stream, release);
    std::FILE* err = std::tmpfile();
    const auto started = std::chrono::steady_clock::now();
    std::atomic<bool> timedOut = false;
    const int status = RunDecode(
        std::vector<std::string>{"--no-archive", "--connect",
                                 "127.0.0.1:" + std::to_string(tnc.port())},
        c.out, err, ".", [&] {
          // The stop hook ends the session after 20 s. If it had to, timedOut records that the
          // session did not stop on the write failure itself.
          timedOut = std::chrono::steady_clock::now() - started > std::chrono::seconds(20);
          return timedOut.load();
        });
    release = true;
    // Closes the stream the case opened, whichever kind it was.
    std::fclose(c.out);
    EXPECT_FALSE(timedOut) << "the session went on after the output failed";
    EXPECT_EQ(status, 1);
    const std::string messages = testing::Drain(err);
    EXPECT_NE(messages.find("standard output could not be written"), std::string::npos) << messages;
  }
}

// Dire Wolf sends its second radio channel's frames with command 0x10: live, they give the
// beacons the file reader gives for the same bytes.
TEST(DecodeCliLive, FramesOfASecondChannelDecodeAsFromTheLog) {
  // Frames are built by hand with command byte 0x10, KISS port 1 data, instead of port 0. Setting
  // beacon byte 36 to 80 + i makes the four beacons differ.
  Bytes stream;
  for (int i = 0; i < 4; ++i) {
    Bytes beacon = testing::WorkedExample();
    beacon[36] = static_cast<std::uint8_t>(80 + i);
    const Bytes time = testing::Text("2024-03-10 09:5" + std::to_string(i) + ":03");
    for (const auto& [command, payload] : {std::pair{0x10, time}, std::pair{0x10, beacon}}) {
      const Bytes frame = Concat(
          {{0xC0, static_cast<std::uint8_t>(command)}, testing::KissEscape(payload), {0xC0}});
      stream.insert(stream.end(), frame.begin(), frame.end());
    }
  }
  testing::TempDir dir;
  const testing::CliRun fromLog =
      testing::Decode({"-o", "-", dir.Write("channel1.kss", stream).string()});
  // Header plus four beacons; ASSERT, so the live half runs only when the file reader decoded them
  // all.
  ASSERT_EQ(std::count(fromLog.out.begin(), fromLog.out.end(), '\n'), 5) << fromLog.out;

  LoopbackTnc tnc;
  std::atomic<bool> release = false;
  tnc.AcceptAndClose(stream, release);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The session stops once the live output equals the file reader's, or after 30 s; the equality
  // is checked again after RunDecode returns.
  const int status = RunDecode(
      std::vector<std::string>{"--no-archive", "--connect",
                               "127.0.0.1:" + std::to_string(tnc.port())},
      out, err, ".",
      [&] { return Contents(out) == fromLog.out || std::chrono::steady_clock::now() > deadline; });
  release = true;
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Contents(out), fromLog.out);
  std::fclose(out);
  std::fclose(err);
}

// Each set of arguments must give status 2: no port, port 0, port 99999 above 65535, an IPv6
// bracket without the colon, a file given alongside --connect, and --connect without a value.
TEST(DecodeCliLive, RejectsMalformedAddressesAndFiles) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--connect", "localhost"},
                                               {"--connect", "host:0"},
                                               {"--connect", "host:99999"},
                                               {"--connect", "[::1]8001"},
                                               {"--connect", "h:1", "x.kss"},
                                               {"--connect"}}) {
    EXPECT_EQ(RunDecode(args, out, err), 2);
  }
  std::fclose(out);
  std::fclose(err);
}

}  // namespace
}  // namespace tovrik
