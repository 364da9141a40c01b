// Small builders for test inputs: beacons, KISS framing, SatNOGS lines, temporary folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#if defined(__linux__)
#include <sys/mount.h>
#endif

namespace tovrik::testing {

using Bytes = std::vector<std::uint8_t>;

// The beacon of the format's worked example: CQ -> SAT1, on-board time 2000-01-02 12:00:00,
// values 7.45, 120, 100, 50, 21.25, -2.25, 10.
inline constexpr std::string_view kWorkedExampleHex =
    "86A24040404060A682A86240406103F0000000000000000000000000000000008051010059780402913364000000";

inline Bytes FromHex(std::string_view hex) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(
        static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

inline Bytes WorkedExample() { return FromHex(kWorkedExampleHex); }

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline const Bytes kFend{0xC0};

// Escapes a frame's bytes for the wire (without the FENDs around it).
inline Bytes KissEscape(const Bytes& payload) {
  Bytes out;
  for (std::uint8_t b : payload) {
    if (b == 0xC0) {
      out.insert(out.end(), {0xDB, 0xDC});
    } else if (b == 0xDB) {
      out.insert(out.end(), {0xDB, 0xDD});
    } else {
      out.push_back(b);
    }
  }
  return out;
}

// FEND, command byte 0, the escaped payload, FEND.
inline Bytes KissDataFrame(const Bytes& payload) {
  return Concat({kFend, {0x00}, KissEscape(payload), kFend});
}

inline Bytes KissTimeFrame(std::string_view time) { return KissDataFrame(Text(time)); }

// A beacon with the given raw channel bytes and on-board seconds.
inline Bytes Beacon(std::array<std::uint8_t, 7> raw, std::uint32_t obcSeconds = 86400) {
  Bytes frame = WorkedExample();
  for (int i = 0; i < 4; ++i) frame[32 + i] = static_cast<std::uint8_t>(obcSeconds >> (8 * i));
  for (int i = 0; i < 7; ++i) frame[36 + i] = raw[i];
  return frame;
}

inline std::string ToHex(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (std::uint8_t b : bytes) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

// "TIME|HEX" as a SatNOGS export writes it (without line end).
inline std::string SatnogsLine(std::string_view time, const Bytes& frame) {
  return std::string(time) + "|" + ToHex(frame);
}

// A fresh folder under the system's temporary folder, removed with its content at the end.
class TempDir {
 public:
  TempDir() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() /
            ("tovrik-test-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  std::filesystem::path Write(std::string_view name, const Bytes& content) const {
    return Write(name,
                 std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
  }
  std::filesystem::path Write(std::string_view name, std::string_view content) const {
    const auto file = path_ / name;
    std::ofstream(file, std::ios::binary)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
    return file;
  }

 private:
  std::filesystem::path path_;
};

// A small tmpfs mounted on a fresh folder, for full-disk and read-only cases. Needs the
// right to mount (root on Linux); `ok()` says whether it could be made.
class ScratchMount {
 public:
  explicit ScratchMount(std::size_t bytes) {
#if defined(__linux__)
    const std::string options = "size=" + std::to_string(bytes);
    ok_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
#else
    (void)bytes;
#endif
  }
  ~ScratchMount() {
#if defined(__linux__)
    if (ok_) ::umount2(dir_.path().c_str(), MNT_DETACH);
#endif
  }
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;

  bool ok() const { return ok_; }
  const TempDir& dir() const { return dir_; }

  // Makes the mount read-only from now on.
  bool MakeReadOnly() {
#if defined(__linux__)
    return ok_ &&
           ::mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
#else
    return false;
#endif
  }

 private:
  TempDir dir_;
  bool ok_ = false;
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace tovrik::testing
