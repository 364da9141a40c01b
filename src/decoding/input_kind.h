// The two kinds of input file and how a file's name tells them apart when nothing else does.
#pragma once

#include <string_view>

namespace tovrik {

enum class InputKind { kKiss, kSatnogs };

// A name ending in ".csv" (any letter case) is a SatNOGS export, anything else a KISS log.
constexpr InputKind InputKindOfName(std::string_view path) noexcept {
  constexpr std::string_view kExtension = ".csv";
  if (path.size() < kExtension.size()) return InputKind::kKiss;
  const std::string_view end = path.substr(path.size() - kExtension.size());
  for (std::size_t i = 0; i < kExtension.size(); ++i) {
    const char c = end[i] >= 'A' && end[i] <= 'Z' ? static_cast<char>(end[i] - 'A' + 'a') : end[i];
    if (c != kExtension[i]) return InputKind::kKiss;
  }
  return InputKind::kSatnogs;
}

}  // namespace tovrik
