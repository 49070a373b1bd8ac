// The synth creator over small descriptions: what each element reads from
// the node and what from its style, the memory and slot it listens to, the
// order of its checks, and the names it hands on to the effect screens.
#include <memory>

#include "SynthTestSupport.h"
#include "basictools/CException.h"
#include "basictools/XmlTools.h"
#include "plugincommon/synth/controller/gui/SampleSlotMaps.h"
#include "plugincommon/synth/controller/gui/SynthComponentFactory.h"

namespace CreatorTest {
namespace {

using Korvane::PluginCommon::CreateSynthComponent;
using Korvane::PluginCommon::GridSampleMap;
using Korvane::PluginCommon::KnobRingSampleMap;
using SynthTest::SynthFixture;
using Korvane::JuceKorvaneLib::MultiSampleMemory;
using Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent;

class CreatorTest : public SynthFixture
{
};

TEST_F(CreatorTest, SlotCountAndSplitComeFromTheNodeAloneTheMemoryAlsoFromTheStyle)
{
    ASSERT_TRUE(BuildWithSlots(3,
                               R"(<grid-sample-map title="plain" w="120" h="20" memory-index="3" listen-slot="0"/>)"
                               R"(<grid-sample-map title="styled" w="120" h="20" predefined-style="map"/>)"
                               R"(<grid-sample-map title="own" w="120" h="20" predefined-style="map" )"
                               R"(nb-sample-slots="4" split="1"/>)",
                               R"(<predefined-style title="map" memory-index="3" listen-slot="1" )"
                               R"(nb-sample-slots="12" split="1"/>)"))
        << Error();
    const struct
    {
        const char* title;
        uint32_t slots;
        bool split;
        uint64_t listened;
    } cases[] = {{"plain", 6, false, 0}, {"styled", 6, false, 1}, {"own", 4, true, 1}};
    for (const auto& c : cases) {
        auto* map = As<GridSampleMap>(c.title);
        ASSERT_NE(map, nullptr) << c.title;
        EXPECT_EQ(map->GetSlotCount(), c.slots) << c.title;
        EXPECT_EQ(map->IsSplit(), c.split) << c.title;
        EXPECT_EQ(map->GetMemory(), Memory()) << c.title;
        EXPECT_EQ(map->GetListenedSlot(), c.listened) << c.title;
    }
}

TEST_F(CreatorTest, TheKnobRingReadsNoSplitAndListensToEverySlotWithAll)
{
    ASSERT_TRUE(BuildWithSlots(3, R"(<knob-ring-sample-map title="ring" w="80" h="80" memory-index="3" )"
                                  R"(listen-slot="all" split="1" nb-sample-slots="3"/>)"))
        << Error();
    auto* ring = As<KnobRingSampleMap>("ring");
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->GetListenedSlot(), MultiSampleMemory::kAllSlots);
    EXPECT_EQ(ring->GetLoadedCount(), 0);
    // Every slot of the memory reaches it.
    LoadSlot(2);
    EXPECT_EQ(ring->GetLoadedCount(), 1);
    EXPECT_EQ(ring->GetLoadedFlags(), (std::vector<uint8_t>{0, 0, 1}));
    LoadSlot(0);
    EXPECT_EQ(ring->GetLoadedFlags(), (std::vector<uint8_t>{1, 0, 1}));
}

// Each element's failure, named by the message the build ends with.
TEST_F(CreatorTest, RefusedDescriptionsNameWhatIsWrong)
{
    const struct
    {
        const char* element;
        const char* message;
    } cases[] = {
        // The memory is read before any parameter: the unknown parameter is
        // not what the message names.
        {R"(<grid-sample-map title="m" w="10" h="10" listen-slot="0" param="NoSuchParam"/>)",
         "Attribute (memory-index) required not defined"},
        {R"(<wt-frame-visualizer title="m" w="10" h="10" listen-slot="0" param="NoSuchParam"/>)",
         "Attribute (memory-index) required not defined"},
        {R"(<grid-sample-map title="m" w="10" h="10" memory-index="9" listen-slot="0"/>)",
         "m: memory-index 9 names no declared sample memory"},
        {R"(<knob-ring-sample-map title="m" w="10" h="10" memory-index="3+1" listen-slot="0"/>)",
         "m: memory-index 4 names no declared sample memory"},
        {R"(<sample-granular-visualizer title="m" w="10" h="10" memory-index="2" listen-slot="0"/>)",
         "m: memory-index 2 names no declared sample memory"},
        {R"(<grid-sample-map title="m" w="10" h="10" memory-index="3"/>)",
         "Attribute (listen-slot) required not defined"},
    };
    for (const auto& c : cases) {
        NewSynthBuilder();
        EXPECT_FALSE(BuildWithSlots(3, c.element)) << c.element;
        EXPECT_NE(Error().find(c.message), std::string::npos) << c.element << "\n" << Error();
    }
}

// Names are whole and case-sensitive: another spelling is not a synth
// screen and goes to the effect creator, which makes its own screens.
TEST_F(CreatorTest, NamesTheCreatorDoesNotKnowGoToTheEffectScreens)
{
    Korvane::XmlDocument doc(R"(<e title="x" param="NoSuchParam"/>)", false, "e");
    for (const char* name : {"Grid-Sample-Map", "grid-sample-map ", "ARP-KEYBOARD", "polyr-seq", ""}) {
        // A map would have failed for its missing memory-index.
        EXPECT_EQ(CreateSynthComponent(doc.mRoot, name, "x", builder->GetShared()), nullptr) << name;
    }
    // The effect creator's own check answers for its screen.
    Korvane::XmlDocument reverb(R"(<reverbscreen title="r"/>)", false, "reverbscreen");
    try {
        std::unique_ptr<SmartComponent> screen(
            CreateSynthComponent(reverb.mRoot, "reverbscreen", "r", builder->GetShared()));
        ADD_FAILURE() << "a reverb screen without its parameters is refused";
    } catch (const Korvane::CException& e) {
        EXPECT_NE(std::string(e.what()).find("reverbscreen should declare 4 parameter"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace CreatorTest
