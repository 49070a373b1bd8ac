// Mouse groups, drop groups and components painted over their children.
#include <gtest/gtest.h>

#include "jucekorvanelib/DeclarativeUI/MouseGroups.h"
#include "WidgetTestSupport.h"

namespace WidgetTest {

namespace {

using MouseGroupTest = ToolkitTest;

// The child sits at (10, 10) in the group, so group point (10, 10) and child point (0, 0) are the
// same spot on their common border.
TEST_F(MouseGroupTest, MovesInsideTheGroupFireNothingAndLeavingFiresOnce)
{
    SmartComponentMouseGroup group("group");
    group.setSize(100, 100);
    SmartComponent child("child");
    child.setBounds(10, 10, 20, 20);
    group.addAndMakeVisible(child);
    std::vector<std::string> journal;
    for (const char* s : {"MouseEnterVoid", "MouseExitVoid", "MouseIsOverGroup"})
        Watch(group, s, journal);
    // The watchers are already attached here, because this call reports the starting state once,
    // as MouseIsOverGroup(0). Clearing the journal afterwards keeps that entry out of the later
    // comparisons.
    group.InitAfterAllGUILoaded();
    EXPECT_EQ(journal, std::vector<std::string>{"MouseIsOverGroup(0)"});
    journal.clear();

    // What the group's listener hears from the toolkit for the group and its children.
    juce::MouseListener& listener = group.GetGroupListener();
    listener.mouseEnter(MouseAt(group, 5, 5));
    // Nothing is expected in the journal until the flush, which compares the pointer's present
    // state with the last one reported.
    group.FlushGroupState();
    EXPECT_EQ(journal, (std::vector<std::string>{"MouseEnterVoid", "MouseIsOverGroup(1)"}));
    journal.clear();
    // From the background onto the child and back: exit/enter pairs folded into no change.
    listener.mouseExit(MouseAt(group, 10, 10));
    listener.mouseEnter(MouseAt(child, 1, 1));
    listener.mouseExit(MouseAt(child, 0, 0));
    listener.mouseEnter(MouseAt(group, 9, 9));
    // One flush covers all four events. The pointer was inside at the last flush and is inside
    // now, so nothing is reported; a flush after each event could report every crossing.
    group.FlushGroupState();
    EXPECT_TRUE(journal.empty());

    // Disabled: the group still tracks the pointer, silently.
    group.Invoke<void(int)>("DisableMouseEvents", 1);
    listener.mouseExit(MouseAt(group, 0, 0));
    group.FlushGroupState();
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(group.IsInside());
    group.Invoke<void(int)>("DisableMouseEvents", 0);
    // This enter is a change only because the exit was tracked while events were disabled. Had the
    // group still counted itself as inside, the journal would stay empty.
    listener.mouseEnter(MouseAt(group, 5, 5));
    group.FlushGroupState();
    EXPECT_EQ(journal, (std::vector<std::string>{"MouseEnterVoid", "MouseIsOverGroup(1)"}));
}

// Enters less exits run 1, 2, 1, 0 here. Only the steps from 0 to 1 and from 1 to 0 reach the
// journal, and they do so at once, without a flush.
TEST_F(MouseGroupTest, DropGroupStaysOverAcrossNestedTargets)
{
    DropComponentMouseGroup group("drop");
    std::vector<std::string> journal;
    for (const char* s : {"ItemDragEnterVoid", "ItemDragExitVoid", "ItemDragIsOverGroup"})
        Watch(group, s, journal);
    juce::Component source;
    using Details = juce::DragAndDropTarget::SourceDetails;
    group.itemDragEnter(Details("item", &source, {5, 5}));
    group.itemDragEnter(Details("item", &source, {6, 6}));
    group.itemDragExit(Details("item", &source, {7, 7}));  // onto a nested target
    EXPECT_TRUE(group.IsItemOver());
    group.itemDragExit(Details("item", &source, {0, 0}));  // out of all targets
    // This exit has no matching enter. It must not add a second ItemDragExitVoid or push the state
    // below "not over", which would swallow the next enter.
    group.itemDragExit(Details("item", &source, {0, 0}));
    EXPECT_EQ(journal, (std::vector<std::string>{"ItemDragEnterVoid", "ItemDragIsOverGroup(1)", "ItemDragExitVoid",
                                                 "ItemDragIsOverGroup(0)"}));
}

// The child covers the whole parent, so the centre pixel can be red only if the parent's
// background is painted after the child.
TEST_F(MouseGroupTest, OverComponentPaintsItsContentOverTheChildren)
{
    SmartComponentOver over("over");
    over.setSize(20, 20);
    over.SetBackgroundColour(juce::Colours::red);
    SmartComponent child("child");
    child.setBounds(0, 0, 20, 20);
    child.SetBackgroundColour(juce::Colours::blue);
    over.addAndMakeVisible(child);
    const juce::Image image = over.createComponentSnapshot(over.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(image.getPixelAt(10, 10).getARGB(), 0xffff0000u);
}

}  // namespace

}  // namespace WidgetTest
