// The pixels of a host window as the X server shows them, for the editor
// tests: the plug-in paints into a window of its own inside the host's
// window, which the host's components never see. libX11 is loaded at run
// time, as the toolkit loads it.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <bit>
#include <cstdint>

#include <juce_gui_basics/juce_gui_basics.h>

#include "testhost/EditorWindow.h"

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

// A snapshot of the window's pixels, taken at construction.
class WindowPixels {
public:
    explicit WindowPixels(juce::Component& window)
    {
        library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        auto openDisplay = reinterpret_cast<Display* (*)(const char*)>(::dlsym(library, "XOpenDisplay"));
        auto getImage = reinterpret_cast<XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long,
                                                     int)>(::dlsym(library, "XGetImage"));
        closeDisplay = reinterpret_cast<int (*)(Display*)>(::dlsym(library, "XCloseDisplay"));
        KeepGoingOnXErrors();
        if (openDisplay == nullptr || getImage == nullptr || closeDisplay == nullptr)
            return;
        display = openDisplay(nullptr);
        if (display == nullptr)
            return;
        const auto handle = static_cast<Window>(reinterpret_cast<uintptr_t>(window.getWindowHandle()));
        image = getImage(display, handle, 0, 0, static_cast<unsigned>(window.getWidth()),
                         static_cast<unsigned>(window.getHeight()), AllPlanes, ZPixmap);
    }
    ~WindowPixels()
    {
        if (image != nullptr)
            image->f.destroy_image(image);
        if (display != nullptr)
            closeDisplay(display);
        if (library != nullptr)
            ::dlclose(library);
    }
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;

    bool Valid() const { return image != nullptr; }
    // The colour at a point as 0xRRGGBB.
    uint32_t At(int x, int y) const
    {
        const unsigned long pixel = image->f.get_pixel(image, x, y);
        const auto channel = [pixel](unsigned long mask) {
            return static_cast<uint32_t>((pixel & mask) >> std::countr_zero(mask)) & 0xFFu;
        };
        return channel(image->red_mask) << 16 | channel(image->green_mask) << 8 | channel(image->blue_mask);
    }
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
    void* library = nullptr;
    Display* display = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    XImage* image = nullptr;
};

// Pumps the host's messages until the pixel at (x, y) of the window has the
// colour, or a few seconds passed; answers the last colour read.
inline uint32_t WaitForColour(juce::Component& window, int x, int y, uint32_t colour)
{
    uint32_t seen = 0;
    for (int attempt = 0; attempt < 30; ++attempt) {
        testhost::PumpMessages(100);
        WindowPixels pixels(window);
        if (!pixels.Valid())
            continue;
        seen = pixels.At(x, y);
        if (seen == colour)
            break;
    }
    return seen;
}

}  // namespace testhost
