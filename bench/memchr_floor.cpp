// The floor for reading a KISS log: the file read in 1 MiB chunks, as the decoder reads it,
// and its FEND bytes counted with memchr. Prints the count.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: memchr_floor FILE\n");
    return 2;
  }
  const int fd = ::open(argv[1], O_RDONLY);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
  std::uint64_t fends = 0;
  for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
    const std::uint8_t* p = buffer.data();
    const std::uint8_t* const end = p + n;
    while ((p = static_cast<const std::uint8_t*>(std::memchr(p, 0xC0, end - p))) != nullptr) {
      ++fends;
      ++p;
    }
  }
  ::close(fd);
  std::printf("%llu FENDs\n", static_cast<unsigned long long>(fends));
  return 0;
}
