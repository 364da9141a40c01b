// Fuzzes HexVal: any text gives a value without fault; a text of at most eight plain hex
// digits gives what strtoul reads; HexByte's two digits read back as the byte. PlainHexBytes
// reads a run of pairs as HexVal reads each, and refuses a run with any other character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/hex_digits.h"
#include "decoding/hex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovrik;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::int32_t value = HexVal(text);

  if (!text.empty() && text.size() <= 8 &&
      text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos) {
    const std::string digits(text);
    if (value != static_cast<std::int32_t>(std::strtoul(digits.c_str(), nullptr, 16))) {
      std::abort();
    }
  }
  // Blanks before the text change nothing when there is no prefix to hide.
  if (HexVal(" \t\n" + std::string(text)) != HexVal("0x" + std::string(text))) std::abort();
  if (size > 0) {
    const auto pair = HexByte(data[0]);
    if (HexVal(std::string_view(pair.data(), pair.size())) != data[0]) std::abort();
  }
  std::vector<std::uint8_t> bytes(size / 2);
  const std::string_view run = text.substr(0, 2 * bytes.size());
  const bool plain = run.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
  if (PlainHexBytes(run, bytes) != plain) std::abort();
  for (std::size_t i = 0; plain && i < bytes.size(); ++i) {
    if (bytes[i] != HexVal(run.substr(2 * i, 2))) std::abort();
  }
  return 0;
}
