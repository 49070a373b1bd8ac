// The poly limiter: voice tables, effective values for the engine while the
// parameters keep the user's items, the display parameter and the reserved
// parameters.
#include <gtest/gtest.h>

#include "FakeActionController.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "wrapperlib/actions/PolyLimiter.h"

namespace Korvane::WrapperLib::Testing {
namespace {

// The item text decides first and the engine value is only the fallback. A text starting with mono
// or legato, in either case, is one voice even with digits after it ("Monophonic 8" gives 1).
// Otherwise the first run of digits counts, so "x12y3" gives 12 and "4" gives 4 although the
// engine value is 9. Without digits the engine value is taken as zero-based: "Poly" with 3 gives
// 4.
TEST(PolyLimiterVoices, VoiceCountOfItems)
{
    struct Case
    {
        const char* text;
        int32_t engine;
        int32_t voices;
    } cases[] = {{"Mono", 0, 1}, {"LEGATO", 5, 1}, {"2 Voices", 0, 2}, {"4", 9, 4},
                 {"Poly", 3, 4}, {"x12y3", 0, 12}, {"Monophonic 8", 0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(PolyLimiter::VoiceCount(c.text, c.engine), c.voices) << c.text;
}

// Parameters shared by the tests, with settings for one instrument. Normalized values of a
// discrete parameter are item index / (items - 1): with five poly items, 0.5 is index 2, "4", and
// 1.0 is index 4, "8". Reordering or adding items changes the expected numbers in the tests below.
class PolyLimiterTest : public ::testing::Test
{
protected:
    static constexpr uint32_t kPoly = Internal(1);
    static constexpr uint32_t kUnison = Internal(2);
    static constexpr uint32_t kUnisonOn = Internal(3);
    static constexpr uint32_t kPolyOn = Internal(4);
    static constexpr uint32_t kDisplay = Internal(5);
    static constexpr uint32_t kReservedLimiter = Internal(20);
    static constexpr uint32_t kReservedBudget = Internal(21);
    static constexpr uint32_t kReservedCpu = Internal(22);

    PolyLimiterTest()
    {
        fake.AddDiscrete(kPoly, "Poly", {"1", "2", "4", "6", "8"}, 1.0f);
        fake.AddDiscrete(kUnison, "Unison", {"2", "3", "4", "6", "8"}, 0.0f);
        fake.AddFloat(kUnisonOn, "UnisonOn", 1.0f);
        // Starts at 1, which means polyphony off once a test binds it as poly_off_param, whatever
        // its name suggests.
        fake.AddFloat(kPolyOn, "PolyOn", 1.0f);
        // Has no item for 6 voices, so the tests can see what is displayed for a count between two
        // items.
        fake.AddDiscrete(kDisplay, "Display", {"1 voice", "2 voices", "4 voices", "8 voices"}, 0.0f);
        fake.AddFloat(Internal(6), "Empty", 0.0f);
        fake.Get(Internal(6)).descriptor.mIsDiscrete = true; // discrete without items
        fake.AddDiscrete(Internal(7), "Glide", {"a", "b", "c"}, 0.0f);
        fake.AddFloat(Internal(8), "Spread", 0.0f);
        fake.Get(Internal(8)).descriptor.mMapping = MappingTools::MappingHolder(0.0f, 200.0f, 1, 1.0f);
        fake.AddFloat(kReservedLimiter, "RLimiter");
        fake.AddFloat(kReservedBudget, "RBudget");
        fake.AddFloat(kReservedCpu, "RCpu");
        fake.mReserved = {{PolyLimiter::kReservedPolyLimiter, kReservedLimiter},
                          {PolyLimiter::kReservedPolyBudget, kReservedBudget},
                          {PolyLimiter::kReservedPolyMaxAllowedCpu, kReservedCpu}};
        context = fake.MakeContext();
        // The settings are looked up by display name while SetInstrument takes the id, so the name
        // is derived from the same id to keep both on one instrument.
        name = JuceKorvaneLib::GetProductDisplayName(BaseProduct, true);
    }

    // Parses the element, then binds the instrument, which already computes the effective values
    // and writes the display. Values that a test wants in that first computation must be stored in
    // the fake before this call. The limiter works on a plain pointer to the fake; as a local of
    // the test it is destroyed before the fixture.
    std::unique_ptr<PolyLimiter> Make(const std::string& instrumentAttributes, const std::string& children = "")
    {
        XmlSnippet xml(R"(<poly_limiter poly_display_param="Display"><instrument name=")" + name + "\" " +
                       instrumentAttributes + ">" + children + "</instrument></poly_limiter>");
        auto limiter = PolyLimiter::Create(xml.Root(), 0, &fake, *context);
        limiter->SetInstrument(BaseProduct, false);
        return limiter;
    }

    static constexpr uint32_t BaseProduct = 66;
    FakeActionController fake;
    std::unique_ptr<JuceKorvaneLib::DeclarativeUI::SShared> context;
    std::string name;
};

// The maximum is shared between poly and unison: 8 / 2 unison voices leaves 4, item index 2 of
// 0..4, so 0.5. The reduced value is only available through GetEffectiveValue, never written to
// the parameter.
TEST_F(PolyLimiterTest, EngineGetsTheLimitedPolyphonyWhileTheHostKeepsTheUsersItem)
{
    fake.Store(kUnison, 0.0f); // 2 voices of unison
    auto limiter = Make(R"(poly_param="Poly" unison_param="Unison" unison_on_param="UnisonOn" max_voices="8")");
    EXPECT_EQ(limiter->GetPolyTable(), (std::vector<int32_t>{1, 2, 4, 6, 8}));
    EXPECT_FLOAT_EQ(fake.Value(kPoly), 1.0f); // the user's 8 voices stay
    ASSERT_TRUE(limiter->GetEffectiveValue(kPoly).has_value());
    EXPECT_FLOAT_EQ(*limiter->GetEffectiveValue(kPoly), 0.5f); // 4 voices
    EXPECT_FLOAT_EQ(*limiter->GetEffectiveValue(kUnison), 0.0f);
    EXPECT_FLOAT_EQ(*limiter->GetEffectiveValue(kUnisonOn), 1.0f);
    // The display is written as an ordinary parameter value and is not limited itself, so it has
    // no effective value.
    EXPECT_FALSE(limiter->GetEffectiveValue(kDisplay).has_value());
    EXPECT_FLOAT_EQ(fake.Value(kDisplay), 2.0f / 3.0f); // "4 voices"

    // Unison off: 8 voices are allowed again; the limiter's own writes are not answered.
    fake.Change(kUnisonOn, 0.0f);
    EXPECT_FLOAT_EQ(*limiter->GetEffectiveValue(kPoly), 1.0f);
    EXPECT_FLOAT_EQ(*limiter->GetEffectiveValue(kUnisonOn), 0.0f);
    EXPECT_FLOAT_EQ(fake.Value(kDisplay), 1.0f);
    for (const Write& w : fake.mWrites)
    {
        if (w.id == kPoly && w.source != ActionSource::kHostAutomation)
        {
            EXPECT_FLOAT_EQ(w.value.GetFloat(), 1.0f); // a resend carries the parameter's own value
        }
    }
}

// Unison is limited before poly. Its 8 voices drop to the 6-voice item, index 3 of 0..4, so 0.75;
// then 6 / 6 leaves one voice per note, the first poly item, even though the user chose 2.
TEST_F(PolyLimiterTest, UnisonAboveTheMaximum)
{
    fake.Store(kUnison, 1.0f); // 8 voices of unison
    fake.Store(kPoly, 0.25f);  // 2 voices
    auto limiter = Make(R"(poly_param="Poly" unison_param="Unison" max_voices="6")");
    EXPECT_FLOAT_EQ(*limiter->GetEffectiveValue(kUnison), 0.75f); // the 6-voice item
    EXPECT_FLOAT_EQ(*limiter->GetEffectiveValue(kPoly), 0.0f);    // the first poly item

    // Max 1 with the smallest unison item above it: switched off when a switch is bound.
    fake.AddDiscrete(Internal(9), "Unison24", {"2", "4"}, 1.0f);
    auto withSwitch = Make(R"(poly_param="Poly" unison_param="Unison24" unison_on_param="UnisonOn" max_voices="1")");
    EXPECT_FLOAT_EQ(*withSwitch->GetEffectiveValue(kUnisonOn), 0.0f);
    // With no switch to turn off and no item that fits one voice, unison falls back to its
    // smallest item.
    auto withoutSwitch = Make(R"(poly_param="Poly" unison_param="Unison24" max_voices="1")");
    EXPECT_FLOAT_EQ(*withoutSwitch->GetEffectiveValue(Internal(9)), 0.0f);
}

// Without max_voices nothing is reduced: 6 poly voices times 8 of unison would be 48, yet both
// values come back unchanged.
TEST_F(PolyLimiterTest, NoLimitAndPolyphonySwitchedOff)
{
    fake.Store(kPoly, 0.75f);
    fake.Store(kUnison, 1.0f);
    auto limiter = Make(R"(poly_param="Poly" unison_param="Unison" poly_off_param="PolyOn")");
    EXPECT_FLOAT_EQ(*limiter->GetEffectiveValue(kPoly), 0.75f);
    EXPECT_FLOAT_EQ(*limiter->GetEffectiveValue(kUnison), 1.0f);
    // poly_off_param at 1: polyphony off, the display shows one voice.
    EXPECT_FLOAT_EQ(fake.Value(kDisplay), 0.0f);
    fake.Change(kPolyOn, 0.0f);
    EXPECT_FLOAT_EQ(fake.Value(kDisplay), 2.0f / 3.0f); // 6 voices -> "4 voices"
}

// With no poly parameter the maximum itself feeds the display: 6 voices show as "4 voices". The
// reserved parameters are normalized, 6 / 512 and 12 / 1000, and a CPU value of 150 ends at the
// top, 1.0. Preset values are given in plain units: Glide 2 is the last of three items, 1.0, and
// Spread 50 of 200 is 0.25.
TEST_F(PolyLimiterTest, InstrumentWithoutPolyParameterAndPresetValues)
{
    auto limiter = Make(R"(max_voices="6" budget="12" max_allowed_cpu="150")",
                        R"(<param name="Glide" scaled_value="2"/><param name="Spread" scaled_value="50"/>)");
    EXPECT_FLOAT_EQ(fake.Value(kReservedLimiter), 6.0f / 512.0f);
    EXPECT_FLOAT_EQ(fake.Value(kReservedBudget), 0.012f);
    EXPECT_FLOAT_EQ(fake.Value(kReservedCpu), 1.0f);
    EXPECT_FLOAT_EQ(fake.Value(kDisplay), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(fake.Value(Internal(7)), 1.0f);
    EXPECT_FLOAT_EQ(fake.Value(Internal(8)), 0.25f);

    // An instrument without settings keeps the max voices of the previous one.
    fake.Store(kReservedLimiter, 0.0f);
    limiter->SetInstrument(12, false);
    EXPECT_FLOAT_EQ(fake.Value(kReservedLimiter), 6.0f / 512.0f);
    // Instrument 0 unbinds everything.
    limiter->SetInstrument(0, false);
    EXPECT_FALSE(limiter->GetEffectiveValue(kPoly).has_value());
}

// Each instrument holds two settings, index 0 for single and index 1 for multi. Preset values stay
// in plain units here; they are not normalized at parsing. A single value without its multi
// counterpart is refused.
TEST_F(PolyLimiterTest, SingleAndMultiSettings)
{
    XmlSnippet xml(R"(<poly_limiter><instrument name=")" + name +
                   R"(" max_voices_single="8" max_voices_multi="4"><param name="Glide" scaled_value_single="1" scaled_value_multi="2"/></instrument></poly_limiter>)");
    auto limiter = PolyLimiter::Create(xml.Root(), 0, &fake, *context);
    const auto& settings = limiter->GetSettings().at(BaseProduct);
    EXPECT_EQ(settings[0].maxVoices, 8);
    EXPECT_EQ(settings[1].maxVoices, 4);
    EXPECT_FLOAT_EQ(settings[1].presetParams.at(0).value, 2.0f);

    XmlSnippet half(R"(<poly_limiter><instrument name=")" + name + R"(" max_voices_single="8"/></poly_limiter>)");
    ExpectRefused([&] { PolyLimiter::Create(half.Root(), 0, &fake, *context); },
                  "PolyLimiter: " + name + ": max_voices_multi required if you have max_voices_single", "half");
    XmlSnippet unknown(R"(<poly_limiter><instrument name="Nothing 9"/></poly_limiter>)");
    ExpectRefused([&] { PolyLimiter::Create(unknown.Root(), 0, &fake, *context); },
                  "poly_limiter: Unknown instrument \"Nothing 9\".", "unknown");
}

TEST_F(PolyLimiterTest, RefusedInputs)
{
    // A host parameter of slot 0 as poly parameter.
    fake.AddDiscrete(30, "HostPoly", {"1", "2"});
    EXPECT_THROW(Make(R"(poly_param="HostPoly")"), CException);
    // A discrete parameter without items stays unbound.
    auto limiter = Make(R"(poly_param="Empty" max_voices="4")");
    EXPECT_FALSE(limiter->GetEffectiveValue(Internal(6)).has_value());
    // A slot id beyond the table is refused.
    PolyLimiterTable table;
    XmlSnippet xml(R"(<poly_limiter slot_id="1"/>)");
    auto beyond = PolyLimiter::Create(xml.Root(), 0, &fake, *context);
    // The slot_id attribute wins over the slot 0 passed to Create.
    EXPECT_EQ(beyond->GetSlotId(), 1u);
    EXPECT_FALSE(table.Store(std::move(beyond), 1));
    EXPECT_EQ(table.Get(1), nullptr);
    // The table goes by the index argument, not by the limiter's own slot id: this one also says
    // slot 1, yet is accepted at index 0. The previous limiter was moved into the refused call,
    // hence a new one.
    EXPECT_TRUE(table.Store(PolyLimiter::Create(xml.Root(), 0, &fake, *context), 0));
    EXPECT_NE(table.Get(0), nullptr);
}

} // namespace
} // namespace Korvane::WrapperLib::Testing
