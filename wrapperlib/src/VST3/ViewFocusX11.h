#pragma once
// The keyboard focus of the editor's X11 window as the toolkit sees it.
//
// A window manager that focuses on click gives the X input focus to the
// host's top-level window, an ancestor of the editor's window, on every click
// into it, and the host hands the focus back to the embedded window a moment
// later. The toolkit takes the first change for a loss of the keyboard: the
// text field that the click gave the keyboard loses it, and on the focus's
// return the toolkit gives the keyboard to the window's root component, so
// every key typed goes there. The editor's window therefore keeps its
// focus-outs to an ancestor window from the toolkit until the focus has
// stayed there: a focus that comes back at once was never lost. A focus that
// goes to any other window (a menu of the editor's, another application's
// window) reaches the toolkit in its turn.
namespace Korvane::WrapperLib::ViewFocusX11 {

// On the message thread, for the toolkit window of an editor view: its
// focus-out events to an ancestor window are held from now on. No effect without a display.
void HoldFocusOuts(void* window);
// Its events reach the toolkit as they come again; a focus-out still held
// is dropped.
void StopHoldingFocusOuts(void* window);
// On the message thread, from the view's watch, every 100 ms: a focus-out of
// the window held while the X focus stayed away from the window for two
// rounds reaches the toolkit now; one whose focus came back, or went to
// another window of the toolkit's, is dropped.
void SettleHeldFocusOut(void* window);

} // namespace Korvane::WrapperLib::ViewFocusX11
