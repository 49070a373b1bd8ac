// The pointer and the screen of the test's own X server, as the editor tests
// drive them: the X calls come from the libraries the toolkit loads at run
// time (libX11) and the server's test extension (libXtst), so the test
// programs link neither.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include "testsupport/PixelColour.h"

namespace testhost {

// The X calls the tests need.
class XClient {
public:
    XClient()
    {
        x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        xtst = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (x11 == nullptr || xtst == nullptr)
            return;
        openDisplay = Sym<Display* (*)(const char*)>(x11, "XOpenDisplay");
        closeDisplay = Sym<int (*)(Display*)>(x11, "XCloseDisplay");
        sync = Sym<int (*)(Display*, Bool)>(x11, "XSync");
        getImage = Sym<XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)>(
            x11, "XGetImage");
        translate = Sym<Bool (*)(Display*, Window, Window, int, int, int*, int*, Window*)>(
            x11, "XTranslateCoordinates");
        defaultRoot = Sym<Window (*)(Display*)>(x11, "XDefaultRootWindow");
        motion = Sym<int (*)(Display*, int, int, int, unsigned long)>(xtst, "XTestFakeMotionEvent");
        button = Sym<int (*)(Display*, unsigned, Bool, unsigned long)>(xtst, "XTestFakeButtonEvent");
        internAtom = Sym<Atom (*)(Display*, const char*, Bool)>(x11, "XInternAtom");
        changeProperty = Sym<int (*)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int)>(
            x11, "XChangeProperty");
        // Keys are optional: a test that types checks TypeText's answer.
        keysymToKeycode = Sym<KeyCode (*)(Display*, KeySym)>(x11, "XKeysymToKeycode");
        stringToKeysym = Sym<KeySym (*)(const char*)>(x11, "XStringToKeysym");
        key = Sym<int (*)(Display*, unsigned, Bool, unsigned long)>(xtst, "XTestFakeKeyEvent");
        queryTree = Sym<Status (*)(Display*, Window, Window*, Window*, Window**, unsigned*)>(x11, "XQueryTree");
        getAttributes = Sym<Status (*)(Display*, Window, XWindowAttributes*)>(x11, "XGetWindowAttributes");
        getWMName = Sym<Status (*)(Display*, Window, XTextProperty*)>(x11, "XGetWMName");
        freeX = Sym<int (*)(void*)>(x11, "XFree");
        moveWindow = Sym<int (*)(Display*, Window, int, int)>(x11, "XMoveWindow");
        setInputFocus = Sym<int (*)(Display*, Window, int, Time)>(x11, "XSetInputFocus");
        sendEvent = Sym<Status (*)(Display*, Window, Bool, long, XEvent*)>(x11, "XSendEvent");
        getInputFocus = Sym<int (*)(Display*, Window*, int*)>(x11, "XGetInputFocus");
        if (openDisplay == nullptr || closeDisplay == nullptr || sync == nullptr || getImage == nullptr ||
            translate == nullptr || defaultRoot == nullptr || motion == nullptr || button == nullptr ||
            internAtom == nullptr || changeProperty == nullptr)
            return;
        // Two toolkit copies share this process (the host's and the
        // plug-in's), and each sets and restores the process-wide X error
        // handler; a window closed while another thread asks about it must
        // not end the test through Xlib's default handler, which exits.
        setErrorHandler = Sym<XErrorHandler (*)(XErrorHandler)>(x11, "XSetErrorHandler");
        KeepGoingOnErrors();
        display = openDisplay(nullptr);
    }
    ~XClient()
    {
        if (display != nullptr)
            closeDisplay(display);
        if (xtst != nullptr)
            ::dlclose(xtst);
        if (x11 != nullptr)
            ::dlclose(x11);
    }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool Valid() const { return display != nullptr; }

    // A point of a window in screen coordinates.
    juce::Point<int> ToScreen(juce::Component& window, int x, int y) const
    {
        int sx = 0;
        int sy = 0;
        Window child = 0;
        translate(display, Handle(window), defaultRoot(display), x, y, &sx, &sy, &child);
        return {sx, sy};
    }
    void MoveTo(juce::Point<int> p)
    {
        KeepGoingOnErrors();
        motion(display, -1, p.x, p.y, 0);
        sync(display, False);
    }
    void Button(bool press)
    {
        KeepGoingOnErrors();
        button(display, 1, press ? True : False, 0);
        sync(display, False);
    }
    // A click of the first button at the pointer, the press and the release
    // sent in one batch: the server stamps both within a millisecond, so the
    // toolkit reads a click, not a long press, however late the test process
    // runs between them.
    void Click()
    {
        KeepGoingOnErrors();
        button(display, 1, True, 0);
        button(display, 1, False, 0);
        sync(display, False);
    }
    // Turns the wheel at the pointer by `notches` (X buttons 4 up and 5
    // down; negative turns it up, towards the top of a list).
    void Wheel(int notches)
    {
        KeepGoingOnErrors();
        const unsigned wheel = notches < 0 ? 4u : 5u;
        for (int n = 0; n < std::abs(notches); ++n) {
            button(display, wheel, True, 0);
            button(display, wheel, False, 0);
        }
        sync(display, False);
    }
    // Two clicks of the first button at the pointer, sent in one batch: the
    // server stamps the four events within a millisecond, so the toolkit
    // reads a double-click however late the test process runs (it counts
    // clicks by the events' times, and a press held 300 ms is a long press).
    void DoubleClick()
    {
        KeepGoingOnErrors();
        for (int click = 0; click < 2; ++click) {
            button(display, 1, True, 0);
            button(display, 1, False, 0);
        }
        sync(display, False);
    }
    // Presses and releases the keys of a text (letters, digits and blanks),
    // with Shift for capitals, as the keyboard would; false when the test
    // extension gives no key events.
    bool TypeText(const std::string& text)
    {
        if (key == nullptr || keysymToKeycode == nullptr || stringToKeysym == nullptr)
            return false;
        for (const char c : text) {
            const bool upper = c >= 'A' && c <= 'Z';
            const std::string name = c == ' ' ? std::string("space") : std::string(1, upper ? static_cast<char>(c - 'A' + 'a') : c);
            if (!PressKey(name, upper ? "Shift_L" : nullptr))
                return false;
        }
        return true;
    }
    // A key by its X name ("Shift_L") pressed or released, for the clicks
    // made while it is held.
    bool HoldKey(const std::string& name, bool down)
    {
        if (key == nullptr || keysymToKeycode == nullptr || stringToKeysym == nullptr)
            return false;
        const unsigned code = keysymToKeycode(display, stringToKeysym(name.c_str()));
        if (code == 0)
            return false;
        key(display, code, down ? True : False, 0);
        sync(display, False);
        return true;
    }
    // One key by its X name ("Return", "a"), with a modifier key held
    // ("Control_L", "Shift_L") or none.
    bool PressKey(const std::string& name, const char* modifier)
    {
        if (key == nullptr || keysymToKeycode == nullptr || stringToKeysym == nullptr)
            return false;
        KeepGoingOnErrors();
        const unsigned code = keysymToKeycode(display, stringToKeysym(name.c_str()));
        const unsigned held = modifier != nullptr ? keysymToKeycode(display, stringToKeysym(modifier)) : 0;
        if (code == 0)
            return false;
        if (held != 0)
            key(display, held, True, 0);
        key(display, code, True, 0);
        key(display, code, False, 0);
        if (held != 0)
            key(display, held, False, 0);
        sync(display, False);
        return true;
    }
    // Gives every window under a point of `window` (the host's and the
    // plug-in's) a property change. A toolkit reads its events when its
    // connection turns readable; events that Xlib took in while it waited
    // for the answer to a request wait in its queue until something else
    // arrives, and this is something else that has no effect of its own.
    void WakeWindowsAt(juce::Component& window, juce::Point<int> local) { WakeWindowsAt(Handle(window), local); }
    void WakeWindowsAt(Window top, juce::Point<int> local)
    {
        KeepGoingOnErrors();
        const Atom atom = internAtom(display, "QV_TEST_WAKE", False);
        Window current = top;
        int x = local.x;
        int y = local.y;
        for (int depth = 0; current != 0 && depth < 8; ++depth) {
            const unsigned char none = 0;
            changeProperty(display, current, atom, XA_INTEGER, 8, PropModeReplace, &none, 1);
            int cx = 0;
            int cy = 0;
            Window child = 0;
            if (!translate(display, current, current, x, y, &cx, &cy, &child))
                break;
            if (child != 0) {
                int childX = 0;
                int childY = 0;
                Window ignored = 0;
                translate(display, current, child, x, y, &childX, &childY, &ignored);
                x = childX;
                y = childY;
            }
            current = child;
        }
        sync(display, False);
    }

    // The colour at a point of a window as 0xRRGGBB.
    uint32_t PixelAt(juce::Component& window, int x, int y) const
    {
        XImage* image = getImage(display, Handle(window), x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0xFFFFFFFFu;
        const uint32_t colour = Korvane::TestSupport::PixelColour(image->f.get_pixel(image, 0, 0), image->red_mask,
                                                                  image->green_mask, image->blue_mask);
        image->f.destroy_image(image);
        return colour;
    }

    // The window's area (0, 0, width, height) as an image (null when it
    // cannot be read).
    juce::Image Snapshot(juce::Component& window, int width, int height) const
    {
        XImage* image = getImage(display, Handle(window), 0, 0, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (image == nullptr)
            return {};
        juce::Image out(juce::Image::RGB, width, height, false);
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px)
                out.setPixelAt(px, py,
                               juce::Colour(0xFF000000u | Korvane::TestSupport::PixelColour(
                                                              image->f.get_pixel(image, px, py), image->red_mask,
                                                              image->green_mask, image->blue_mask)));
        image->f.destroy_image(image);
        return out;
    }

    // The colours (0xRRGGBB) of every `step`th pixel of every `step`th row of
    // an area of the window, row by row, in one read of the area; empty when
    // it cannot be read. Far cheaper than a Snapshot for a watch that reads
    // the window again and again.
    std::vector<uint32_t> SampledPixels(juce::Component& window, const juce::Rectangle<int>& area, int step) const
    {
        XImage* image = getImage(display, Handle(window), area.getX(), area.getY(),
                                 static_cast<unsigned>(area.getWidth()), static_cast<unsigned>(area.getHeight()),
                                 AllPlanes, ZPixmap);
        if (image == nullptr)
            return {};
        std::vector<uint32_t> out;
        for (int py = 0; py < area.getHeight(); py += step)
            for (int px = 0; px < area.getWidth(); px += step)
                out.push_back(Korvane::TestSupport::PixelColour(image->f.get_pixel(image, px, py), image->red_mask,
                                                                image->green_mask, image->blue_mask));
        image->f.destroy_image(image);
        return out;
    }

    // An area of the whole screen (with the popup windows over the editor)
    // as an image (null when it cannot be read).
    juce::Image ScreenSnapshot(const juce::Rectangle<int>& area) const
    {
        XImage* image = getImage(display, defaultRoot(display), area.getX(), area.getY(),
                                 static_cast<unsigned>(area.getWidth()), static_cast<unsigned>(area.getHeight()),
                                 AllPlanes, ZPixmap);
        if (image == nullptr)
            return {};
        juce::Image out(juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        for (int py = 0; py < area.getHeight(); ++py)
            for (int px = 0; px < area.getWidth(); ++px)
                out.setPixelAt(px, py,
                               juce::Colour(0xFF000000u | Korvane::TestSupport::PixelColour(
                                                              image->f.get_pixel(image, px, py), image->red_mask,
                                                              image->green_mask, image->blue_mask)));
        image->f.destroy_image(image);
        return out;
    }

    // A window straight under the root, as the server sees it.
    struct TopWindow
    {
        Window id = 0;
        std::string name;
        juce::Rectangle<int> area;
        bool mapped = false;
    };
    // The root's children, bottom to top (empty when the calls are missing).
    std::vector<TopWindow> TopWindows() const
    {
        std::vector<TopWindow> found;
        if (queryTree == nullptr || getAttributes == nullptr || getWMName == nullptr || freeX == nullptr)
            return found;
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (queryTree(display, defaultRoot(display), &root, &parent, &children, &count) == 0)
            return found;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (getAttributes(display, children[i], &attributes) == 0)
                continue;
            TopWindow w;
            w.id = children[i];
            w.area = {attributes.x, attributes.y, attributes.width, attributes.height};
            w.mapped = attributes.map_state == IsViewable;
            // The toolkit writes the name as UTF-8 text.
            XTextProperty name{};
            if (getWMName(display, children[i], &name) != 0 && name.value != nullptr) {
                w.name.assign(reinterpret_cast<const char*>(name.value), name.nitems);
                freeX(name.value);
            }
            found.push_back(std::move(w));
        }
        if (children != nullptr)
            freeX(children);
        return found;
    }
    // Moves a top window (no window manager runs on the test's server).
    void Move(Window id, juce::Point<int> to)
    {
        if (moveWindow == nullptr)
            return;
        KeepGoingOnErrors();
        moveWindow(display, id, to.x, to.y);
        sync(display, False);
    }
    // Gives a top window the keyboard, as a window manager does when the
    // user clicks into it.
    void Focus(Window id)
    {
        if (setInputFocus == nullptr)
            return;
        KeepGoingOnErrors();
        setInputFocus(display, id, RevertToParent, CurrentTime);
        sync(display, False);
    }

    // A click of the first button at the pointer as a window manager that
    // focuses on click lets it through: the input focus first goes to the
    // top-level window `top`, which is told so (WM_TAKE_FOCUS), and the
    // press and the release follow in the same batch. The host then hands
    // the keyboard on to a window of its own: the embedded editor's, or
    // another. False when the calls are missing.
    bool ClickToFocus(juce::Component& top)
    {
        if (setInputFocus == nullptr || sendEvent == nullptr)
            return false;
        KeepGoingOnErrors();
        const Window id = Handle(top);
        setInputFocus(display, id, RevertToPointerRoot, CurrentTime);
        XEvent take{};
        take.xclient.type = ClientMessage;
        take.xclient.window = id;
        take.xclient.message_type = internAtom(display, "WM_PROTOCOLS", False);
        take.xclient.format = 32;
        take.xclient.data.l[0] = static_cast<long>(internAtom(display, "WM_TAKE_FOCUS", False));
        take.xclient.data.l[1] = CurrentTime;
        sendEvent(display, id, False, NoEventMask, &take);
        button(display, 1, True, 0);
        button(display, 1, False, 0);
        sync(display, False);
        return true;
    }

    // Whether the X input focus is the top-level window `top` itself (not a
    // window inside it, nor another one).
    bool FocusIsOn(juce::Component& top) const
    {
        if (getInputFocus == nullptr)
            return false;
        Window focused = 0;
        int revert = 0;
        getInputFocus(display, &focused, &revert);
        return focused == Handle(top);
    }

    void KeepGoingOnErrors()
    {
        if (setErrorHandler != nullptr)
            setErrorHandler(&IgnoreError);
    }

private:
    static int IgnoreError(Display*, XErrorEvent*) { return 0; }
    template <class F>
    static F Sym(void* library, const char* name)
    {
        return reinterpret_cast<F>(::dlsym(library, name));
    }
    static Window Handle(juce::Component& window)
    {
        return static_cast<Window>(reinterpret_cast<uintptr_t>(window.getWindowHandle()));
    }

    void* x11 = nullptr;
    void* xtst = nullptr;
    Display* display = nullptr;
    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    int (*sync)(Display*, Bool) = nullptr;
    XImage* (*getImage)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
    Bool (*translate)(Display*, Window, Window, int, int, int*, int*, Window*) = nullptr;
    Window (*defaultRoot)(Display*) = nullptr;
    int (*motion)(Display*, int, int, int, unsigned long) = nullptr;
    int (*key)(Display*, unsigned, Bool, unsigned long) = nullptr;
    KeyCode (*keysymToKeycode)(Display*, KeySym) = nullptr;
    KeySym (*stringToKeysym)(const char*) = nullptr;
    int (*button)(Display*, unsigned, Bool, unsigned long) = nullptr;
    Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
    int (*changeProperty)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int) = nullptr;
    XErrorHandler (*setErrorHandler)(XErrorHandler) = nullptr;
    Status (*queryTree)(Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
    Status (*getAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
    Status (*getWMName)(Display*, Window, XTextProperty*) = nullptr;
    int (*freeX)(void*) = nullptr;
    int (*moveWindow)(Display*, Window, int, int) = nullptr;
    int (*setInputFocus)(Display*, Window, int, Time) = nullptr;
    Status (*sendEvent)(Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*getInputFocus)(Display*, Window*, int*) = nullptr;
};

}  // namespace testhost
