// The temporary files being written, reachable from a signal handler: see pending_temporaries.h.
#include "base/pending_temporaries.h"

#include <array>
#include <atomic>
#include <cstring>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#define TOVRIK_HAVE_SIGNALS 1
#endif

namespace tovrik {
namespace {

// At most 16 paths are kept at once, each shorter than 4096 bytes so that its terminating zero
// fits.
constexpr int kSlots = 16;
constexpr std::size_t kMaxPath = 4096;

// kFilling holds a claimed slot until its path is fully copied, so the handler never reads a
// half-written path.
enum SlotState : int { kFree, kFilling, kReady };

struct Slot {
  std::atomic<int> state{kFree};
  char path[kMaxPath];
};

std::array<Slot, kSlots> slots;

static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

}  // namespace

void RemovePendingTemporaryFiles() noexcept {
#if TOVRIK_HAVE_SIGNALS
  for (Slot& slot : slots) {
    // Only kReady slots are read; unlink is one of the calls POSIX allows in a signal handler.
    if (slot.state.load() == kReady) ::unlink(slot.path);
  }
#endif
}

PendingTemporary::PendingTemporary(const std::filesystem::path& path) noexcept {
  const std::string& text = path.native();
  // A path too long to fit with its terminator leaves slot_ at -1, so the destructor does nothing.
  if (text.size() >= kMaxPath) return;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    // The compare-exchange claims a free slot atomically, so two threads never take the same one.
    if (slots[i].state.compare_exchange_strong(expected, kFilling)) {
      std::memcpy(slots[i].path, text.c_str(), text.size() + 1);
      slots[i].state.store(kReady);
      slot_ = i;
      return;
    }
  }
}

PendingTemporary::~PendingTemporary() {
  // Freeing the slot only drops the path from the list; the file itself is left in place.
  if (slot_ >= 0) slots[slot_].state.store(kFree);
}

}  // namespace tovrik
