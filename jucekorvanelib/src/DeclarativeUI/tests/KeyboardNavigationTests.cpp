// Keyboard navigation through the component's own key handling: a member of
// an accessibility layer moves the focus with Tab and Shift+Tab past members
// that cannot take it, gives it to the component of a shortcut, and still
// handles Return; a component without a layer leaves Tab alone.
#include <gtest/gtest.h>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "WidgetTestSupport.h"
#include "jucekorvanelib/actions/AccessibilityLayer.h"

namespace WidgetTest {

namespace {

// A component that assistive technology is told to ignore.
class IgnoredComponent : public SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return std::make_unique<juce::AccessibilityHandler>(*this, juce::AccessibilityRole::ignored);
    }
};

class KeyboardNavigationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureToolkit();
        root.setBounds(0, 0, 400, 100);
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            SmartComponent* c =
                std::string(name) == "c" ? new IgnoredComponent(name) : new SmartComponent(name);
            c->setBounds(0, 0, 10, 10);
            root.addAndMakeVisible(c);
            root.AddSmartChild(c);
            shared.mComponents[name] = c;
        }
        manager.giveFocus = [this](SmartComponent* c) {
            focused = c;
            c->focusGained(juce::Component::focusChangedDirectly);
        };
        manager.isShowing = [](const SmartComponent* c) { return c->isVisible(); };
        manager.AddLayerDescription(nodes.Node(R"(<accessibilitylayer title="Main Layer">
              <smartcomponent title="a"/><smartcomponent title="b"/><smartcomponent title="c"/>
              <smartcomponent title="d" shortcut="Ctrl+D"/></accessibilitylayer>)"),
                                    AccessibilityLayersManager::kMainLayerName, shared, "", 0);
        manager.Build(shared);
    }
    SmartComponent* Comp(const std::string& name) { return shared.mComponents.at(name); }
    // Presses the key on the focused component: whether it was used.
    bool Press(const juce::KeyPress& key) { return focused->keyPressed(key); }

    SmartComponent root{"root"};
    SShared shared;
    XmlNodes nodes;
    AccessibilityLayersManager manager;
    SmartComponent* focused = nullptr;
};

const juce::KeyPress kTab(juce::KeyPress::tabKey);
const juce::KeyPress kShiftTab(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);

}  // namespace

TEST_F(KeyboardNavigationTest, TabPassesMembersThatCannotTakeTheFocus)
{
    manager.giveFocus(Comp("a"));
    ASSERT_EQ(Comp("a")->GetAccessibilityLayer(), manager.GetMainLayer());
    EXPECT_TRUE(Press(kTab));
    EXPECT_EQ(focused, Comp("b"));

    // c is ignored by assistive technology (its handler exists once the
    // components are in a window), b is disabled.
    root.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    EXPECT_TRUE(Press(kTab));
    EXPECT_EQ(focused, Comp("d"));
    Comp("b")->setEnabled(false);
    EXPECT_TRUE(Press(kShiftTab));
    EXPECT_EQ(focused, Comp("a"));

    // Past the last member the walk starts again at the first one.
    Comp("b")->setEnabled(true);
    manager.giveFocus(Comp("d"));
    EXPECT_TRUE(Press(kTab));
    EXPECT_EQ(focused, Comp("a"));

    // A hidden member and one that does not want the focus are passed too.
    Comp("b")->setVisible(false);
    Comp("d")->setWantsKeyboardFocus(false);
    EXPECT_TRUE(Press(kTab));
    EXPECT_EQ(focused, Comp("a"));
    root.removeFromDesktop();
}

TEST_F(KeyboardNavigationTest, ShortcutsAndOtherKeys)
{
    manager.giveFocus(Comp("a"));
    EXPECT_TRUE(Press(juce::KeyPress('d', juce::ModifierKeys::ctrlModifier, 'd')));
    EXPECT_EQ(focused, Comp("d"));
    manager.giveFocus(Comp("a"));
    EXPECT_FALSE(Press(juce::KeyPress('d', juce::ModifierKeys(), 'd')));
    EXPECT_EQ(focused, Comp("a"));

    LogCapture log({"common"});
    EXPECT_FALSE(Press(juce::KeyPress(0, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE(log.Contains("0 : Invalid key code, cannot create a shortcut string"));

    // Return still clicks a member of a layer.
    std::vector<std::string> journal;
    RecordingListener listener(journal);
    Comp("a")->AddListener(&listener);
    EXPECT_TRUE(Press(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_NE(std::find(journal.begin(), journal.end(), "rec:clicked"), journal.end());
    Comp("a")->RemoveListener(&listener);

    // Without a layer Tab is not used.
    EXPECT_FALSE(Comp("e")->keyPressed(kTab));
}

}  // namespace WidgetTest
