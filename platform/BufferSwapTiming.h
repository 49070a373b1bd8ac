#pragma once
// The toolkit's buffer swaps of OpenGL windows, timed. The toolkit swaps a
// window's buffers itself once its renderer has drawn a frame, out of the
// renderer's reach: every module that links the toolkit routes its
// glXSwapBuffers calls through this layer (the linker wraps the symbol), so
// that a renderer learns how long the swap after its frame took.
#include <cstdint>

namespace Korvane::Platform::BufferSwapTiming {

// Called on the swapping thread right after the swap, with its duration.
using Listener = void (*)(void* user, int64_t swapNs);

// The next buffer swap of the calling thread calls the listener once. A
// listener registered before and not yet called is replaced. No lock, no
// allocation: a render thread may call it in every frame.
void CallAfterNextSwap(Listener listener, void* user);
// The calling thread's listener for this user goes without being called.
void Cancel(void* user);

} // namespace Korvane::Platform::BufferSwapTiming
