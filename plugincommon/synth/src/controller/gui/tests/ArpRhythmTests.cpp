// The arpeggiator rhythm view over the builder tests' parameters: the
// position histories and the steps they flash, the tails, solo, the
// attributes, the clicks on the step band (synthesised mouse events) and
// the rails' colours painted into images (kept as artefacts).
#include <cmath>

#include "SynthTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "plugincommon/synth/controller/gui/ArpRhythmVisualizer.h"
#include "testsupport/Artefacts.h"

namespace ArpRhythmTest {
namespace {

using Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent;
using Korvane::JuceKorvaneLib::SimulatedMouseParams;
using Korvane::PluginCommon::ArpRhythmVisualizer;
using SynthTest::CountColour;
using SynthTest::SynthFixture;

// Ids of one kind run in blocks of four and are reached as base + k, so a moved block must not
// overlap its neighbours.
constexpr int kPattern = 20;
constexpr int kLength = 21;
constexpr int kStep1 = 22;    // current-step-1 .. 4: 22 .. 25
constexpr int kEnable1 = 26;  // enable-arp-1 .. 4: 26 .. 29
constexpr int kSolo1 = 30;    // solo-arp-1 .. 4: 30 .. 33

// The view is 200 by 200, and the geometry in these tests relies on its centre at (100, 100). Make
// returns null when the layout is refused, so each test checks the pointer first and reports the
// reason from Error().
class ArpRhythmTest : public SynthFixture
{
protected:
    // A pattern of `length` steps whose even steps are on.
    ArpRhythmVisualizer* Make(const std::string& attributes, uint8_t length = 16)
    {
        // Byte 0 holds the length and bytes 1 to 16 the on flags of steps 0 to 15, which is why
        // flags are indexed with 1 + step throughout.
        std::string pattern(17, '\0');
        pattern[0] = static_cast<char>(length);
        for (int i = 0; i < 16; i += 2)
            pattern[1 + i] = 1;
        AddData(kPattern, "Pattern", 17, pattern);
        // The sixteen lengths are spread over 0 to 1, so length 8 becomes 7/15. A length of 0
        // would fall below the range.
        AddDiscrete(kLength, "Length", 16, static_cast<float>(length - 1) / 15.0f);
        // The value texts of a length are the lengths themselves.
        for (int i = 0; i < 16; ++i)
            builder->params[kLength].items[static_cast<std::size_t>(i)] = std::to_string(i + 1);
        std::string params = R"(<multiple_params param="Pattern" title="pattern"/>)"
                             R"(<multiple_params param="Length" title="length"/>)";
        for (int k = 0; k < 4; ++k) {
            const std::string n = std::to_string(k + 1);
            builder->AddParam(kStep1 + k, "Step" + n, {}, 0.0f);
            AddSwitch(kEnable1 + k, "Enable" + n);
            AddSwitch(kSolo1 + k, "Solo" + n);
            params += "<multiple_params param=\"Step" + n + "\" title=\"current-step-" + n + "\"/>";
            params += "<multiple_params param=\"Enable" + n + "\" title=\"enable-arp-" + n + "\"/>";
            params += "<multiple_params param=\"Solo" + n + "\" title=\"solo-arp-" + n + "\"/>";
        }
        if (!Build("<rootnode><components><arp-rhythm-visualizer title=\"arp\" x=\"0\" y=\"0\" w=\"200\" h=\"200\" " +
                   attributes + ">" + params + "</arp-rhythm-visualizer></components></rootnode>"))
            return nullptr;
        auto* arp = As<ArpRhythmVisualizer>("arp");
        if (arp != nullptr) {
            // Both values are delivered to the view by hand, so that a test starts with the
            // pattern and length set up above.
            arp->UpdateViewFromModel(kPattern);
            arp->UpdateViewFromModel(kLength);
        }
        return arp;
    }
    // A position is a fraction of the sixteen steps: 0.2 x 16 is 3.2 and so step 3.
    void Position(ArpRhythmVisualizer& arp, int k, float value) { Set(kStep1 + k, value, arp); }
    // Press and release share one point, so the gesture contains no drag.
    void Click(ArpRhythmVisualizer& arp, juce::Point<float> p)
    {
        SimulatedMouseParams params;
        params.x = params.mouseDownX = p.x;
        params.y = params.mouseDownY = p.y;
        params.eventComponent = &arp;
        arp.mouseDown(MakeSimulatedMouseEvent(params));
        arp.mouseUp(MakeSimulatedMouseEvent(params));
    }
    // The middle of step k on the selected rail (rail diameter d).
    static juce::Point<float> StepCentre(int k, float d)
    {
        // Sixteen steps share the full turn, pi / 8 each, clockwise from twelve o'clock. For step
        // 4 and a diameter of 160 the angle is pi / 2 and the point is (180, 100).
        const float m = static_cast<float>(k) * juce::MathConstants<float>::pi / 8.0f;
        return {100.0f + d / 2.0f * std::sin(m), 100.0f - d / 2.0f * std::cos(m)};
    }
};

TEST_F(ArpRhythmTest, PositionsFlashTheirStepsOnTheSelectedArpeggiatorAndMakeATail)
{
    auto* arp = Make(R"(circle-sizes="160")");
    ASSERT_NE(arp, nullptr) << Error();
    // The tail checked below is shown only for an arpeggiator that is enabled; the flashes do not
    // need this, as the fading test shows.
    Set(kEnable1, 1.0f, *arp);
    const std::pair<float, uint32_t> cases[] = {{0.1f, 1}, {0.2f, 3}, {0.3f, 4}};
    for (const auto& [position, step] : cases) {
        Position(*arp, 0, position);
        EXPECT_EQ(arp->GetLastFlashedStep(), step) << position;
        EXPECT_EQ(arp->GetSteps()[step].flash, 1.0f) << position;
        EXPECT_TRUE(arp->isTimerRunning());
    }
    EXPECT_EQ(arp->GetHistory(0), (std::vector<float>{0.1f, 0.2f, 0.3f}));
    // The tail reaches from the oldest kept position to the newest, here 0.3 - 0.1. The middle
    // colour stop then lies at 1 - 0.2.
    EXPECT_NEAR(arp->TailLength(0), 0.2f, 1e-6f);
    // The tail ends at the head colour: stops at 0, 0.8 and 1.
    const auto stops = arp->RailStops(0);
    EXPECT_NEAR(stops[1].first, 0.8f, 1e-6f);

    // Positions of another arpeggiator do not flash the selected one's steps.
    Position(*arp, 1, 0.5f);
    // Position 0.5 belongs to step 8, which must stay dark, while the second arpeggiator still
    // records the position in its own history.
    EXPECT_EQ(arp->GetLastFlashedStep(), 4u);
    EXPECT_EQ(arp->GetSteps()[8].flash, 0.0f);
    EXPECT_EQ(arp->GetHistory(1), (std::vector<float>{0.5f}));
}

TEST_F(ArpRhythmTest, TheHistoryRestartsBackwardsOrAtTheEndAndKeepsEightPositions)
{
    // In turn: a lower position starts the history again, 1.0 also drops what came before it, a
    // ninth position pushes out the oldest, an equal position is kept as a second entry, and
    // recording goes on normally after a restart.
    const struct
    {
        std::vector<float> positions;
        std::vector<float> kept;
    } cases[] = {
        {{0.9f, 0.05f}, {0.05f}},
        {{0.5f, 1.0f}, {1.0f}},
        {{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f}, {0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f}},
        {{0.25f, 0.25f}, {0.25f, 0.25f}},
        {{0.9f, 0.95f, 0.1f, 0.2f}, {0.1f, 0.2f}},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh builder and view, so no history is carried over from the case
        // before.
        NewSynthBuilder();
        auto* arp = Make(R"(circle-sizes="160")");
        ASSERT_NE(arp, nullptr) << Error();
        Set(kEnable1, 1.0f, *arp);
        for (float p : c.positions)
            Position(*arp, 0, p);
        EXPECT_EQ(arp->GetHistory(0), c.kept) << c.positions.size();
    }
}

TEST_F(ArpRhythmTest, AFlashFadesInSixTicksAndARepeatedStepDoesNotRestartIt)
{
    auto* arp = Make(R"(circle-sizes="160")");
    ASSERT_NE(arp, nullptr) << Error();
    // The flash starts at 1 and loses a sixth at each tick, so two ticks leave about 0.667.
    Position(*arp, 0, 0.1f);
    arp->timerCallback();
    arp->timerCallback();
    const float faded = arp->GetSteps()[1].flash;
    EXPECT_NEAR(faded, 1.0f - 2.0f * 0.16666667f, 1e-6f);
    // 0.12 x 16 is step 1 again.
    Position(*arp, 0, 0.12f);
    // Compared exactly, because a repeated step must leave the faded value untouched.
    EXPECT_EQ(arp->GetSteps()[1].flash, faded);
    for (int i = 0; i < 4; ++i)
        arp->timerCallback();
    // Six ticks have now passed and the flash has reached 0 within rounding. The timer still runs
    // at this point; the seventh tick finds nothing left to fade and stops it.
    EXPECT_LE(arp->GetSteps()[1].flash, 1e-6f);
    EXPECT_TRUE(arp->isTimerRunning());
    arp->timerCallback();
    EXPECT_FALSE(arp->isTimerRunning());
}

TEST_F(ArpRhythmTest, OnlyActiveArpeggiatorsShowATail)
{
    auto* arp = Make(R"(circle-sizes="160,120,80,40")");
    ASSERT_NE(arp, nullptr) << Error();
    // Positions arrive before anything is enabled, so the table also shows that histories are
    // recorded while an arpeggiator is off. Each tail would be 0.3 - 0.1 long.
    for (int k = 0; k < 4; ++k) {
        Position(*arp, k, 0.1f);
        Position(*arp, k, 0.3f);
    }
    // Without a solo, being enabled is enough. As soon as one arpeggiator is soloed, a tail needs
    // both enable and solo, whichever arpeggiator the solo belongs to.
    const struct
    {
        std::vector<int> enabled;
        std::vector<int> soloed;
        std::vector<bool> tails;
    } cases[] = {
        {{}, {}, {false, false, false, false}},
        {{0, 1, 2}, {}, {true, true, true, false}},
        {{0, 1, 2}, {1}, {false, true, false, false}},
        // A soloed arpeggiator that is off shows nothing, nor do the others.
        {{0, 2}, {1}, {false, false, false, false}},
        {{0, 1, 2, 3}, {1, 3}, {false, true, false, true}},
    };
    for (const auto& c : cases) {
        // All eight switches are written for every case, since the cases share one view and would
        // otherwise inherit earlier settings.
        for (int k = 0; k < 4; ++k) {
            const bool on = std::find(c.enabled.begin(), c.enabled.end(), k) != c.enabled.end();
            const bool solo = std::find(c.soloed.begin(), c.soloed.end(), k) != c.soloed.end();
            Set(kEnable1 + k, on ? 1.0f : 0.0f, *arp);
            Set(kSolo1 + k, solo ? 1.0f : 0.0f, *arp);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(arp->IsActive(k), c.tails[k]) << k;
            EXPECT_NEAR(arp->TailLength(k), c.tails[k] ? 0.2f : 0.0f, 1e-6f) << k;
        }
    }
    // An enable value just below 1 is off.
    Set(kEnable1, 0.999f, *arp);
    EXPECT_FALSE(arp->IsActive(0));
}

TEST_F(ArpRhythmTest, AttributesAreReadAndAnIndexAboveThreeIsRefused)
{
    // Omitted sizes leave 1 for the first rail and 0 for the others. Entries may be expressions,
    // so 10*4 gives 40; 100.9 is cut to 100, and a fifth entry is ignored. The sizes and index of
    // a refused case are not compared.
    const struct
    {
        const char* attributes;
        bool builds;
        std::array<float, 4> sizes;
        uint64_t index;
        const char* message;
    } cases[] = {
        {"", true, {1, 0, 0, 0}, 0, ""},
        {R"(circle-sizes="120, 100.9")", true, {120, 100, 0, 0}, 0, ""},
        {R"(circle-sizes="10*4,30,20,10,5" index="3")", true, {40, 30, 20, 10}, 3, ""},
        {R"(index="1+1")", true, {1, 0, 0, 0}, 2, ""},
        {R"(index="4")", false, {}, 0, "arp: index 4 names no arpeggiator"},
    };
    for (const auto& c : cases) {
        NewSynthBuilder();
        auto* arp = Make(c.attributes);
        EXPECT_EQ(arp != nullptr, c.builds) << c.attributes << " " << Error();
        if (arp == nullptr) {
            EXPECT_NE(Error().find(c.message), std::string::npos) << Error();
            continue;
        }
        EXPECT_EQ(arp->GetCircleSizes(), c.sizes) << c.attributes;
        EXPECT_EQ(arp->GetSelectedArp(), c.index) << c.attributes;
    }
    // The pattern is required.
    NewSynthBuilder();
    EXPECT_FALSE(Build(R"(<rootnode><components><arp-rhythm-visualizer title="arp" x="0" y="0" w="20" h="20"/>)"
                       R"(</components></rootnode>)"));
    EXPECT_NE(Error().find("arp: Missing required parameter ."), std::string::npos) << Error();
}

TEST_F(ArpRhythmTest, AClickOnTheStepBandTogglesAStepAndSendsThePatternWithinTheLength)
{
    auto* arp = Make(R"(circle-sizes="160" step-size="16")", 8);
    ASSERT_NE(arp, nullptr) << Error();
    const juce::Image before = Korvane::TestSupport::PaintAndSave(*arp, "widgets/arp-rhythm-pattern.png");
    (void)before;
    // Away from the band the widget takes no clicks.
    EXPECT_FALSE(arp->hitTest(100, 100));
    // With a diameter of 160 the rail has radius 80, so (100, 20) lies on it at twelve o'clock.
    EXPECT_TRUE(arp->hitTest(100, 20));

    const struct
    {
        int step;
        bool sent;
        uint8_t flag;
    } cases[] = {{1, true, 1}, {0, true, 0}, {12, false, 0}, {12, false, 1}};
    // The clicks act on one view in sequence. Step 1 starts off and step 0 on, and both changes
    // are sent. Step 12 lies beyond the length of 8: it still toggles in the view, from 1 to 0 and
    // back, but the parameter's bytes stay as they were.
    for (const auto& c : cases) {
        const std::size_t writes = builder->params[kPattern].bytes.size();
        const std::string sentBefore = builder->params[kPattern].bytes;
        Click(*arp, StepCentre(c.step, 160.0f));
        EXPECT_EQ(arp->GetPattern()[1 + static_cast<std::size_t>(c.step)], c.flag) << c.step;
        const std::string& sent = builder->params[kPattern].bytes;
        // The variable writes holds the byte count from before the click, so this checks that a
        // sent pattern keeps its size.
        EXPECT_EQ(sent.size(), writes);
        if (c.sent) {
            ASSERT_EQ(sent.size(), 17u);
            EXPECT_EQ(static_cast<uint8_t>(sent[1 + static_cast<std::size_t>(c.step)]), c.flag) << c.step;
        } else {
            EXPECT_EQ(sent, sentBefore) << c.step;
        }
    }
    // A step beyond the length has no circle.
    arp->PaintBeforeContent();
    EXPECT_TRUE(arp->GetSteps()[12].circle.isEmpty());
    // Steps count from 0, so step 7 is the last one within a length of 8.
    EXPECT_FALSE(arp->GetSteps()[7].circle.isEmpty());
}

TEST_F(ArpRhythmTest, TheHoveredStepFollowsThePointerOnlyWhileNoButtonIsDown)
{
    auto* arp = Make(R"(circle-sizes="160" step-size="16" step-off-color="ff003000" step-off-hover-color="ffffff00")");
    ASSERT_NE(arp, nullptr) << Error();
    arp->PaintBeforeContent();
    auto move = [&](juce::Point<float> p, int mods) {
        SimulatedMouseParams params;
        params.x = params.mouseDownX = p.x;
        params.y = params.mouseDownY = p.y;
        params.eventComponent = arp;
        params.modifiers = mods;
        arp->mouseMove(MakeSimulatedMouseEvent(params));
    };
    move(StepCentre(3, 160.0f), 0);
    EXPECT_EQ(arp->GetHoveredStep(), 3);
    // Step 3 is off: painted in the hover colour for steps that are off.
    const juce::Image picture = Korvane::TestSupport::PaintAndSave(*arp, "widgets/arp-rhythm-hover.png");
    const juce::Point<float> c = StepCentre(3, 160.0f);
    // One matching pixel in the 5 by 5 patch around the step's centre is enough, which leaves room
    // for smoothed edges.
    EXPECT_GT(CountColour(picture, {static_cast<int>(c.x) - 2, static_cast<int>(c.y) - 2, 5, 5},
                          juce::Colour(0xffffff00), 30),
              0);
    // With the left button down the pointer is over step 5, yet the hover stays on step 3.
    move(StepCentre(5, 160.0f), juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ(arp->GetHoveredStep(), 3);
    move({100.0f, 100.0f}, 0);
    EXPECT_EQ(arp->GetHoveredStep(), -1);
    // Hovers a step again, so that the exit below has something to clear.
    move(StepCentre(5, 160.0f), 0);
    EXPECT_EQ(arp->GetHoveredStep(), 5);
    SimulatedMouseParams away;
    away.eventComponent = arp;
    arp->mouseExit(MakeSimulatedMouseEvent(away));
    EXPECT_EQ(arp->GetHoveredStep(), -1);
}

TEST_F(ArpRhythmTest, TheRailBlendsIntoTheHeadColourOverTheTailBehindThePosition)
{
    auto* arp = Make(R"(circle-sizes="160,100" step-size="10" rail-color="ff0000ff" current-rail-color="ff0000ff" )"
                     R"(current-step-color="ffffffff" step-on-color="ff00ff00" step-off-color="ff003000")",
                     4);
    ASSERT_NE(arp, nullptr) << Error();
    Set(kEnable1, 1.0f, *arp);
    // The three positions make a tail of 0.3, from 0.45 to the head at 0.75. Both rail colours are
    // the same blue, so white on a rail can come only from the blend towards the head.
    Position(*arp, 0, 0.45f);
    Position(*arp, 0, 0.6f);
    Position(*arp, 0, 0.75f);
    const juce::Image picture = Korvane::TestSupport::PaintAndSave(*arp, "widgets/arp-rhythm-tail.png");
    // On the selected rail (radius 80): turns from twelve o'clock, clockwise.
    auto onRail = [](float turn, float radius) {
        const float a = turn * juce::MathConstants<float>::twoPi;
        return juce::Rectangle<int>(static_cast<int>(std::lround(100.0f + radius * std::sin(a))) - 1,
                                    static_cast<int>(std::lround(100.0f - radius * std::cos(a))) - 1, 3, 3);
    };
    const juce::Colour white(0xffffffff);
    const juce::Colour blue(0xff0000ff);
    // Just behind the head: nearly white; before the tail (0.3 turn back): blue.
    EXPECT_GT(CountColour(picture, onRail(0.74f, 80.0f), white, 60), 0);
    EXPECT_GT(CountColour(picture, onRail(0.4f, 80.0f), blue, 30), 0);
    EXPECT_EQ(CountColour(picture, onRail(0.4f, 80.0f), white, 60), 0);
    // Half-way along the tail: between the two.
    const juce::Colour middle = blue.interpolatedWith(white, 0.5f);
    // Turn 0.6 lies 0.15 past the tail's start at 0.45, half of its 0.3, hence the even mix of
    // both colours.
    EXPECT_GT(CountColour(picture, onRail(0.6f, 80.0f), middle, 40), 0);
    // The inactive rail has no tail: blue all round.
    for (float turn : {0.0f, 0.25f, 0.5f, 0.74f})
        EXPECT_EQ(CountColour(picture, onRail(turn, 50.0f), white, 60), 0) << turn;
}

}  // namespace
}  // namespace ArpRhythmTest
