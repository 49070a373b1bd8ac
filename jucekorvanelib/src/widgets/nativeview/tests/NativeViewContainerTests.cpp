// The native view container on the screen of Xvfb: a foreign X11 window made
// by the test (on its own connection, as a hosted editor would be) attaches
// to the container's window; the window is absent before the container is
// on screen, black where nothing is drawn, and new in another top-level
// window.
#include <gtest/gtest.h>

#include <chrono>

#include <juce_gui_extra/juce_gui_extra.h>

#include "WidgetTestSupport.h"
#include "testsupport/VirtualDisplay.h"
#include "jucekorvanelib/widgets/nativeview/NativeViewContainer.h"

// Last: Xlib's macros would rename words of the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Korvane::JuceKorvaneLib::NativeViewContainer;

// The display and its window-manager atoms, before the toolkit looks them up.
class DisplayEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ready = display.Ensure(); }
    static inline bool ready = false;
    Korvane::TestSupport::VirtualDisplay display;
};
const auto* const gDisplay = ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

// Lets the toolkit handle its window events for a moment.
void Pump(int ms = 60)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

// Lets the toolkit handle its window events until `done` holds, for 10 s at
// most (the X server draws a window's background when it gets to it).
template <typename Done>
bool PumpUntil(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Pump(10);
    }
    return true;
}

class NativeViewTest : public WidgetTest::ToolkitTest
{
protected:
    void SetUp() override
    {
        // Xlib's thread support must come before any connection is opened,
        // the toolkit's own included.
        XInitThreads();
        ASSERT_TRUE(DisplayEnvironment::ready);
        ToolkitTest::SetUp();
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "no X display: the test runs under xvfb-run";
    }
    void TearDown() override
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    // A top-level window of the toolkit holding `c`.
    std::unique_ptr<juce::Component> Window(juce::Component& c)
    {
        auto w = std::make_unique<juce::Component>("top");
        w->setBounds(40, 40, 300, 200);
        w->addAndMakeVisible(c);
        w->addToDesktop(0);
        w->setVisible(true);
        Pump();
        return w;
    }
    ::Window ParentOf(::Window w)
    {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int n = 0;
        XQueryTree(display, w, &root, &parent, &children, &n);
        if (children != nullptr)
            XFree(children);
        return parent;
    }
    // True when `ancestor` is `w` or one of its ancestors.
    bool IsInside(::Window w, ::Window ancestor)
    {
        for (int i = 0; w != 0 && i < 16; ++i, w = ParentOf(w))
            if (w == ancestor)
                return true;
        return false;
    }
    unsigned long PixelAt(::Window w, int x, int y)
    {
        XSync(display, False);
        XImage* image = XGetImage(display, w, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0xdeadbeef;
        const unsigned long p = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        return p;
    }

    Display* display = nullptr;
};

TEST_F(NativeViewTest, AForeignWindowAttachesToTheContainersWindowWhichIsBlackAndNewInAnotherWindow)
{
    NativeViewContainer container("slot");
    container.setBounds(20, 30, 200, 120);
    // Before it is on screen: the component exists, the handle does not.
    EXPECT_EQ(container.GetNativeViewHandle(), nullptr);
    auto* view = container.GetNativeViewComponent();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getName(), "slot_NativeViewHandler");
    EXPECT_EQ(view->getBounds(), juce::Rectangle<int>(0, 0, 200, 120));
    EXPECT_EQ(NativeViewContainer::kPlatformType, std::string("X11EmbedWindowID"));

    auto first = Window(container);
    const auto handle = reinterpret_cast<::Window>(container.GetNativeViewHandle());
    ASSERT_NE(handle, 0u);
    juce::ComponentPeer* peer = first->getPeer();
    ASSERT_NE(peer, nullptr);
    EXPECT_TRUE(IsInside(handle, reinterpret_cast<::Window>(peer->getNativeHandle())));
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, handle, &attributes));
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_EQ(attributes.width, 200);
    EXPECT_EQ(attributes.height, 120);
    // Nothing attached: black.
    EXPECT_EQ(PixelAt(handle, 5, 5), 0x000000u);
    EXPECT_EQ(PixelAt(handle, 190, 110), 0x000000u);

    // The foreign view, red, made on the test's own connection.
    const int screen = DefaultScreen(display);
    XColor red{};
    red.red = 0xffff;
    red.flags = DoRed | DoGreen | DoBlue;
    XAllocColor(display, DefaultColormap(display, screen), &red);
    const ::Window foreign = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 60, 40, 0, 0, red.pixel);
    XReparentWindow(display, foreign, handle, 0, 0);
    XMapWindow(display, foreign);
    XSync(display, False);
    PumpUntil([&] { return ParentOf(foreign) == handle && PixelAt(handle, 10, 10) == 0xff0000u; });
    EXPECT_EQ(ParentOf(foreign), handle);
    EXPECT_EQ(PixelAt(handle, 10, 10), 0xff0000u);
    // The view draws no more: the area it uncovers is black again.
    XUnmapWindow(display, foreign);
    XSync(display, False);
    PumpUntil([&] { return PixelAt(handle, 10, 10) == 0x000000u; });
    EXPECT_EQ(PixelAt(handle, 10, 10), 0x000000u);
    XMapWindow(display, foreign);
    XSync(display, False);
    PumpUntil([&] { return PixelAt(handle, 10, 10) == 0xff0000u; });
    EXPECT_EQ(PixelAt(handle, 10, 10), 0xff0000u);

    // A layout of the container resizes its window.
    container.setBounds(20, 30, 160, 100);
    container.UpdateChildrenBounds();
    Pump();
    ASSERT_TRUE(XGetWindowAttributes(display, handle, &attributes));
    EXPECT_EQ(attributes.width, 160);
    EXPECT_EQ(attributes.height, 100);

    // Another top-level window: a new window; the old link let go.
    first->removeChildComponent(&container);
    Pump();
    EXPECT_EQ(container.GetNativeViewHandle(), nullptr);
    EXPECT_NE(ParentOf(foreign), handle);
    auto second = Window(container);
    const auto moved = reinterpret_cast<::Window>(container.GetNativeViewHandle());
    ASSERT_NE(moved, 0u);
    EXPECT_NE(moved, handle);
    EXPECT_TRUE(IsInside(moved, reinterpret_cast<::Window>(second->getPeer()->getNativeHandle())));
    EXPECT_EQ(PixelAt(moved, 5, 5), 0x000000u);
    XDestroyWindow(display, foreign);
    XSync(display, False);
    second->removeChildComponent(&container);
}

}  // namespace
