// The shadow and glow wrappers built by the real UI builder: the shadow
// follows the child's visibility and a button's toggle state, scales with
// the wrapper's height and stays outside a clipped child; the glow shows
// around the child. The painted fixtures are left under artefacts/widgets/.
#include <string>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/decor/Shadower.h"
#include "testsupport/Artefacts.h"

namespace BuilderTest {
namespace {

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
        <smartcomponent title="c" x="25" y="25" w="50" h="50" bg-color="ff404040" corner-size="8" rounded-corners="a"/>
      </glower></smartcomponent></components></rootnode>)"))
        << Error();
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*Comp("panel"), "widgets/glower.png");
    EXPECT_GT(image.getPixelAt(22, 50).getGreen(), 30);  // just outside the child's edge
    EXPECT_LT(image.getPixelAt(3, 3).getGreen(), 30);    // far away
}

}  // namespace
}  // namespace BuilderTest
