// The poly visualizer listener: values per preset type from the preference
// file, audio mappings, glides driven by a hand-moved clock, and the file of
// visual parameters written for the current preset.
#include <fstream>

#include "ActionTestSupport.h"
#include "jucekorvanelib/Preset/PresetLoader.h"
#include "jucekorvanelib/actions/PolyVisualizerListener.h"

namespace ActionTest {
namespace {

// Hands the listener whatever preset the test last put in `current`. GetCurrentPresetData returns
// a copy, so an edit to `current` shows only at the next read.
class TestPresetManager : public IPresetManager
{
public:
    TestPresetManager() : IPresetManager(nullptr) {}
    PresetData GetCurrentPresetData() override { return current; }
    PresetData current;
};

// The gaps matter as much as the entries: "Lead" and "Other" are absent and so fall back to
// "Default", and "Pad" gives no value for Glow. Only the Reso mapping has a range, so Cutoff
// counts with its plain value.
const char* kPreferences = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <exclude-from-transitions><child visu-param="Glow"/></exclude-from-transitions>
  <visualizer-params-config>
    <preset-type name="Default"><child visu-param="Size" value="0.25"/><child visu-param="Glow" value="0.5"/></preset-type>
    <preset-type name="Pad"><child visu-param="Size" value="0.75"/></preset-type>
  </visualizer-params-config>
  <audio-mapping>
    <preset-type name="Pad">
      <child visu-param="Size" audio-param="Cutoff"/>
      <child visu-param="Size" audio-param="Reso" min-value="0" max-value="0.2"/>
    </preset-type>
  </audio-mapping>
</rootnode>)";

class PolyVisualizerTest : public ActionFixture
{
protected:
    void SetUp() override
    {
        ActionFixture::SetUp();
        Params();
    }
    void Params()
    {
        // The names must match those in kPreferences and the ids those passed to Value and
        // UpdateViewFromModel. All start at 0, so a nonzero reading shows that something was
        // written.
        builder->AddParam(1, "Size", {}, 0.0f);
        builder->AddParam(2, "Glow", {}, 0.0f);
        builder->AddParam(3, "Cutoff", {}, 0.0f);
        builder->AddParam(4, "Reso", {}, 0.0f);
        // Has to be set before BuildListener, since the tests expect the preset type to be known
        // as soon as the build returns.
        builder->GetShared().mPresetManager = &presets;
    }
    // Returns nullptr when the build fails, so callers assert on the result before using it. The
    // default element binds all four parameters.
    PolyVisualizerListener* BuildListener(const std::string& element = R"(<poly_visualizer_listener title="v">
            <multiple_params param="Size"/><multiple_params param="Glow"/>
            <multiple_params param="Cutoff"/><multiple_params param="Reso"/></poly_visualizer_listener>)")
    {
        if (!BuildWith("", element))
            return nullptr;
        return Action<PolyVisualizerListener>("v");
    }
    float Value(int id) { return builder->params[id].value; }
    TestPresetManager presets;
};

TEST_F(PolyVisualizerTest, PresetTypesApplyTheirValuesWithTheDefaultAsFallback)
{
    folder->Write("polyvisualizer-pref.xml", kPreferences);
    presets.current.mId.mType = "Lead";
    // Opened before the build because the message about the missing file is logged during it.
    WidgetTest::LogCapture log({PolyVisualizerListener::kLogChannel});
    auto* v = BuildListener();
    ASSERT_NE(v, nullptr) << Error();
    EXPECT_EQ(v->GetCurrentType(), "Lead");
    EXPECT_FLOAT_EQ(Value(1), 0.25f);  // "Lead" has no entry: "Default"
    EXPECT_FLOAT_EQ(Value(2), 0.5f);
    // The skin's file is missing: said after where it was found missing.
    EXPECT_TRUE(log.Contains("PolyVisualizerListener.cpp:"));
    EXPECT_TRUE(log.Contains("[LoadConfig]  Error on opening XML file : filename = "));
    presets.current.mId.mType = "Pad";
    // Changing `presets.current` notifies nobody; this call makes the listener read the type
    // again. The new value is there at once, without a glide.
    v->OnCurrentPresetChanged();
    EXPECT_EQ(v->GetCurrentType(), "Pad");
    EXPECT_FLOAT_EQ(Value(1), 0.75f);
}

TEST_F(PolyVisualizerTest, AudioMappingsAddTheMeanOfTheirContributions)
{
    folder->Write("polyvisualizer-pref.xml", kPreferences);
    presets.current.mId.mType = "Pad";
    auto* v = BuildListener();
    ASSERT_NE(v, nullptr) << Error();
    builder->params[3].value = 0.4f;
    builder->params[4].value = 0.5f;
    // One call for Cutoff is enough to bring in Reso as well: the contributions are 0.4 and 0.1,
    // their mean is 0.25, and Size becomes 1.0.
    v->UpdateViewFromModel(3);
    // 0.75 + (0.4 + (0 + 0.2 x 0.5)) / 2
    EXPECT_NEAR(Value(1), 0.75f + 0.25f, 1e-6f);
    // Drops the writes of the previous step, so that the check below sees only what the call for
    // Glow causes.
    builder->params[1].guiWrites.clear();
    v->UpdateViewFromModel(2);  // not an audio parameter of the mappings
    EXPECT_TRUE(builder->params[1].guiWrites.empty());
}

TEST_F(PolyVisualizerTest, GlidesFollowTheSmoothStepAndEndOnTheTarget)
{
    ManualClock clock;
    folder->Write("polyvisualizer-pref.xml", kPreferences);
    presets.current.mId.mType = "Pad";
    auto* v = BuildListener();
    ASSERT_NE(v, nullptr) << Error();
    presets.current.mId.mType = "Other";
    v->UpdatePresetType();
    // Passing true asks for a glide. UpdatePresetType must come first, or the type would still be
    // "Pad" and Size already on its target.
    v->ApplyPresetType(true);  // "Default": Size glides 0.75 -> 0.25, Glow is excluded
    // An assertion that stops the test, because the next line takes element 0.
    ASSERT_EQ(v->GetAnimators().size(), 1u);
    ValueAnimator& animator = *v->GetAnimators()[0];
    EXPECT_EQ(animator.getTimerInterval(), ValueAnimator::kIntervalMs);
    // At the midpoint the smooth step gives 3 x 0.25 - 2 x 0.125 = 0.5, so Size is 0.75 - 0.5 x
    // 0.5 = 0.5. The callback is called by hand, so no running message loop is needed.
    clock.Advance(375);
    animator.timerCallback();
    EXPECT_NEAR(Value(1), 0.5f, 1e-6f);
    // 775 ms in total, past the end of the glide: the value must stop on the target and not
    // overshoot, and the timer must stop itself.
    clock.Advance(400);
    animator.timerCallback();
    EXPECT_FLOAT_EQ(Value(1), 0.25f);
    EXPECT_FALSE(animator.isTimerRunning());
    v->ApplyPresetType(true);  // already on target: no new glide
    // The finished animator stays in the list, so the count is still 1 and not 0.
    EXPECT_EQ(v->GetAnimators().size(), 1u);
}

TEST_F(PolyVisualizerTest, SavedFileStaysInsideTheResourcesFolder)
{
    presets.current.mId.mName = "../../evil/name";
    presets.current.mId.mType = "Pad";
    auto* v = BuildListener();
    ASSERT_NE(v, nullptr) << Error();
    // Set after the build, so the file must hold the current value, written with six decimals.
    builder->params[1].value = 0.5f;
    WidgetTest::LogCapture log({PolyVisualizerListener::kLogChannel});
    // The method is called through its name. A true result does not mean that the file was
    // written: AFailedSaveIsLogged gets true as well.
    ASSERT_TRUE(Invoke<void()>(*v, "SaveCurrentParametersToXml"));
    EXPECT_FALSE(log.Contains("Cannot")) << (log.lines.empty() ? "" : log.lines[0]);
    int written = 0;
    // The file name made from such a preset name is not fixed here, so the folder is searched.
    // This test writes no preference file, which would be counted too.
    for (const auto& entry : std::filesystem::directory_iterator(folder->Path()))
        if (entry.path().extension() == ".xml" && entry.path().filename() != "main_gui.xml") {
            ++written;
            std::ifstream in(entry.path());
            // The extra parentheses around the first iterator keep the line from being parsed as a
            // function declaration.
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_NE(text.find(R"(<child visu-param="Size" value="0.500000"/>)"), std::string::npos) << text;
            EXPECT_NE(text.find(R"(<preset-type name="Pad">)"), std::string::npos) << text;
        }
    // Also catches the case of no file at all, where the checks inside the loop would never run.
    EXPECT_EQ(written, 1);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder->Path()) / ".." / "evil"));
}

// A file that cannot be written is logged, and nothing is left in its place
// (a folder of that name stands where the file would go).
TEST_F(PolyVisualizerTest, AFailedSaveIsLogged)
{
    presets.current.mId.mName = "Blocked";
    presets.current.mId.mType = "Pad";
    auto* v = BuildListener();
    ASSERT_NE(v, nullptr) << Error();
    const auto target = std::filesystem::path(folder->Path()) / "Blocked.xml";
    // Must exist before the save, so that opening the same path for writing fails.
    std::filesystem::create_directory(target);
    WidgetTest::LogCapture log({PolyVisualizerListener::kLogChannel});
    ASSERT_TRUE(Invoke<void()>(*v, "SaveCurrentParametersToXml"));
    EXPECT_TRUE(log.Contains("Cannot write the visual parameters")) << (log.lines.empty() ? "" : log.lines[0]);
    EXPECT_TRUE(std::filesystem::is_directory(target));
}


// The bound parameters are read as every element's parameter list: a
// "multi-param" range over an index, "multiple_params" children grouped in
// "params", or the main "param" alone.
TEST_F(PolyVisualizerTest, TheParametersComeFromARangeOrFromGroupedChildren)
{
    struct Case
    {
        const char* element;
        std::vector<int> ids;
    };
    // In the range case the index replaces PARAM_IDX: 1 and 2 give "Visu1" and "Visu2", which are
    // ids 5 and 6.
    const Case cases[] = {
        {R"(<poly_visualizer_listener title="v" multi-param="VisuPARAM_IDX" param-idx-min="1"
              param-idx-max="2"/>)",
         {5, 6}},
        {R"(<poly_visualizer_listener title="v"><params><multiple_params param="Size"/>
              <multiple_params param="Glow"/></params></poly_visualizer_listener>)",
         {1, 2}},
        {R"(<poly_visualizer_listener title="v" param="Glow"/>)", {2}},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh fixture. The framework has already run SetUp once and runs
        // TearDown at the end, so this order keeps the calls paired.
        TearDown();
        SetUp();
        // Added in every round, because SetUp registers only ids 1 to 4.
        builder->AddParam(5, "Visu1", {}, 0.0f);
        builder->AddParam(6, "Visu2", {}, 0.0f);
        builder->GetShared().mStringConstants["PARAM_IDX"] = "0";
        auto* v = BuildListener(c.element);
        ASSERT_NE(v, nullptr) << c.element << "\n" << Error();
        std::vector<int> bound;
        for (const auto& entry : v->GetEntries())
            bound.push_back(entry.paramId);
        // Compares order as well as content.
        EXPECT_EQ(bound, c.ids) << c.element;
    }
}

}  // namespace
}  // namespace ActionTest
