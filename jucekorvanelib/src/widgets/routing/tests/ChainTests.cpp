// The effect chain and matrix widgets over the slider tests' recording
// controllers: the stomps' swaps and preset loads, the module manager's
// moves, and the matrix row's cells and clicks.
#include "EnvelopeWidgetTestSupport.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/routing/CableJacks.h"
#include "jucekorvanelib/widgets/routing/MatrixLine.h"
#include "jucekorvanelib/widgets/routing/ModuleManager.h"
#include "jucekorvanelib/widgets/routing/Stomps.h"

namespace RoutingTest::Chain {
namespace {

using namespace EnvelopeWidgetTest;
using Korvane::JuceKorvaneLib::MatrixLine;
using Korvane::JuceKorvaneLib::ModuleManager;
using Korvane::JuceKorvaneLib::Stomps;

// Drives a Stomps widget through the recorded parameters. The fixture's parameter ids 0 to 2 are
// the slots, so a test writes one slot and then reads the others back to see what the widget
// itself changed.
class StompsTest : public EnvelopeFixture
{
protected:
    // Three slots over four effects (index 0 the empty one), then the two
    // loading parameters.
    void Make(std::vector<float> values, bool loadingParams)
    {
        std::vector<int> ids;
        // A slot's value is the effect index divided by 3, the highest of the four indices, so 1/3
        // stands for effect 1 and 1.0 for effect 3.
        for (int i = 0; i < 3; ++i) {
            P(i).nbValues = 4;
            P(i).value = values[static_cast<std::size_t>(i)];
            ids.push_back(i);
        }
        // The names mark the two parameters as the load's start and stop. They are set only when
        // asked for and never cleared by a later Make on the same fixture; it is the shorter id
        // list that leaves them out.
        if (loadingParams) {
            P(5).name = Stomps::kStartLoadingName;
            P(6).name = Stomps::kStopLoadingName;
            ids.push_back(5);
            ids.push_back(6);
        }
        stomps = std::make_unique<Stomps>("st", &generator, ids, std::vector<std::string>(ids.size()), 3, 0);
        stomps->setBounds(0, 0, 300, 100);
        // Panel names count slots from 1, while the parameter ids and GetSlotEffects count from 0:
        // "Effect panel 2 of 1" is read back as GetSlotEffects()[0][2].
        for (int slot = 1; slot <= 3; ++slot)
            for (int e = 0; e < 4; ++e) {
                auto* panel = new DeclarativeUI::SmartComponent("Effect panel " + std::to_string(e) + " of " +
                                                               std::to_string(slot));
                panel->setBounds(0, 0, 10, 10);
                stomps->AddSmartChild(panel);
            }
        // Comes after all twelve panels are added, so that the widget sees the full set when it
        // finishes its setup.
        stomps->UpdateAfterChildrenLoading();
    }
    // Writes with a divisor of 3 while Index reads with a factor of 4. The two still agree: effect
    // 2 is written as 0.667, and 4 * 0.667 = 2.67 is cut to 2.
    void Choose(int slot, int effect) { Set(*stomps, slot, static_cast<float>(effect) / 3.0f); }
    // The clamp is needed for the top value: 4 * 1.0 gives 4, one past the last effect, and is
    // brought back to 3.
    int Index(int slot) { return std::clamp(static_cast<int>(4.0f * P(slot).value), 0, 3); }

    std::unique_ptr<Stomps> stomps;
};

TEST_F(StompsTest, ChoosingAnEffectAnotherSlotHoldsSwapsTheSlots)
{
    // The slots start with effects 1, 2 and 3. Choosing effect 1 in slot 1 hands slot 1's old
    // effect 2 to slot 0, and slot 2 keeps 3.
    Make({1.0f / 3, 2.0f / 3, 1.0f}, false);
    Choose(1, 1);  // slot 1 takes slot 0's effect
    EXPECT_EQ(Index(0), 2);
    EXPECT_EQ(Index(1), 1);
    EXPECT_EQ(Index(2), 3);
    // The empty effect is never swapped.
    Choose(2, 0);
    EXPECT_EQ(Index(0), 2);
    EXPECT_EQ(Index(1), 1);
    EXPECT_EQ(Index(2), 0);
}

// Layout passes ask with -1; without loading parameters the loading id is -1
// too, and a layout pass must not start a load (which would keep the
// effects' buttons off and the empty slots unfilled).
TEST_F(StompsTest, ALayoutPassDoesNotStartALoad)
{
    // Each pass builds a new widget over the same parameters. The pass without loading parameters
    // runs first, before Make has given parameters 5 and 6 their names.
    for (bool loadingParams : {false, true}) {
        SCOPED_TRACE(loadingParams);
        Make({1.0f / 3, 2.0f / 3, 1.0f}, loadingParams);
        stomps->UpdateChildrenBounds();
        stomps->UpdateViewFromModel(-1);
        EXPECT_FALSE(stomps->IsLoading());
        const auto& panels = stomps->GetSlotEffects();
        // These two have to be ASSERTs, since the lines below index into the lists.
        ASSERT_EQ(panels.size(), 3u);
        ASSERT_EQ(panels[0].size(), 4u);
        // Slot 0 holds 1/3, which is effect 1, so of its four panels the one at index 1 shows and
        // its neighbour at index 2 does not.
        EXPECT_TRUE(panels[0][1]->isVisible());
        EXPECT_FALSE(panels[0][2]->isVisible());
    }
}

// Choosing an effect switches its panel's button on, except during a load.
TEST_F(StompsTest, ChoosingAnEffectSwitchesItsButtonOnOutsideALoad)
{
    Make({0.0f, 0.0f, 0.0f}, true);
    // Returns the button of a slot's effect panel and adds one on the first call for that panel.
    // Later calls find the child already there and return the same button, so its toggle state can
    // be compared across a choice.
    auto button = [&](int slot, int effect) {
        DeclarativeUI::SmartComponent* panel =
            stomps->GetSlotEffects()[static_cast<std::size_t>(slot)][static_cast<std::size_t>(effect)];
        if (panel->GetChildCount() == 0) {
            auto* b = new Korvane::JuceKorvaneLib::Button(panel->GetComponentName() + " On");
            b->setBounds(0, 0, 5, 5);
            panel->AddSmartChild(b);
        }
        return dynamic_cast<Korvane::JuceKorvaneLib::Button*>(panel->GetChildAt(0));
    };
    // Besides checking for null, these calls create the two buttons. That must happen before the
    // choices below, or there would be no button to switch on.
    ASSERT_NE(button(0, 2), nullptr);
    ASSERT_NE(button(1, 3), nullptr);
    Choose(0, 2);
    EXPECT_TRUE(button(0, 2)->GetToggleState());
    // Nothing writes the stop parameter 6 in this test, so the load is still running when slot 1
    // is given effect 3.
    Set(*stomps, 5, 1.0f);  // a load starts
    Choose(1, 3);
    EXPECT_FALSE(button(1, 3)->GetToggleState());
}

TEST_F(StompsTest, TheEndOfALoadGivesTheEmptySlotsTheLowestFreeEffects)
{
    // Slot 1 holds effect 2 and the other two are empty. At the end of the load slot 0 gets 1, the
    // lowest free effect; slot 2 then finds 1 and 2 taken and gets 3.
    Make({0.0f, 2.0f / 3, 0.0f}, true);
    Set(*stomps, 5, 1.0f);
    EXPECT_TRUE(stomps->IsLoading());
    Set(*stomps, 6, 1.0f);
    EXPECT_FALSE(stomps->IsLoading());
    EXPECT_EQ(Index(0), 1);
    EXPECT_EQ(Index(1), 2);
    EXPECT_EQ(Index(2), 3);
}

// Drives a ModuleManager with three modules and records every ModuleChanged signal as a pair of
// module index and shown flag.
class ModuleTest : public EnvelopeFixture
{
protected:
    void Make(std::vector<float> values)
    {
        std::vector<int> ids;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Four values per slot for three modules: indices 0 to 2 are the modules and 3 is the
            // empty choice.
            P(static_cast<int>(i)).nbValues = 4;
            P(static_cast<int>(i)).value = values[i];
            ids.push_back(static_cast<int>(i));
        }
        manager = std::make_unique<ModuleManager>("mm", &generator, ids, 3);
        manager->setBounds(0, 0, 300, 100);
        for (const char* name : {"A", "B", "C"}) {
            auto* module = new DeclarativeUI::SmartComponent(name);
            module->setBounds(0, 10, 100, 80);
            manager->AddSmartChild(module);
        }
        DeclarativeUI::SignalSlotEntry entry;
        // Make returns void, which is what allows an ASSERT here. When it fails it leaves Make
        // only, with the manager's setup unfinished, and the calling test goes on.
        ASSERT_TRUE(manager->GetSignal("ModuleChanged", entry));
        // The signal comes wrapped in a boost::any, and any_cast throws unless the pointer type
        // matches exactly, so a change of the signal's signature has to be repeated here.
        // Connecting before UpdateAfterChildrenLoading means that signals sent during setup are
        // recorded too.
        boost::any_cast<boost::signals2::signal<void(int, int)>*>(entry.mValue)->connect(
            [this](int m, int shown) { changes.emplace_back(m, shown); });
        manager->UpdateAfterChildrenLoading();
    }
    // Indices follow the order in which Make adds the modules: 0 is A, 1 is B and 2 is C.
    DeclarativeUI::SmartComponent* Module(int i) { return manager->GetModules()[static_cast<std::size_t>(i)]; }

    std::unique_ptr<ModuleManager> manager;
    std::vector<std::pair<int, int>> changes;
};

TEST_F(ModuleTest, ChoosingAModuleAnotherSlotHoldsEmptiesThatSlot)
{
    // Slots: A, empty, B (index 3 of 4 is the empty one).
    Make({0.0f, 1.0f, 0.25f});
    // No slot holds C, so it is hidden. B is in slot 2, and with three slots across 300 pixels
    // that slot starts at 2 * 100 = 200.
    EXPECT_FALSE(Module(2)->isVisible());
    EXPECT_EQ(Module(1)->getX(), 200);
    // Drops what was recorded while the manager was built, so that the searches below can only
    // find signals caused by the move.
    changes.clear();
    Set(*manager, 0, 0.25f);  // B into slot 0
    EXPECT_FLOAT_EQ(P(2).value, 1.5f);  // the empty value, 3 / (3 modules - 1)
    // Exactly one write to the emptied slot is recorded, and it is made without notification.
    EXPECT_EQ(P(2).notifies, (std::vector<bool>{false}));
    EXPECT_EQ(Module(1)->getX(), 0);
    EXPECT_TRUE(Module(1)->isVisible());
    EXPECT_FALSE(Module(0)->isVisible());
    // A was pushed out of slot 0 and is reported hidden, B is reported shown. Searching the list
    // leaves the order of the signals, and any further ones, open.
    EXPECT_NE(std::find(changes.begin(), changes.end(), std::make_pair(0, 0)), changes.end());
    EXPECT_NE(std::find(changes.begin(), changes.end(), std::make_pair(1, 1)), changes.end());
}

class MatrixTest : public EnvelopeFixture
{
protected:
    // Builds a row on parameter 0. The value is a bit field with one bit per column, and the mask
    // uses the same bits to say which columns react to clicks.
    std::unique_ptr<MatrixLine> Make(int columns, uint32_t mask, float value)
    {
        MatrixLineAttributes a;
        a.columns = columns;
        a.mask = mask;
        P(0).value = value;
        auto line = std::make_unique<MatrixLine>("row", &generator, 0, a);
        line->setBounds(0, 0, 400, 16);
        line->UpdateChildrenBounds();
        return line;
    }
};

TEST_F(MatrixTest, OnlyTheMaskedColumnsAreClickable)
{
    auto line = Make(8, 0xF0, 32.0f);
    // The first cell starts at 0 and the last one 16 pixels before the right edge, so eight cells
    // lie 7 steps of about 54.9 pixels apart.
    const float step = (400.0f - 16.0f) / 7.0f;
    struct Case
    {
        int cell;
        float written;  // -1: nothing written
    };
    // Mask 0xF0 covers columns 4 to 7, and 32 is column 5 alone. Clicking 5 clears its bit and
    // leaves 0, clicking 4 adds 16 to make 48, and clicking 7 adds 128 to make 160. Columns 3 and
    // 0 lie outside the mask.
    const Case cases[] = {{5, 0.0f}, {4, 48.0f}, {3, -1.0f}, {0, -1.0f}, {7, 160.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        // A click changes the value, so it is put back for each case; otherwise the expected
        // numbers would depend on the order of the cases.
        P(0).value = 32.0f;
        P(0).writes.clear();
        // Aims a little left of the middle of a step. For column 7 this gives an x of about 407,
        // beyond the 400 pixel row, which is still expected to count as the last column.
        line->mouseDown(Mouse(*line, step * static_cast<float>(c.cell) + step / 2 - 4.0f, 8));
        if (c.written < 0) {
            EXPECT_TRUE(P(0).writes.empty());
        } else {
            ASSERT_EQ(P(0).writes.size(), 1u);
            EXPECT_FLOAT_EQ(P(0).writes[0], c.written);
        }
    }
}

TEST_F(MatrixTest, MasksAreCutToTheColumnsAndCellsSpreadAcrossTheRow)
{
    // Eight columns keep the low eight bits, so 0x1F0 loses bit 8 and becomes 0xF0. The second
    // mask has 28 bits and is cut to 24.
    EXPECT_EQ(MatrixLine::ReduceMask(0x1F0, 8), 0xF0u);
    EXPECT_EQ(MatrixLine::ReduceMask(0xFFFFFFF, 24), 0xFFFFFFu);
    auto line = Make(24, 0xFFFFFF, 0.0f);
    // 384 pixels over 23 steps give 16.696. Cell positions are cut to whole pixels only after
    // multiplying: 3 * 16.696 = 50.09 gives 50, where adding up a cut step of 16 would give 48.
    EXPECT_NEAR(line->GetStep(), 16.7f, 0.05f);
    EXPECT_EQ(line->CellX(1), 16);
    EXPECT_EQ(line->CellX(3), 50);
    // With an empty mask no column reacts, wherever the click lands.
    auto none = Make(24, 0, 0.0f);
    none->mouseDown(Mouse(*none, 100, 8));
    EXPECT_TRUE(P(0).writes.empty());
}

}  // namespace
}  // namespace RoutingTest::Chain

namespace RoutingTest::Pedals {
namespace {

using namespace EnvelopeWidgetTest;
using Korvane::JuceKorvaneLib::EffectPedals;
using Korvane::JuceKorvaneLib::EffectPedalsConfig;
using Korvane::JuceKorvaneLib::StackableCableInput;
using Korvane::JuceKorvaneLib::StackableCableOutput;

// Effect pedals of three slots (positions 0 to 3) with cable pictures.
class PedalsTest : public EnvelopeFixture
{
protected:
    // Parameter 0 is the routing, 1 the pedal and 2 to 4 the effect slots. Pedal and effects are
    // passed as indices and scaled to 0 to 1 here: pedal 1 of 0 to 2 becomes 0.5, effect 2 of 0 to
    // 3 becomes 0.667.
    void Make(float routing, int pedal, std::vector<int> effects, int slotWidth = 100)
    {
        // Each kind of cable has a colour of its own, so a painted pixel tells which picture was
        // drawn.
        const std::string in = images.Write("in1.png", juce::Colours::red, 30, 10);
        EffectPedalsConfig config;
        config.inCableImage = in;
        for (int i = 1; i <= 4; ++i) {
            config.outCableImages.push_back(images.Write("out" + std::to_string(i) + ".png", juce::Colours::blue, 30, 10));
            config.directOutCableImages.push_back(
                images.Write("direct" + std::to_string(i) + ".png", juce::Colours::green, 30, 10));
            // Three link pictures beside four outgoing and four direct ones must cover every cable
            // the widget makes; the test on existing cables fails if a missing picture is logged.
            if (i < 4)
                config.linkCableImages.push_back(
                    images.Write("link" + std::to_string(i) + ".png", juce::Colours::yellow, 30, 10));
        }
        config.noStompCableImage = images.Write("nostomp.png", juce::Colours::white, 30, 10);
        config.noStompDirectCableImage = images.Write("nostompdirect.png", juce::Colours::grey, 30, 10);
        config.slotWidth = slotWidth;
        P(0).nbValues = 2;
        P(0).value = routing;
        P(1).nbValues = 3;
        P(1).value = static_cast<float>(pedal) / 2.0f;
        for (int j = 0; j < 3; ++j) {
            P(2 + j).nbValues = 4;
            P(2 + j).value = static_cast<float>(effects[static_cast<std::size_t>(j)]) / 3.0f;
        }
        pedals = std::make_unique<EffectPedals>("fx", &generator, std::vector<int>{0, 1, 2, 3, 4}, config);
        pedals->setBounds(0, 0, 400, 100);
        // The order within each prefix matters, as tests address the panels by index:
        // GetPedals()[1] is the wah and GetEffects()[2] the delay.
        for (const char* name : {"Pedal None", "Pedal Wah", "Pedal Fuzz", "Effect None", "Effect Chorus",
                                 "Effect Delay", "Effect Reverb"}) {
            auto* child = new DeclarativeUI::SmartComponent(name);
            child->setBounds(0, 40, 80, 50);
            pedals->AddSmartChild(child);
        }
        pedals->UpdateAfterChildrenLoading();
        pedals->UpdateViewFromModel(-1);
    }
    // A null cable counts as not shown, so EXPECT_FALSE(Shown(...)) also passes for a cable that
    // does not exist. Where existence matters, a test has to check the pointer itself.
    static bool Shown(DeclarativeUI::SmartComponent* c) { return c != nullptr && c->isVisible(); }

    SliderTest::TempImages images;
    std::unique_ptr<EffectPedals> pedals;
};

TEST_F(PedalsTest, TheCablesLinkTheActivePositions)
{
    // Pedal at 0, slot 1 empty, slots 2 and 3 used: positions 0, 2 and 3.
    Make(1.0f, 1, {0, 2, 3});
    // The pedal is position 0 and effect slot j is position j + 1 for j from 0. The empty slot at
    // position 1 drops out, so one link runs straight from 0 to 2.
    EXPECT_EQ(pedals->ActivePositions(), (std::vector<int>{0, 2, 3}));
    EXPECT_TRUE(Shown(pedals->GetInCable(0)));
    EXPECT_FALSE(Shown(pedals->GetInCable(2)));
    EXPECT_TRUE(Shown(pedals->GetLinkCable(0, 2)));
    EXPECT_TRUE(Shown(pedals->GetLinkCable(2, 3)));
    EXPECT_FALSE(Shown(pedals->GetLinkCable(0, 1)));
    EXPECT_TRUE(Shown(pedals->GetOutCable(3)));
    EXPECT_FALSE(Shown(pedals->GetDirectOutCable(3)));
    EXPECT_FALSE(pedals->GetNoStompCable().isVisible());
    // The chosen effects stand in their slots.
    EXPECT_TRUE(pedals->GetEffects()[2]->isVisible());
    // Effect 2 stands at position 2, which starts at 200. The panel is 80 wide in a slot of 100,
    // and half of the 20 pixels left over puts it 10 further in.
    EXPECT_EQ(pedals->GetEffects()[2]->getX(), 2 * 100 + 10);
    EXPECT_TRUE(pedals->GetPedals()[1]->isVisible());
    // Each cable takes the size of its picture.
    EXPECT_EQ(pedals->GetInCable(0)->getWidth(), 30);
    EXPECT_EQ(pedals->GetInCable(0)->getHeight(), 10);
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*pedals, "widgets/effect-pedals.png");
    const juce::Rectangle<int> in = pedals->GetInCable(0)->getBounds();
    // The cable is a direct child of the widget, so its bounds can be used as coordinates in the
    // widget's image. Red is the colour of the incoming cable's picture.
    EXPECT_EQ(image.getPixelAt(in.getCentreX(), in.getCentreY()).getARGB(), 0xFFFF0000u);
}

// A link cable starts half a slot left of the first pedal's right edge, the
// half taken in whole pixels: with an odd slot of 101 pixels, 80 - 50.
TEST_F(PedalsTest, ALinkCableStartsHalfASlotInWholePixelsBeforeThePedalsEdge)
{
    Make(1.0f, 1, {0, 2, 3}, 101);
    ASSERT_NE(pedals->GetLinkCable(0, 2), nullptr);
    EXPECT_EQ(pedals->GetLinkCable(0, 2)->getX(), 30);
    // Where the link ends makes no difference to its start: both links leave from the pedal and
    // begin at the same x.
    EXPECT_EQ(pedals->GetLinkCable(0, 1)->getX(), 30);
}

// The pedal and three slots are positions 0 to 3: each has its cables, none
// stands for a position beyond the last slot, and with a picture for every
// position nothing is reported missing.
TEST_F(PedalsTest, CablesExistForThePedalAndEachSlotOnly)
{
    // Has to exist before Make, since a missing picture would be reported while the widget is
    // being built.
    WidgetTest::LogCapture log({"init"});
    Make(1.0f, 1, {1, 2, 3});
    for (int k = 0; k <= 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NE(pedals->GetInCable(k), nullptr);
        EXPECT_NE(pedals->GetOutCable(k), nullptr);
        EXPECT_NE(pedals->GetDirectOutCable(k), nullptr);
    }
    EXPECT_NE(pedals->GetLinkCable(0, 3), nullptr);
    EXPECT_EQ(pedals->GetInCable(4), nullptr);
    EXPECT_EQ(pedals->GetOutCable(4), nullptr);
    EXPECT_EQ(pedals->GetLinkCable(0, 4), nullptr);
    EXPECT_EQ(pedals->GetLinkCable(3, 4), nullptr);
    EXPECT_EQ(pedals->GetChild("In Cable 4", false), nullptr);
    EXPECT_EQ(pedals->GetChild("Out Cable 4", false), nullptr);
    EXPECT_FALSE(log.Contains("There is no background image")) << ::testing::PrintToString(log.lines);
}

TEST_F(PedalsTest, WithNothingChosenOnlyANoStompCableShows)
{
    // With no pedal and no effect, the routing alone decides which of the two cables shows: 0 the
    // direct one, 1 the other.
    for (float routing : {0.0f, 1.0f}) {
        SCOPED_TRACE(routing);
        Make(routing, 0, {0, 0, 0});
        EXPECT_EQ(pedals->GetNoStompCable().isVisible(), routing != 0.0f);
        EXPECT_EQ(pedals->GetNoStompDirectCable().isVisible(), routing == 0.0f);
        EXPECT_FALSE(Shown(pedals->GetInCable(0)));
    }
}

// The cables are children of the widget: found by name, and a resize of the
// widget scales them with it.
TEST_F(PedalsTest, TheCablesScaleWithTheWidget)
{
    Make(1.0f, 1, {0, 2, 3});
    // Some of these are hidden at routing 1, such as the direct cable, and must scale all the
    // same. The pointers are kept across the resize, so the widget has to move its cables and not
    // build new ones.
    const std::vector<DeclarativeUI::SmartComponent*> cables = {
        pedals->GetInCable(0), pedals->GetLinkCable(0, 2), pedals->GetOutCable(3), pedals->GetDirectOutCable(3),
        &pedals->GetNoStompCable(), &pedals->GetNoStompDirectCable()};
    std::vector<juce::Rectangle<int>> before;
    for (DeclarativeUI::SmartComponent* cable : cables) {
        ASSERT_NE(cable, nullptr);
        EXPECT_EQ(cable->getParentComponent(), pedals.get()) << cable->GetComponentName();
        before.push_back(cable->getBounds());
    }
    EXPECT_EQ(pedals->GetChild("In Cable 0", false), pedals->GetInCable(0));
    EXPECT_EQ(pedals->GetChild("Link Cable 0 to 2", false), pedals->GetLinkCable(0, 2));
    EXPECT_EQ(pedals->GetChild("No Stomp Cable", false), &pedals->GetNoStompCable());
    // Exactly twice the size Make gave the widget, which is why each edge and size below is
    // compared with double its old value.
    pedals->setBounds(0, 0, 800, 200);
    // Within the layout's rounding of a pixel.
    for (std::size_t i = 0; i < cables.size(); ++i) {
        SCOPED_TRACE(cables[i]->GetComponentName());
        const juce::Rectangle<int> b = before[i], a = cables[i]->getBounds();
        EXPECT_NEAR(a.getX(), 2 * b.getX(), 1);
        EXPECT_NEAR(a.getY(), 2 * b.getY(), 1);
        EXPECT_NEAR(a.getWidth(), 2 * b.getWidth(), 1);
        EXPECT_NEAR(a.getHeight(), 2 * b.getHeight(), 1);
    }
}

TEST_F(PedalsTest, AnEffectChosenInASecondSlotLeavesTheFirst)
{
    // Parameters 2 to 4 hold effects 1, 2 and 0. Unlike the stomps, the pedals do not swap: the
    // first slot becomes empty and does not receive effect 2. That write is made without
    // notification.
    Make(1.0f, 0, {1, 2, 0});
    Set(*pedals, 3, 1.0f / 3.0f);  // slot 2 takes slot 1's effect
    EXPECT_FLOAT_EQ(P(2).value, 0.0f);
    EXPECT_EQ(P(2).notifies, (std::vector<bool>{false}));
}

TEST(StackableJacks, PlacesAreTakenAndReleased)
{
    // A plain TEST has no fixture to set up the toolkit, so it is done here before the first jack
    // is created.
    WidgetTest::EnsureToolkit();
    StackableCableOutput output("out", "A", 1);
    EXPECT_TRUE(output.HasFreePlace());
    EXPECT_EQ(output.TakePlace(), 0);
    EXPECT_FALSE(output.HasFreePlace());
    output.ReleasePlace();
    EXPECT_TRUE(output.HasFreePlace());
    StackableCableOutput two("out2", "B", 2);
    // An output's last argument is its number of places, and TakePlace returns the index of the
    // place taken, counted from 0. With two places, one is still free after the first call and the
    // second call returns 1.
    two.TakePlace();
    EXPECT_TRUE(two.HasFreePlace());
    EXPECT_EQ(two.TakePlace(), 1);
    EXPECT_FALSE(two.HasFreePlace());

    // An input holds a single cable, so one TakePlace fills it.
    StackableCableInput input("in", 3, -1);
    EXPECT_TRUE(input.HasFreePlace());
    input.TakePlace();
    EXPECT_FALSE(input.HasFreePlace());
    input.ReleasePlace();
    EXPECT_TRUE(input.HasFreePlace());
}

class JackTest : public EnvelopeFixture
{
};

TEST_F(JackTest, TheHighlightSlotColoursTheRing)
{
    // Create returns a raw pointer, which the unique_ptr takes over. The node's two parameter
    // children get consecutive ids starting at 3.
    std::unique_ptr<StackableCableInput> input(StackableCableInput::Create(
        Node("<stackable_cableinput title=\"in\" none-index=\"2\" bypass-index=\"x\">" + ParamChildren(3, 2) +
             "</stackable_cableinput>"),
        "in", shared));
    EXPECT_EQ(input->GetParamId(), 3);
    EXPECT_EQ(input->GetSecondParamId(), 4);
    EXPECT_EQ(input->GetNoneIndex(), 2);
    EXPECT_EQ(input->GetBypassIndex(), 0);  // not a number
    // The slot is called by name with its signature spelled out, hence the explicit std::string.
    // The colour text is alpha first: opaque, with full green.
    ASSERT_TRUE(input->Invoke<void(const std::string&)>("SetHighlightColor", std::string("FF00FF00")));
    EXPECT_EQ(input->GetHighlightColour().getARGB(), 0xFF00FF00u);
    input->setBounds(0, 0, 30, 30);
    // Paints onto a new, fully transparent image each time, so any alpha found in it comes from
    // the jack itself.
    auto paint = [&] {
        juce::Image image(juce::Image::ARGB, 30, 30, true);
        juce::Graphics g(image);
        input->PaintContent(g);
        return image;
    };
    EXPECT_EQ(paint().getPixelAt(15, 5).getAlpha(), 0);  // not shown: no ring
    input->mShown = true;
    // The ring: diameter 20 around the centre, 2.4 px thick.
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*input, "widgets/stackable-jack.png");
    // With radius 10 around (15, 15) the ring crosses x = 15 at y = 5. At 2.4 thick it reaches
    // from 3.8 to 6.2 and covers that pixel fully. The centre pixel checked below must stay clear,
    // since the ring is not filled.
    const juce::Colour ring = image.getPixelAt(15, 5);
    EXPECT_GT(ring.getGreen(), 200);
    EXPECT_LT(ring.getRed(), 40);
    EXPECT_EQ(image.getPixelAt(15, 15).getAlpha(), 0);
}

}  // namespace
}  // namespace RoutingTest::Pedals
