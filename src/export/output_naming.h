// Names of the files written beside a loaded file: the name's extension (from the last "."
// of the file name) replaced by a suffix, or the suffix appended to a name without ".".
#pragma once

#include <filesystem>
#include <string_view>

namespace tovrik {

inline constexpr std::string_view kCsvSuffix = "_my.csv";
inline constexpr std::string_view kTlmSuffix = ".tlm";

// "/data/logs.2018/pass1.kss" + "_my.csv" -> "/data/logs.2018/pass1_my.csv";
// "/data/pass1" + ".tlm" -> "/data/pass1.tlm".
std::filesystem::path OutputPath(const std::filesystem::path& input, std::string_view suffix);

}  // namespace tovrik
