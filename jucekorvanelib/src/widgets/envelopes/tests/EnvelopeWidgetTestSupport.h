#pragma once
// Helpers of the envelope widget tests: the recording controllers of the
// slider tests behind a build context that knows the parameters "p0" to
// "p99" (ids 0 to 99), elements parsed from text, parameter lists written as
// children, float mouse events and painted pictures kept as artefacts.
#include <memory>
#include <string>
#include <vector>

#include "SliderTestSupport.h"
#include "testsupport/Artefacts.h"

namespace EnvelopeWidgetTest {

using namespace SliderTest;

// "<multiple_params param="p<first>"/>" ... for `count` consecutive ids, each
// titled by `titles[i]` when given.
std::string ParamChildren(int first, int count, const std::vector<std::string>& titles = {});

// The message of a CException thrown by f without its source location and
// trailing blanks; "no error" when nothing is thrown.
std::string Message(const std::function<void()>& f);

class EnvelopeFixture : public WidgetTest::ToolkitTest
{
protected:
    EnvelopeFixture();
    const XmlNode* Node(const std::string& xml) { return nodes.Node(xml); }
    Param& P(int id) { return generator.params[id]; }
    // Sets a parameter's value in the model and tells the view.
    void Set(IViewControlled& view, int id, float value)
    {
        P(id).value = value;
        view.NotifyViewFromModel(id);
    }
    void Press(juce::Component& c, float x, float y, juce::ModifierKeys mods = {})
    {
        c.mouseDown(Mouse(c, x, y, mods));
    }
    void Drag(juce::Component& c, float x, float y, juce::ModifierKeys mods = {})
    {
        c.mouseDrag(Mouse(c, x, y, mods));
    }
    void Release(juce::Component& c, float x, float y, juce::ModifierKeys mods = {})
    {
        c.mouseUp(Mouse(c, x, y, mods));
    }

    Generator generator;
    SShared shared;
    WidgetTest::XmlNodes nodes;
};

// A mouse event whose mouse-down position is (downX, downY) and whose
// position is (x, y).
juce::MouseEvent DragEvent(juce::Component& c, float downX, float downY, float x, float y,
                           juce::ModifierKeys mods = {});

}  // namespace EnvelopeWidgetTest
