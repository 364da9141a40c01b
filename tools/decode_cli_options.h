// The command line of the decoder read into its options, and checked as a whole.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive_cli.h"
#include "base/host_port.h"
#include "decoding/input_kind.h"
#include "share_cli.h"

namespace tovrik {

struct DecodeCliOptions {
  std::optional<InputKind> format;
  bool full = false;
  bool unique = false;
  std::optional<std::string> output;
  std::vector<std::string> files;
  std::optional<HostPort> connect;
  bool help = false;
  bool version = false;
  ShareCliOptions share;
  ArchiveCliOptions archive;
};

// The value of a sharing flag, if given: --callsign also names our station in the archive.
std::optional<std::string> FlagValue(const ShareCliOptions& share, std::string_view key);

// Reads `args` (without the program name) into `options`; false with the usage error.
bool ParseArguments(std::span<const std::string> args, DecodeCliOptions& options,
                    std::string& error);

}  // namespace tovrik
