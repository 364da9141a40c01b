// Names of the files written beside a loaded file: see output_naming.h.
#include "export/output_naming.h"

#include <string>

namespace tovrik {

std::filesystem::path OutputPath(const std::filesystem::path& input, std::string_view suffix) {
  std::string name = input.filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  name.append(suffix);
  return input.parent_path() / name;
}

}  // namespace tovrik
