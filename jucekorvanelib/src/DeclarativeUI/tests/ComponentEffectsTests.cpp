// Shadow effects stacked on components (read from XML, painted by layer,
// cached, switched by slot, copied) and the flex item attributes.
#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "jucekorvanelib/DeclarativeUI/ComponentEffects.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "WidgetTestSupport.h"

namespace WidgetTest {

namespace {

// A white 100 x 100 parent with one blue 40 x 40 child at (30, 30).
class EffectsTest : public ToolkitTest
{
protected:
    // The base set-up runs first, before components are sized and joined. The child is added twice
    // on purpose: to the JUCE tree, which paints it, and to the parent's own list of smart
    // children.
    void SetUp() override
    {
        ToolkitTest::SetUp();
        parent.setSize(100, 100);
        parent.SetBackgroundColour(juce::Colour(0xffffffff));
        child = new SmartComponent("child");
        child->setBounds(30, 30, 40, 40);
        child->SetBackgroundColour(juce::Colour(0xff0000ff));
        parent.addAndMakeVisible(child);
        parent.AddSmartChild(child);
    }
    // Reads the effect stack of `element` into the child.
    void ReadEffects(const std::string& element)
    {
        // An element without effects gives a null stack and leaves the child's current one in
        // place. The stack is created for *child, so it has to be installed in that same
        // component.
        if (auto stack = ComponentFXStack::CreateFromXML(*child, nodes.Node(element), nullptr, shared))
            child->SetEffectsStack(std::move(stack));
    }
    SmartComponent parent{"parent"};
    SmartComponent* child = nullptr;
    SShared shared;
    XmlNodes nodes;
};

TEST_F(EffectsTest, StackReadFromNumberedAttributes)
{
    struct Case
    {
        std::string element;
        std::vector<std::string> types;
        std::vector<int> layers;
    };
    // A drop shadow has layer 0, an inner shadow layer 1, and layer 2 when it is set to lie over
    // the children. An element with no effect, or an empty first one, must give a null stack and
    // not an empty one.
    const std::vector<Case> cases{
        {R"(<c/>)", {}, {}},
        {R"(<c fx1=""/>)", {}, {}},
        // The list ends at the first missing number.
        {R"(<c fx1="drop-shadow" fx3="inner-shadow"/>)", {"drop-shadow"}, {0}},
        {R"(<c fx1="drop-shadow" fx2="inner-shadow" fx3="dual-inner-shadow"/>)",
         {"drop-shadow", "inner-shadow", "dual-inner-shadow"},
         {0, 1, 1}},
        {R"(<c fx1="inner-shadow" fx1-inner-shadow-over-children="1" fx2="dual-inner-shadow"
               fx2-dual-inner-shadow-over-children="true"/>)",
         {"inner-shadow", "dual-inner-shadow"},
         {2, 2}},
    };
    for (const auto& k : cases)
    {
        SmartComponent c("c");
        auto stack = ComponentFXStack::CreateFromXML(c, nodes.Node(k.element), nullptr, shared);
        if (k.types.empty())
        {
            EXPECT_EQ(stack, nullptr) << k.element;
            continue;
        }
        ASSERT_NE(stack, nullptr) << k.element;
        // The loop below indexes the stack by the expected types, so a different size has to stop
        // the test here.
        ASSERT_EQ(stack->GetSize(), k.types.size()) << k.element;
        for (std::size_t i = 0; i < k.types.size(); ++i)
        {
            EXPECT_EQ(stack->Get(i)->GetTypeName(), k.types[i]) << k.element;
            EXPECT_EQ(stack->Get(i)->GetLayer(), k.layers[i]) << k.element;
        }
    }
}

TEST_F(EffectsTest, ShadowParametersAndFlags)
{
    SmartComponent c("c");
    // Shadow attributes carry the slot and the type, as in fx1-drop-shadow-radius, while on and
    // use-cache carry just the slot. Values are expressions: 2*3 gives 6, and the offset 1+1,-3
    // gives 2 and -3, one expression on each side of the comma.
    auto stack = ComponentFXStack::CreateFromXML(
        c,
        nodes.Node(R"(<c fx1="drop-shadow" fx1-drop-shadow-color="80FF0000" fx1-drop-shadow-radius="2*3"
                         fx1-drop-shadow-offset="1+1,-3" fx1-drop-shadow-allow-approximation="0"
                         fx1-on="0" fx1-use-cache="false"
                         fx2="dual-inner-shadow" fx2-dual-inner-shadow-color="FF00FF00"
                         fx2-dual-inner-shadow-radius="4" fx2-dual-inner-shadow-offset="2,2"/>)"),
        nullptr, shared);
    ASSERT_NE(stack, nullptr);
    auto* drop = dynamic_cast<ComponentDropShadow*>(stack->Get(0));
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->mShadow.colour.getARGB(), 0x80FF0000u);
    EXPECT_FLOAT_EQ(drop->mShadow.radius, 6.0f);
    EXPECT_EQ(drop->mShadow.offsetX, 2);
    EXPECT_EQ(drop->mShadow.offsetY, -3);
    EXPECT_TRUE(drop->mShadow.enabled);  // the "shadow" flag itself is not used by effects
    EXPECT_FALSE(drop->mShadow.inner);
    EXPECT_FALSE(drop->mAllowApproximation);
    EXPECT_FALSE(drop->IsOn());
    EXPECT_FALSE(drop->UsesCache());

    auto* dual = dynamic_cast<ComponentDualInnerShadow*>(stack->Get(1));
    ASSERT_NE(dual, nullptr);
    EXPECT_TRUE(dual->mFirstShadow.inner);
    // The second shadow follows the first and falls outside the inner edge.
    EXPECT_FALSE(dual->mSecondShadow.inner);
    EXPECT_EQ(dual->mSecondShadow.colour.getARGB(), 0xFF00FF00u);
    EXPECT_FLOAT_EQ(dual->mSecondShadow.radius, 4.0f);
    EXPECT_EQ(dual->mSecondShadow.offsetX, 2);
    // Slot 2 sets neither flag, so these two checks show the defaults: switched on and cached.
    EXPECT_TRUE(dual->IsOn());
    EXPECT_TRUE(dual->UsesCache());
}

TEST_F(EffectsTest, ReadingErrors)
{
    // Type names are case-sensitive, and an unknown one fails even after a valid first effect. An
    // offset needs exactly two parts; both one and three are refused with the text as it was
    // written.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"(<c fx1="glow"/>)", "[ComponentFXStack] Unknown fx type : glow"},
        {R"(<c fx1="drop-shadow" fx2="Drop-Shadow"/>)", "[ComponentFXStack] Unknown fx type : Drop-Shadow"},
        {R"(<c fx1="drop-shadow" fx1-drop-shadow-offset="3"/>)",
         "[ShadowEffect] wrong offset declaration, expecting \"x,y\", but using \"3\"."},
        {R"(<c fx1="inner-shadow" fx1-inner-shadow-offset="1,2,3"/>)",
         "[ShadowEffect] wrong offset declaration, expecting \"x,y\", but using \"1,2,3\"."},
    };
    for (const auto& errorCase : cases)
    {
        // Plain names, not a structured binding: the lambda captures them.
        const std::string& element = errorCase.first;
        const std::string& message = errorCase.second;
        SmartComponent c("c");
        EXPECT_EQ(ErrorOf([&] { ComponentFXStack::CreateFromXML(c, nodes.Node(element), nullptr, shared); }),
                  message)
            << element;
    }
    // The offset error names the shadow's own source and line.
    SmartComponent c("c");
    try
    {
        ComponentFXStack::CreateFromXML(c, nodes.Node(R"(<c fx1="drop-shadow" fx1-drop-shadow-offset="3"/>)"), nullptr,
                                        shared);
        // Reached only if nothing was thrown; without it the test would pass silently in that
        // case.
        ADD_FAILURE() << "no error";
    }
    catch (const Korvane::CException& e)
    {
        const std::string text = e.what();
        // The position is part of the expected text, so an edit that moves the throwing line in
        // ShadowEffect has to update the number here.
        const std::string location = "(jucekorvanelib/src/graphics/ShadowEffect:108)";
        // Guards the subtraction below: the sizes are unsigned, so a shorter text would wrap round
        // to a huge start and make substr throw.
        ASSERT_GE(text.size(), location.size());
        EXPECT_EQ(text.substr(text.size() - location.size()), location) << text;
    }
    // An unknown type names the stack's source.
    try
    {
        ComponentFXStack::CreateFromXML(c, nodes.Node(R"(<c fx1="glow"/>)"), nullptr, shared);
        ADD_FAILURE() << "no error";
    }
    catch (const Korvane::CException& e)
    {
        const std::string text = e.what();
        // Here the text stops at the colon, so the throwing line may move without breaking the
        // check.
        EXPECT_NE(text.find("(jucekorvanelib/src/graphics/ComponentFXStack:"), std::string::npos) << text;
    }
}

// The builder's attribute reader installs the stack, and a later element
// without "fx1" keeps it.
TEST_F(EffectsTest, AttributeReaderReplacesTheStackOnlyWhenOneIsDeclared)
{
    SmartComponent::GetSmartComponentAttribute(
        nodes.Node(R"(<c x="30" y="30" w="40" h="40" fx1="drop-shadow" fx1-drop-shadow-radius="5"/>)"), child, shared);
    ASSERT_NE(child->GetEffectsStack(), nullptr);
    // Kept to compare addresses: the next element has no fx1, and the very same stack object must
    // still be there, not an equal one built again.
    ComponentFXStack* first = child->GetEffectsStack();
    EXPECT_EQ(first->GetSize(), 1u);
    SmartComponent::GetSmartComponentAttribute(nodes.Node(R"(<c x="30" y="30" w="40" h="40"/>)"), child, shared);
    EXPECT_EQ(child->GetEffectsStack(), first);
    SmartComponent::GetSmartComponentAttribute(
        nodes.Node(R"(<c x="30" y="30" w="40" h="40" fx1="inner-shadow" fx2="inner-shadow"/>)"), child, shared);
    ASSERT_NE(child->GetEffectsStack(), nullptr);
    // Two, not three: a newly declared stack replaces the old one instead of being appended to it.
    EXPECT_EQ(child->GetEffectsStack()->GetSize(), 2u);
}

// The child covers (30, 30) to (70, 70). Moved by 4 and grown by 6 on each side, its shadow starts
// at 34 - 6 = 28 and is 40 + 12 = 52 wide and high. The pixel at x = 27 is therefore just outside
// the paint bounds and has to stay white, both with the approximated blur and without it.
TEST_F(EffectsTest, DropShadowPaintsOutsideTheChildInTheParent)
{
    const uint32_t white = 0xffffffffu, blue = 0xff0000ffu;
    for (const char* approximate : {"1", "0"})
    {
        ReadEffects(std::string(R"(<c fx1="drop-shadow" fx1-drop-shadow-color="FF000000" fx1-drop-shadow-radius="6"
                                      fx1-drop-shadow-offset="4,4" fx1-drop-shadow-allow-approximation=")") +
                    approximate + "\"/>");
        // Bounds moved by the offset and grown by the radius.
        EXPECT_EQ(child->GetPaintBounds(), juce::Rectangle<int>(28, 28, 52, 52)) << approximate;
        const juce::Image image = Render(parent);
        EXPECT_EQ(Pixel(image, 50, 50), blue) << approximate;   // the content covers its shadow
        EXPECT_EQ(Pixel(image, 5, 5), white) << approximate;    // far away
        EXPECT_EQ(Pixel(image, 27, 50), white) << approximate;  // left of the offset shadow
        // Below and right of the child, where the offset shadow falls.
        EXPECT_LT(image.getPixelAt(71, 50).getBrightness(), 0.8f) << approximate;
        EXPECT_LT(image.getPixelAt(50, 71).getBrightness(), 0.8f) << approximate;
        // The limit is looser here because a blurred shadow is fainter at its corner than along
        // its sides.
        EXPECT_LT(image.getPixelAt(71, 71).getBrightness(), 0.9f) << approximate;
    }
}

TEST_F(EffectsTest, ShadowsTooSmallOrTransparentDrawNothing)
{
    // Rendered before any effect is set, as the reference that each case below must still match.
    const juce::Image plain = Render(parent);
    // The reasons differ: a radius below 1 (0.6 and 0.9), a fully transparent colour, and an
    // effect that is switched off. The last one has a radius that would otherwise show.
    const std::vector<std::string> cases{
        R"(<c fx1="drop-shadow" fx1-drop-shadow-radius="0.6" fx1-drop-shadow-offset="4,4"/>)",
        R"(<c fx1="drop-shadow" fx1-drop-shadow-radius="6" fx1-drop-shadow-color="00000000"/>)",
        R"(<c fx1="inner-shadow" fx1-inner-shadow-radius="0.9"/>)",
        R"(<c fx1="drop-shadow" fx1-drop-shadow-radius="6" fx1-on="0"/>)",
    };
    for (const auto& element : cases)
    {
        ReadEffects(element);
        const juce::Image image = Render(parent);
        // The first two points lie just outside the child, where a drop shadow would fall; (31,
        // 31) lies inside its corner, where an inner shadow would.
        for (const auto& p : {juce::Point<int>(72, 72), juce::Point<int>(50, 72), juce::Point<int>(31, 31)})
            EXPECT_EQ(Pixel(image, p.x, p.y), Pixel(plain, p.x, p.y)) << element << " at " << p.toString();
    }
}

TEST_F(EffectsTest, InnerShadowShadesTheEdgesUnderOrOverTheChildren)
{
    // A green grandchild covering the child.
    auto* inner = new SmartComponent("inner");
    // Same size as the child and placed at its origin, so it hides anything painted beneath it,
    // including an inner shadow that isn't drawn over the children.
    inner->setBounds(0, 0, 40, 40);
    inner->SetBackgroundColour(juce::Colour(0xff00ff00));
    child->addAndMakeVisible(inner);
    child->AddSmartChild(inner);
    struct Case
    {
        const char* overChildren;
        bool shadedEdge;
    };
    for (const Case k : {Case{"0", false}, Case{"1", true}})
    {
        ReadEffects(std::string(R"(<c fx1="inner-shadow" fx1-inner-shadow-radius="6" fx1-inner-shadow-over-children=")") +
                    k.overChildren + "\"/>");
        // An inner shadow stays within the component, so unlike a drop shadow it must not enlarge
        // the area to repaint.
        EXPECT_EQ(child->GetPaintBounds(), child->getBounds());
        const juce::Image image = Render(parent);
        EXPECT_EQ(Pixel(image, 50, 50), 0xff00ff00u) << k.overChildren;  // the middle stays
        EXPECT_EQ(Pixel(image, 25, 50), 0xffffffffu) << k.overChildren;  // nothing outside
        // Brightness is the largest colour channel, so pure green counts as 1.0 just like white,
        // and a value below 0.9 means that something dark was painted over it.
        const bool darker = image.getPixelAt(31, 50).getBrightness() < 0.9f;
        EXPECT_EQ(darker, k.shadedEdge) << k.overChildren;
    }
    // Without the grandchild the layer-1 shadow shades the child's own edge.
    child->DeleteChild(inner);
    ReadEffects(R"(<c fx1="inner-shadow" fx1-inner-shadow-radius="6"/>)");
    const juce::Image image = Render(parent);
    EXPECT_EQ(Pixel(image, 50, 50), 0xff0000ffu);
    EXPECT_LT(image.getPixelAt(31, 50).getBrightness(), 0.9f);
}

TEST_F(EffectsTest, CachedShadowIsKeptUntilTheChildMovesOrResizes)
{
    ReadEffects(R"(<c fx1="drop-shadow" fx1-drop-shadow-radius="6" fx1-drop-shadow-offset="2,2"/>)");
    // Points into the installed stack, so no other stack may be read into the child while it is in
    // use.
    IComponentFX* effect = child->GetEffectsStack()->Get(0);
    // The image is made by the first paint, not when the effect is read.
    EXPECT_FALSE(effect->HasCachedImage());
    Render(parent);
    ASSERT_TRUE(effect->HasCachedImage());
    Render(parent);
    EXPECT_TRUE(effect->HasCachedImage());
    child->setTopLeftPosition(20, 20);
    EXPECT_FALSE(effect->HasCachedImage());
    const juce::Image moved = Render(parent);
    EXPECT_TRUE(effect->HasCachedImage());
    // The child now ends at x = 60 and its shadow is moved by 2, so x = 61 is outside the child
    // but well inside the shadow. A leftover image from the old place would leave it white.
    EXPECT_LT(moved.getPixelAt(61, 40).getBrightness(), 0.8f);  // the shadow followed
    child->setSize(30, 30);
    EXPECT_FALSE(effect->HasCachedImage());
    // Switching the cache off drops it and draws straight away from then on.
    Render(parent);
    effect->SetUseCache(false);
    EXPECT_FALSE(effect->HasCachedImage());
    Render(parent);
    EXPECT_FALSE(effect->HasCachedImage());
}

// Counted in blurs: a widget that only repaints draws its shadow from the
// cache, one that moves blurs it once more.
TEST_F(EffectsTest, AMovedWidgetBlursOnceARepaintedOneNever)
{
    ReadEffects(R"(<c fx1="drop-shadow" fx1-drop-shadow-radius="5" fx1-drop-shadow-offset="2,2"
                     fx1-drop-shadow-allow-approximation="0"/>)");
    // The counter isn't tied to one component and may already have counted other drawing, so
    // differences from this start value are compared.
    const long start = GetShadowBlurCount();
    Render(parent);
    EXPECT_EQ(GetShadowBlurCount() - start, 1);
    for (int i = 0; i < 3; ++i)
    {
        child->repaint();
        Render(parent);
    }
    EXPECT_EQ(GetShadowBlurCount() - start, 1);
    child->setTopLeftPosition(10, 12);
    Render(parent);
    Render(parent);
    // Two renders after the move add a single blur, since the second finds the cache filled again.
    // The later change of size costs one more.
    EXPECT_EQ(GetShadowBlurCount() - start, 2);
    child->setSize(50, 45);
    Render(parent);
    EXPECT_EQ(GetShadowBlurCount() - start, 3);
}

// Without the cache, a repaint of part of the parent blurs only what that
// part shows, cut to the clip grown by the radius and one pixel (the
// toolkit's cut). The blur reaches twice the radius, so the first r - 1
// pixels inside the clip's edges miss a little of what lies beyond the cut;
// deeper in, the pixels are the full repaint's.
TEST_F(EffectsTest, APartialRepaintDrawsTheFullRepaintsShadowInItsClip)
{
    // Has to agree with the radius in both elements, because the width of the tolerated border is
    // derived from it.
    const int r = 4;  // the radius below
    child->setBounds(10, 10, 80, 80);
    // Without any effect, so the last check can prove that the partial image contains a shadow at
    // all; two images that both lacked it would otherwise agree.
    const juce::Image plain = Render(parent);
    struct Case
    {
        const char* element;
        juce::Point<int> shaded;  // in the parent, inside the clip
    };
    const Case cases[] = {
        {R"(<c fx1="drop-shadow" fx1-drop-shadow-color="C0000000" fx1-drop-shadow-radius="4"
               fx1-drop-shadow-offset="3,3" fx1-drop-shadow-allow-approximation="0" fx1-use-cache="0"/>)",
         {91, 50}},
        {R"(<c fx1="inner-shadow" fx1-inner-shadow-color="C0000000" fx1-inner-shadow-radius="4"
               fx1-inner-shadow-offset="-2,2" fx1-inner-shadow-allow-approximation="0" fx1-use-cache="0"/>)",
         {88, 50}},
    };
    for (const auto& [element, shaded] : cases)
    {
        ReadEffects(element);
        const juce::Image full = Render(parent);
        // Covers x 60 to 99 and y 40 to 59. The enlarged child ends at x = 90, so the clip holds
        // both sides of its right edge: (91, 50) for the outer shadow and (88, 50) for the inner
        // one.
        const juce::Rectangle<int> clip(60, 40, 40, 20);
        const juce::Image part = parent.createComponentSnapshot(clip, true, 1.0f);
        // Takes r - 1 = 3 pixels off each side, leaving x 63 to 96 and y 43 to 56. Pixels in here
        // are held to the tighter limit of 2, the whole clip to 4.
        const juce::Rectangle<int> deep = clip.reduced(r - 1);
        int worst = 0, worstDeep = 0;
        for (int y = clip.getY(); y < clip.getBottom(); ++y)
            for (int x = clip.getX(); x < clip.getRight(); ++x)
            {
                // The snapshot starts at the clip's corner, so its coordinates are shifted by the
                // clip's position, while the full image uses the parent's own.
                const juce::Colour a = part.getPixelAt(x - clip.getX(), y - clip.getY()), b = full.getPixelAt(x, y);
                // The difference is that of the worst colour channel, so a shift in one channel
                // can't be averaged away by the others.
                const int d = std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                                        std::abs(a.getBlue() - b.getBlue())});
                worst = std::max(worst, d);
                if (deep.contains(x, y))
                    worstDeep = std::max(worstDeep, d);
            }
        // The renderer rounds the path's edge column a step or two apart
        // when the clip is cut by the repaint.
        EXPECT_LE(worstDeep, 2) << element;
        EXPECT_LE(worst, 4) << element;
        // The clip holds the child's right edge, where the shadow falls.
        EXPECT_NE(Pixel(part, shaded.x - clip.getX(), shaded.y - clip.getY()), Pixel(plain, shaded.x, shaded.y))
            << element;
    }
}

TEST_F(EffectsTest, NumberedSlotsSwitchEffects)
{
    ReadEffects(R"(<c fx1="inner-shadow" fx1-inner-shadow-radius="6" fx2="drop-shadow" fx2-on="0"
                     fx2-drop-shadow-radius="6" fx2-drop-shadow-offset="4,4"/>)");
    // Both lambdas render again on every call, so they see the current switches. (31, 50) is just
    // inside the child's left edge, (50, 71) just below its bottom edge.
    auto edge = [&] { return Render(parent).getPixelAt(31, 50).getBrightness() < 0.9f; };
    auto below = [&] { return Render(parent).getPixelAt(50, 71).getBrightness() < 0.8f; };
    EXPECT_TRUE(edge());
    EXPECT_FALSE(below());
    // Slots are counted from 1, like the fx attributes. Invoke returns whether a method of that
    // name was there to call, so slots 0 and 3 give false with two effects.
    EXPECT_TRUE(child->Invoke<void(int)>("ActivateComponentFX_1", 0));
    EXPECT_FALSE(edge());
    // Turns on an effect that was read with on = 0: it was kept in the stack with its parameters,
    // not skipped when reading.
    EXPECT_TRUE(child->Invoke<void(int)>("ActivateComponentFX_2", 1));
    EXPECT_TRUE(below());
    EXPECT_TRUE(child->Invoke<void(int)>("ActivateComponentFX_1", 1));
    EXPECT_TRUE(edge());
    // Only as many slots as effects.
    EXPECT_FALSE(child->Invoke<void(int)>("ActivateComponentFX_3", 1));
    EXPECT_FALSE(child->Invoke<void(int)>("ActivateComponentFX_0", 1));
}

TEST_F(EffectsTest, CopyAppendsTheSourceEffects)
{
    ReadEffects(R"(<c fx1="drop-shadow" fx1-drop-shadow-radius="3" fx1-drop-shadow-offset="1,2" fx1-use-cache="0"
                     fx2="inner-shadow" fx2-inner-shadow-over-children="1" fx2-on="0"/>)");
    SmartComponent target("target");
    ComponentFXStack::CopyTo(*child->GetEffectsStack(), target);
    ComponentFXStack::CopyTo(*child->GetEffectsStack(), target);  // appends, the first copies stay
    ASSERT_NE(target.GetEffectsStack(), nullptr);
    ASSERT_EQ(target.GetEffectsStack()->GetSize(), 4u);
    // Two copies of two effects: the first pair starts at index 0, the second at 2, and each keeps
    // the order of drop shadow before inner shadow.
    for (std::size_t base : {0u, 2u})
    {
        auto* drop = dynamic_cast<ComponentDropShadow*>(target.GetEffectsStack()->Get(base));
        ASSERT_NE(drop, nullptr);
        EXPECT_FLOAT_EQ(drop->mShadow.radius, 3.0f);
        EXPECT_EQ(drop->mShadow.offsetY, 2);
        EXPECT_FALSE(drop->UsesCache());
        // A copy has to refer to the component it was copied to; pointing at the source would
        // paint with the wrong bounds and dangle once the source is gone.
        EXPECT_EQ(&drop->GetComponent(), &target);
        auto* inner = dynamic_cast<ComponentInnerShadow*>(target.GetEffectsStack()->Get(base + 1));
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->GetLayer(), IComponentFX::kOverChildren);
        EXPECT_FALSE(inner->IsOn());
    }
}

TEST_F(EffectsTest, CopyLookFromTakesTheAttributesContextAndEffects)
{
    ReadEffects(R"(<c fx1="drop-shadow" fx1-drop-shadow-radius="3"/>)");
    child->SetScaledBorderOffset(2.0f);
    child->SetText("look");
    RootRenderContext context;
    child->SetRenderContext(&context);

    // The geometry attributes are among those copied: a row made from the
    // template stands where the template stands until it is laid out.
    for (const juce::Rectangle<int> before : {juce::Rectangle<int>(5, 6, 0, 0), juce::Rectangle<int>(5, 6, 12, 13)})
    {
        SCOPED_TRACE(before.toString().toStdString());
        SmartComponent row("row");
        row.setBounds(before);
        row.CopyLookFrom(*child);
        // Holds for the empty row and for the one of 12 x 13: an existing size doesn't protect a
        // component from taking the source's bounds.
        EXPECT_EQ(row.getBounds(), child->getBounds());
        EXPECT_EQ(row.GetBackground().GetColour(), juce::Colour(0xff0000ff));
        EXPECT_EQ(row.GetText(), "look");
        EXPECT_FLOAT_EQ(row.GetScaledBorderOffset(), 2.0f);
        // The row had no context of its own, so it takes the one from the source.
        EXPECT_EQ(row.GetRootContext(), &context);
        ASSERT_NE(row.GetEffectsStack(), nullptr);
        ASSERT_EQ(row.GetEffectsStack()->GetSize(), 1u);
        auto* drop = dynamic_cast<ComponentDropShadow*>(row.GetEffectsStack()->Get(0));
        ASSERT_NE(drop, nullptr);
        EXPECT_FLOAT_EQ(drop->mShadow.radius, 3.0f);
        EXPECT_EQ(&drop->GetComponent(), &row);
    }

    // A component that already reaches a context keeps it; a source without
    // effects adds none.
    RootRenderContext own;
    SmartComponent plain("plain");
    SmartComponent row("row");
    row.SetRenderContext(&own);
    row.CopyLookFrom(plain);
    EXPECT_EQ(row.GetRootContext(), &own);
    EXPECT_EQ(row.GetEffectsStack(), nullptr);
    // The context is a local variable while the child belongs to the fixture and outlives this
    // function, so the pointer has to be cleared before the context is destroyed.
    child->SetRenderContext(nullptr);
}

TEST_F(EffectsTest, CopyBetweenDifferentClassesCopiesNothing)
{
    LogCapture log;
    SmartComponent c("c");
    ComponentDropShadow drop(c);
    drop.mShadow.radius = 7.0f;
    ComponentInnerShadow inner(c);
    // The classes differ although both hold an mShadow, and the copy must be refused with a log
    // line instead of an exception. The target's radius stays at 0 and doesn't become 7.
    drop.CopyToImpl(inner);
    EXPECT_FLOAT_EQ(inner.mShadow.radius, 0.0f);
    EXPECT_TRUE(log.Contains(
        "Trying to copy an ComponentDropShadow into a component FX that is not a ComponentDropShadow."));
}

// The three drawing forms straight into an image: an outer shadow shades
// only outside the shape, an inner one only inside it near its edge.
TEST(ShadowDrawingTest, FormsShadeOnTheirSideOfTheShape)
{
    // A plain TEST has no fixture whose SetUp would prepare the toolkit, so it is done here.
    EnsureToolkit();
    const juce::Rectangle<float> shape(30.0f, 30.0f, 40.0f, 40.0f);
    juce::Path rounded;
    rounded.addRoundedRectangle(shape, 8.0f);
    enum Form { kRectangle, kEllipse, kPath };
    for (const Form form : {kRectangle, kEllipse, kPath})
        for (const bool inner : {false, true})
        {
            ShadowEffect shadow;
            shadow.colour = juce::Colour(0xff000000);
            shadow.radius = 6.0f;
            shadow.inner = inner;
            // Starts fully transparent, and the drawing functions paint the shadow without the
            // shape itself. Alpha alone therefore tells where the shadow fell.
            juce::Image image(juce::Image::ARGB, 100, 100, true);
            {
                // The inner scope ends the Graphics object before pixels are read, so its drawing
                // is complete by then.
                juce::Graphics g(image);
                if (form == kRectangle)
                    ShadowDrawing::DrawForRectangle(g, shadow, shape, 1.0f);
                else if (form == kEllipse)
                    ShadowDrawing::DrawForEllipse(g, shadow, shape, 1.0f);
                else
                    ShadowDrawing::DrawForPath(g, shadow, rounded, 1.0f);
            }
            const std::string label = std::to_string(form) + (inner ? " inner" : " outer");
            auto alpha = [&](int x, int y) { return image.getPixelAt(x, y).getAlpha(); };
            EXPECT_EQ(alpha(50, 50), 0) << label;  // the middle of the shape
            EXPECT_EQ(alpha(3, 3), 0) << label;    // far outside
            if (inner)
            {
                // The shape's top edge is at y = 30. An inner shadow must show at 31 and be absent
                // at 27, above the edge; an outer one must show at 28 and be absent at 33, below
                // it.
                EXPECT_GT(alpha(50, 31), 20) << label;
                EXPECT_EQ(alpha(50, 27), 0) << label;
            }
            else
            {
                EXPECT_GT(alpha(50, 28), 20) << label;
                EXPECT_EQ(alpha(50, 33), 0) << label;
            }
        }
    // At a scale that takes the radius below one pixel: nothing.
    ShadowEffect small;
    // The radius is multiplied by the scale: 3 x 0.3 = 0.9, which is below 1, so all three forms
    // must leave the image untouched.
    small.radius = 3.0f;
    juce::Image image(juce::Image::ARGB, 100, 100, true);
    {
        juce::Graphics g(image);
        ShadowDrawing::DrawForRectangle(g, small, shape, 0.3f);
        ShadowDrawing::DrawForEllipse(g, small, shape, 0.3f);
        ShadowDrawing::DrawForPath(g, small, rounded, 0.3f);
    }
    for (int y = 0; y < 100; y += 3)
        for (int x = 0; x < 100; x += 3)
            ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << x << "," << y;
}

// ------------------------------------------------------------ flex items

class FlexParent : public SmartComponent, public IFlexContainer
{
public:
    // Deriving from IFlexContainer is what sets this parent apart from the plain one in the tests
    // below; it adds no layout of its own.
    FlexParent() : SmartComponent("flex") {}
};

class FlexItemTest : public ToolkitTest
{
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        flex.setSize(200, 100);
        plain.setSize(200, 100);
        // The JUCE parent is set before attributes are read, because the kind of parent decides
        // whether the item attributes count.
        flex.addAndMakeVisible(inFlex);
        plain.addAndMakeVisible(outside);
    }
    FlexParent flex;
    SmartComponent plain{"plain"};
    SmartComponent inFlex{"a"};
    SmartComponent outside{"b"};
    SShared shared;
    XmlNodes nodes;
};

TEST_F(FlexItemTest, ItemAttributesAreReadOnlyUnderAFlexContainer)
{
    // The four margins and the four size limits have different values, so two sides or limits that
    // were mixed up would show in the comparison.
    const XmlNode* node = nodes.Node(
        R"(<c flex="2" flex-order="3" min-width="10" max-width="90" min-height="5" max-height="60"
              flex-margin-left="1" flex-margin-right="2" flex-margin-top="3" flex-margin-bottom="4"
              force-scale-resize="0" align-self="center"/>)");
    inFlex.ReadFlexItemAttributes(node, nullptr, shared);
    outside.ReadFlexItemAttributes(node, nullptr, shared);
    FlexItemProperties expected;
    expected.flex = 2;
    expected.order = 3;
    expected.minWidth = 10;
    expected.maxWidth = 90;
    expected.minHeight = 5;
    expected.maxHeight = 60;
    expected.marginLeft = 1;
    expected.marginRight = 2;
    expected.marginTop = 3;
    expected.marginBottom = 4;
    expected.forceScaleResize = false;
    expected.alignSelf = FlexItemProperties::kCenter;
    EXPECT_EQ(inFlex.GetFlexItem(), expected);
    EXPECT_EQ(outside.GetFlexItem(), FlexItemProperties());

    // An element without them gives the defaults.
    inFlex.ReadFlexItemAttributes(nodes.Node("<c/>"), nullptr, shared);
    // Reading starts from the defaults each time, so attributes that are absent reset earlier
    // values. An effect stack behaves the other way and stays.
    EXPECT_EQ(inFlex.GetFlexItem(), FlexItemProperties());
    EXPECT_EQ(FlexItemProperties().flex, -1);
    EXPECT_EQ(FlexItemProperties().maxWidth, -1);
    EXPECT_TRUE(FlexItemProperties().forceScaleResize);
}

TEST_F(FlexItemTest, AlignSelfNamesAndErrors)
{
    // The numbers are the values stored in alignSelf, and the attribute table test passes them
    // directly, so the order of the names must not change.
    const std::vector<std::pair<std::string, int>> names{
        {"auto-align", 0}, {"flex-start", 1}, {"flex-end", 2}, {"center", 3}, {"stretch", 4}};
    for (const auto& [name, value] : names)
    {
        inFlex.ReadFlexItemAttributes(nodes.Node("<c align-self=\"" + name + "\"/>"), nullptr, shared);
        EXPECT_EQ(inFlex.GetFlexItem().alignSelf, value) << name;
    }
    // Constants are resolved before the look-up.
    shared.mStringConstants["ALIGN"] = "flex-end";
    inFlex.ReadFlexItemAttributes(nodes.Node(R"(<c align-self="ALIGN"/>)"), nullptr, shared);
    EXPECT_EQ(inFlex.GetFlexItem().alignSelf, 2);

    // An unknown name fails and leaves every property as it was.
    inFlex.ReadFlexItemAttributes(nodes.Node(R"(<c flex="1" align-self="stretch"/>)"), nullptr, shared);
    const FlexItemProperties before = inFlex.GetFlexItem();
    // flex = 5 is valid on its own but must not be stored, so the properties may be replaced only
    // after the whole element has been read. Center fails because names are case-sensitive.
    EXPECT_EQ(ErrorOf([&] {
                  inFlex.ReadFlexItemAttributes(nodes.Node(R"(<c flex="5" align-self="Center"/>)"), nullptr, shared);
              }),
              "Center: 'Center' doesn't exist.");
    EXPECT_EQ(inFlex.GetFlexItem(), before);
}

TEST_F(FlexItemTest, AttributeTableReadsAndWritesTheItem)
{
    // Goes through the generic attribute table instead of XML, so align-self takes the number 4,
    // which is stretch, and not the name.
    inFlex.SetAttribute("flex", AttributeValue(4));
    inFlex.SetAttribute("max-height", AttributeValue(33));
    inFlex.SetAttribute("align-self", AttributeValue(4));
    EXPECT_EQ(inFlex.GetFlexItem().flex, 4);
    EXPECT_EQ(inFlex.GetFlexItem().maxHeight, 33);
    EXPECT_EQ(inFlex.GetFlexItem().alignSelf, 4);
    EXPECT_EQ(inFlex.GetAttribute("flex").ToInt(), 4);
    // Attributes that were never set can be read too and give their defaults: 0 for the order and
    // -1 for a maximum width.
    EXPECT_EQ(inFlex.GetAttribute("flex-order").ToInt(), 0);
    EXPECT_EQ(inFlex.GetAttribute("max-width").ToInt(), -1);

    EXPECT_TRUE(inFlex.GetAttribute("force-scale-resize").ToBool());
    inFlex.SetAttribute("force-scale-resize", AttributeValue(false));
    // Checked in the item and through the table, which shows that both reach the same stored
    // value.
    EXPECT_FALSE(inFlex.GetFlexItem().forceScaleResize);
    EXPECT_FALSE(inFlex.GetAttribute("force-scale-resize").ToBool());
}

}  // namespace

}  // namespace WidgetTest
