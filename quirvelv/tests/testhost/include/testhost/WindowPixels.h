// The pixels of a host window as the X server shows them, for the editor
// tests: the plug-in paints into a window of its own inside the host's
// window, which the host's components never see. libX11 is loaded at run
// time, as the toolkit loads it.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <type_traits>
#include <utility>

#include <juce_gui_basics/juce_gui_basics.h>

#include "testhost/EditorWindow.h"
#include "testsupport/PixelColour.h"

namespace testhost {

// Two toolkit copies share a test host's process (the host's and the
// plug-in's), and each sets and restores the process-wide X error handler;
// an X error about a window that one copy closed while the other asked about
// it must not end the test through Xlib's default handler, which exits.
// Puts a handler in place that ignores X errors.
inline void KeepGoingOnXErrors()
{
    static void* const library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return;
    static const auto setErrorHandler =
        reinterpret_cast<XErrorHandler (*)(XErrorHandler)>(::dlsym(library, "XSetErrorHandler"));
    if (setErrorHandler != nullptr)
        setErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

namespace detail {

// The functions of libX11 that the helpers below use, loaded once.
struct XLib {
    static const XLib& Get()
    {
        static const XLib lib;
        return lib;
    }
    bool Valid() const
    {
        return openDisplay && closeDisplay && getImage && queryTree && free && getWindowAttributes && createGC &&
               freeGC && setForeground && fillRectangle && clearArea && sync && resizeWindow && destroyWindow &&
               setErrorHandler;
    }

    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    XImage* (*getImage)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
    int (*queryTree)(Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
    int (*free)(void*) = nullptr;
    int (*getWindowAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
    GC (*createGC)(Display*, Drawable, unsigned long, XGCValues*) = nullptr;
    int (*freeGC)(Display*, GC) = nullptr;
    int (*setForeground)(Display*, GC, unsigned long) = nullptr;
    int (*fillRectangle)(Display*, Drawable, GC, int, int, unsigned, unsigned) = nullptr;
    int (*clearArea)(Display*, Window, int, int, unsigned, unsigned, int) = nullptr;
    int (*sync)(Display*, int) = nullptr;
    int (*resizeWindow)(Display*, Window, unsigned, unsigned) = nullptr;
    int (*destroyWindow)(Display*, Window) = nullptr;
    XErrorHandler (*setErrorHandler)(XErrorHandler) = nullptr;

private:
    XLib()
    {
        void* library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);  // kept for the process
        if (library == nullptr)
            return;
        const auto load = [library](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
        };
        load(openDisplay, "XOpenDisplay");
        load(closeDisplay, "XCloseDisplay");
        load(getImage, "XGetImage");
        load(queryTree, "XQueryTree");
        load(free, "XFree");
        load(getWindowAttributes, "XGetWindowAttributes");
        load(createGC, "XCreateGC");
        load(freeGC, "XFreeGC");
        load(setForeground, "XSetForeground");
        load(fillRectangle, "XFillRectangle");
        load(clearArea, "XClearArea");
        load(sync, "XSync");
        load(resizeWindow, "XResizeWindow");
        load(destroyWindow, "XDestroyWindow");
        load(setErrorHandler, "XSetErrorHandler");
    }
};

// A connection of the test's own to the display, closed with the object.
struct XConnection {
    XConnection()
    {
        if (XLib::Get().Valid()) {
            KeepGoingOnXErrors();
            display = XLib::Get().openDisplay(nullptr);
        }
    }
    ~XConnection()
    {
        if (display != nullptr)
            XLib::Get().closeDisplay(display);
    }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;
    Display* display = nullptr;
};

// The colour of a pixel of an image as 0xRRGGBB.
inline uint32_t ColourAt(XImage* image, int x, int y)
{
    return Korvane::TestSupport::PixelColour(image->f.get_pixel(image, x, y), image->red_mask, image->green_mask,
                                             image->blue_mask);
}

}  // namespace detail

// A snapshot of the window's pixels, taken at construction.
class WindowPixels {
public:
    explicit WindowPixels(juce::Component& window)
        : WindowPixels(static_cast<Window>(reinterpret_cast<uintptr_t>(window.getWindowHandle())), window.getWidth(),
                       window.getHeight())
    {
    }
    // The top left width x height pixels of an X window.
    WindowPixels(Window handle, int width, int height)
    {
        if (connection.display == nullptr || handle == 0 || width <= 0 || height <= 0)
            return;
        image = detail::XLib::Get().getImage(connection.display, handle, 0, 0, static_cast<unsigned>(width),
                                             static_cast<unsigned>(height), AllPlanes, ZPixmap);
    }
    ~WindowPixels()
    {
        if (image != nullptr)
            image->f.destroy_image(image);
    }
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;

    bool Valid() const { return image != nullptr; }
    // The size of the snapshot (0 when it is not valid).
    int Width() const { return image != nullptr ? image->width : 0; }
    int Height() const { return image != nullptr ? image->height : 0; }
    // The colour at a point as 0xRRGGBB.
    uint32_t At(int x, int y) const { return detail::ColourAt(image, x, y); }
    // How many pixels of the rows [top, bottom) are light (every channel
    // above 0x80): text drawn in a light colour on the dark background.
    int LightPixels(int top, int bottom) const
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < image->width; ++x) {
                const uint32_t c = At(x, y);
                if ((c >> 16 & 0xFF) > 0x80 && (c >> 8 & 0xFF) > 0x80 && (c & 0xFF) > 0x80)
                    ++count;
            }
        return count;
    }

private:
    detail::XConnection connection;
    XImage* image = nullptr;
};

// The window that the editor's OpenGL context draws into, when it has one:
// the context makes a window of its own inside the plug-in's window, which
// sits in the window that the host's editor component embeds, inside the host
// window: three levels below the host window. The plug-in's software painting
// never reaches it, and X keeps what was drawn into it until its client draws
// again (it has no background), so a colour drawn over it by the test stays
// until the next OpenGL frame.
class OpenGLWindow {
public:
    explicit OpenGLWindow(juce::Component& hostWindow)
    {
        if (connection.display != nullptr)
            window = Find(static_cast<Window>(reinterpret_cast<uintptr_t>(hostWindow.getWindowHandle())), 0);
    }
    OpenGLWindow(const OpenGLWindow&) = delete;
    OpenGLWindow& operator=(const OpenGLWindow&) = delete;

    bool Found() const { return window != 0; }
    // Fills the window with a colour (0xRRGGBB), as its client would draw.
    void PaintOver(uint32_t colour)
    {
        const auto& x = detail::XLib::Get();
        XWindowAttributes attributes{};
        if (window == 0 || x.getWindowAttributes(connection.display, window, &attributes) == 0)
            return;
        GC gc = x.createGC(connection.display, window, 0, nullptr);
        x.setForeground(connection.display, gc, colour);
        x.fillRectangle(connection.display, window, gc, 0, 0, static_cast<unsigned>(attributes.width),
                        static_cast<unsigned>(attributes.height));
        x.freeGC(connection.display, gc);
        x.sync(connection.display, False);
    }
    // Has the server tell the window's client that the window needs drawing
    // (an expose event), as when a window that covered it goes.
    void AskToRedraw()
    {
        if (window == 0)
            return;
        detail::XLib::Get().clearArea(connection.display, window, 0, 0, 0, 0, True);
        detail::XLib::Get().sync(connection.display, False);
    }
    // Gives the window another size, as the server does when its client
    // resizes it; the window loses what it showed.
    void Resize(int width, int height)
    {
        if (window == 0)
            return;
        detail::XLib::Get().resizeWindow(connection.display, window, static_cast<unsigned>(width),
                                         static_cast<unsigned>(height));
        detail::XLib::Get().sync(connection.display, False);
    }
    // Destroys the window, as the server does when the host destroys its own
    // window around it.
    void Destroy()
    {
        if (window == 0)
            return;
        detail::XLib::Get().destroyWindow(connection.display, window);
        detail::XLib::Get().sync(connection.display, False);
    }
    Window Id() const { return window; }
    // The window's size (0 x 0 when it cannot be read).
    std::pair<int, int> Size() const
    {
        XWindowAttributes attributes{};
        if (window == 0 || detail::XLib::Get().getWindowAttributes(connection.display, window, &attributes) == 0)
            return {0, 0};
        return {attributes.width, attributes.height};
    }
    // A snapshot of the whole window, at its size now.
    WindowPixels Pixels() const
    {
        const auto [width, height] = Size();
        return WindowPixels(window, width, height);
    }
    // The colour at a point of the window as 0xRRGGBB; 0 when it cannot be read.
    uint32_t At(int px, int py) const
    {
        if (window == 0)
            return 0;
        XImage* image = detail::XLib::Get().getImage(connection.display, window, px, py, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0;
        const uint32_t colour = detail::ColourAt(image, 0, 0);
        image->f.destroy_image(image);
        return colour;
    }

private:
    Window Find(Window parent, int depth)
    {
        const auto& x = detail::XLib::Get();
        Window root = 0, up = 0, found = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (x.queryTree(connection.display, parent, &root, &up, &children, &count) == 0)
            return 0;
        for (unsigned i = 0; i < count && found == 0; ++i) {
            XWindowAttributes attributes{};
            if (x.getWindowAttributes(connection.display, children[i], &attributes) == 0 ||
                attributes.map_state != IsViewable)
                continue;
            found = depth == 2 ? children[i] : Find(children[i], depth + 1);
        }
        if (children != nullptr)
            x.free(children);
        return found;
    }

    detail::XConnection connection;
    Window window = 0;
};

// Counts the X errors about one window (the resource they name) that reach
// the error handler from now on, whichever connection of the process they
// come to; errors about other resources are ignored. KeepGoingOnXErrors puts
// the handler that ignores them all back.
class XErrorsAbout {
public:
    explicit XErrorsAbout(Window window)
    {
        Watched().store(window);
        Count().store(0);
        if (detail::XLib::Get().Valid())
            detail::XLib::Get().setErrorHandler([](Display*, XErrorEvent* e) {
                if (e->resourceid == Watched().load())
                    Count().fetch_add(1);
                return 0;
            });
    }
    ~XErrorsAbout() { KeepGoingOnXErrors(); }
    XErrorsAbout(const XErrorsAbout&) = delete;
    XErrorsAbout& operator=(const XErrorsAbout&) = delete;

    int Errors() const { return Count().load(); }

private:
    static std::atomic<Window>& Watched()
    {
        static std::atomic<Window> window{0};
        return window;
    }
    static std::atomic<int>& Count()
    {
        static std::atomic<int> count{0};
        return count;
    }
};

// Pumps the host's messages until the pixel at (x, y) of the window has the
// colour, or `limitMs` of wall time passed (a loaded machine may take
// seconds to repaint); answers the last colour read.
inline uint32_t WaitForColour(juce::Component& window, int x, int y, uint32_t colour, int limitMs = 20000)
{
    uint32_t seen = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    do {
        testhost::PumpMessages(50);
        WindowPixels pixels(window);
        if (!pixels.Valid())
            continue;
        seen = pixels.At(x, y);
        if (seen == colour)
            break;
    } while (std::chrono::steady_clock::now() < end);
    return seen;
}

}  // namespace testhost
