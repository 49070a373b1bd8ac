#include "seqcore/SeqTypes.h"

#include <cstddef>

// The records are passed between tasks by pointer; their layouts are fixed.
static_assert(offsetof(step_t, gate) == 18 && offsetof(step_t, state) == 19, "step_t layout");
static_assert(sizeof(KeySlot) == 4, "key slot layout");
static_assert(SeqPosition(15, 32767) == 14 && SeqPosition(99, 32767) == 98 && SeqPosition(64, 0) == 0,
              "discrete positions");
static_assert(SeqPosition(4, -32767) == -3, "negative values mirror positive ones");
