// Writes the inputs of the performance record and the memory measurement:
//   make_bench_inputs kiss FILE MEBIBYTES    a beacon-dense KISS log of at least that size
//   make_bench_inputs beacons FILE COUNT     a KISS log of exactly COUNT beacons
//   make_bench_inputs satnogs FILE MEBIBYTES a SatNOGS export of at least that size
// The KISS logs have a time frame before every tenth beacon and escapes where the bytes
// need them, as the decoding benchmark's inputs do.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_beacons.h"

using tovrik::bench::AppendKissBeaconWithTimes;
using tovrik::bench::AppendSatnogsLine;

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
      AppendKissBeaconWithTimes(buffer, i);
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
