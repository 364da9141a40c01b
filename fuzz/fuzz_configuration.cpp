// Fuzzes the "conf.ini" reader: any bytes, read as Latin-1 or as UTF-8, give a
// configuration without fault, and a path never spans a line end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "window/configuration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovrik;
  const auto* text = reinterpret_cast<const char*>(data);
  const auto length = static_cast<qsizetype>(size);
  const Configuration defaults{QStringLiteral("/opt/tovrik/"), true};
  for (const QString& input :
       {QString::fromLatin1(text, length), QString::fromUtf8(text, length)}) {
    const Configuration config = ParseConfiguration(input, defaults);
    if (config.imagePath.contains(u'\r') || config.imagePath.contains(u'\n')) std::abort();
    if (config.imagePath != defaults.imagePath && !input.contains(u'=')) std::abort();
  }
  return 0;
}
