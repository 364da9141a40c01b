// The command-line decoder's output, byte for byte, against what an earlier build wrote for
// the same inputs (kept as digests): the examples, seeded streams of KISS bytes, and the
// performance record's log and export in small, an export with odd lines, with --full and
// with --unique. A change of the decoder's insides must leave every byte of it as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "support/cli_run.h"
#include "support/kiss_streams.h"

namespace tovrik {
namespace {

// FNV-1a, 64 bits: a digest of the output that fits in the test.
std::uint64_t Digest(std::string_view text) {
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ULL;
  }
  return hash;
}

struct GoldenCase {
  const char* name;
  std::vector<std::string> args;  // the files are named relative to the inputs' folder
  std::uint64_t digest;
  std::size_t lines;  // of the output, its header included
};

class DecodeGolden : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir;
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
      dir_->Write("random" + std::to_string(seed) + ".kss",
                  testing::RandomKissStream(seed, seed == 1 ? 3'000'000 : 400'000));
    }
    dir_->Write("dense.kss", testing::DenseKissLog(30000));
    dir_->Write("dense.csv", testing::DenseSatnogsExport(20000));
    dir_->Write("odd.csv", testing::RandomSatnogsExport(7, 6000));
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  static std::string PathOf(const std::string& name) {
    if (name.starts_with("examples/")) return std::string(TOVRIK_EXAMPLES_DIR) + name.substr(8);
    return (*dir_ / name).string();
  }

  static testing::TempDir* dir_;
};

testing::TempDir* DecodeGolden::dir_ = nullptr;

TEST_F(DecodeGolden, OutputIsByteForByteWhatItWas) {
  const std::vector<GoldenCase> cases = {
      {"examples, --full",
       {"--full", "examples/pass1.kss", "examples/pass2.kss", "examples/pass3.kss",
        "examples/binary_times.kss", "examples/pass3_satnogs.csv", "examples/satnogs_export.csv"},
       0x147466D70F5D8EC7ULL,
       267},
      {"examples, --full --unique",
       {"--full", "--unique", "examples/pass1.kss", "examples/pass2.kss", "examples/pass3.kss",
        "examples/binary_times.kss", "examples/pass3_satnogs.csv", "examples/satnogs_export.csv"},
       0x7ED6ED38D74C5AF1ULL,
       207},
      {"random bytes, --full",
       {"--full", "random1.kss", "random2.kss", "random3.kss"},
       0xBA6DEE065C1BF9FEULL,
       4765},
      {"random bytes, --unique",
       {"--full", "--unique", "random1.kss", "random2.kss"},
       0x7B97B9AA1F49E5B3ULL,
       3951},
      {"dense log, --full", {"--full", "dense.kss"}, 0xC5245EC4B14F9EC4ULL, 30001},
      {"dense log", {"dense.kss"}, 0xC4699B5FCBE3FDB4ULL, 30001},
      {"dense export, --full", {"--full", "dense.csv"}, 0x5739D42657D8ED5CULL, 20001},
      {"export with odd lines, --full", {"--full", "odd.csv"}, 0x68865FA1313004EDULL, 5585},
      {"dense log and export, --unique",
       {"--full", "--unique", "dense.kss", "dense.csv"},
       0xF6F2E4F105FC18B8ULL,
       30001},
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"-o", "-"};
    for (const std::string& arg : c.args) args.push_back(arg.starts_with("-") ? arg : PathOf(arg));
    const testing::CliRun run = testing::Decode(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n'));
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(Digest(run.out), c.digest) << "0x" << std::hex << Digest(run.out);
  }
}

}  // namespace
}  // namespace tovrik
