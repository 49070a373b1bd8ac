#pragma once
// A click that sits in Xlib's queue of the toolkit's connection while the
// connection has nothing left to read, as when another thread's request read
// it there (the OpenGL renderer's, in an editor that draws frames).
namespace Korvane::WrapperLib::Testing {

// Sends a press and a release of the first button at (x, y) of `window`
// through the toolkit's own connection, then waits there for the server's
// answer to a request: Xlib reads both events into its queue on the way.
// True when both are queued and the connection has nothing more to read.
bool QueueClickOnToolkitConnection(unsigned long window, int x, int y);

} // namespace Korvane::WrapperLib::Testing
