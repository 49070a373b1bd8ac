#pragma once
// The X events that Xlib already took off the toolkit's connection and keeps
// in its queue. The toolkit reads its connection when the connection's file
// descriptor turns readable, but the editor's OpenGL renderer draws through
// the same connection on its own thread: every request of it that waits for
// an answer reads whatever arrived meanwhile (a click, a key, a pointer
// move) into Xlib's queue, and the descriptor then stays quiet until the
// next data comes. On a busy machine, with a page that draws frames without
// pause, the editor would take a click seconds late or never.
namespace Korvane::WrapperLib {

// On the message thread: hands the events waiting in Xlib's queue to the
// toolkit, as when its connection turns readable. False when none waited (or
// the toolkit has no display).
bool DispatchQueuedXEvents();

} // namespace Korvane::WrapperLib
