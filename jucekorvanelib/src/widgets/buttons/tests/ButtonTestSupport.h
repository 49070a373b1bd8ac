#pragma once
// Helpers of the declarative button tests: the recording controllers of the
// slider tests with a MIDI-learn hook that can take right clicks, the
// animation clock driven by the test, and buttons built by their element's
// creator from XML text, given their generic attributes and loaded as the
// builder loads them.
#include <memory>
#include <string>

#include "SliderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/buttons/ButtonControlled.h"

namespace ButtonTest {

using namespace SliderTest;

// A recording controller whose MIDI-learn hook takes right-button presses
// while its generator says so.
class LearnController : public RecordingController
{
public:
    LearnController(int id, Param& p, IViewControlled* view, const bool& takeRightClicks)
        : RecordingController(id, p, view), mTake(takeRightClicks)
    {
    }
    bool NotifyMouseDown(bool rightButton, bool) override { return mTake && rightButton; }

private:
    const bool& mTake;
};

class LearnGenerator : public Generator
{
public:
    IParameterController* CreateParameterController(int id, SmartComponent*, IViewControlled* view) override
    {
        return new LearnController(id, params[id], view, takeRightClicks);
    }
    bool takeRightClicks = false;
};

class ButtonFixture : public SliderFixture
{
protected:
    ButtonFixture();
    ~ButtonFixture() override;

    // The component of the element text, made by the creator of its element
    // name (titled "btn", with x, y, w and h added when the text has none),
    // with its generic attributes read and its children loaded.
    std::unique_ptr<SmartComponent> MakeComponent(const std::string& xml, int w = 100, int h = 30);
    template <class T>
    std::unique_ptr<T> Make(const std::string& xml, int w = 100, int h = 30)
    {
        std::unique_ptr<SmartComponent> c = MakeComponent(xml, w, h);
        auto* typed = dynamic_cast<T*>(c.get());
        if (typed == nullptr)
            throw std::runtime_error("the element made another class");
        c.release();
        return std::unique_ptr<T>(typed);
    }
    Param& Q(int id) { return gen.params[id]; }
    void Press(SmartComponent& c, int x = 5, int y = 5, juce::ModifierKeys mods = {})
    {
        c.mouseDown(Mouse(c, static_cast<float>(x), static_cast<float>(y), mods));
    }
    void Release(SmartComponent& c, int x = 5, int y = 5, juce::ModifierKeys mods = {})
    {
        c.mouseUp(Mouse(c, static_cast<float>(x), static_cast<float>(y), mods));
    }
    void Click(SmartComponent& c, juce::ModifierKeys mods = {})
    {
        Press(c, 5, 5, mods);
        Release(c, 5, 5, mods);
    }
    // Moves the animation clock on.
    void AdvanceMs(int ms) { nowNs += static_cast<int64_t>(ms) * 1'000'000; }

    LearnGenerator gen;
    int64_t nowNs = 1'000'000'000;
};

}  // namespace ButtonTest
