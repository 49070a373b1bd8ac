// The arpeggiator keyboard and gate views over the builder tests'
// parameters: the shown range and its slots, the lit keys and the
// out-of-range signals, the gate from its two parameters, painted into
// images (kept as artefacts) and checked where the colours must be.
#include <cmath>

#include "SynthTestSupport.h"
#include "plugincommon/synth/controller/gui/ArpWidgets.h"
#include "testsupport/Artefacts.h"

namespace ArpWidgetTest {
namespace {

using Korvane::PluginCommon::ArpGateVisualizer;
using Korvane::PluginCommon::ArpKeyboard;
using SynthTest::CountColour;
using SynthTest::SynthFixture;

// The ids are bases: arpeggiator k, counted from 0, uses base + k, so each block of four must stay
// clear of the next one.
constexpr int kNote1 = 50;    // current-note-1 .. 4: 50 .. 53
constexpr int kEnable1 = 54;  // enable-arp-1 .. 4: 54 .. 57
constexpr int kSolo1 = 58;    // solo-arp-1 .. 4: 58 .. 61
// Must match current-playing-key-color in the description that Make builds, as kPlaying must match
// playing-key-color; the pixel checks search for these exact values.
const juce::Colour kCurrent(0xffff0000);
const juce::Colour kPlaying(0xff00ff00);

// Turns a note into the normalized value of a parameter with 129 steps, 0 to 128, where 128 stands
// for no note. Scaled by 129, note 60 gives 0.46875 x 129 = 60.47, which lies in step 60. The
// surplus is note / 128, so it stays below one step for every real note.
float NoteValue(int note)
{
    return static_cast<float>(note) / 128.0f;
}

class ArpKeyboardTest : public SynthFixture
{
protected:
    // Declares a note, an enable and a solo parameter for each of four arpeggiators, binds them by
    // title and builds one keyboard. Returns nullptr when the build is refused, with the reason
    // left in Error(), so callers must check the pointer first. The two arguments exist to provoke
    // such refusals.
    ArpKeyboard* Make(int noteValues = 129, int boundNotes = 4)
    {
        std::string params;
        for (int k = 0; k < 4; ++k) {
            const std::string n = std::to_string(k + 1);
            AddDiscrete(kNote1 + k, "Note" + n, noteValues, NoteValue(128));
            AddSwitch(kEnable1 + k, "Enable" + n);
            AddSwitch(kSolo1 + k, "Solo" + n);
            // Only the binding is left out; the parameter itself is still declared above. With
            // boundNotes at 3 the build therefore fails over the missing title current-note-4, not
            // over an unknown parameter.
            if (k < boundNotes)
                params += "<multiple_params param=\"Note" + n + "\" title=\"current-note-" + n + "\"/>";
            params += "<multiple_params param=\"Enable" + n + "\" title=\"enable-arp-" + n + "\"/>";
            params += "<multiple_params param=\"Solo" + n + "\" title=\"solo-arp-" + n + "\"/>";
        }
        if (!Build(R"(<rootnode><components><arp-keyboard title="kb" x="0" y="0" w="780" h="60" note-padding="3" )"
                   R"(playing-key-color="ff00ff00" current-playing-key-color="ffff0000" black-key-color="ff202020" )"
                   R"(white-key-color="ff404040" text-color="ffc08000">)" +
                   params + "</arp-keyboard></components></rootnode>"))
            return nullptr;
        return As<ArpKeyboard>("kb");
    }
    // The middle of a shown note's key.
    static juce::Rectangle<int> KeyMiddle(const ArpKeyboard& kb, int note)
    {
        // A note outside the shown range has no position; the fallback of -100 moves the area off
        // the left of the picture instead of dereferencing an empty optional.
        const float x = kb.KeyX(note).value_or(-100.0f) + kb.KeyWidth() / 2.0f;
        // Three pixels wide, starting one to the left of the truncated middle, which absorbs the
        // rounding of a fractional key position.
        return {static_cast<int>(x) - 1, 18, 3, 6};
    }
};

TEST_F(ArpKeyboardTest, SixOctavesAreShownAndTheSlotsShiftThemWithinRange)
{
    auto* kb = Make();
    ASSERT_NE(kb, nullptr) << Error();
    EXPECT_EQ(kb->GetLowestNote(), 24);
    EXPECT_EQ(kb->GetNotePadding(), 3.0f);
    // Notes 24 to 95 are 72 keys, six octaves; both ends are tested from inside and from outside.
    EXPECT_TRUE(kb->KeyX(24).has_value());
    EXPECT_TRUE(kb->KeyX(95).has_value());
    EXPECT_FALSE(kb->KeyX(23).has_value());
    EXPECT_FALSE(kb->KeyX(96).has_value());
    // 77 key widths and 78 gaps fill the width: the last key ends one gap
    // before the right edge.
    EXPECT_NEAR(*kb->KeyX(95) + kb->KeyWidth() + 5.0f, 780.0f, 1e-3f);
    // The rows are consecutive steps on one keyboard, so each expectation depends on the rows
    // before it. The range stops at 48, since 48 + 71 = 119 is the highest note then shown, and at
    // 0. A step at either end still reports that the slot was invoked, but leaves the range alone.
    const struct
    {
        const char* slot;
        int lowest;
    } steps[] = {{"NextOctave", 36}, {"NextOctave", 48}, {"NextOctave", 48}, {"PreviousOctave", 36},
                 {"PreviousOctave", 24}, {"PreviousOctave", 12}, {"PreviousOctave", 0}, {"PreviousOctave", 0}};
    for (const auto& s : steps) {
        EXPECT_TRUE(kb->Invoke<void()>(s.slot)) << s.slot;
        EXPECT_EQ(kb->GetLowestNote(), s.lowest) << s.slot;
    }
    // The octave number is note / 12 - 2 and the remainder picks the name: 61 is 5 x 12 + 1, hence
    // C# in octave 3.
    const std::pair<int, const char*> names[] = {{0, "C-2"}, {24, "C0"}, {61, "C#3"}, {119, "B7"}, {120, "C8"}};
    for (const auto& [note, name] : names)
        EXPECT_EQ(ArpKeyboard::NoteName(note), name) << note;
}

TEST_F(ArpKeyboardTest, TheKeysOfShownArpeggiatorsAreLitTheCurrentOneInItsOwnColour)
{
    auto* kb = Make();
    ASSERT_NE(kb, nullptr) << Error();
    // Arpeggiator 1 is the current one here, so its note 60 is looked for in kCurrent and note 62
    // of arpeggiator 2 in kPlaying.
    Set(kNote1, NoteValue(60), *kb);
    Set(kNote1 + 1, NoteValue(62), *kb);
    Set(kNote1 + 2, NoteValue(128), *kb);
    // The lists hold arpeggiator indices from 0. A key is lit when its arpeggiator is enabled and,
    // once there is any solo, soloed as well. In "soloed but off" the solo belongs to the disabled
    // arpeggiator 2, yet it still silences arpeggiator 1, so neither key is lit.
    const struct
    {
        const char* what;
        std::vector<int> enabled;
        std::vector<int> soloed;
        bool lit60;
        bool lit62;
    } cases[] = {
        {"none enabled", {}, {}, false, false},
        {"both enabled", {0, 1}, {}, true, true},
        {"arp 2 soloed", {0, 1}, {1}, false, true},
        {"soloed but off", {0}, {1}, false, false},
        {"a note of 128 lights nothing", {2}, {}, false, false},
    };
    int shown = 0;
    for (const auto& c : cases) {
        // All eight switches are written for every case, so nothing carries over from the case
        // before; std::count serves as a membership test.
        for (int k = 0; k < 4; ++k) {
            Set(kEnable1 + k, std::count(c.enabled.begin(), c.enabled.end(), k) ? 1.0f : 0.0f, *kb);
            Set(kSolo1 + k, std::count(c.soloed.begin(), c.soloed.end(), k) ? 1.0f : 0.0f, *kb);
        }
        const juce::Image picture = Korvane::TestSupport::PaintAndSave(*kb, "widgets/arp-keyboard-" + std::to_string(shown++) + ".png");
        EXPECT_EQ(CountColour(picture, KeyMiddle(*kb, 60), kCurrent, 30) > 0, c.lit60) << c.what;
        EXPECT_EQ(CountColour(picture, KeyMiddle(*kb, 62), kPlaying, 30) > 0, c.lit62) << c.what;
        // Key 61 lies between the two played notes and must stay unlit, which catches a highlight
        // that spills onto its neighbour.
        EXPECT_EQ(CountColour(picture, KeyMiddle(*kb, 61), kPlaying, 30), 0) << c.what;
        // Note 128 has no key whose middle could be sampled, so the whole picture is searched for
        // both colours. The case is recognised by its enabled list; another row with the same list
        // would get this check too.
        if (c.enabled == std::vector<int>{2}) {
            EXPECT_EQ(CountColour(picture, picture.getBounds(), kPlaying, 30), 0) << c.what;
            EXPECT_EQ(CountColour(picture, picture.getBounds(), kCurrent, 30), 0) << c.what;
        }
    }
    // A value just below 1 is off.
    Set(kEnable1, 0.999f, *kb);
    // The last case left all solos off and only arpeggiator 3 enabled, on note 128, so nothing but
    // the 0.999 of arpeggiator 1 could light key 60 here.
    const juce::Image off = Korvane::TestSupport::PaintAndSave(*kb, "widgets/arp-keyboard-off.png");
    EXPECT_EQ(CountColour(off, KeyMiddle(*kb, 60), kCurrent, 30), 0);
}

TEST_F(ArpKeyboardTest, NotesBeyondTheShownRangeAreSignalled)
{
    auto* kb = Make();
    ASSERT_NE(kb, nullptr) << Error();
    // The other arpeggiators start on note 0: below the range.
    for (int k = 1; k < 4; ++k)
        Set(kNote1 + k, NoteValue(128), *kb);
    // Listening starts after the other notes are cleared, so the signals of that preparation are
    // not logged.
    SampleTest::SignalLog log;
    log.Listen(*kb, "OutOfRangeDown");
    log.Listen(*kb, "OutOfRangeUp");
    // The rows build on each other: the range starts at 24 to 95 and the two NextOctave steps move
    // it to 36 to 107 and then 48 to 119. A change of note or range sends both signals, Down
    // first, even if neither flag changes, as the second NextOctave shows; repeating the same note
    // sends nothing.
    const struct
    {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> signals;
    } cases[] = {
        {"in range", [&] { Set(kNote1, NoteValue(60), *kb); }, {"OutOfRangeDown(0)", "OutOfRangeUp(0)"}},
        {"the same note again", [&] { Set(kNote1, NoteValue(60), *kb); }, {}},
        {"above", [&] { Set(kNote1, NoteValue(96), *kb); }, {"OutOfRangeDown(0)", "OutOfRangeUp(1)"}},
        {"range moved up", [&] { kb->Invoke<void()>("NextOctave"); }, {"OutOfRangeDown(0)", "OutOfRangeUp(0)"}},
        {"range at its top", [&] { kb->Invoke<void()>("NextOctave"); }, {"OutOfRangeDown(0)", "OutOfRangeUp(0)"}},
        {"120 above 48 to 119", [&] { Set(kNote1 + 1, NoteValue(120), *kb); }, {"OutOfRangeDown(0)", "OutOfRangeUp(1)"}},
        {"below", [&] { Set(kNote1 + 1, NoteValue(47), *kb); }, {"OutOfRangeDown(1)", "OutOfRangeUp(0)"}},
        {"no note is neither", [&] { Set(kNote1 + 1, NoteValue(128), *kb); }, {"OutOfRangeDown(0)", "OutOfRangeUp(0)"}},
        // 129 x 0.9328 is 120.3: the value lies in the range of note 120.
        {"a value between 119 and 120", [&] { Set(kNote1, 119.4f / 128.0f, *kb); },
         {"OutOfRangeDown(0)", "OutOfRangeUp(1)"}},
    };
    for (const auto& c : cases) {
        // Clearing before the change leaves just this row's signals, so an empty expected list
        // really means silence.
        log.lines.clear();
        c.change();
        EXPECT_EQ(log.lines, c.signals) << c.what;
    }
    // Rounding 119.4 to the nearest note would give 119; the step is found by scaling with 129 and
    // cutting off the fraction, hence 120.
    EXPECT_EQ(kb->GetCurrentNote(0), 120);
}

TEST_F(ArpKeyboardTest, TheInspectorReadsAndWritesTheKeyboardsAttributes)
{
    auto* kb = Make();
    ASSERT_NE(kb, nullptr) << Error();
    EXPECT_EQ(static_cast<juce::Colour>(kb->GetAttribute("playing-key-color")), kPlaying);
    // Writing the attribute must take effect on the live widget, without another build.
    kb->SetAttribute("note-padding", Korvane::JuceKorvaneLib::AttributeValue(4.0f));
    EXPECT_EQ(kb->GetNotePadding(), 4.0f);
    // The index counts from 0, so 2 selects arpeggiator 3, whose parameters are kNote1 + 2 and
    // kEnable1 + 2.
    kb->SetAttribute("index", Korvane::JuceKorvaneLib::AttributeValue(2));
    EXPECT_EQ(kb->GetCurrentArp(), 2u);
    // Arpeggiator 3 is now the current one: its key takes that colour.
    Set(kEnable1 + 2, 1.0f, *kb);
    Set(kNote1 + 2, NoteValue(64), *kb);
    const juce::Image picture = Korvane::TestSupport::PaintAndSave(*kb, "widgets/arp-keyboard-index-2.png");
    EXPECT_GT(CountColour(picture, KeyMiddle(*kb, 64), kCurrent, 30), 0);
}

TEST_F(ArpKeyboardTest, EveryNoteParameterIsRequiredWith129Values)
{
    EXPECT_EQ(Make(129, 3), nullptr);
    EXPECT_NE(Error().find("kb: Missing required parameter ."), std::string::npos) << Error();
    // The refused build has already declared all twelve parameters, so the second attempt needs a
    // new builder rather than adding the same ids again.
    NewSynthBuilder();
    EXPECT_EQ(Make(128), nullptr);
    EXPECT_NE(Error().find("[ArpKeyboard] Parameter is not discrete or doesn't have 129 discrete values."),
              std::string::npos)
        << Error();
}

// ------------------------------------------------------------------ gate

constexpr int kMaster = 70;
constexpr int kMultiplier = 71;
// These three repeat the colours in the visualizer's description below and must change together
// with them.
const juce::Colour kGate(0xffff00ff);
const juce::Colour kHexagon1(0xff00ffff);
const juce::Colour kHexagon2(0xff0000ff);

class ArpGateTest : public SynthFixture
{
protected:
    // Declares both gate parameters in every case; with bothParams false the multiplier is merely
    // left unbound, so that the check for required bindings is what fails. Returns nullptr on a
    // refused build, like the keyboard's Make.
    ArpGateVisualizer* Make(const std::string& size = R"(w="100" h="100")", bool bothParams = true)
    {
        builder->AddParam(kMaster, "Master", {}, 0.0f);
        builder->AddParam(kMultiplier, "Multiplier", {}, 0.0f);
        // Plain values 0 to 8.
        static_cast<SynthTest::SynthBuilder&>(*builder).mappings.emplace(
            kMultiplier, Korvane::MappingTools::MappingHolder(0.0f, 8.0f, 1, 1.0f));
        const std::string params = std::string(R"(<multiple_params param="Master" title="master-gate"/>)") +
                                   (bothParams ? R"(<multiple_params param="Multiplier" title="gate-multiplier"/>)" : "");
        if (!Build(R"(<rootnode><components><arp-gate-visualizer title="gate" x="0" y="0" )" + size +
                   R"( hexagon-color-1="ff00ffff" hexagon-color-2="ff0000ff" gate-color="ffff00ff">)" + params +
                   "</arp-gate-visualizer></components></rootnode>"))
            return nullptr;
        return As<ArpGateVisualizer>("gate");
    }
    // Both values are stored before the single update, which names only the master. The view must
    // therefore read the multiplier afresh on a master change; updating between the two writes
    // would show a mix of old and new values.
    void SetGate(ArpGateVisualizer& gate, float multiplier, float master)
    {
        builder->params[kMultiplier].value = multiplier;
        builder->params[kMaster].value = master;
        gate.UpdateViewFromModel(kMaster);
    }
};

TEST_F(ArpGateTest, TheGateIsThePlainMultiplierTimesTheMasterWithinZeroAndOne)
{
    auto* gate = Make();
    ASSERT_NE(gate, nullptr) << Error();
    // The product is limited after the multiplication: 0.5 is plain 4, times 0.5 gives 2, shown as
    // 1. For 0.0625 the plain value is 0.5, and times 0.5 that gives 0.25.
    const struct
    {
        float multiplier;  // normalized: plain 0 to 8
        float master;
        float gate;
    } cases[] = {{0.5f, 0.5f, 1.0f}, {0.125f, 0.5f, 0.5f}, {0.0625f, 0.5f, 0.25f}, {0.0f, 1.0f, 0.0f},
                 {1.0f, 1.0f, 1.0f}, {0.125f, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        SetGate(*gate, c.multiplier, c.master);
        EXPECT_FLOAT_EQ(gate->GetGate(), c.gate) << c.multiplier << " " << c.master;
    }
}

TEST_F(ArpGateTest, TheOuterOutlineIsColouredClockwiseFromTheTopOverTheGate)
{
    auto* gate = Make();
    ASSERT_NE(gate, nullptr) << Error();
    // A square: the outermost vertices lie 2 pixels inside the top and bottom.
    EXPECT_NEAR(gate->GetPath(0).getBounds().getY(), 2.0f, 1e-4f);
    EXPECT_NEAR(gate->GetPath(0).getBounds().getBottom(), 98.0f, 1e-4f);
    // Points of the outer outline (radius 48 around the centre), by their
    // turn from twelve o'clock, clockwise.
    auto onOutline = [](float x, float y) {
        // Takes offsets in units of the radius, with negative y pointing up. For (0.433, -0.75)
        // the centre is (71, 14), and the 3 by 3 area around it allows one pixel of drift.
        return juce::Rectangle<int>(static_cast<int>(std::lround(50.0f + 48.0f * x)) - 1,
                                    static_cast<int>(std::lround(50.0f + 48.0f * y)) - 1, 3, 3);
    };
    // The points lie on the hexagon's straight edges, not on the circle: this one is the middle of
    // the edge from the top vertex to (0.866, -0.5), and the next two sit on the vertical right
    // edge.
    const juce::Rectangle<int> topRight = onOutline(0.433f, -0.75f);   // a twelfth of a turn
    const juce::Rectangle<int> rightHigh = onOutline(0.866f, -0.25f);  // about 0.21 turn
    const juce::Rectangle<int> rightLow = onOutline(0.866f, 0.25f);    // about 0.29 turn
    const juce::Rectangle<int> topLeft = onOutline(-0.433f, -0.75f);   // 0.92 turn
    // The first row gives 0.0625 x 8 x 0.5 = 0.25, a quarter turn, which ends halfway down the
    // right edge and so separates rightHigh from rightLow. The other rows cover the full and the
    // empty outline.
    const struct
    {
        float multiplier;
        float master;
        std::vector<juce::Rectangle<int>> gated;
        std::vector<juce::Rectangle<int>> plain;
    } cases[] = {
        {0.0625f, 0.5f, {topRight, rightHigh}, {rightLow, topLeft}},
        {0.5f, 0.5f, {topRight, rightHigh, rightLow, topLeft}, {}},
        {0.0f, 0.5f, {}, {topRight, rightHigh, rightLow, topLeft}},
    };
    for (const auto& c : cases) {
        SetGate(*gate, c.multiplier, c.master);
        // The gate in percent names the picture, giving 25, 100 and 0; cases with equal gates
        // would share one file name.
        const juce::Image picture = Korvane::TestSupport::PaintAndSave(
            *gate, "widgets/arp-gate-" + std::to_string(static_cast<int>(gate->GetGate() * 100.0f)) + ".png");
        for (const auto& r : c.gated) {
            EXPECT_GT(CountColour(picture, r, kGate, 30), 0) << gate->GetGate() << " at " << r.toString();
            // The gate colour has to replace the outline colour at these points, not merely appear
            // beside it.
            EXPECT_EQ(CountColour(picture, r, kHexagon1, 30), 0) << gate->GetGate() << " at " << r.toString();
        }
        for (const auto& r : c.plain) {
            EXPECT_GT(CountColour(picture, r, kHexagon1, 30), 0) << gate->GetGate() << " at " << r.toString();
            EXPECT_EQ(CountColour(picture, r, kGate, 30), 0) << gate->GetGate() << " at " << r.toString();
        }
        // The inner hexagons keep their colours: the innermost (radius 0.36 R) in colour 2.
        EXPECT_GT(CountColour(picture, onOutline(0.0f, -0.36f), kHexagon2, 30), 0);
    }
}

TEST_F(ArpGateTest, BothGateParametersAreRequired)
{
    // The size repeats the default because bothParams can only be given after it.
    EXPECT_EQ(Make(R"(w="100" h="100")", false), nullptr);
    EXPECT_NE(Error().find("gate: Missing required parameter ."), std::string::npos) << Error();
}

}  // namespace
}  // namespace ArpWidgetTest
