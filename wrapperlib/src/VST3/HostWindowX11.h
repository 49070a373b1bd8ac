#pragma once
// Questions about the host's X11 windows, through a connection of the
// editor's own (message thread only). Kept apart so that the X11 headers'
// macros never meet the toolkit's names.
namespace Korvane::WrapperLib::HostWindowX11 {

// True when the window and all its ancestors are mapped; false for an
// unknown window. True when no X server can be reached.
bool IsWindowViewable(void* window);
// Makes sure the window-manager atoms that the toolkit reads exist on the
// server. Without a window manager they are missing, and the toolkit then
// asks the server about atom 0, an error that ends the process. Run before
// the toolkit first talks to the display.
void PrepareWindowManagerAtoms();
// The atoms concerned.
extern const char* const kWindowManagerAtoms[11];
// Sizes the window without moving it, changing its stacking or activating it.
void Resize(void* window, int width, int height);
// Asks the window that embeds the editor's window (XEmbed's embedder, the
// host's window the view was attached to) for the keyboard, as an XEmbed
// client does when it is clicked: an embedder that speaks XEmbed then gives
// the keyboard to the editor's window whenever its top-level window gets it;
// any other window ignores the message.
void RequestFocus(void* embedder);

} // namespace Korvane::WrapperLib::HostWindowX11
