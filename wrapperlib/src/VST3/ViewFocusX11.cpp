#include "wrapperlib/VST3/ViewFocusX11.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// The toolkit's X11 layer (its display and its focus questions).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "wrapperlib/VST3/QueuedXEvents.h"

// Xlib's hook for the conversion of one type of event as it is read from the
// connection (declared in Xlibint.h, whose macros stay out of this file).
struct _xEvent;
extern "C" Bool (*XESetWireToEvent(Display*, int, Bool (*)(Display*, XEvent*, _xEvent*)))(Display*, XEvent*,
                                                                                           _xEvent*);

namespace Korvane::WrapperLib::ViewFocusX11 {

namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, _xEvent*);

// The windows whose focus-outs are held, and for each one 0 while none is
// held, else 1 + the watch rounds that found the focus away since.
constexpr std::size_t kWindows = 16;
std::array<std::atomic<unsigned long>, kWindows> gWindows{};
std::array<std::atomic<int>, kWindows> gHeld{};
// Xlib's own conversion, which the hook runs first. The hook runs on every
// thread that reads the toolkit's connection (the message thread, the OpenGL
// renderer's), always with the connection's lock held.
std::atomic<WireToEvent> gConvert{nullptr};
// The connection the hook is set on (message thread only).
Display* gHooked = nullptr;

Bool ConvertHoldingFocusOuts(Display* display, XEvent* event, _xEvent* wire)
{
    const WireToEvent convert = gConvert.load(std::memory_order_acquire);
    if (convert == nullptr || convert(display, event, wire) == False)
        return False;
    // Only a focus that went up to an ancestor (the host's top-level window)
    // is held: one that went to another window, of the toolkit's or not,
    // reaches the toolkit in its turn.
    if (event->type != FocusOut || event->xfocus.detail != NotifyAncestor)
        return True;
    for (std::size_t i = 0; i < kWindows; ++i)
        if (gWindows[i].load(std::memory_order_acquire) == event->xfocus.window) {
            int none = 0;
            gHeld[i].compare_exchange_strong(none, 1, std::memory_order_acq_rel);
            // Not queued: the watch hands it over once the focus stayed away.
            return False;
        }
    return True;
}

Display* ToolkitDisplay()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr ? system->getDisplay() : nullptr;
}

unsigned long WindowId(void* window)
{
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(window));
}

int FindSlot(unsigned long window)
{
    if (window == 0)
        return -1;
    for (std::size_t i = 0; i < kWindows; ++i)
        if (gWindows[i].load(std::memory_order_acquire) == window)
            return static_cast<int>(i);
    return -1;
}

void SetHook(Display* display)
{
    if (gHooked == display)
        return;
    // The lock keeps every reader of the connection away while the hook and
    // the conversion it runs change together.
    XLockDisplay(display);
    gConvert.store(XESetWireToEvent(display, FocusOut, &ConvertHoldingFocusOuts), std::memory_order_release);
    XUnlockDisplay(display);
    gHooked = display;
}

void RemoveHook()
{
    Display* display = ToolkitDisplay();
    if (gHooked != nullptr && gHooked == display) {
        XLockDisplay(display);
        XESetWireToEvent(display, FocusOut, gConvert.load(std::memory_order_acquire));
        XUnlockDisplay(display);
    }
    gHooked = nullptr;
}

} // namespace

void HoldFocusOuts(void* window)
{
    Display* display = ToolkitDisplay();
    const unsigned long id = WindowId(window);
    if (display == nullptr || id == 0 || FindSlot(id) >= 0)
        return;
    for (std::size_t i = 0; i < kWindows; ++i) {
        unsigned long empty = 0;
        if (gWindows[i].load(std::memory_order_acquire) != 0)
            continue;
        gHeld[i].store(0, std::memory_order_release);
        if (gWindows[i].compare_exchange_strong(empty, id, std::memory_order_acq_rel)) {
            SetHook(display);
            return;
        }
    }
}

void StopHoldingFocusOuts(void* window)
{
    const int slot = FindSlot(WindowId(window));
    if (slot < 0)
        return;
    gWindows[static_cast<std::size_t>(slot)].store(0, std::memory_order_release);
    gHeld[static_cast<std::size_t>(slot)].store(0, std::memory_order_release);
    for (const auto& w : gWindows)
        if (w.load(std::memory_order_acquire) != 0)
            return;
    RemoveHook();
}

void SettleHeldFocusOut(void* window)
{
    const unsigned long id = WindowId(window);
    const int slot = FindSlot(id);
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    Display* display = system != nullptr ? system->getDisplay() : nullptr;
    if (slot < 0 || display == nullptr)
        return;
    std::atomic<int>& held = gHeld[static_cast<std::size_t>(slot)];
    int rounds = held.load(std::memory_order_acquire);
    if (rounds == 0)
        return;
    // The focus came back (a window manager's click-to-focus, handed back by
    // the host): nothing was lost.
    if (system->isFocused(static_cast<::Window>(id))) {
        held.compare_exchange_strong(rounds, 0, std::memory_order_acq_rel);
        return;
    }
    // The focus went to another window of the toolkit's (a menu, a window
    // of the editor's own): the toolkit took the focus there itself and
    // keeps the application active; a late loss would end that.
    ::Window focused = 0;
    int revert = 0;
    XGetInputFocus(display, &focused, &revert);
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;) {
        const auto* other = juce::ComponentPeer::getPeer(i);
        const auto otherWindow =
            static_cast<::Window>(reinterpret_cast<std::uintptr_t>(other != nullptr ? other->getNativeHandle() : nullptr));
        if (otherWindow != 0 && otherWindow != static_cast<::Window>(id) && focused != PointerRoot &&
            system->isParentWindowOf(otherWindow, focused)) {
            held.compare_exchange_strong(rounds, 0, std::memory_order_acq_rel);
            return;
        }
    }
    if (rounds < 2) {
        held.compare_exchange_strong(rounds, rounds + 1, std::memory_order_acq_rel);
        return;
    }
    held.store(0, std::memory_order_release);
    XEvent event{};
    event.xfocus.type = FocusOut;
    event.xfocus.display = display;
    event.xfocus.window = static_cast<::Window>(id);
    event.xfocus.mode = NotifyNormal;
    event.xfocus.detail = NotifyNonlinear;
    XPutBackEvent(display, &event);
    DispatchQueuedXEvents();
}

} // namespace Korvane::WrapperLib::ViewFocusX11
