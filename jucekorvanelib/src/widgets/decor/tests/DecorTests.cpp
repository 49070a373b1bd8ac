// The shadow and glow wrappers built by the real UI builder: the shadow
// follows the child's visibility and a button's toggle state, scales with
// the wrapper's height and stays outside a clipped child; the glow shows
// around the child. The painted fixtures are left under artefacts/widgets/.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/decor/Shadower.h"
#include "testsupport/Artefacts.h"

namespace BuilderTest {
namespace {

SmartComponent* GetChildOf(Glower& glower)
{
    return glower.GetChildAt(0);
}

class DecorTest : public BuilderFixture
{
protected:
    // The darkness at a point of the white panel: 0 white, 255 black.
    static int Shade(const juce::Image& image, int x, int y)
    {
        return 255 - image.getPixelAt(x, y).getGreen();
    }
};

TEST_F(DecorTest, ShadowFollowsTheChildAndScalesWithTheHeight)
{
    ASSERT_TRUE(Build(R"(<rootnode><components><smartcomponent title="panel" w="200" h="100" bg-color="ffffffff">
      <shadower title="s" x="0" y="0" w="100" h="100" radius="6" off-x="4" off-y="4" alpha="0.8">
        <smartcomponent title="c" x="20" y="20" w="50" h="50" bg-color="ff3060c0"/></shadower>
      <shadower title="clip" x="100" y="0" w="100" h="100" radius="6" off-x="4" off-y="4" alpha="0.8"
                clip-shadow="1"><smartcomponent title="c2" x="20" y="20" w="50" h="50"/></shadower>
    </smartcomponent></components></rootnode>)"))
        << Error();
    auto* s = dynamic_cast<Shadower*>(Comp("s"));
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->mRadius, 0.06f);
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*Comp("panel"), "widgets/shadower.png");
    EXPECT_GT(Shade(image, 73, 50), 40);   // right of the child, where the offset shadow falls
    EXPECT_LT(Shade(image, 10, 10), 5);    // far up-left
    // Clipped: nothing under the (transparent) child, the shadow beside it.
    EXPECT_LT(Shade(image, 145, 45), 5);
    EXPECT_GT(Shade(image, 173, 50), 40);

    // Hidden child: no shadow; shown again: the shadow is back.
    Comp("c")->setVisible(false);
    EXPECT_FALSE(s->mShadowShown);
    EXPECT_LT(Shade(WidgetTest::Render(*Comp("panel")), 73, 50), 5);
    Comp("c")->setVisible(true);
    EXPECT_TRUE(s->mShadowShown);

    // Twice the height: twice the offset.
    s->setSize(200, 200);
    Comp("c")->setBounds(40, 40, 100, 100);
    const juce::Image big = WidgetTest::Render(*s);
    EXPECT_GT(big.getPixelAt(145, 100).getAlpha(), 40);
    EXPECT_LT(big.getPixelAt(30, 100).getAlpha(), 3);
}

TEST_F(DecorTest, ButtonChildShadowDependsOnTheToggleMode)
{
    struct Case
    {
        const char* mode;
        bool shownOff;
        bool shownOn;
    };
    for (const Case& k : {Case{"", true, false}, Case{" toggle-mode=\"0\"", true, true},
                          Case{" toggle-mode=\"2\"", false, true}})
    {
        NewBuilder();
        ASSERT_TRUE(Build(std::string(R"(<rootnode><components>
          <shadower title="s" x="0" y="0" w="60" h="60")") + k.mode +
                          R"(><button title="b" x="5" y="5" w="40" h="40"/></shadower>
          </components></rootnode>)"))
            << Error();
        auto* s = dynamic_cast<Shadower*>(Comp("s"));
        auto* b = dynamic_cast<Button*>(Comp("b"));
        ASSERT_NE(s, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(s->mShadowShown, k.shownOff) << k.mode;
        b->SetToggleState(true);
        EXPECT_EQ(s->mShadowShown, k.shownOn) << k.mode;
    }
}

TEST_F(DecorTest, OneChildOnlyAndTheGlowShows)
{
    NewBuilder();
    EXPECT_FALSE(Build(R"(<rootnode><components><shadower title="s" x="0" y="0" w="60" h="60"/>
      </components></rootnode>)"));
    EXPECT_NE(Error().find("Shadower component s must have only one child."), std::string::npos) << Error();
    NewBuilder();
    EXPECT_FALSE(Build(R"(<rootnode><components><glower title="g" x="0" y="0" w="60" h="60" glow-thickness="4"
      glow-color="ff00ff00"><smartcomponent title="a" w="5" h="5"/><smartcomponent title="b" w="5" h="5"/>
      </glower></components></rootnode>)"));
    EXPECT_NE(Error().find("Glower component g must have only one child."), std::string::npos) << Error();
    NewBuilder();
    EXPECT_FALSE(Build(R"(<rootnode><components><glower title="g" x="0" y="0" w="60" h="60" glow-thickness="4">
      <smartcomponent title="a" w="5" h="5"/></glower></components></rootnode>)"));
    EXPECT_NE(Error().find("glow-color"), std::string::npos) << Error();

    NewBuilder();
    ASSERT_TRUE(Build(R"(<rootnode><components><smartcomponent title="panel" w="100" h="100" bg-color="ff101010">
      <glower title="g" x="0" y="0" w="100" h="100" glow-thickness="12" glow-color="ff00ff60">
        <smartcomponent title="c" x="25" y="25" w="50" h="50" bg-color="ff404040" rounded-corners-size="8"/>
      </glower></smartcomponent></components></rootnode>)"))
        << Error();
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*Comp("panel"), "widgets/glower.png");
    EXPECT_GT(image.getPixelAt(22, 50).getGreen(), 30);  // just outside the child's edge
    EXPECT_LT(image.getPixelAt(3, 3).getGreen(), 30);    // far away
    // The child's corners are rounded and so is the glow: the corner pixel
    // of the child's square shows the glow, not the child's grey.
    EXPECT_NE(image.getPixelAt(25, 25), image.getPixelAt(50, 50));
    EXPECT_GT(image.getPixelAt(25, 25).getGreen(), image.getPixelAt(25, 25).getRed());
}

// A glower kept as an image: a resting repaint strokes no glow and looks the
// same as the first paint; a changed glow or a moved child is drawn afresh,
// exactly as a new glower with that look. Against the glow stroked straight
// onto the panel, compositing its image moves no channel by more than the
// rounding of one blend.
class GlowCacheTest : public WidgetTest::ToolkitTest
{
protected:
    static std::unique_ptr<Glower> MakeGlower(juce::Colour colour, int childX)
    {
        auto glower = std::make_unique<Glower>("g", 6.0f, colour);
        glower->setBounds(10, 10, 60, 53);
        auto* child = new SmartComponent("c");
        child->setBounds(childX, 8, 44, 37);
        child->SetBackgroundColour(juce::Colour(0xff505860));
        child->GetCurrentDrawable().SetRoundedCorners(15);
        child->GetCurrentDrawable().SetScaledCornerSize(6.0f);
        glower->addAndMakeVisible(child);
        glower->AddSmartChild(child);
        glower->UpdateAfterChildrenLoading();
        return glower;
    }
    // The glower alone on the panel (kept there between paints), painted.
    juce::Image Paint(juce::Component& glower)
    {
        panel.setSize(80, 73);
        panel.SetBackgroundColour(juce::Colour(0xff202428));
        if (glower.getParentComponent() != &panel)
        {
            panel.removeAllChildren();
            panel.addAndMakeVisible(glower);
        }
        juce::Image image(juce::Image::ARGB, 80, 73, true, juce::SoftwareImageType());
        {
            juce::Graphics g(image);
            panel.paintEntireComponent(g, true);
        }
        return image;
    }
    void TearDown() override { panel.removeAllChildren(); }
    SmartComponent panel{"panel"};
    static int MaxDifference(const juce::Image& a, const juce::Image& b)
    {
        int worst = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const juce::Colour p = a.getPixelAt(x, y);
                const juce::Colour q = b.getPixelAt(x, y);
                worst = std::max({worst, std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                                  std::abs(p.getBlue() - q.getBlue()), std::abs(p.getAlpha() - q.getAlpha())});
            }
        return worst;
    }
};

TEST_F(GlowCacheTest, ARestingRepaintDrawsTheSameImageAndChangesAreDrawnAfresh)
{
    const juce::Colour blue(0xff40c0ff);
    const juce::Colour orange(0xffff8020);
    auto glower = MakeGlower(blue, 8);
    ASSERT_TRUE(glower->HasSoftwareImage());
    const juce::Image first = Paint(*glower);
    EXPECT_EQ(glower->GetGlowDrawCount(), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(MaxDifference(Paint(*glower), first), 0);
    EXPECT_EQ(glower->GetGlowDrawCount(), 1);
    // The same look straight onto the panel (no image).
    glower->setCachedComponentImage(nullptr);
    const juce::Image direct = Paint(*glower);
    EXPECT_LE(MaxDifference(direct, first), 2);
    Korvane::TestSupport::SaveArtefactPng(first, "widgets/glower-cached.png");

    // A new colour: drawn afresh, as a new glower of that colour; a moved
    // child: as a new glower with the child there.
    const juce::Image orangeLook = Paint(*MakeGlower(orange, 8));
    const juce::Image movedLook = Paint(*MakeGlower(orange, 4));
    glower = MakeGlower(blue, 8);
    (void)Paint(*glower);
    glower->mGlowColour = orange;
    glower->repaint();
    const juce::Image recoloured = Paint(*glower);
    EXPECT_EQ(glower->GetGlowDrawCount(), 2);
    EXPECT_EQ(MaxDifference(recoloured, orangeLook), 0);
    EXPECT_GT(MaxDifference(recoloured, first), 40);
    GetChildOf(*glower)->setTopLeftPosition(4, 8);
    const juce::Image moved = Paint(*glower);
    EXPECT_EQ(glower->GetGlowDrawCount(), 3);
    EXPECT_EQ(MaxDifference(moved, movedLook), 0);
    EXPECT_EQ(MaxDifference(Paint(*glower), movedLook), 0);
    EXPECT_EQ(glower->GetGlowDrawCount(), 3);
}

}  // namespace
}  // namespace BuilderTest
