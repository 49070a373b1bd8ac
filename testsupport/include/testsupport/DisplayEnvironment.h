#pragma once
// The display of a test program that opens windows, as a test environment:
// before the first test a display is made sure of (a private Xvfb when none
// is set, see VirtualDisplay), after the last one the program's own clean-up
// runs and a private server stops. Tests check Ready() before they open a
// window.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <utility>

#include "testsupport/VirtualDisplay.h"

namespace Korvane::TestSupport {

// What a program asks of its display, e.g.
// `DisplayOptions().PrivateServer().BeforeStop(ShutdownToolkit)`.
struct DisplayOptions
{
    // A private server even when a display is set (windows of other test
    // programs on a shared display would take this program's pointer).
    DisplayOptions& PrivateServer()
    {
        privateServer = true;
        return *this;
    }
    // The private server's screen ("<w>x<h>x<depth>"), for a program whose
    // windows need more than the default one; QV_TEST_SCREEN, when set, wins.
    DisplayOptions& Screen(std::string size)
    {
        screen = std::move(size);
        return *this;
    }
    // The code under test makes the window-manager atoms itself.
    DisplayOptions& WithoutWindowManagerAtoms()
    {
        makeWindowManagerAtoms = false;
        return *this;
    }
    // Runs once the display is there.
    DisplayOptions& AfterStart(std::function<void()> call)
    {
        afterStart = std::move(call);
        return *this;
    }
    // Runs after the last test, before a private server stops (the toolkit's
    // shutdown).
    DisplayOptions& BeforeStop(std::function<void()> call)
    {
        beforeStop = std::move(call);
        return *this;
    }

    bool privateServer = false;
    std::string screen;
    bool makeWindowManagerAtoms = true;
    std::function<void()> afterStart;
    std::function<void()> beforeStop;
};

class DisplayEnvironment : public ::testing::Environment
{
public:
    explicit DisplayEnvironment(DisplayOptions options = DisplayOptions()) : mOptions(std::move(options)) {}

    void SetUp() override
    {
        if (mOptions.privateServer)
            ::unsetenv("DISPLAY");
        if (!mOptions.screen.empty())
            ::setenv("QV_TEST_SCREEN", mOptions.screen.c_str(), 0);
        sReady = mDisplay.Ensure(mOptions.makeWindowManagerAtoms);
        if (sReady && mOptions.afterStart)
            mOptions.afterStart();
    }
    void TearDown() override
    {
        if (mOptions.beforeStop)
            mOptions.beforeStop();
        mDisplay.Stop();
    }

    static bool Ready() { return sReady; }

private:
    DisplayOptions mOptions;
    VirtualDisplay mDisplay;
    static inline bool sReady = false;
};

// Registers the program's display environment; call it once, at namespace
// scope: `const auto* const display = AddDisplayEnvironment();`.
inline ::testing::Environment* AddDisplayEnvironment(DisplayOptions options = DisplayOptions())
{
    return ::testing::AddGlobalTestEnvironment(new DisplayEnvironment(std::move(options)));
}

}  // namespace Korvane::TestSupport
