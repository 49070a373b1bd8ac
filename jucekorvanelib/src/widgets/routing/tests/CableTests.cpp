// The hanging cables: the rope's sub-steps and fading on a given clock, its
// shading; the cable manager built by the real builder, its cables, drags
// from jack to jack, menus and their enabling slots, a value without a jack,
// jacks that lose their selection, and the panel painted (kept as an
// artefact).
#include <algorithm>
#include <cmath>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/Utils/IUndoSystem.h"
#include "jucekorvanelib/widgets/routing/CableManager.h"
#include "jucekorvanelib/widgets/routing/RoutingRegistration.h"
#include "testsupport/Artefacts.h"

namespace RoutingTest::Cables {
namespace {

using namespace BuilderTest;
using Korvane::JuceKorvaneLib::CableInput;
using Korvane::JuceKorvaneLib::CableManager;
using Korvane::JuceKorvaneLib::CableOutput;
using Korvane::JuceKorvaneLib::CablePhysics;
using Korvane::JuceKorvaneLib::CableRope;
using Korvane::JuceKorvaneLib::CableStyle;

juce::MouseEvent Ev(juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false);
}

TEST(CableRope, SubStepsFollowTheElapsedTimeWithinOneAndAHundred)
{
    EnsureToolkit();
    CablePhysics physics;
    CableRope cable("c", 0, 0, 200, 0, &physics);
    struct Case
    {
        int32_t advanceMs;
        int steps;
    };
    // One sub-step per 10 ms, at least one, at most a hundred.
    const Case cases[] = {{5, 1}, {0, 1}, {10, 1}, {29, 2}, {250, 25}, {999, 99}, {2000, 100}, {60000, 100}};
    int32_t now = 1000;
    cable.Simulate(now);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.advanceMs);
        now += c.advanceMs;
        EXPECT_EQ(cable.Simulate(now), c.steps);
    }
}

TEST(CableRope, TheRopeSagsBetweenItsFixedEnds)
{
    EnsureToolkit();
    CablePhysics physics;
    CableRope rope("c", 0, 100, 390, 100, &physics);
    for (int32_t t = 0; t <= 20000; t += 25)
        rope.Simulate(t);
    const auto& p = rope.GetCable().GetPoints();
    EXPECT_EQ(p.front().x, 0.0);
    EXPECT_EQ(p.front().y, 100.0);
    EXPECT_EQ(p.back().x, 390.0);
    EXPECT_EQ(p.back().y, 100.0);
    // Hanging: the middle lowest, every point below the ends, finite.
    const double middle = p[p.size() / 2].y;
    EXPECT_GT(middle, 130.0);
    EXPECT_LT(middle, 200.0);
    for (const auto& point : p) {
        EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y));
        EXPECT_GE(point.y, 100.0);
        EXPECT_LE(point.y, middle + 1e-6);
    }
}

TEST(CableRope, EqualEndsPutEveryPointThere)
{
    EnsureToolkit();
    CablePhysics physics;
    CableRope rope("c", 30, 40, 30, 40, &physics);
    for (const auto& p : rope.GetCable().GetPoints()) {
        EXPECT_EQ(p.x, 30.0);
        EXPECT_EQ(p.y, 40.0);
    }
    EXPECT_EQ(rope.GetPointCount(), CableStyle::kPointCount);
    EXPECT_EQ(rope.GetCable().GetPoints().size(), CableStyle::kPointCount);
}

// With the finger resting on the middle, the cable keeps its opacity for
// 300 ms, then fades by 0.1 a call down to 0.2; away, it comes back by 0.1
// a call up to 0.8.
TEST(CableRope, AFingerRestingOnTheCableFadesIt)
{
    EnsureToolkit();
    CablePhysics physics;
    physics.fingerActive = false;
    physics.gravity = 0;
    CableRope rope("c", 0, 100, 390, 100, &physics);
    CableStyle& cable = rope.GetCable();
    physics.fingerX = 195;
    physics.fingerY = 100;
    std::vector<float> opacities;
    for (int32_t t = 0; t <= 500; t += 25) {
        rope.Simulate(t);
        opacities.push_back(cable.GetOpacity());
    }
    // Until more than 300 ms have passed, nothing changes.
    for (std::size_t i = 0; i <= 12; ++i)
        EXPECT_NEAR(opacities[i], 0.8f, 1e-6) << i;
    EXPECT_NEAR(opacities[13], 0.7f, 0.004f);
    EXPECT_NEAR(opacities[14], 0.6f, 0.004f);
    EXPECT_NEAR(opacities.back(), 0.2f, 0.004f);
    EXPECT_NEAR(cable.getAlpha(), 0.2f, 0.004f);
    // Near an end the finger does not count.
    physics.fingerX = 5;
    rope.Simulate(525);
    EXPECT_NEAR(cable.GetOpacity(), 0.3f, 0.004f);
    physics.fingerX = 195;
    physics.fingerY = 400;
    for (int32_t t = 550; t <= 800; t += 25)
        rope.Simulate(t);
    EXPECT_NEAR(cable.GetOpacity(), 0.8f, 0.004f);
    // While a button is down the opacity stays.
    physics.fingerY = 100;
    cable.SetPressed(true);
    for (int32_t t = 825; t <= 2000; t += 25)
        rope.Simulate(t);
    EXPECT_NEAR(cable.GetOpacity(), 0.8f, 0.004f);
}

TEST(CableRope, TheShadesRunFromTheShadowToTheHighlight)
{
    EnsureToolkit();
    CablePhysics physics;
    CableRope rope("c", 0, 0, 10, 0, &physics);
    const CableStyle& cable = rope.GetCable();
    const juce::Colour k = juce::Colour::fromHSV(0.6f, 0.8f, 0.4f, 1.0f);
    rope.SetColour(k);
    const juce::Colour shadow = juce::Colour::fromHSV(k.getHue(), k.getSaturation(), 0.2f, 1.0f);
    const juce::Colour highlight = juce::Colour::fromHSV(k.getHue(), 0.4f, 0.8f, 1.0f);
    EXPECT_NEAR(cable.GetShade(0).getBrightness(), shadow.getBrightness(), 0.01f);
    EXPECT_NEAR(cable.GetShade(255).getBrightness(), highlight.getBrightness(), 0.01f);
    EXPECT_NEAR(cable.GetShade(255).getSaturation(), highlight.getSaturation(), 0.02f);
    EXPECT_LT(cable.GetShade(0).getBrightness(), cable.GetShade(128).getBrightness());
    EXPECT_LT(cable.GetShade(128).getBrightness(), cable.GetShade(255).getBrightness());
}

// The tube at the context's pixel scale: strokes of width T * 2/3 - i with
// curved joints and rounded ends, the outermost one half transparent, as the
// context's own stroking draws them, also for a cable painted at one scale
// and then at another.
TEST(CableRope, TheTubeIsStrokedAtTheContextsPixelScale)
{
    EnsureToolkit();
    CablePhysics physics;
    CableRope rope("c", 10, 10, 150, 60, &physics);
    for (int32_t t = 0; t <= 3000; t += 25)
        rope.Simulate(t);
    CableStyle& cable = rope.GetCable();
    cable.SetComponentWidth(9);
    rope.SetColour(juce::Colour(0xffd04020));
    ASSERT_TRUE(rope.UpdateIfMoved());
    const juce::Rectangle<int> area = cable.getLocalBounds();
    for (const float scale : {1.0f, 2.5f, 1.0f, 4.0f}) {
        SCOPED_TRACE(scale);
        const int w = static_cast<int>(std::ceil(static_cast<float>(area.getWidth()) * scale));
        const int h = static_cast<int>(std::ceil(static_cast<float>(area.getHeight()) * scale));
        juce::Image drawn(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        {
            juce::Graphics g(drawn);
            g.addTransform(juce::AffineTransform::scale(scale));
            EXPECT_FLOAT_EQ(g.getInternalContext().getPhysicalPixelScaleFactor(), scale);
            cable.PaintContent(g);
        }
        juce::Image expected(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        {
            juce::Graphics g(expected);
            g.addTransform(juce::AffineTransform::scale(scale));
            const double T = 9;  // five strokes: widths 6, 5, 4, 3 and 2
            for (int i = 0; i < T * 0.5; ++i) {
                const float width = static_cast<float>(T * 2.0 / 3.0 - i);
                const int index = std::min(255, static_cast<int>(i * 512.0 / (T - 2)));
                juce::Colour c = cable.GetShade(index);
                if (i == 0)
                    c = c.withAlpha(static_cast<uint8_t>(128));
                g.setColour(c);
                g.strokePath(cable.GetPath(),
                             juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }
        }
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                differing += drawn.getPixelAt(x, y) != expected.getPixelAt(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0);
        // The tube is there: its middle is opaque enough to see.
        const auto mid = cable.GetScreenPoints()[20] - cable.getPosition();
        EXPECT_GT(drawn.getPixelAt(static_cast<int>(mid.x * scale), static_cast<int>(mid.y * scale)).getAlpha(), 100);
    }
}

// ------------------------------------------------------------------ manager

class CableManagerTest : public BuilderFixture
{
protected:
    static constexpr int kIn1 = 1, kIn2 = 2;

    void SetUp() override
    {
        BuilderFixture::SetUp();
        Fresh();
    }
    void Fresh()
    {
        NewBuilder();
        RegisterRoutingElements(builder->GetElementRegistry());
    }
    // A manager "P" with two inputs and one output per listed target.
    bool BuildPanel(std::vector<std::string> values, std::vector<std::string> targets, float in1, float in2,
                    const std::string& extra = {}, const std::string& inputAttributes = {})
    {
        builder->AddParam(kIn1, "In1", values, in1);
        builder->AddParam(kIn2, "In2", values, in2);
        std::string gui = "<rootnode><components><cablemanager title=\"P\" x=\"0\" y=\"0\" w=\"400\" h=\"300\" "
                          "nb-inputs=\"2\" nb-outputs=\"" +
                          std::to_string(targets.size()) +
                          "\" none-index=\"0\"><multiple_params param=\"In1\"/><multiple_params param=\"In2\"/>" +
                          extra;
        gui += "<cableinput title=\"P In 1\" param=\"In1\" x=\"20\" y=\"20\" w=\"20\" h=\"20\" " + inputAttributes +
               "/>";
        gui += "<cableinput title=\"P In 2\" param=\"In2\" x=\"80\" y=\"20\" w=\"20\" h=\"20\"/>";
        const juce::Colour colours[] = {juce::Colours::grey, juce::Colours::orange, juce::Colours::deepskyblue,
                                        juce::Colours::limegreen};
        for (std::size_t i = 0; i < targets.size(); ++i)
            gui += "<cableoutput title=\"P Out " + std::to_string(i + 1) + "\" out-target=\"" + targets[i] +
                   "\" cable-color=\"" + colours[i % 4].toDisplayString(true).toStdString() + "\" x=\"" +
                   std::to_string(60 + 100 * i) + "\" y=\"240\" w=\"20\" h=\"20\"/>";
        gui += "</cablemanager></components></rootnode>";
        if (!Build(gui))
            return false;
        manager = dynamic_cast<CableManager*>(Comp("P"));
        return manager != nullptr;
    }
    ParamState& In(int id) { return builder->params[id]; }
    juce::Point<int> Centre(const std::string& name)
    {
        SmartComponent* c = Comp(name);
        return manager->getLocalPoint(c, juce::Point<int>(c->getWidth() / 2, c->getHeight() / 2));
    }
    // A left-button drag from the centre of one jack to the centre of
    // another component of the panel (or a point of the panel), released.
    void DragJack(const std::string& from, juce::Point<int> to)
    {
        SmartComponent* jack = Comp(from);
        const juce::Point<float> start(10, 10);
        const juce::Point<float> end = jack->getLocalPoint(manager, to).toFloat();
        const auto mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
        jack->mouseDown(Ev(*jack, start, mods));
        jack->mouseDrag(Ev(*jack, (start + end) / 2.0f, mods));
        jack->mouseDrag(Ev(*jack, end, mods));
        jack->mouseUp(Ev(*jack, end, {}));
    }

    CableManager* manager = nullptr;
};

TEST_F(CableManagerTest, AConnectedInputShowsItsCableToTheJackOfItsValue)
{
    // In 1 at B (index 2 of 3: 2/3 .. 1), In 2 at None.
    ASSERT_TRUE(BuildPanel({"None", "A", "B"}, {"None", "A", "B"}, 1.0f, 0.0f)) << Error();
    CableStyle* first = manager->GetCable(0);
    CableStyle* second = manager->GetCable(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    const auto& points = first->GetPoints();
    EXPECT_EQ(juce::Point<int>(static_cast<int>(points.front().x), static_cast<int>(points.front().y)),
              Centre("P In 1"));
    EXPECT_EQ(juce::Point<int>(static_cast<int>(points.back().x), static_cast<int>(points.back().y)),
              Centre("P Out 3"));
    // The cable's thickness is the width of the first input jack.
    EXPECT_EQ(first->GetThickness(), 20);
    // Moved to None: the cable goes.
    In(kIn1).value = 0.0f;
    manager->UpdateViewFromModel(kIn1);
    EXPECT_FALSE(first->isVisible());
}

// The description gives jacks to three of five values: the table covers the
// five, and an input holding a value without a jack draws no cable and can
// still be dragged and reconnected.
TEST_F(CableManagerTest, AValueWithoutAJackDrawsNoCable)
{
    ASSERT_TRUE(BuildPanel({"None", "A", "B", "C", "D"}, {"None", "A", "B"}, 0.95f, 0.6f)) << Error();
    EXPECT_EQ(manager->GetOutputTableSize(), 5u);
    EXPECT_EQ(manager->GetOutputJack(4), nullptr);
    EXPECT_EQ(manager->GetOutputJack(3), nullptr);
    EXPECT_EQ(manager->GetOutputJack(2), Comp("P Out 3"));
    EXPECT_FALSE(manager->GetCable(0)->isVisible());  // D
    EXPECT_FALSE(manager->GetCable(1)->isVisible());  // C
    // Pulled off and dropped on the second input: the connection moves.
    DragJack("P In 1", Centre("P In 2"));
    ASSERT_FALSE(In(kIn2).guiWrites.empty());
    EXPECT_FLOAT_EQ(In(kIn1).guiWrites.front(), 0.0f);
    EXPECT_FLOAT_EQ(In(kIn2).guiWrites.back(), 1.0f);
    EXPECT_EQ(manager->GetDragMode(), CableManager::kNoDrag);
    EXPECT_FALSE(manager->GetCurrentCable().isVisible());
}

TEST_F(CableManagerTest, DragsConnectMoveAndRemoveConnections)
{
    struct Case
    {
        const char* what;
        float in1, in2;
        const char* from;
        const char* to;  // empty: a free point of the panel
        float in1After, in2After;
    };
    const Case cases[] = {
        {"free input onto A", 0.0f, 0.0f, "P In 1", "P Out 2", 0.5f, 0.0f},
        {"output B onto an input", 0.0f, 0.0f, "P Out 3", "P In 2", 0.0f, 1.0f},
        {"connected input into space", 1.0f, 0.0f, "P In 1", "", 0.0f, 0.0f},
        {"connected input onto the other input", 1.0f, 0.0f, "P In 1", "P In 2", 0.0f, 1.0f},
        {"free input onto the other input", 0.0f, 0.0f, "P In 1", "P In 2", 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        ASSERT_TRUE(BuildPanel({"None", "A", "B"}, {"None", "A", "B"}, c.in1, c.in2)) << Error();
        DragJack(c.from, *c.to == 0 ? juce::Point<int>(300, 150) : Centre(c.to));
        EXPECT_FLOAT_EQ(In(kIn1).value, c.in1After);
        EXPECT_FLOAT_EQ(In(kIn2).value, c.in2After);
        EXPECT_FALSE(manager->GetCurrentCable().isVisible());
    }
}

TEST_F(CableManagerTest, ACountMismatchFailsTheBuild)
{
    builder->AddParam(kIn1, "In1", {"None", "A"}, 0.0f);
    EXPECT_FALSE(Build("<rootnode><components><cablemanager title=\"P\" x=\"0\" y=\"0\" w=\"40\" h=\"40\" "
                       "nb-inputs=\"2\" nb-outputs=\"2\" none-index=\"0\" param=\"In1\"/></components></rootnode>"));
    EXPECT_NE(Error().find("Cable Manager - The number of cable inputs does not match the number of parameters"),
              std::string::npos)
        << Error();
}

// "finger_active" takes only the boolean texts; another fails the build
// with the boolean reader's message naming the component.
TEST_F(CableManagerTest, AFingerFlagThatIsNoBooleanFailsTheBuildNamingTheComponent)
{
    builder->AddParam(kIn1, "In1", {"None", "A"}, 0.0f);
    EXPECT_FALSE(Build("<rootnode><components><cablemanager title=\"P\" x=\"0\" y=\"0\" w=\"40\" h=\"40\" "
                       "nb-inputs=\"1\" nb-outputs=\"1\" none-index=\"0\" finger_active=\"maybe\" "
                       "param=\"In1\"/></components></rootnode>"));
    EXPECT_NE(Error().find("Invalid argument for attribute finger_active in node P"), std::string::npos) << Error();
}

// The enabled flags of the menus' items and sub-menus, as the slots set them
// and as a right click on a jack shows them.
TEST_F(CableManagerTest, SlotsEnableMenuItemsAndSubMenus)
{
    const std::string subMenus = "<input-submenu title=\"First\" display-order=\"0_1\"/>"
                                 "<input-submenu title=\"Second\" display-order=\"1_0_1\"/>"
                                 "<output-submenu title=\"Sources\" display-order=\"1_2\"/>"
                                 "<output-submenu title=\"More\" display-order=\"2\"/>";
    ASSERT_TRUE(BuildPanel({"None", "A", "B"}, {"None", "A", "B"}, 0.0f, 0.0f, subMenus)) << Error();
    ASSERT_EQ(manager->GetInputSubMenus().size(), 2u);
    ASSERT_EQ(manager->GetOutputSubMenus().size(), 2u);
    EXPECT_TRUE(manager->Invoke<void(int, int)>("SetInputMenuItemEnabled", 3, 0));
    EXPECT_TRUE(manager->GetInputSubMenus()[0].mItems[0].second);
    EXPECT_TRUE(manager->GetInputSubMenus()[0].mItems[1].second);
    EXPECT_FALSE(manager->GetInputSubMenus()[1].mItems[1].second);
    EXPECT_TRUE(manager->GetInputSubMenus()[1].mItems[0].second);
    EXPECT_TRUE(manager->Invoke<void(int, int)>("SetOutputSubMenuEnabled", 2, 0));  // beyond: nothing
    EXPECT_TRUE(manager->GetOutputSubMenus()[0].mEnabled);
    EXPECT_TRUE(manager->GetOutputSubMenus()[1].mEnabled);
    EXPECT_TRUE(manager->Invoke<void(int, int)>("SetOutputSubMenuEnabled", 1, 0));
    EXPECT_FALSE(manager->GetOutputSubMenus()[1].mEnabled);

    // The input's menu: the second sub-menu greyed out; choosing B connects.
    const juce::PopupMenu menu = manager->BuildMenu(Comp("P In 1"));
    std::vector<std::pair<std::string, bool>> subs;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().subMenu != nullptr)
            subs.emplace_back(it.getItem().text.toStdString(), it.getItem().isEnabled);
    EXPECT_EQ(subs, (std::vector<std::pair<std::string, bool>>{{"Sources", true}, {"More", false}}));
    int chosen = 0;
    DeclarativeUI::ScopedMenuRunner runner([&](const juce::PopupMenu&, const juce::PopupMenu::Options&) {
        ++chosen;
        return 2 + CableManager::kFirstEntryItem;
    });
    SmartComponent* jack = Comp("P In 1");
    const auto right = juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);
    manager->onSmartComponentClicked(jack, Ev(*jack, {5, 5}, right));
    EXPECT_EQ(chosen, 1);
    EXPECT_FLOAT_EQ(In(kIn1).value, 1.0f);
    // A left click shows no menu.
    manager->onSmartComponentClicked(jack, Ev(*jack, {5, 5}, {}));
    EXPECT_EQ(chosen, 1);
}

TEST_F(CableManagerTest, TheBypassItemOnlyWhileAtTheNoneIndex)
{
    auto texts = [](const juce::PopupMenu& menu) {
        std::vector<std::string> out;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().itemID > 0)
                out.push_back(it.getItem().text.toStdString());
        return out;
    };
    ASSERT_TRUE(BuildPanel({"None", "A", "B"}, {"None", "A", "B"}, 0.0f, 0.0f, "",
                           "none-index=\"1\" bypass-index=\"2\""))
        << Error();
    EXPECT_EQ(texts(manager->BuildMenu(Comp("P In 1"))),
              (std::vector<std::string>{"Remove Connection", "Bypass Default Connection"}));
    In(kIn1).value = 0.5f;
    EXPECT_EQ(texts(manager->BuildMenu(Comp("P In 1"))), (std::vector<std::string>{}));
    manager->HandleMenuResult(Comp("P In 1"), CableManager::kBypassItem);
    EXPECT_FLOAT_EQ(In(kIn1).value, 1.0f);
}

TEST_F(CableManagerTest, TheCablesHangAndArePainted)
{
    ASSERT_TRUE(BuildPanel({"None", "A", "B", "C"}, {"None", "A", "B", "C"}, 0.5f, 1.0f)) << Error();
    manager->stopTimer();
    // The manager steps its cables while they are showing; off screen here,
    // they are stepped as it steps them.
    for (int32_t t = 0; t <= 8000; t += 25)
        for (int i = 0; i < 2; ++i) {
            manager->GetRope(i)->Simulate(t);
            manager->GetRope(i)->UpdateIfMoved();
        }
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*manager, "widgets/cable-manager.png");
    // Each cable's component covers its whole rope: the box of its points
    // grown by 10 pixels.
    for (int i = 0; i < 2; ++i) {
        CableStyle* cable = manager->GetCable(i);
        juce::Rectangle<int> box;
        bool first = true;
        for (const auto& point : cable->GetScreenPoints()) {
            EXPECT_TRUE(cable->getBounds().contains(point)) << i << " " << point.toString() << " "
                                                            << cable->getBounds().toString();
            box = first ? juce::Rectangle<int>(point.x, point.y, 0, 0)
                        : juce::Rectangle<int>::leftTopRightBottom(std::min(box.getX(), point.x),
                                                                   std::min(box.getY(), point.y),
                                                                   std::max(box.getRight(), point.x),
                                                                   std::max(box.getBottom(), point.y));
            first = false;
        }
        EXPECT_EQ(cable->getBounds(), box.expanded(10)) << i;
    }
    // Each cable sags below the straight line between its jacks.
    for (int i = 0; i < 2; ++i) {
        const auto& p = manager->GetCable(i)->GetPoints();
        const double straight = (p.front().y + p.back().y) / 2.0;
        EXPECT_GT(p[p.size() / 2].y, straight + 10.0) << i;
    }
    // The cable of In 1 (to A, orange) is drawn near its sagging middle.
    const auto& p = manager->GetCable(0)->GetPoints();
    const juce::Point<int> mid(static_cast<int>(p[20].x), static_cast<int>(p[20].y));
    bool drawn = false;
    for (int dy = -3; dy <= 3 && !drawn; ++dy)
        drawn = image.getPixelAt(mid.x, mid.y + dy).getAlpha() > 60;
    EXPECT_TRUE(drawn);
}

}  // namespace
}  // namespace RoutingTest::Cables

namespace RoutingTest::Cables {
namespace {

// The manager's timer steps the carried cable on the action clock: a call
// half a second after a tick at 1 s runs fifty sub-steps.
TEST_F(CableManagerTest, TheTimerStepsTheCablesOnTheActionClock)
{
    int64_t nowNs = 1'000'000'000;
    DeclarativeUI::ActionClock::SetSource([&] { return nowNs; });
    ASSERT_TRUE(BuildPanel({"None", "A", "B"}, {"None", "A", "B"}, 0.0f, 0.0f)) << Error();
    manager->stopTimer();
    manager->timerCallback();
    CableRope& carried = manager->GetCurrentRope();
    EXPECT_EQ(carried.Simulate(1500), 50);
    nowNs = 3'000'000'000;
    manager->timerCallback();
    EXPECT_EQ(carried.Simulate(3250), 25);
    DeclarativeUI::ActionClock::Reset();
}

}  // namespace
}  // namespace RoutingTest::Cables

namespace RoutingTest::Cables {
namespace {

TEST_F(CableManagerTest, MissingJacksAndUnknownTargetsFailTheBuild)
{
    struct Case
    {
        std::vector<std::string> targets;
        std::string extra;
        const char* message;
    };
    const Case cases[] = {
        {{"None", "A", "Z"}, "", "Cable Manager - Target : Z, for cable ouput: P Out 3 not found in the cable manager "
                                 "out target list"},
        {{"None", "A", "B"}, "<cableoutput title=\"P Out 9\" out-target=\"A\"/>", nullptr},
        {{"None", "A", "B"}, "<input-submenu title=\"T\" display-order=\"0_2\"/>",
         "display-order 0_2 attribute on component P out of order for indexParam 2"},
        {{"None", "A", "B"}, "<output-submenu title=\"T\" display-order=\"0_1_2_1\"/>",
         "display-order 0_1_2_1 attribute on component P not well formed (idxVstX_idxVstY_...)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message == nullptr ? "no error" : c.message);
        Fresh();
        const bool built = BuildPanel({"None", "A", "B"}, c.targets, 0.0f, 0.0f, c.extra);
        if (c.message == nullptr) {
            EXPECT_TRUE(built) << Error();
            continue;
        }
        EXPECT_FALSE(built);
        EXPECT_NE(Error().find(c.message), std::string::npos) << Error();
    }
    // A missing input jack.
    Fresh();
    builder->AddParam(kIn1, "In1", {"None", "A"}, 0.0f);
    EXPECT_FALSE(Build("<rootnode><components><cablemanager title=\"P\" x=\"0\" y=\"0\" w=\"40\" h=\"40\" "
                       "nb-inputs=\"1\" nb-outputs=\"0\" none-index=\"0\" param=\"In1\"/></components></rootnode>"));
    EXPECT_NE(Error().find("Cable Manager - Cable input not found: P In 1"), std::string::npos) << Error();
}

}  // namespace
}  // namespace RoutingTest::Cables

namespace RoutingTest::Cables {
namespace {

// An undo history that records its transactions around the parameter writes.
class TransactionJournal : public Korvane::JuceKorvaneLib::IUndoSystem
{
public:
    explicit TransactionJournal(std::function<std::size_t()> writes) : mWrites(std::move(writes)) {}
    void AddLambdaChange(std::function<bool()>, std::function<bool()>, const std::string&) override {}
    bool IsEnabled() const override { return true; }
    void SetEnabled(bool) override {}
    int GetCurrentIndex() const override { return 0; }
    int GetTransactionCount() const override { return 0; }
    std::string GetTransactionName(int) const override { return {}; }
    void Undo() override {}
    bool CanUndo() const override { return false; }
    void Redo() override {}
    bool CanRedo() const override { return false; }
    bool IsBusy() const override { return false; }
    void Clear() override {}
    void GoTo(int) override {}
    void BeginTransaction(const std::string&, bool) override
    {
        open = true;
        journal.push_back("begin after " + std::to_string(mWrites()));
    }
    void EndTransaction(bool) override
    {
        open = false;
        journal.push_back("end after " + std::to_string(mWrites()));
    }
    void SetNextTransactionName(const std::string&) override {}
    void OpenTransaction() override {}
    void TouchLastChange() override {}
    bool IsInTransaction() const override { return open; }
    bool HasPendingName() const override { return false; }
    bool WouldOpenNewTransaction() const override { return false; }
    void SetTransactionOrder(bool) override {}
    std::vector<std::string> journal;
    bool open = false;

private:
    std::function<std::size_t()> mWrites;
};

// Carrying a connection to another input is one undo step: the removal at
// the pick-up and the write at the drop inside one transaction; within a
// transaction already open the manager opens none of its own.
TEST_F(CableManagerTest, ACarriedConnectionIsOneUndoStep)
{
    TransactionJournal undo([this] { return In(kIn1).guiWrites.size() + In(kIn2).guiWrites.size(); });
    builder->GetShared().mUndoSystem = &undo;
    ASSERT_TRUE(BuildPanel({"None", "A", "B"}, {"None", "A", "B"}, 1.0f, 0.0f)) << Error();
    DragJack("P In 1", Centre("P In 2"));
    EXPECT_EQ(undo.journal, (std::vector<std::string>{"begin after 0", "end after 2"}));
    EXPECT_FLOAT_EQ(In(kIn1).value, 0.0f);
    EXPECT_FLOAT_EQ(In(kIn2).value, 1.0f);
    undo.journal.clear();
    undo.open = true;
    DragJack("P In 2", Centre("P In 1"));
    EXPECT_TRUE(undo.journal.empty());
    EXPECT_FLOAT_EQ(In(kIn1).value, 1.0f);
    builder->GetShared().mUndoSystem = nullptr;
}

}  // namespace
}  // namespace RoutingTest::Cables

namespace RoutingTest::Cables {
namespace {

// A jack that loses its selection takes its connections with it: an input
// its own, an output every input that holds its value. Nothing happens when
// the jack is selected, while the first parameter's controller reports
// itself blocked, or while the panel is not on screen. Deselecting the panel
// reaches every jack.
TEST_F(CableManagerTest, ADeselectedJackLosesItsConnectionsUnlessBlockedOrOffScreen)
{
    struct Case
    {
        const char* what;
        const char* jack;  // empty: the whole panel
        bool selected;
        bool blocked;
        bool onScreen;
        float in1After, in2After;
    };
    // In 1 at B, In 2 at A.
    const Case cases[] = {
        {"input deselected", "P In 1", false, false, true, 0.0f, 0.5f},
        {"output of B deselected", "P Out 3", false, false, true, 0.0f, 0.5f},
        {"output of A deselected", "P Out 2", false, false, true, 1.0f, 0.0f},
        {"output of None deselected", "P Out 1", false, false, true, 1.0f, 0.5f},
        {"panel deselected", "", false, false, true, 0.0f, 0.0f},
        {"input selected", "P In 1", true, false, true, 1.0f, 0.5f},
        {"panel selected", "", true, false, true, 1.0f, 0.5f},
        {"controller blocked", "P In 1", false, true, true, 1.0f, 0.5f},
        {"panel deselected while blocked", "", false, true, true, 1.0f, 0.5f},
        {"panel off screen", "P In 1", false, false, false, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        ASSERT_TRUE(BuildPanel({"None", "A", "B"}, {"None", "A", "B"}, 1.0f, 0.5f)) << Error();
        juce::Component* top = manager->getTopLevelComponent();
        if (c.onScreen) {
            top->setVisible(true);
            top->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        }
        ASSERT_EQ(manager->isShowing(), c.onScreen);
        In(kIn1).blocked = c.blocked;
        SmartComponent* target = *c.jack == 0 ? manager : Comp(c.jack);
        ASSERT_NE(target, nullptr);
        target->SetSelected(c.selected);
        EXPECT_FLOAT_EQ(In(kIn1).value, c.in1After);
        EXPECT_FLOAT_EQ(In(kIn2).value, c.in2After);
        // The cables follow the parameters.
        manager->UpdateViewFromModel(kIn1);
        EXPECT_EQ(manager->GetCable(0)->isVisible(), c.in1After > 0.0f);
        top->removeFromDesktop();
    }
}

}  // namespace
}  // namespace RoutingTest::Cables
