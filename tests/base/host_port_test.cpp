// The "HOST:PORT" parser both programs use, and the pause between retries.
#include "base/host_port.h"

#include <gtest/gtest.h>

#include "base/backoff.h"

namespace tovrik {
namespace {

TEST(ParseHostPortTest, HostAndPortOrNothing) {
  const struct {
    const char* text;
    const char* host;  // nullptr: rejected
    std::uint16_t port;
  } cases[] = {
      {"127.0.0.1:8001", "127.0.0.1", 8001},
      {" radio.local:8100 ", "radio.local", 8100},
      {"[::1]:8001", "::1", 8001},
      {"h:65535", "h", 65535},
      {"h:1", "h", 1},
      {"localhost", nullptr, 0},
      {":8001", nullptr, 0},
      {"h:0", nullptr, 0},
      {"h:65536", nullptr, 0},
      {"h:99999999", nullptr, 0},
      {"h:", nullptr, 0},
      {"h:+80", nullptr, 0},
      {"h: 80", nullptr, 0},
      {"h:80x", nullptr, 0},
      {"my host:80", nullptr, 0},
      {"[::1]8001", nullptr, 0},
      {"[]:8001", nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<HostPort> parsed = ParseHostPort(c.text);
    ASSERT_EQ(parsed.has_value(), c.host != nullptr);
    if (!parsed) continue;
    EXPECT_EQ(parsed->host, c.host);
    EXPECT_EQ(parsed->port, c.port);
    EXPECT_EQ(ParseHostPort(parsed->ToString()), parsed);  // written back, read the same
  }
}

TEST(BackoffTest, DoublesToTheCapAndStartsAgainAfterASuccess) {
  using std::chrono::seconds;
  Backoff backoff(seconds(1), seconds(5));
  EXPECT_EQ(backoff.Failed(), seconds(1));
  EXPECT_EQ(backoff.Failed(), seconds(2));
  EXPECT_EQ(backoff.Failed(), seconds(4));
  EXPECT_EQ(backoff.Failed(), seconds(5));
  EXPECT_EQ(backoff.Failed(), seconds(5));
  backoff.Succeeded();
  EXPECT_EQ(backoff.Failed(), seconds(1));
}

// A TNC is asked again within 2 s however long it has been away; the SiDS server's pauses
// (the default) still grow to 30 s.
TEST(BackoffTest, ATncIsAskedAgainWithinTwoSeconds) {
  using std::chrono::seconds;
  Backoff tnc = TncBackoff();
  for (const seconds expected : {seconds(1), seconds(2), seconds(2), seconds(2), seconds(2)}) {
    EXPECT_EQ(tnc.Failed(), expected);
  }
  tnc.Succeeded();
  EXPECT_EQ(tnc.Failed(), seconds(1));
  Backoff server;
  for (int i = 0; i < 6; ++i) server.Failed();
  EXPECT_EQ(server.Failed(), seconds(30));
}

}  // namespace
}  // namespace tovrik
