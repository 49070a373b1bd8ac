// The circular bands viewer in a real editor window on the X display (Xvfb
// with Mesa): drawn by the view's OpenGL pass, read back from the frame
// buffer at the points that matter and saved as PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

#include "SliderTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "jucekorvanelib/widgets/meters/CircularBandsViewer.h"
#include "testsupport/Artefacts.h"

namespace MeterGLTest {
namespace {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;
using namespace juce::gl;

constexpr int kSide = 200;

// A widget reading back what it drew in each pass (bottom row first).
template <class Widget>
class ReadBack : public Widget
{
public:
    using Widget::Widget;
    void RenderOpenGLContent() override
    {
        RootRenderContext* ctx = this->GetRenderContext();
        const auto v = ctx->GetViewportTop();
        glEnable(GL_SCISSOR_TEST);
        glScissor(v.getX(), v.getY(), v.getWidth(), v.getHeight());
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        Widget::RenderOpenGLContent();
        std::vector<juce::uint8> pixels(static_cast<std::size_t>(v.getWidth() * v.getHeight() * 4));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(v.getX(), v.getY(), v.getWidth(), v.getHeight(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        const std::lock_guard<std::mutex> lock(mutex);
        mPixels = std::move(pixels);
        mWidth = v.getWidth();
        mHeight = v.getHeight();
        ++renders;
    }
    juce::Colour At(int x, int y)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const std::size_t i = static_cast<std::size_t>((y * mWidth + x) * 4);
        if (i + 3 >= mPixels.size())
            return {};
        return juce::Colour(mPixels[i], mPixels[i + 1], mPixels[i + 2], mPixels[i + 3]);
    }
    juce::Image AsImage()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        juce::Image image(juce::Image::ARGB, std::max(1, mWidth), std::max(1, mHeight), true);
        for (int y = 0; y < mHeight; ++y)
            for (int x = 0; x < mWidth; ++x) {
                const std::size_t i = static_cast<std::size_t>((y * mWidth + x) * 4);
                image.setPixelAt(x, mHeight - 1 - y,
                                 juce::Colour(mPixels[i], mPixels[i + 1], mPixels[i + 2], mPixels[i + 3]));
            }
        return image;
    }
    std::atomic<int> renders{0};

private:
    std::mutex mutex;
    std::vector<juce::uint8> mPixels;
    int mWidth = 0, mHeight = 0;
};

class CircularBandsGLTest : public SliderTest::SliderFixture
{
protected:
    void SetUp() override
    {
        SliderTest::SliderFixture::SetUp();
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the window tests need an X display: run them under xvfb-run";
        Korvane::Resources::GetInstance().AddNewResourcesPath(QV_GRAPHICS_RESOURCES);
    }
};

TEST_F(CircularBandsGLTest, EqualBandsDrawARingOfTheirRadiusWithTheGlowInside)
{
    if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr)
        GTEST_SKIP() << "no OpenGL pass in the software fall-back";
    using Viewer = ReadBack<CircularBandsViewer>;
    ParamList list;
    list.names = {"Band0", "Band1", "Band2", "Band3"};
    list.ids = {0, 1, 2, 3};
    list.generator = &generator;
    for (int i = 0; i < 4; ++i)
        P(i).value = 0.5f;
    std::vector<std::string> names{"Band0", "Band1", "Band2", "Band3"};
    auto* viewer = new Viewer("bands", &generator, list.WithParamNames(names), 4, juce::Colour(0xFFFF2020));
    UIBuilder builder;
    ViewComp comp{"VIEW"};
    comp.setSize(kSide, kSide);
    viewer->setBounds(0, 0, kSide, kSide);
    comp.addAndMakeVisible(viewer);
    comp.AddSmartChild(viewer);
    viewer->AttachToParentRenderContext();
    auto view = std::make_unique<BaseView>(&builder, &comp, true);
    view->setBounds(0, 0, kSide, kSide);
    view->addToDesktop(0);
    view->setVisible(true);
    comp.AttachToBaseView(view.get());
    viewer->UpdateChildrenBounds();
    const int seen = viewer->renders.load();
    ASSERT_TRUE(WidgetTest::PumpUntil([&] { return viewer->renders.load() >= seen + 2; })) << "no frames";
    Korvane::TestSupport::SaveArtefactPng(viewer->AsImage(), "widgets/circular_bands.png");
    // The outline on the circle of radius 0.2475 x 200 = 49.5, red at alpha
    // 223 over black; the glow inside, fainter at the centre than at the rim;
    // nothing outside.
    const int c = kSide / 2;
    bool ring = false;
    for (int d = -2; d <= 2; ++d)
        ring = ring || viewer->At(c + 49 + d, c).getRed() > 150;
    EXPECT_TRUE(ring) << viewer->At(c + 49, c).toString();
    const juce::Colour centre = viewer->At(c, c), rim = viewer->At(c + 44, c);
    EXPECT_GT(rim.getRed(), centre.getRed()) << centre.toString() << " " << rim.toString();
    EXPECT_GT(centre.getRed(), 0) << centre.toString();
    EXPECT_LT(centre.getGreen(), 40) << centre.toString();
    EXPECT_EQ(viewer->At(c + 80, c).getRed(), 0);
    EXPECT_EQ(viewer->At(c, c + 80).getRed(), 0);

    // All bands at 0: the level is 0 and nothing shows.
    for (int i = 0; i < 4; ++i)
        P(i).value = 0.0f;
    viewer->UpdateViewFromModel(0);
    const int now = viewer->renders.load();
    ASSERT_TRUE(WidgetTest::PumpUntil([&] { return viewer->renders.load() >= now + 2; })) << "no frames";
    EXPECT_EQ(viewer->At(c + 7, c).getRed(), 0);
    EXPECT_EQ(viewer->At(c, c).getRed(), 0);
    view.reset();
}

}  // namespace
}  // namespace MeterGLTest
