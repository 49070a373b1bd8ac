#pragma once
#include <initializer_list>
// Helpers of the component tests: the toolkit's message manager, a log
// capture, elements parsed from text, exception texts, synthesised mouse
// events and a listener that records what it hears.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/XmlTools.h"
#include "XmlTestNodes.h"

#include <gtest/gtest.h>

namespace WidgetTest {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;

// The toolkit's GUI state for the whole program.
void EnsureToolkit();
// Ends it before the tests end (before a program's own X server stops); it
// is made again by the next EnsureToolkit.
void ShutdownToolkit();

// Collects the log lines of the given categories, at debug level.
struct LogCapture : CLog::Output
{
    explicit LogCapture(std::initializer_list<const char*> categories = {"gui", "gui_event"});
    ~LogCapture() override;
    void OnNewLine(const std::string& line) override { lines.push_back(line); }
    bool Contains(const std::string& text) const;
    int Count(const std::string& text) const;
    std::vector<std::string> lines;
};

// Elements parsed from text that live as long as the test (the drawing tests' helper).
using XmlNodes = GraphicsTest::XmlNodes;

// Tests of components: the toolkit's GUI state exists.
class ToolkitTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureToolkit(); }
};

// The message of the exception thrown by f (without the source location),
// or "no error".
std::string ErrorOf(const std::function<void()>& f);

// A mouse event on `c` at (x, y).
juce::MouseEvent MouseAt(juce::Component& c, int x, int y);

// Writes one line per notification into a shared journal.
class RecordingListener : public ISmartComponentListener
{
public:
    explicit RecordingListener(std::vector<std::string>& journal, std::string name = "rec")
        : ISmartComponentListener(name), mJournal(journal), mName(std::move(name))
    {
    }
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override { Log("clicked"); }
    void onSmartComponentMouseDown(SmartComponent*, const juce::MouseEvent&) override { Log("down"); }
    void onSmartComponentMouseUp(SmartComponent*, const juce::MouseEvent&) override { Log("up"); }
    void onSmartComponentMouseEnter(SmartComponent*, const juce::MouseEvent&) override { Log("enter"); }
    void onSmartComponentMouseDrag(SmartComponent*, const juce::MouseEvent&) override { Log("drag"); }
    void onSmartComponentReturnKey(SmartComponent*) override { Log("return"); }
    bool onSmartComponentEscapeKey(SmartComponent*) override { Log("escape"); return escapeAnswer; }
    void onSmartComponentResized(SmartComponent*) override { Log("resized"); }
    bool onSmartComponentVisibilityRequested(SmartComponent*, bool v) override
    {
        Log(std::string("visible?") + (v ? "1" : "0"));
        return allowVisibility;
    }
    void onSmartComponentShowingChanged(SmartComponent*, bool s) override { Log(std::string("showing") + (s ? "1" : "0")); }
    void onSmartComponentSelected(SmartComponent* c, bool s) override
    {
        Log(c->GetComponentName() + (s ? " selected" : " deselected"));
    }
    void onSmartComponentDeleted(SmartComponent*) override { Log("deleted"); }

    bool allowVisibility = true;
    bool escapeAnswer = false;

private:
    void Log(const std::string& what) { mJournal.push_back(mName + ":" + what); }
    std::vector<std::string>& mJournal;
    std::string mName;
};

// Connects a journal line to the named signal of a component.
void Watch(SmartComponent& c, const std::string& signal, std::vector<std::string>& journal);

// Counts the repaint requests that reach the component it is installed on
// (`setCachedComponentImage`); the component must be visible.
class RepaintCounter : public juce::CachedComponentImage
{
public:
    explicit RepaintCounter(int& count) : mCount(count) {}
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override { return Count(); }
    bool invalidate(const juce::Rectangle<int>&) override { return Count(); }
    void releaseResources() override {}

private:
    bool Count()
    {
        ++mCount;
        return false;  // nothing further to repaint
    }
    int& mCount;
};

// A snapshot of `c` with its children, at scale 1.
inline juce::Image Render(juce::Component& c)
{
    return c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
}

// The ARGB value of one pixel.
inline uint32_t Pixel(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getARGB();
}

// Runs the message loop until the condition holds or the time is up; answers
// the condition.
inline bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (!condition() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    return condition();
}

}  // namespace WidgetTest
