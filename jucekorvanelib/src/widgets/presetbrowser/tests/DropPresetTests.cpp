// The slot's drop target for presets, built by the real builder: what it
// takes (one preset; a drag-only target any number), the load it asks for,
// its colours while a preset is over it and while it flashes, the drop
// group around it, and switching it off.
#include <memory>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/MouseGroups.h"
#include "jucekorvanelib/widgets/presetbrowser/DropPresetComponent.h"
#include "jucekorvanelib/widgets/presetbrowser/IPresetDragSource.h"

namespace BuilderTest {
namespace {

using namespace Korvane::JuceKorvaneLib;

// Stands in for a dragged row. It has to be a juce::Component because SourceDetails carries its
// source as one, and an IPresetDragSource so that the target can ask it for presets.
struct PresetSource : juce::Component, IPresetDragSource
{
    // front() on an empty vector is undefined, so an empty list yields an empty path instead.
    std::string GetFirstPresetPath() override { return paths.empty() ? std::string() : paths.front(); }
    // Stays empty even while paths is filled, so what the tests see rests on the count and the
    // first path.
    std::vector<std::pair<PresetData, std::string>> GetDraggedPresets() override { return {}; }
    int GetDraggedPresetCount() override { return static_cast<int>(paths.size()); }
    std::vector<std::string> paths;
};

class DropPresetTest : public BuilderFixture
{
protected:
    // Returns null when the build fails or the title names another type, so callers assert the
    // pointer before using it. The group encloses the target, which lets a test watch both react
    // to one drag. Constants used in the attributes must be set before this call.
    DropPresetComponent* BuildTarget(const std::string& attributes)
    {
        const std::string layout =
            "<rootnode><components x=\"0\" y=\"0\" w=\"200\" h=\"100\">"
            "<dropcomponentmousegroup title=\"group\" x=\"0\" y=\"0\" w=\"200\" h=\"100\">"
            "<droppresetcomponent title=\"target\" x=\"10\" y=\"10\" w=\"50\" h=\"50\" " +
            attributes + "/></dropcomponentmousegroup></components></rootnode>";
        if (!Build(layout))
            return nullptr;
        auto* target = dynamic_cast<DropPresetComponent*>(Comp("target"));
        if (target == nullptr)
            return nullptr;
        Listen<void(const std::string&, int)>(*target, "SlotToLoad", [this](const std::string& p, int slot) {
            events.push_back("load " + p + " " + std::to_string(slot));
        });
        Listen<void(int)>(*target, "DragIsOver", [this](int on) { events.push_back("over " + std::to_string(on)); });
        Listen<void(int)>(*target, "DragEnteredOnDragOnly",
                          [this](int on) { events.push_back("dragonly " + std::to_string(on)); });
        Listen<void()>(*target, "DragEnter", [this] { events.push_back("enter"); });
        Listen<void()>(*target, "DragExit", [this] { events.push_back("exit"); });
        return target;
    }
    // Sig must match the stored signal's signature exactly, otherwise any_cast throws. The
    // function returns void because ASSERT_TRUE needs that.
    template <class Sig, class F>
    void Listen(SmartComponent& c, const char* name, F f)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(c.GetSignal(name, entry)) << name;
        connections.emplace_back(boost::any_cast<boost::signals2::signal<Sig>*>(entry.mValue)->connect(f));
    }
    // The position matters on exit, where it decides whether the group still counts as entered.
    juce::DragAndDropTarget::SourceDetails Details(juce::Point<int> at = {5, 5})
    {
        return juce::DragAndDropTarget::SourceDetails("ROW_PRESET_DRAG", &source, at);
    }

    PresetSource source;
    // One log for all signals, so a single comparison checks their order, their arguments and that
    // nothing else was sent.
    std::vector<std::string> events;
    // Declared last and therefore destroyed first: the callbacks that write to events are
    // disconnected before events goes away.
    std::vector<boost::signals2::scoped_connection> connections;
};

TEST_F(DropPresetTest, OnePresetDroppedAsksForItsLoadInTheSlot)
{
    NewBuilder();
    // Set between NewBuilder and the build, so that slot="SLOT_B" resolves to 2.
    builder->GetShared().mStringConstants["SLOT_B"] = "2";
    DropPresetComponent* target = BuildTarget("slot=\"SLOT_B\" fg_drag_color=\"0x8000FF00\" bg-color=\"0xFF202020\"");
    ASSERT_NE(target, nullptr) << Error();
    EXPECT_EQ(target->GetDropSlot(), 2);
    EXPECT_EQ(target->GetRestColour(), 0xFF202020u);
    // At rest nothing is painted over the widget's own drawing.
    EXPECT_EQ(target->GetCurrentColour(), DropPresetComponent::kNoColour);
    source.paths = {"/lib/Keys/Rhodes.qvpreset"};
    ASSERT_TRUE(target->isInterestedInDragSource(Details()));
    target->itemDragEnter(Details());
    EXPECT_EQ(target->GetCurrentColour(), 0x8000FF00u);
    auto* group = dynamic_cast<DeclarativeUI::DropComponentMouseGroup*>(Comp("group"));
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->IsItemOver());
    target->itemDropped(Details());
    // After the drop the target shows its rest colour, not the kNoColour it had before the first
    // drag.
    EXPECT_EQ(target->GetCurrentColour(), 0xFF202020u);
    // The drop itself adds just the load: neither "exit" nor "over 0" follows it.
    EXPECT_EQ(events, (std::vector<std::string>{"enter", "over 1", "load /lib/Keys/Rhodes.qvpreset 2"}));
    // An exit that still has a position inside the group keeps the group.
    target->itemDragExit(Details({3, 3}));
    EXPECT_TRUE(group->IsItemOver());
    // An exit at the origin counts as leaving the group, although the target's own corner lies
    // inside it at (10, 10).
    target->itemDragExit(Details({0, 0}));
    EXPECT_FALSE(group->IsItemOver());

    // Two presets, or another kind of source, are not taken.
    events.clear();
    source.paths = {"/a.qvpreset", "/b.qvpreset"};
    EXPECT_FALSE(target->isInterestedInDragSource(Details()));
    // Called despite the refusal, to show that the handlers check the source themselves.
    target->itemDragEnter(Details());
    target->itemDropped(Details());
    juce::Component plain;
    // The description is the same as before, so the refusal comes from the component not being an
    // IPresetDragSource.
    EXPECT_FALSE(target->isInterestedInDragSource({"ROW_PRESET_DRAG", &plain, {}}));
    // A source without a path: nothing loads.
    source.paths = {""};
    target->itemDropped(Details());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(target->GetCurrentColour(), 0xFF202020u);
}

TEST_F(DropPresetTest, ADragOnlyTargetReportsAndNeverLoads)
{
    DropPresetComponent* target = BuildTarget("drag_only=\"1\" fg_drag_color=\"0xFF00FF00\"");
    ASSERT_NE(target, nullptr) << Error();
    source.paths = {"/a.qvpreset", "/b.qvpreset"};
    EXPECT_TRUE(target->isInterestedInDragSource(Details()));
    const uint32_t colour = target->GetCurrentColour();
    target->itemDragEnter(Details());
    target->itemDropped(Details());
    // A drag-only target keeps its colour even though a drag colour is set.
    EXPECT_EQ(target->GetCurrentColour(), colour);
    EXPECT_EQ(events, (std::vector<std::string>{"enter", "over 1", "dragonly 1"}));
    target->StartDraggingPreset();
    EXPECT_FALSE(target->IsFlashing());
}

TEST_F(DropPresetTest, TheFlashFadesInTenStepsAndStopsWhenADragEnters)
{
    DropPresetComponent* target = BuildTarget("fg_drag_color=\"0xFF00FF00\"");
    ASSERT_NE(target, nullptr) << Error();
    target->StartDraggingPreset();
    EXPECT_TRUE(target->IsFlashing());
    std::vector<uint32_t> alphas;
    // The last tick is recorded too, since the flag is read before each call. The limit of 20 ends
    // the test if the flash never stops.
    while (target->IsFlashing()) {
        target->timerCallback();
        alphas.push_back(target->GetCurrentColour() >> 24);
        ASSERT_LE(alphas.size(), 20u);
    }
    // The first tick shows full alpha and each later one takes off a tenth: 255 * 0.9 = 229.5
    // gives 230, 255 * 0.8 gives 204. The eleventh tick reaches 0 and the twelfth stops the flash,
    // hence the second 0.
    EXPECT_EQ(alphas, (std::vector<uint32_t>{255, 230, 204, 179, 153, 128, 102, 77, 51, 26, 0, 0}));
    // Fading changes the alpha alone; the drag colour's RGB part is still there at the end.
    EXPECT_EQ(target->GetCurrentColour() & 0xFFFFFFu, 0x00FF00u);

    target->StartDraggingPreset();
    source.paths = {"/a.qvpreset"};
    target->itemDragEnter(Details());
    EXPECT_FALSE(target->IsFlashing());
    // Entering replaces the fading colour with the full drag colour.
    EXPECT_EQ(target->GetCurrentColour(), 0xFF00FF00u);
}

TEST_F(DropPresetTest, SwitchedOffItNeitherReactsNorPaints)
{
    DropPresetComponent* target = BuildTarget("fg_drag_color=\"0xFF00FF00\"");
    ASSERT_NE(target, nullptr) << Error();
    source.paths = {"/a.qvpreset"};
    // Zero and the negative value leave the target enabled, the positive ones disable it. One
    // target runs through the cases in order, so 0 after 1 also shows that it can be switched on
    // again.
    struct Case
    {
        int value;
        bool enabled;
    } cases[] = {{1, false}, {0, true}, {5, false}, {-1, true}};
    for (const Case& c : cases) {
        events.clear();
        ASSERT_TRUE(target->Invoke<void(int)>("DisableDropPreset", c.value));
        EXPECT_EQ(target->IsDropEnabled(), c.enabled) << c.value;
        target->itemDragEnter(Details());
        target->itemDropped(Details());
        EXPECT_EQ(events.empty(), !c.enabled) << c.value;
        target->StartDraggingPreset();
        EXPECT_EQ(target->IsFlashing(), c.enabled) << c.value;
        // Stops the flash an enabled case has started; otherwise it would still be running when
        // the next case expects none.
        target->itemDragEnter(Details());
    }
    // A target without a drag colour paints nothing while a preset is over.
    DropPresetComponent plain("plain", 0, false, DropPresetComponent::kNoColour);
    plain.itemDragEnter(Details());
    EXPECT_EQ(plain.GetCurrentColour(), DropPresetComponent::kNoColour);
}

}  // namespace
}  // namespace BuilderTest
