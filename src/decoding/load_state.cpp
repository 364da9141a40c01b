// The state of one load: see load_state.h.
#include "decoding/load_state.h"

#include <new>

namespace tovrik {

void ReserveRecords(LoadState& state, std::uint64_t more) noexcept {
  if (more >= state.Records.max_size() - state.Records.size()) return;
  try {
    state.Records.reserve(state.Records.size() + static_cast<std::size_t>(more));
  } catch (const std::bad_alloc&) {
    // No room to reserve: the store grows as it goes.
  }
}

}  // namespace tovrik
