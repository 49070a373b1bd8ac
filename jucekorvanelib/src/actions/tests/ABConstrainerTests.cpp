// The unison and polyphony constrainer and the envelope panel manager.
#include <gtest/gtest.h>

#include "ABTestSupport.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetLoader.h"
#include "jucekorvanelib/actions/MsegPanelManager.h"
#include "jucekorvanelib/actions/UnisonPolyConstrainer.h"

namespace ABTest {
namespace {

// Lets a test decide through a plain flag whether a preset counts as loading.
class LoadingPresetManager : public Korvane::JuceKorvaneLib::IPresetManager
{
public:
    LoadingPresetManager() : IPresetManager(nullptr) {}
    bool IsPresetLoading() override { return loading; }
    bool loading = false;
};

// Turns a list position into the 0 to 1 value of a discrete parameter, such as position 8 of 10
// items into 8/9. The count must be at least 2, since count - 1 is the divisor. Tests compare the
// results exactly, which holds when the constrainer's value comes out as the same float.
float Index(int i, int count)
{
    return static_cast<float>(i) / static_cast<float>(count - 1);
}

const std::string kRoles = Params({"PolyMode", "UnisonVoices", "Polyphony", "Unison"});

class ConstrainerTest : public ABFixture
{
protected:
    void SetUp() override
    {
        ABFixture::SetUp();
        model.Add(10, "PolyMode").items = {"Off", "On"};
        model.Add(11, "UnisonVoices").items = {"1", "2", "4", "8"};
        // Positions and voice counts part ways after eight: position 7 is 8 voices, 8 is 16 and 9
        // is 32.
        model.Add(12, "Polyphony").items = {"1", "2", "3", "4", "5", "6", "7", "8", "16", "32"};
        model.Add(13, "Unison").items = {"Off", "On"};
        builder->GetShared().mPresetManager = &presets;
    }
    UnisonPolyConstrainer* BuildConstrainer(const std::string& extra = {})
    {
        EXPECT_TRUE(BuildWith("", "<unisonpolyconstrainer title=\"upc\" " + extra + ">" + kRoles +
                                      "</unisonpolyconstrainer>"))
            << Message();
        auto* c = Action<UnisonPolyConstrainer>("upc");
        // Connected after the build, so only later changes are recorded. The map keeps the last
        // state per position, and a 0 marks an item as enabled again.
        if (c != nullptr)
            c->mDisableItem.connect([this](int index, int disabled) { disabledItems[index] = disabled; });
        return c;
    }
    std::vector<int> Disabled() const
    {
        std::vector<int> out;
        for (const auto& [index, disabled] : disabledItems)
            if (disabled != 0)
                out.push_back(index);
        return out;
    }

    LoadingPresetManager presets;
    std::map<int, int> disabledItems;
};

TEST_F(ConstrainerTest, FourUnisonVoicesLimitPolyphonyToEightAndUnisonOffRestoresSixteen)
{
    UnisonPolyConstrainer* upc = BuildConstrainer();
    ASSERT_NE(nullptr, upc);
    // Chosen before the limit applies, so 16 is what gets saved for later.
    model.Set(12, Index(8, 10));  // 16 voices
    model.Set(10, 1.0f);          // poly mode on
    // The highest count, 32, is divided by the 4 voices: 32 / 4 = 8, at position 7, which leaves
    // 16 and 32 disabled.
    model.Set(11, Index(2, 4));   // 4 unison voices
    EXPECT_EQ(Index(7, 10), model.Get(12).value);
    EXPECT_EQ(8, upc->GetCurrentPoly());
    EXPECT_EQ(16, upc->GetSavedPoly());
    EXPECT_EQ((std::vector<int>{8, 9}), Disabled());

    // One voice lifts the limit to 32, so the saved 16 comes back and the items are enabled.
    model.Set(11, 0.0f);  // unison voices back to 1
    EXPECT_EQ(Index(8, 10), model.Get(12).value);
    EXPECT_EQ(16, upc->GetCurrentPoly());
    EXPECT_TRUE(Disabled().empty());
}

TEST_F(ConstrainerTest, WhileAPresetLoadsUnisonChangesNothing)
{
    ASSERT_NE(nullptr, BuildConstrainer());
    model.Set(12, Index(8, 10));
    model.Set(10, 1.0f);
    model.Set(11, Index(2, 4));
    ASSERT_EQ(Index(7, 10), model.Get(12).value);
    // Drops what the limit of 8 recorded, so an empty map later proves that no signal came.
    disabledItems.clear();
    presets.loading = true;
    model.Set(11, 0.0f);
    EXPECT_EQ(Index(7, 10), model.Get(12).value);
    EXPECT_TRUE(disabledItems.empty()) << "no constraint pass while loading";
}

TEST_F(ConstrainerTest, UnisonChangeConstrainsEvenWithPolyModeOff)
{
    UnisonPolyConstrainer* upc = BuildConstrainer();
    ASSERT_NE(nullptr, upc);
    model.Set(12, Index(9, 10));  // 32, poly mode never reported
    model.Set(11, Index(1, 4));   // 2 unison voices
    // The limit is 32 / 2 = 16 although PolyMode has kept its initial 0.
    EXPECT_EQ(16, upc->GetCurrentPoly());
    EXPECT_EQ(Index(8, 10), model.Get(12).value);
}

TEST_F(ConstrainerTest, LimitFollowsTheUnisonVoiceCount)
{
    // polyIndex is the position polyphony falls to from 32, and disabled holds the positions above
    // it. With unisonIndex 3, 8 voices leave 32 / 8 = 4, found at position 3, so 4 to 9 are
    // disabled.
    struct Case
    {
        int unisonIndex;
        int polyIndex;
        std::vector<int> disabled;
    };
    const Case cases[] = {
        {1, 8, {9}},                  // 2 voices: limit 16
        {2, 7, {8, 9}},               // 4 voices: limit 8
        {3, 3, {4, 5, 6, 7, 8, 9}},   // 8 voices: limit 4
    };
    for (const Case& c : cases) {
        NewABBuilder();
        // A new builder has shared data of its own, so the preset manager is set again.
        builder->GetShared().mPresetManager = &presets;
        disabledItems.clear();
        ASSERT_NE(nullptr, BuildConstrainer());
        model.Set(12, Index(9, 10));
        model.Set(10, 1.0f);
        model.Set(11, Index(c.unisonIndex, 4));
        EXPECT_EQ(Index(c.polyIndex, 10), model.Get(12).value) << c.unisonIndex;
        EXPECT_EQ(c.disabled, Disabled()) << c.unisonIndex;
        // The model outlives the builder; without this the next case would start with the previous
        // voice count still set.
        model.Set(11, 0.0f);
    }
}

TEST_F(ConstrainerTest, OwnPolyListIsSortedAndSkipsEmptyItems)
{
    UnisonPolyConstrainer* upc = BuildConstrainer(R"(poly-voices="12,6,,3")");
    ASSERT_NE(nullptr, upc);
    EXPECT_EQ((std::vector<int32_t>{3, 6, 12}), upc->GetPolyList());
    // Matches the list given in the attribute, so that 1.0 means 12 and 0.0 means 3.
    model.Get(12).items = {"3", "6", "12"};
    model.Set(12, 1.0f);
    model.Set(10, 1.0f);
    model.Set(11, Index(2, 4));  // limit 12 / 4 = 3
    EXPECT_EQ(0.0f, model.Get(12).value);
    EXPECT_EQ((std::vector<int>{1, 2}), Disabled());
}

TEST_F(ConstrainerTest, InvalidUnisonVoiceListsFailTheBuild)
{
    struct Case
    {
        std::vector<std::string> items;
        const char* message;
    };
    // The empty list in the last case makes the parameter's controller report itself as not
    // discrete.
    const Case cases[] = {
        {{"1", "two"},
         "[UnisonPolyConstrainer] Error converting unison voices parameter list to number, ensure strings can be cast "
         "to integers."},
        {{"0", "2"}, "[UnisonPolyConstrainer] Unison voices must be at least 1, found: 0."},
        {{}, "[UnisonPolyConstrainer] Unison voices parameter must be discrete."},
    };
    for (const Case& c : cases) {
        NewABBuilder();
        model.Get(11).items = c.items;
        EXPECT_FALSE(BuildWith("", std::string("<unisonpolyconstrainer title=\"upc\">") + kRoles +
                                       "</unisonpolyconstrainer>"));
        EXPECT_EQ(c.message, Message());
    }
}

class PanelTest : public ABFixture
{
protected:
    void SetUp() override
    {
        ABFixture::SetUp();
        // None takes position 0, so envelope n is at position n, and Index(2, 4) selects the
        // second.
        model.Add(20, "EnvSelect").items = {"None", "Env1", "Env2", "Env3"};
        model.Add(21, "Env1Switch").items = {"Off", "On"};
        model.Add(22, "Env2Switch").items = {"Off", "On"};
        model.Add(23, "Env3Switch").items = {"Off", "On"};
    }
    // Passes the components in the first argument and the manager that refers to them by name in
    // the second. params defaults to the selector followed by one switch for each of the three
    // envelopes.
    bool BuildPanels(const std::string& children,
                     const std::vector<std::string>& params = {"EnvSelect", "Env1Switch", "Env2Switch", "Env3Switch"})
    {
        return BuildWith(R"(<smartcomponent title="p0" x="0" y="0" w="10" h="10"/><smartcomponent title="p1" x="0" y="0" w="10" h="10"/>
                            <smartcomponent title="s0" x="0" y="0" w="10" h="10"/><smartcomponent title="s1" x="0" y="0" w="10" h="10"/>)",
                         R"(<msegpanelmanager title="mseg" nb-envs="3">)" + Params(params) + children +
                             "</msegpanelmanager>");
    }
    bool Shown(const char* name) const { return Comp(name)->isVisible(); }
};

TEST_F(PanelTest, SelectedEnvelopeSwitchChoosesThePanel)
{
    ASSERT_TRUE(BuildPanels(R"(<panel name="p0"/><panel name="p1"/><presets name="s0"/><presets name="s1"/>)"))
        << Message();
    // The switch is on before its envelope is selected, so the selection alone has to bring up p1.
    model.Set(22, 1.0f);
    model.Set(20, Index(2, 4));  // envelope 2
    EXPECT_FALSE(Shown("p0"));
    EXPECT_TRUE(Shown("p1"));
    EXPECT_FALSE(Shown("s0"));
    EXPECT_TRUE(Shown("s1"));
    model.Set(21, 1.0f);  // envelope 1's switch: not the selected one
    model.Set(21, 0.0f);
    EXPECT_TRUE(Shown("p1"));
    model.Set(22, 0.0f);
    EXPECT_TRUE(Shown("p0"));
    EXPECT_FALSE(Shown("p1"));
}

TEST_F(PanelTest, OnePanelNeverChanges)
{
    ASSERT_TRUE(BuildPanels(R"(<panel name="p0"/>)")) << Message();
    // Hidden by hand, so that an attempt by the manager to show its only panel would be seen.
    Comp("p0")->setVisible(false);
    model.Set(20, Index(1, 4));
    model.Set(21, 1.0f);
    model.Set(21, 0.0f);
    EXPECT_FALSE(Shown("p0"));
}

TEST_F(PanelTest, DescriptionErrors)
{
    const std::vector<std::string> kEnvs = {"EnvSelect", "Env1Switch", "Env2Switch", "Env3Switch"};
    struct Case
    {
        std::string children;
        std::vector<std::string> params;
        const char* message;
    };
    // The expected count is nb-envs plus the selector, 3 + 1 = 4. The element that names a
    // component decides its role, so s0 counts as a third panel here and p0 as one of the presets.
    const Case cases[] = {
        {"", {"EnvSelect", "Env1Switch", "Env2Switch"},
         "[Envelope Panel Manager] Wrong number of parameters, expected : 4, actual : 3"},
        {R"(<panel name="nothing"/>)", kEnvs,
         "[Mseg Panel Manager] Component nothing does not exist."},
        {R"(<panel name="p0"/><panel name="p1"/><panel name="s0"/>)", kEnvs,
         "[Envelope Panel Manager] Trying to have more than 2 panels."},
        {R"(<presets name="p0"/><presets name="p1"/><presets name="s0"/>)", kEnvs,
         "[Envelope Panel Manager] Trying to have more than 2 presets."},
    };
    for (const Case& c : cases) {
        NewABBuilder();
        EXPECT_FALSE(BuildPanels(c.children, c.params));
        EXPECT_EQ(c.message, Message());
    }
}

}  // namespace
}  // namespace ABTest
