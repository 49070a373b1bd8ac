#pragma once
// The events of the toolkit's own X connection, handled apart from its
// posted messages and timers.

namespace WidgetTest {

// Reads every event the server has sent the toolkit's connection so far and
// has the toolkit handle them, as its message loop does when the connection
// has something to read; nothing else of the loop runs.
void HandleToolkitXEvents();

}  // namespace WidgetTest
