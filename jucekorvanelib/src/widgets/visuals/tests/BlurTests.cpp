// The blurred snapshot of a sliding page, drawn by the view's OpenGL pass on
// Mesa and read back: the passes and their sizes, the picture's orientation
// and softened edge, the children hidden while it shows, and its GL objects
// across closed and reopened editors.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "GLReadBack.h"
#include "testsupport/Artefacts.h"
#include "jucekorvanelib/actions/BlurableComponent.h"

namespace VisualsTest::Blur {
namespace {

using Korvane::JuceKorvaneLib::BlurableComponent;
using Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent;

constexpr int kW = 120, kH = 80;

// Left half white, right half black, with a red band along the top.
class Pattern : public SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    void PaintContent(juce::Graphics& g) override
    {
        g.fillAll(juce::Colours::black);
        g.setColour(juce::Colours::white);
        g.fillRect(0, 0, getWidth() / 2, getHeight());
        g.setColour(juce::Colours::red);
        g.fillRect(0, 0, getWidth(), 10);
    }
};

class BlurTest : public ::testing::Test
{
protected:
    using Page = GLTest::ReadBack<BlurableComponent>;
    void SetUp() override
    {
        WidgetTest::EnsureToolkit();
        if (const std::string why = GLTest::SkipReason(); !why.empty())
            GTEST_SKIP() << why;
        window = std::make_unique<GLTest::Window>(kW, kH, QV_GRAPHICS_RESOURCES);
        page = new Page("page");
        page->setSize(kW, kH);
        pattern = new Pattern("pattern");
        hidden = new SmartComponent("hidden");
        pattern->setBounds(0, 0, kW, kH);
        hidden->setBounds(0, 0, 10, 10);
        page->addAndMakeVisible(pattern);
        page->AddSmartChild(pattern);
        page->addChildComponent(hidden);
        page->AddSmartChild(hidden);
        hidden->setVisible(false);
        window->Add(page, {0, 0, kW, kH});
        window->Open();
        ASSERT_TRUE(GLTest::Window::WaitFrames(page->renders, 1));
    }
    // Pumps until the last frame drawn shows `shown` in its picture, having
    // run `passes` when given (the page keeps the passes of its last blurred
    // frame). Each `shown` tells the state waited for from the one before, so
    // a frame drawn before the change never passes for it. The page repaints
    // on demand, and the frame may be drawn before this is called.
    ::testing::AssertionResult WaitForFrame(const std::function<bool()>& shown,
                                            const std::optional<std::vector<std::string>>& passes = std::nullopt)
    {
        const int seen = page->renders.load();
        if (WidgetTest::PumpUntil([&] { return (!passes || page->GetLastPasses() == *passes) && shown(); }))
            return ::testing::AssertionSuccess();
        std::string names;
        for (const std::string& p : page->GetLastPasses())
            names += " " + p;
        return ::testing::AssertionFailure()
               << "waited for a frame with the picture (and passes) wanted; " << (page->renders.load() - seen)
               << " frames came meanwhile, the last blurred one with the passes:" << names;
    }
    std::unique_ptr<GLTest::Window> window;
    Page* page = nullptr;
    Pattern* pattern = nullptr;
    SmartComponent* hidden = nullptr;
};

TEST_F(BlurTest, AHorizontalBlurShowsTheSnapshotSoftenedAlongX)
{
    // Nothing of its own while idle.
    EXPECT_EQ(page->At(20, 40).getARGB(), 0xff000000u);
    page->SetMotionBlur(8.0f, BlurableComponent::kBlurHorizontal);
    EXPECT_FALSE(pattern->isVisible());
    EXPECT_TRUE(page->HasSnapshot());
    ASSERT_TRUE(WaitForFrame([&] { return page->At(20, 40).getRed() > 240; },
                             std::vector<std::string>{"common/BlurX:blurSize=9"}));
    Korvane::TestSupport::SaveArtefactPng(page->Picture(), "widgets/blurable-horizontal.png");
    // Away from the edge the halves keep their colours; the top band stays on top.
    EXPECT_GT(page->At(20, 40).getRed(), 240);
    EXPECT_GT(page->At(20, 40).getBlue(), 240);
    EXPECT_LT(page->At(100, 40).getRed(), 15);
    const juce::Colour band = page->At(30, kH - 4);
    EXPECT_GT(band.getRed(), 200);
    EXPECT_LT(band.getBlue(), 40);
    // At the edge the blur mixes them.
    const int edge = page->At(kW / 2, 40).getRed();
    EXPECT_GT(edge, 40);
    EXPECT_LT(edge, 215);

    page->ClearMotionBlur();
    EXPECT_TRUE(pattern->isVisible());
    EXPECT_FALSE(hidden->isVisible()) << "a child hidden before the blur comes back hidden";
    EXPECT_TRUE(WaitForFrame([&] { return page->At(20, 40).getARGB() == 0xff000000u; }))
        << "the blurred picture stays on the page after the blur ends";
}

TEST_F(BlurTest, BothAxesTakeTwoPassesThroughTheIntermediateBuffer)
{
    page->SetMotionBlur(8.0f, BlurableComponent::kBlurBoth);
    ASSERT_TRUE(WaitForFrame([&] { return page->At(20, kH - 2).getRed() > 200; },
                             std::vector<std::string>{"common/BlurX:blurSize=5", "common/BlurY:blurSize=9"}));
    Korvane::TestSupport::SaveArtefactPng(page->Picture(), "widgets/blurable-both.png");
    // The band's lower edge softened vertically, right side up.
    EXPECT_GT(page->At(20, kH - 2).getRed(), 200);
    const juce::Colour below = page->At(20, kH - 12);
    EXPECT_GT(below.getGreen(), 40);
    EXPECT_LT(page->At(100, 20).getRed(), 15);
    EXPECT_EQ(page->GetHeldFrameBuffers(), 1);
}

// The intermediate buffer dies with its context: a reopened editor makes a
// new one and draws the blur again.
TEST_F(BlurTest, ReopenedEditorsBlurWithFreshObjects)
{
    page->SetMotionBlur(6.0f, BlurableComponent::kBlurBoth);
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        if (!window->IsOpen())
            window->Open();
        ASSERT_TRUE(WaitForFrame([&] { return page->GetHeldFrameBuffers() == 1 && page->At(20, 40).getRed() > 240; }));
        EXPECT_GT(page->At(20, 40).getRed(), 240);
        EXPECT_LT(page->At(100, 40).getRed(), 15);
        window->Close();
        EXPECT_EQ(page->GetHeldFrameBuffers(), 0);
    }
}

}  // namespace
}  // namespace VisualsTest::Blur
