// Writing KISS frames: see kiss_encoder.h.
#include "decoding/kiss_encoder.h"

#include "decoding/kiss_deframer.h"

namespace tovrik {

namespace {

// FEND becomes FESC TFEND and FESC becomes FESC TFESC, so a written frame never holds a bare FEND
// that a reader would take as its end; 0xC0 is written as 0xDB 0xDC.
void AppendEscaped(std::vector<std::uint8_t>& out, std::uint8_t b) {
  if (b == kiss::kFend) {
    out.push_back(kiss::kFesc);
    out.push_back(kiss::kTfend);
  } else if (b == kiss::kFesc) {
    out.push_back(kiss::kFesc);
    out.push_back(kiss::kTfesc);
  } else {
    out.push_back(b);
  }
}

}  // namespace

void AppendKissFrame(std::vector<std::uint8_t>& out, std::uint8_t command,
                     std::span<const std::uint8_t> payload) {
  out.push_back(kiss::kFend);
  // The command byte is escaped like the payload, since a command can equal FEND or FESC.
  AppendEscaped(out, command);  // 0xC0 is data on port 12
  for (const std::uint8_t b : payload) AppendEscaped(out, b);
  out.push_back(kiss::kFend);
}

void AppendKissFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> frame) {
  // An empty frame writes nothing: there is no command byte to take from frame[0].
  if (!frame.empty()) AppendKissFrame(out, frame[0], frame.subspan(1));
}

void AppendKissLogEntry(std::vector<std::uint8_t>& out, std::string_view rxTime,
                        std::span<const std::uint8_t> frame) {
  // The time goes out first, as a command-0 frame whose payload is rxTime's characters, so a
  // reader of the log has the time before it meets the data frame.
  AppendKissFrame(out, 0x00,
                  std::span(reinterpret_cast<const std::uint8_t*>(rxTime.data()), rxTime.size()));
  AppendKissFrame(out, 0x00, frame);
}

}  // namespace tovrik
