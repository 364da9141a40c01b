// The command-line decoder against a TNC of our own on a loopback port: the stream arrives
// in chunks split at random points, the connection drops once and is accepted again.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "decode_cli.h"
#include "support/fixtures.h"

namespace tovrik {
namespace {

using testing::Bytes;

class LoopbackTnc {
 public:
  LoopbackTnc() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 2);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackTnc() {
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }

  // Serves `first` on one connection and drops it, then `second` on the next, which stays
  // open until `release`.
  void Serve(Bytes first, Bytes second, const std::atomic<bool>& release) {
    thread_ = std::thread([this, first = std::move(first), second = std::move(second), &release] {
      std::mt19937 random(7);
      const int a = ::accept(listener_, nullptr, nullptr);
      SendInRandomChunks(a, first, random);
      ::close(a);
      const int b = ::accept(listener_, nullptr, nullptr);
      SendInRandomChunks(b, second, random);
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ::close(b);
    });
  }

  std::uint16_t port() const { return port_; }

 private:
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

std::string Contents(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  std::fseek(f, 0, SEEK_END);
  return text;
}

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
    const std::vector<std::string> args{"--connect", "127.0.0.1:" + std::to_string(tnc.port())};
    status = RunDecode(args, out, err, ".", [&] { return done.load(); });
  });
  // Wait for the five lines (bounded, so a fault fails the test rather than hanging it).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string text;
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    text = Contents(out);
    if (std::count(text.begin(), text.end(), '\n') >= 6) break;
  }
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
  EXPECT_EQ(text, expected);
  EXPECT_EQ(status, 0);
  const std::string messages = Contents(err);
  EXPECT_NE(messages.find("lost"), std::string::npos) << messages;
  EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 3) << messages;
  std::fclose(out);
  std::fclose(err);
}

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
