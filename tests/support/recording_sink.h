// A beacon sink for tests: keeps what a KISS stream decoder handed it, or calls a function.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "decoding/beacon_sink.h"

namespace tovrik::testing {

struct RecordingSink : BeaconSink {
  struct Beacon {
    std::vector<std::uint8_t> kissFrame;
    std::string rxTime;
    friend bool operator==(const Beacon&, const Beacon&) = default;
  };

  void OnBeacon(const DecodedBeacon& beacon) override {
    beacons.push_back(
        {{beacon.kissFrame.begin(), beacon.kissFrame.end()}, std::string(beacon.rxTime())});
    frames.emplace_back(beacon.kissFrame.begin(), beacon.kissFrame.end());
  }
  void OnTimeFrame(FrameBytes frame) override { frames.emplace_back(frame.begin(), frame.end()); }

  std::vector<Beacon> beacons;
  // Time frames and beacons' frames in their order: what a session's log holds.
  std::vector<std::vector<std::uint8_t>> frames;
};

// Calls `onBeacon` for every beacon.
struct CallingSink : BeaconSink {
  explicit CallingSink(std::function<void(const DecodedBeacon&)> onBeacon)
      : onBeacon_(std::move(onBeacon)) {}
  void OnBeacon(const DecodedBeacon& beacon) override { onBeacon_(beacon); }

 private:
  std::function<void(const DecodedBeacon&)> onBeacon_;
};

}  // namespace tovrik::testing
