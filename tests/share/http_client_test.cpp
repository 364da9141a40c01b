// The HTTP client on libcurl against a server of the test's own that answers as scripted:
// a GET streamed piece by piece with its status and headers, a body over its cap, a stalled
// answer cancelled from another thread, a POST with its headers; the module that holds the
// client, loaded as the programs load it; addresses shown without their credentials.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "net/curl_http_client.h"
#include "net/http_module.h"
#include "net/url_text.h"
#include "support/loopback.h"
#include "support/temp_dirs.h"

namespace tovrik {
namespace {

// Answers each connection's request with `answer` (written in two pieces, a pause between
// them), then closes it; keeps what it was sent.
class ScriptedHttpServer {
 public:
  explicit ScriptedHttpServer(std::string answer, std::chrono::milliseconds between = {})
      : answer_(std::move(answer)), between_(between) {
    listener_ = testing::ListenOnLoopback(port_);
    thread_ = std::thread([this] { Run(); });
  }
  ~ScriptedHttpServer() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  std::string url(std::string_view path = "/page") const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  std::string received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  void Run() {
    while (!stop_) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::string request;
      char chunk[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        request.append(chunk, static_cast<std::size_t>(n));
      }
      if (const std::size_t length = request.find("Content-Length: ");
          length != std::string::npos) {
        const std::size_t body = std::stoul(request.substr(length + 16));
        while (request.size() < request.find("\r\n\r\n") + 4 + body) {
          const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
          if (n <= 0) break;
          request.append(chunk, static_cast<std::size_t>(n));
        }
      }
      {
        std::lock_guard lock(mutex_);
        received_ += request;
      }
      const std::size_t half = answer_.size() / 2;
      ::send(fd, answer_.data(), half, MSG_NOSIGNAL);
      for (auto waited = std::chrono::milliseconds(0); waited < between_ && !stop_;
           waited += std::chrono::milliseconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ::send(fd, answer_.data() + half, answer_.size() - half, MSG_NOSIGNAL);
      ::close(fd);
    }
  }

  const std::string answer_;
  const std::chrono::milliseconds between_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_ = false;
  std::mutex mutex_;
  std::string received_;
  std::thread thread_;
};

std::string Answer(std::string_view head, std::string_view body) {
  return std::string(head) + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
         std::string(body);
}

TEST(HttpClient, AGetStreamsItsBodyWithTheStatusAndHeadersKnown) {
  const std::string body(100'000, 'x');
  ScriptedHttpServer server(
      Answer("HTTP/1.1 200 OK\r\nLink: <https://db.example/api/?page=2>; rel=\"next\"\r\n"
             "retry-after:  120 \r\n",
             body),
      std::chrono::milliseconds(50));
  const auto client = NewCurlHttpClient();
  HttpRequest request;
  request.url = server.url("/api/telemetry/?satellite=43880");
  request.headers = {"Authorization: Token abc"};
  request.maxBodyBytes = 1 << 20;
  std::string streamed;
  int pieces = 0;
  long statusSeen = 0;
  const HttpResponse response =
      client->Get(request, [&](const HttpResponse& head, std::string_view piece) {
        statusSeen = head.status;
        streamed += piece;
        ++pieces;
        return true;
      });
  EXPECT_TRUE(response.answered()) << response.error;
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(statusSeen, 200);
  EXPECT_EQ(streamed, body);
  EXPECT_GT(pieces, 1);
  EXPECT_TRUE(response.body.empty());
  EXPECT_EQ(response.Header("link"), "<https://db.example/api/?page=2>; rel=\"next\"");
  EXPECT_EQ(response.Header("Retry-After"), "120");
  EXPECT_EQ(response.Header("X-None"), "");
  const std::string received = server.received();
  EXPECT_TRUE(received.starts_with("GET /api/telemetry/?satellite=43880 HTTP/1.1\r\n")) << received;
  EXPECT_NE(received.find("Authorization: Token abc\r\n"), std::string::npos);
}

TEST(HttpClient, AGetLongerThanItsCapOrRefusedByItsReaderEndsWithAnError) {
  ScriptedHttpServer server(Answer("HTTP/1.1 200 OK\r\n", std::string(50'000, 'x')));
  const auto client = NewCurlHttpClient();
  HttpRequest request;
  request.url = server.url();
  request.maxBodyBytes = 10'000;
  HttpResponse response =
      client->Get(request, [](const HttpResponse&, std::string_view) { return true; });
  EXPECT_FALSE(response.answered());
  EXPECT_EQ(response.error, "the answer is longer than 10000 bytes");
  request.maxBodyBytes = 1 << 20;
  response = client->Get(request, [](const HttpResponse&, std::string_view) { return false; });
  EXPECT_FALSE(response.answered());
  EXPECT_FALSE(response.error.empty());
}

TEST(HttpClient, CancelEndsAStalledExchangeAndEveryLaterOne) {
  ScriptedHttpServer server(Answer("HTTP/1.1 200 OK\r\n", "late"), std::chrono::seconds(60));
  const auto client = NewCurlHttpClient();
  HttpRequest request;
  request.url = server.url();
  request.timeout = std::chrono::seconds(120);
  std::thread canceller([&] {
    while (server.received().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    client->Cancel();
  });
  const HttpResponse response = client->Post(request);
  canceller.join();
  EXPECT_TRUE(response.cancelled);
  EXPECT_FALSE(response.answered());
  EXPECT_TRUE(client->Post(request).cancelled) << "a cancelled client stays cancelled";
}

TEST(HttpClient, APostSendsItsBodyAndHeadersAndKeepsTheAnswersStart) {
  ScriptedHttpServer server(Answer("HTTP/1.1 201 Created\r\nContent-Type: application/json\r\n",
                                   "{\"ok\":true}" + std::string(1000, ' ')));
  const auto client = NewCurlHttpClient();
  HttpRequest request;
  request.url = server.url("/api/telemetry/");
  request.headers = {"Content-Type: application/x-www-form-urlencoded"};
  request.body = "noradID=43880&frame=86A2";
  request.maxBodyBytes = 11;
  const HttpResponse response = client->Post(request);
  ASSERT_TRUE(response.answered()) << response.error;
  EXPECT_EQ(response.status, 201);
  EXPECT_EQ(response.body, "{\"ok\":true}");
  EXPECT_EQ(response.Header("Content-Type"), "application/json");
  const std::string received = server.received();
  EXPECT_TRUE(received.starts_with("POST /api/telemetry/ HTTP/1.1\r\n")) << received;
  EXPECT_NE(received.find("Content-Type: application/x-www-form-urlencoded\r\n"),
            std::string::npos);
  EXPECT_EQ(received.find("Expect:"), std::string::npos);
  EXPECT_TRUE(received.ends_with("\r\n\r\nnoradID=43880&frame=86A2")) << received;
}

TEST(HttpClient, NoAnswerIsAnErrorInWords) {
  std::uint16_t port = 0;
  ::close(testing::ListenOnLoopback(port));  // nobody listens there any more
  const auto client = NewCurlHttpClient();
  HttpRequest request;
  request.url = "http://127.0.0.1:" + std::to_string(port) + "/";
  const HttpResponse response = client->Post(request);
  EXPECT_FALSE(response.answered());
  EXPECT_EQ(response.status, 0);
  EXPECT_NE(response.error.find("127.0.0.1"), std::string::npos) << response.error;
}

TEST(HttpModule, TheProgramsModuleMakesClientsAndAMissingOneIsAnError) {
  ScriptedHttpServer server(Answer("HTTP/1.1 200 OK\r\n", "fine"));
  const HttpClientFactory module = ModuleHttpClients(TOVRIK_HTTP_MODULE_DIR);
  std::string error;
  const std::unique_ptr<HttpClient> client = module(error);
  ASSERT_NE(client, nullptr) << error;
  HttpRequest request;
  request.url = server.url();
  EXPECT_EQ(client->Post(request).body, "fine");

  const testing::TempDir empty;
  error.clear();
  EXPECT_EQ(ModuleHttpClients(empty.path())(error), nullptr);
  EXPECT_NE(error.find((empty / "tovrik-http.so").string() + " could not be loaded"),
            std::string::npos)
      << error;
  const testing::TempDir other;
  other.Write("tovrik-http.so", "not a library");
  error.clear();
  EXPECT_EQ(ModuleHttpClients(other.path())(error), nullptr);
  EXPECT_NE(error.find("could not be loaded"), std::string::npos) << error;
}

TEST(UrlText, CredentialsAreNeverShown) {
  const std::pair<std::string, std::string> cases[] = {
      {"http://user:secret@example.org/api/", "http://***@example.org/api/"},
      {"https://user@example.org:8443/api/?a=b@c", "https://***@example.org:8443/api/?a=b@c"},
      {"http://a:b@[::1]:8080/", "http://***@[::1]:8080/"},
      {"http://u:p%40ss@host/", "http://***@host/"},
      {"http://example.org/api/", "http://example.org/api/"},
      {"https://db.satnogs.org/api/telemetry/", "https://db.satnogs.org/api/telemetry/"},
      {"no answer from http://u:p@h/ and https://x:y@z/: refused",
       "no answer from http://***@h/ and https://***@z/: refused"},
      {"mail me@example.org", "mail me@example.org"},
  };
  for (const auto& [url, shown] : cases) {
    SCOPED_TRACE(url);
    EXPECT_EQ(TextWithoutCredentials(url), shown);
  }
}

}  // namespace
}  // namespace tovrik
