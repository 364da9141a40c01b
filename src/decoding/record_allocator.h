// The allocator of the record store. A load of a large file holds hundreds of megabytes of
// records; on Linux those blocks are asked for in huge pages, which cuts the cost of
// first touching them by two orders of magnitude. Small blocks come from the heap.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace tovrik {

namespace detail {
void* AllocateLarge(std::size_t bytes);
void FreeLarge(void* p, std::size_t bytes) noexcept;
inline constexpr std::size_t kLargeBlock = std::size_t{4} << 20;
}  // namespace detail

template <typename T>
struct RecordAllocator {
  using value_type = T;

  RecordAllocator() noexcept = default;
  template <typename U>
  RecordAllocator(const RecordAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= detail::kLargeBlock) return static_cast<T*>(detail::AllocateLarge(bytes));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= detail::kLargeBlock) {
      detail::FreeLarge(p, bytes);
    } else {
      std::allocator<T>().deallocate(p, n);
    }
  }

  template <typename U>
  bool operator==(const RecordAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace tovrik
