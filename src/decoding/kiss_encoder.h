// Writes KISS frames: the escapes and the FENDs around them. Used for the log of a live
// session, in the form the KISS reader reads.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tovrik {

// FEND, the command byte and the payload escaped, FEND.
void AppendKissFrame(std::vector<std::uint8_t>& out, std::uint8_t command,
                     std::span<const std::uint8_t> payload);

// FEND, the frame (command byte first) escaped, FEND: a frame as the KISS reader gets it
// back. Nothing for an empty frame.
void AppendKissFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> frame);

// A text time frame with `rxTime`, then the data frame of `frame`.
void AppendKissLogEntry(std::vector<std::uint8_t>& out, std::string_view rxTime,
                        std::span<const std::uint8_t> frame);

}  // namespace tovrik
