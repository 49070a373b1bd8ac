// The granular sample view: the grains of the feedback block on the
// listened slot, the peak normalization, the trim, start marker and zoom,
// the loop crossfade, the start drag and the construction checks; drawn on
// Mesa and read back.
#include <cmath>
#include <cstring>
#include <memory>

#include "GLReadBack.h"
#include "OscViewTestSupport.h"
#include "plugincommon/synth/controller/gui/SampleGranularVisualizer.h"
#include "testsupport/Artefacts.h"

namespace OscViewTest {
namespace {

using Korvane::PluginCommon::SampleGranularVisualizer;
using SGV = SampleGranularVisualizer;

constexpr int kGrains = 30;

// A grain block: the count as written, then the slots and the positions
// (the first 20 of each).
std::string GrainBlock(uint32_t count, const std::vector<float>& slots, const std::vector<float>& positions)
{
    std::string bytes(164, '\0');
    std::memcpy(bytes.data(), &count, 4);
    for (std::size_t i = 0; i < std::min<std::size_t>(20, slots.size()); ++i)
        std::memcpy(bytes.data() + 4 + 4 * i, &slots[i], 4);
    for (std::size_t i = 0; i < std::min<std::size_t>(20, positions.size()); ++i)
        std::memcpy(bytes.data() + 84 + 4 * i, &positions[i], 4);
    return bytes;
}

class GranularTest : public OscViewFixture
{
protected:
    void SetUp() override
    {
        OscViewFixture::SetUp();
        // a square wave of peak 0.5, and a silent sample
        LoadSample(0, 4800, 48000, 1, [](uint64_t i, int) { return i % 2 == 0 ? 0.5f : -0.5f; });
        LoadSample(1, 4800, 48000, 1, [](uint64_t, int) { return 0.0005f; });
    }
    std::unique_ptr<SGV> Make(uint64_t slot = 0)
    {
        std::vector<std::pair<std::string, int>> named;
        for (std::size_t i = 0; i < SGV::ExpectedNames().size(); ++i)
            named.push_back({SGV::ExpectedNames()[i], kGrains + static_cast<int>(i)});
        auto list = Params(named);
        P(Id(SGV::kGrainsFeedback)).dataSize = 164;
        P(Id(SGV::kEditMode)).nbValues = 3;
        P(Id(SGV::kDisplayedSlot)).nbValues = 3;
        auto v = std::make_unique<SGV>("sg", Memory(), slot, &generator, list);
        v->setSize(400, 100);
        v->OnSampleChanged(slot);
        return v;
    }
    static int Id(std::size_t position) { return kGrains + static_cast<int>(position); }
    void SetGrains(SGV& v, const std::string& block)
    {
        P(Id(SGV::kGrainsFeedback)).data = block;
        v.UpdateViewFromModel(Id(SGV::kGrainsFeedback));
        v.UpdateDrawingData();
    }
};

TEST_F(GranularTest, GrainsOfTheListenedSlotStrictlyInsideTheViewAreShown)
{
    auto v = Make(0);
    SetGrains(*v, GrainBlock(3, {0, 1, 0}, {0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(v->GetGrainXs(), (std::vector<float>{100.0f, 300.0f}));
    // at the ends of the view: none
    SetGrains(*v, GrainBlock(2, {0, 0}, {0.0f, 1.0f}));
    EXPECT_TRUE(v->GetGrainXs().empty());
    // listening to every slot: no grain matches
    auto all = Make(Korvane::JuceKorvaneLib::MultiSampleMemory::kAllSlots);
    SetGrains(*all, GrainBlock(3, {0, 1, 0}, {0.25f, 0.5f, 0.75f}));
    EXPECT_TRUE(all->GetGrainXs().empty());
}

TEST_F(GranularTest, ACountAboveTwentyTakesTheFirstTwentyGrains)
{
    auto v = Make(0);
    std::vector<float> slots(20, 0.0f), positions;
    for (int i = 0; i < 20; ++i)
        positions.push_back(0.02f + 0.04f * static_cast<float>(i));
    for (const uint32_t count : {21u, 100u, 0xffffffffu}) {
        SCOPED_TRACE(count);
        SetGrains(*v, GrainBlock(count, slots, positions));
        EXPECT_EQ(v->GetGrainCount(), 20u);
        ASSERT_EQ(v->GetGrainXs().size(), 20u);
        EXPECT_FLOAT_EQ(v->GetGrainXs().back(), (0.02f + 0.04f * 19.0f) * 400.0f);
    }
    // a block shorter than its layout carries no grain
    SetGrains(*v, GrainBlock(3, {0, 0, 0}, {0.1f, 0.2f, 0.3f}).substr(0, 100));
    EXPECT_EQ(v->GetGrainCount(), 0u);
    EXPECT_TRUE(v->GetGrainXs().empty());
}

TEST_F(GranularTest, ASampleIsNormalizedToItsPeakUnlessSilent)
{
    auto loud = Make(0);
    EXPECT_FLOAT_EQ(loud->GetGain(), 2.0f);
    loud->ComputeColumns();
    float top = 0.0f;
    for (const auto& c : loud->GetColumns(0))
        top = std::max(top, c.maximum);
    EXPECT_NEAR(top, 1.0f, 1e-5f);
    auto quiet = Make(1);
    EXPECT_FLOAT_EQ(quiet->GetGain(), 1.0f);
}

TEST_F(GranularTest, TheStartMarkerSitsInTheTrimRangeMirroredWhenReversed)
{
    auto v = Make(0);
    struct Case
    {
        float trimStart, trimEnd, start;
        bool reverse;
        float x;
    };
    // the view follows the trim range (edit-mode 0)
    const std::vector<Case> cases{{0.0f, 1.0f, 0.25f, false, 100.0f}, {0.0f, 1.0f, 0.25f, true, 300.0f},
                                  {0.2f, 0.6f, 0.25f, true, 300.0f},  {0.2f, 0.6f, 0.0f, false, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Set(*v, Id(SGV::kTrimStart), c.trimStart);
        Set(*v, Id(SGV::kTrimEnd), c.trimEnd);
        Set(*v, Id(SGV::kReverse), c.reverse ? 1.0f : 0.0f);
        Set(*v, Id(SGV::kStartPos), c.start);
        v->UpdateDrawingData();
        EXPECT_NEAR(v->GetZoomStart(), c.trimStart, 1e-6);
        EXPECT_NEAR(v->GetStartMarkerX(), c.x, 1e-3f);
        EXPECT_NEAR(v->GetTrimRect().getWidth(), 400.0f, 1e-3f);
    }
    // in edit-mode 1 the zoom stays while the trim range moves
    Set(*v, Id(SGV::kEditMode), 0.5f);
    Set(*v, Id(SGV::kTrimStart), 0.5f);
    v->UpdateDrawingData();
    EXPECT_NEAR(v->GetZoomStart(), 0.2, 1e-6);
    EXPECT_NEAR(v->GetTrimRect().getX(), 300.0f, 1e-3f);
    EXPECT_NEAR(v->GetTrimRect().getWidth(), 100.0f, 1e-3f);
}

TEST_F(GranularTest, TheCrossfadeRampsByLoopMode)
{
    auto v = Make(0);
    Set(*v, Id(SGV::kLoopStart), 0.4f);
    Set(*v, Id(SGV::kLoopEnd), 0.6f);
    Set(*v, Id(SGV::kLoopCrossfade), 0.5f);  // 0.1 of the sample
    Set(*v, Id(SGV::kLoopOn), 1.0f);
    struct Case
    {
        bool mode, reverse;
        std::vector<float> xs;
    };
    // the ramps are the crossfade width on both sides of the region
    const std::vector<Case> cases{{false, false, {120.0f, 160.0f, 200.0f, 240.0f}},
                                  {false, true, {160.0f, 200.0f, 240.0f, 280.0f}},
                                  {true, false, {120.0f, 160.0f, 240.0f, 280.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + std::to_string(c.reverse));
        Set(*v, Id(SGV::kLoopMode), c.mode ? 1.0f : 0.0f);
        Set(*v, Id(SGV::kReverse), c.reverse ? 1.0f : 0.0f);
        v->UpdateDrawingData();
        ASSERT_EQ(v->GetCrossfade().size(), 4u);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(v->GetCrossfade()[i].x, c.xs[i], 1e-3f) << i;
        EXPECT_NEAR(v->GetLoopRect().getX(), 160.0f, 1e-3f);
        EXPECT_NEAR(v->GetLoopRect().getWidth(), 80.0f, 1e-3f);
    }
}

TEST_F(GranularTest, SixHundredPixelsMoveTheStartOverTheWholeViewReversedTheOtherWay)
{
    auto v = Make(0);
    P(Id(SGV::kStartPosCont)).value = 0.5f;
    v->mouseDown(SliderTest::Mouse(*v, 100, 50));
    v->mouseDrag(SliderTest::Mouse(*v, 400, 50));
    EXPECT_NEAR(P(Id(SGV::kStartPosCont)).value, 1.0f, 1e-6f);
    v->mouseDrag(SliderTest::Mouse(*v, 100, 50));
    EXPECT_NEAR(P(Id(SGV::kStartPosCont)).value, 0.5f, 1e-6f);
    Set(*v, Id(SGV::kReverse), 1.0f);
    v->mouseDrag(SliderTest::Mouse(*v, 160, 50));
    EXPECT_NEAR(P(Id(SGV::kStartPosCont)).value, 0.4f, 1e-6f);
    v->mouseUp(SliderTest::Mouse(*v, 160, 50));
}

TEST_F(GranularTest, TheFeedbackAndTheViewsAreChecked)
{
    auto list = Params({{"grains-feedback", 70}});
    P(70).dataSize = 100;
    EXPECT_EQ(WidgetTest::ErrorOf([&] { SGV("sg", Memory(), 0, &generator, list); }),
              "SGSampleView : Grain Feedback param is not a data of valid size.");
    auto views = Params({{"edit-mode", 71}});
    P(71).nbValues = 2;
    EXPECT_EQ(WidgetTest::ErrorOf([&] { SGV("sg", Memory(), 0, &generator, views); }),
              "SGSampleView : invalid nb of views.");
    // Each error names its place.
    const auto whole = [&](const auto& bound) {
        try {
            SGV("sg", Memory(), 0, &generator, bound);
        } catch (const Korvane::CException& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(whole(list), "SGSampleView : Grain Feedback param is not a data of valid size.(SampleGranularVisualizer:25)");
    EXPECT_EQ(whole(views), "SGSampleView : invalid nb of views.(SampleGranularVisualizer:30)");
}

// Drawn: the square wave of peak 0.5 fills the whole band between the 5 %
// margins; a grain shows as a stripe of the marker colour inside it.
TEST_F(GranularTest, ThePeakIsDrawnAtFullHeightWithItsGrains)
{
    const std::string skip = GLTest::SkipReason();
    if (!skip.empty())
        GTEST_SKIP() << skip;
    GLTest::Window window(400, 100, QV_GRAPHICS_RESOURCES);
    std::vector<std::pair<std::string, int>> named{{"grains-feedback", 80}, {"trim-start", 81}, {"trim-end", 82}};
    auto list = Params(named);
    P(80).dataSize = 164;
    P(82).value = 1.0f;
    auto* v = new GLTest::ReadBack<SGV>("sg", Memory(), 0, &generator, list);
    v->GetCurveColour().SetColour(juce::Colour(0xff20c0ffu));
    v->SetMarkerColourAttribute(juce::Colour(0xffff3000u));
    window.Add(v, {0, 0, 400, 100});
    v->OnSampleChanged(0);
    P(80).data = GrainBlock(1, {0}, {0.5f});
    v->UpdateViewFromModel(80);
    window.Open();
    ASSERT_TRUE(WidgetTest::PumpUntil([&] {
        v->TriggerOpenGLRepaint();
        return v->renders.load() >= 2;
    }));
    Korvane::TestSupport::SaveArtefactPng(v->Picture(), "widgets/sample_granular_peak_grain.png");
    // full height: 0.5 scaled to 1 reaches y = 95 - 1
    EXPECT_GT(v->At(50, 93).getBlue(), 200) << v->At(50, 93).toString();
    EXPECT_GT(v->At(50, 7).getBlue(), 200) << v->At(50, 7).toString();
    EXPECT_LT(v->At(50, 98).getBlue(), 10) << v->At(50, 98).toString();
    // the grain stripe at x = 200 inside the waveform
    EXPECT_GT(v->At(200, 80).getRed(), 200) << v->At(200, 80).toString();
    EXPECT_LT(v->At(200, 98).getRed(), 10) << v->At(200, 98).toString();
}

// Drawn: the loop region in its faint colour, hidden while granular is on
// unless the edit mode is the loop's (step 1), where it is brighter.
TEST_F(GranularTest, TheLoopIsHiddenInGranularModeOutsideItsEditMode)
{
    const std::string skip = GLTest::SkipReason();
    if (!skip.empty())
        GTEST_SKIP() << skip;
    struct Case
    {
        bool granular;
        float editMode;
        int level;  // of the loop colour, out of 255
    };
    // Without crossfade the crossfade's quad covers the loop rectangle: the
    // region is drawn twice, 0.03 and 0.05 of white giving about 16 and 25.
    const Case cases[] = {{false, 0.0f, 16}, {true, 0.0f, 0}, {true, 0.5f, 25}, {false, 0.5f, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.granular) + " " + std::to_string(c.editMode));
        GLTest::Window window(400, 100, QV_GRAPHICS_RESOURCES);
        std::vector<std::pair<std::string, int>> named;
        for (std::size_t i = 0; i < SGV::ExpectedNames().size(); ++i)
            named.push_back({SGV::ExpectedNames()[i], 90 + static_cast<int>(i)});
        auto list = Params(named);
        P(90 + static_cast<int>(SGV::kGrainsFeedback)).dataSize = 164;
        P(90 + static_cast<int>(SGV::kEditMode)).nbValues = 3;
        auto* v = new GLTest::ReadBack<SGV>("sg", Memory(), 1, &generator, list);
        v->SetLoopColourAttribute(juce::Colour(0xffffffffu));
        window.Add(v, {0, 0, 400, 100});
        v->OnSampleChanged(1);
        auto set = [&](std::size_t position, float value) { Set(*v, 90 + static_cast<int>(position), value); };
        set(SGV::kTrimEnd, 1.0f);
        set(SGV::kLoopStart, 0.25f);
        set(SGV::kLoopEnd, 0.75f);
        set(SGV::kLoopOn, 1.0f);
        set(SGV::kGranularOn, c.granular ? 1.0f : 0.0f);
        set(SGV::kEditMode, c.editMode);
        window.Open();
        ASSERT_TRUE(WidgetTest::PumpUntil([&] {
            v->TriggerOpenGLRepaint();
            return v->renders.load() >= 2;
        }));
        if (c.granular && c.editMode > 0.0f)
            Korvane::TestSupport::SaveArtefactPng(v->Picture(), "widgets/sample_granular_loop_edit.png");
        // inside the loop, above the thin waveform; outside it nothing
        EXPECT_NEAR(v->At(200, 90).getRed(), c.level, 2) << v->At(200, 90).toString();
        EXPECT_LT(v->At(50, 90).getRed(), 2) << v->At(50, 90).toString();
    }
}

}  // namespace
}  // namespace OscViewTest
