// Large blocks of the record store in huge pages: see record_allocator.h.
#include "decoding/record_allocator.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tovrik::detail {

void* AllocateLarge(std::size_t bytes) {
#if defined(__linux__)
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  ::madvise(p, bytes, MADV_HUGEPAGE);  // a hint: without huge pages it is plain memory
  return p;
#else
  return ::operator new(bytes);
#endif
}

void FreeLarge(void* p, std::size_t bytes) noexcept {
#if defined(__linux__)
  ::munmap(p, bytes);
#else
  (void)bytes;
  ::operator delete(p);
#endif
}

void* AllocateZeroed(std::size_t bytes) {
#if defined(__linux__)
  if (bytes >= kLargeBlock) return AllocateLarge(bytes);  // fresh pages are zeros
#endif
  void* p = std::calloc(bytes, 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void FreeZeroed(void* p, std::size_t bytes) noexcept {
#if defined(__linux__)
  if (bytes >= kLargeBlock) {
    FreeLarge(p, bytes);
    return;
  }
#endif
  (void)bytes;
  std::free(p);
}

}  // namespace tovrik::detail
