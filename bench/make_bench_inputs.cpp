// Writes the inputs of the performance record and the memory measurement:
//   make_bench_inputs kiss FILE MEBIBYTES    a beacon-dense KISS log of at least that size
//   make_bench_inputs beacons FILE COUNT     a KISS log of exactly COUNT beacons
//   make_bench_inputs satnogs FILE MEBIBYTES a SatNOGS export of at least that size
// The KISS logs have a time frame before every tenth beacon and escapes where the bytes
// need them, as the decoding benchmark's inputs do.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Beacon i: CQ -> SAT1-0 style addresses, on-board time 20 s a beacon, varying channels.
std::array<std::uint8_t, 46> Beacon(std::uint32_t i) {
  std::array<std::uint8_t, 46> frame = {0x86, 0xA2, 0x40, 0x40, 0x40, 0x40, 0x60, 0xA8,
                                        0x9E, 0xAC, 0xA4, 0x92, 0x96, 0x61, 0x03, 0xF0};
  for (int b = 0; b < 4; ++b) frame[32 + b] = static_cast<std::uint8_t>((i * 20) >> (8 * b));
  for (int c = 0; c < 7; ++c) frame[36 + c] = static_cast<std::uint8_t>(i * (c + 3));
  return frame;
}

void AppendKissBeacon(std::string& out, std::uint32_t i) {
  if (i % 10 == 0) {
    out += '\xC0';
    out += '\0';
    out += "2024-03-10 09:53:03";
  }
  out += '\xC0';
  out += '\0';
  for (std::uint8_t b : Beacon(i)) {
    if (b == 0xC0 || b == 0xDB) {
      out += '\xDB';
      out += b == 0xC0 ? '\xDC' : '\xDD';
    } else {
      out += static_cast<char>(b);
    }
  }
}

void AppendSatnogsLine(std::string& out, std::uint32_t i) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += "2024-03-10 09:53:03|";
  for (std::uint8_t b : Beacon(i)) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  out += (i % 2 != 0) ? "||Station-1\r\n" : "\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_bench_inputs kiss|beacons|satnogs FILE AMOUNT\n");
    return 2;
  }
  const std::string kind = argv[1];
  const std::uint64_t amount = std::strtoull(argv[3], nullptr, 10);
  std::FILE* file = std::fopen(argv[2], "wb");
  if (file == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  const bool byCount = kind == "beacons";
  const std::uint64_t bytes = amount << 20;
  std::uint64_t written = 0;
  std::string buffer;
  for (std::uint32_t i = 0; byCount ? i < amount : written < bytes; ++i) {
    if (kind == "satnogs") {
      AppendSatnogsLine(buffer, i);
    } else {
      AppendKissBeacon(buffer, i);
    }
    if (buffer.size() >= (1u << 20) || (!byCount && written + buffer.size() >= bytes)) {
      std::fwrite(buffer.data(), 1, buffer.size(), file);
      written += buffer.size();
      buffer.clear();
    }
  }
  if (kind != "satnogs") buffer += '\xC0';
  std::fwrite(buffer.data(), 1, buffer.size(), file);
  if (std::fclose(file) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
