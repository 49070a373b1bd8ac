// Parameter reseters and the parameter splitter.
#include <gtest/gtest.h>

#include <cstring>

#include "FakeActionController.h"
#include "wrapperlib/actions/ParamReseter.h"
#include "wrapperlib/actions/ParamSplitter.h"

namespace Korvane::WrapperLib::Testing {
namespace {

class ReseterTest : public ::testing::Test
{
protected:
    ReseterTest()
    {
        fake.AddDiscrete(Internal(1), "Wave", {"Saw", "Square", "Noise"});
        fake.AddFloat(Internal(2), "Cutoff", 0.9f);
        // Res, Res2 and Res3 have the consecutive ids 3 to 5, so that a range of three starting at
        // Res covers exactly these.
        fake.AddFloat(Internal(3), "Res", 0.9f);
        fake.AddFloat(Internal(4), "Res2", 0.9f);
        fake.AddFloat(Internal(5), "Res3", 0.9f);
        fake.AddFloat(Internal(6), "Bypass", 0.0f);
        fake.AddDiscrete(Internal(7), "Five", {"a", "b", "c", "d", "e"}, 0.0f);
        fake.AddData(Internal(8), "Table", 8);
        // The default differs from the stored 0.9, so a reset to the descriptor default can be
        // told from no reset at all.
        fake.Get(Internal(2)).descriptor.mDefaultValue = ParamValue(0.25f);
        context = fake.MakeContext();
    }

    // The snippet is destroyed on return while the reseter goes on answering changes, so Create
    // has to take in whatever it needs from the XML.
    std::unique_ptr<ParamReseter> Make(const std::string& xml)
    {
        XmlSnippet snippet(xml);
        return ParamReseter::Create(snippet.Root(), "param_reseter", &fake, *context);
    }

    // Saw gives no reset value and falls back to the descriptor default, while Square and Noise
    // give normalized ones. The nb attribute is an expression: 1 + 2 makes three parameters
    // starting at Res. The default_item is a zero-based index, so item 2 of five becomes 2 / (5 -
    // 1) = 0.5.
    static constexpr const char* kXml = R"(<param_reseter src="Wave" bypass-param="Bypass">
        <child name="Saw"><param name="Cutoff"/></child>
        <child name="Square"><param name="Cutoff" defaultvalnorm="0.6"/></child>
        <child name="Noise"><param first="Res" nb="1 + 2" defaultvalnorm="0.1"/></child>
        <all><param name="Five" default_item="2"/></all>
      </param_reseter>)";

    FakeActionController fake;
    std::unique_ptr<JuceKorvaneLib::DeclarativeUI::SShared> context;
};

TEST_F(ReseterTest, ItemCaseThenCommonResets)
{
    auto reseter = Make(kXml);
    // Five writes follow: this change, the three Res parameters of the Noise case, then Five from
    // the common list. Cutoff keeps 0.9 because the Noise case does not name it.
    fake.Change(Internal(1), 1.0f); // Noise
    EXPECT_FLOAT_EQ(fake.Value(Internal(3)), 0.1f);
    EXPECT_FLOAT_EQ(fake.Value(Internal(4)), 0.1f);
    EXPECT_FLOAT_EQ(fake.Value(Internal(5)), 0.1f);
    EXPECT_FLOAT_EQ(fake.Value(Internal(2)), 0.9f);
    EXPECT_FLOAT_EQ(fake.Value(Internal(7)), 0.5f); // item 2 of 5
    ASSERT_EQ(fake.mWrites.size(), 5u);
    EXPECT_EQ(fake.mWrites.back().id, Internal(7)); // the common list comes last
    fake.Change(Internal(1), 0.0f); // Saw: descriptor default
    EXPECT_FLOAT_EQ(fake.Value(Internal(2)), 0.25f);
}

TEST_F(ReseterTest, SameValueBypassSourcesAndLoading)
{
    auto reseter = Make(kXml);
    struct Case
    {
        const char* what;
        float master;
        int32_t source;
        bool bypass;
        bool loading;
        bool resets;
    } cases[] = {
        {"first change", 0.5f, ActionSource::kHostAutomation, false, false, true},
        {"same value", 0.5f, ActionSource::kHostAutomation, false, false, false},
        {"host state", 0.0f, ActionSource::kHostState, false, false, false},
        {"preset source", 1.0f, ActionSource::kPresetLoading, false, false, false},
        {"back to the value reached meanwhile", 1.0f, ActionSource::kHostAutomation, false, false, false},
        {"loading", 0.0f, ActionSource::kHostAutomation, false, true, false},
        {"bypassed", 0.5f, ActionSource::kHostAutomation, true, false, false},
        {"value reached while bypassed", 0.5f, ActionSource::kHostAutomation, false, false, false},
        {"other value", 1.0f, ActionSource::kHostAutomation, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Bypass and loading are set before Five is zeroed, so a 0.5 read afterwards comes from
        // the Wave change. Five serves as the probe because the common list applies whichever item
        // is chosen.
        fake.Change(Internal(6), c.bypass ? 1.0f : 0.0f);
        fake.mLoading = c.loading;
        fake.Store(Internal(7), 0.0f);
        fake.Change(Internal(1), c.master, c.source);
        EXPECT_FLOAT_EQ(fake.Value(Internal(7)), c.resets ? 0.5f : 0.0f);
    }
}

TEST_F(ReseterTest, DataResetsAndCreationMessages)
{
    // Saw and Square need their empty children: a list that names only some of the source's items
    // is refused, as the table below shows.
    auto reseter = Make(R"(<param_reseter src="Wave"><child name="Saw"/><child name="Square"/>
        <child name="Noise"><param name="Table" datainitval="0.5"/></child></param_reseter>)");
    fake.Change(Internal(1), 1.0f);
    const ParamValue& v = fake.Get(Internal(8)).value;
    ASSERT_EQ(v.GetSize(), 8u);
    // Without a datainitype the value fills the data as floats, so the 8 bytes of Table hold 0.5
    // twice.
    float floats[2];
    std::memcpy(floats, v.GetDataPointer(), 8);
    EXPECT_FLOAT_EQ(floats[0], 0.5f);
    EXPECT_FLOAT_EQ(floats[1], 0.5f);

    // Each row breaks one rule. Items count from 0, so default_item 5 is already past the end of
    // five values. The type "bytes" wants one value per byte of the data, 8 for Table, and its
    // message counts tokens from 0; "byte" takes a single value from 0 to 255.
    struct Case
    {
        const char* xml;
        const char* message;
    } cases[] = {
        {R"(<r src="Cutoff"/>)", "[ParamReseter] SrcParam must be discrete: Cutoff [param_reseter]"},
        {R"(<r src="Wave"><other/></r>)", "[ParamReseter] Unknown node other"},
        {R"(<r src="Wave"><child name="Sine"/></r>)", "[ParamReseter] Child name:  Sine not in params names."},
        {R"(<r src="Wave"><child name="Saw"/></r>)", "[ParamReseter] Number of child:  1 != Numbers of param values: 3"},
        {R"(<r src="Wave"><all><param name="Res" first="Res" nb="1"/></all></r>)",
         "[ParamReseter] param must either have a \"name\" attribute, or have the \"first\" and \"nb\" attributes."},
        {R"(<r src="Wave"><all><param first="Res"/></all></r>)",
         "[ParamReseter] param must either have a \"name\" attribute, or have the \"first\" and \"nb\" attributes."},
        {R"(<r src="Wave"><all><param name="Res" defaultvalnorm="0" default_item="1"/></all></r>)",
         "[ParamReseter] param Res: \"defaultvalnorm\", \"defaultvalmapped\", and \"default_item\" are exclusive."},
        {R"(<r src="Wave"><all><param name="Five" default_item="5"/></all></r>)",
         "[ParamReseter] Five: default_item 5 invalid. Parameter has 5 discrete values."},
        {R"(<r src="Wave"><all><param name="Table"/></all></r>)",
         "[ParamReseter] When using data, you must provide a data reset value."},
        {R"(<r src="Wave"><all><param name="Table" datainitype="bytes" datainitval="1,2,3"/></all></r>)",
         "bytes datainitval : you need to provide as many values as there are bytes in the data. Expected `8` but "
         "found `3`"},
        {R"(<r src="Wave"><all><param name="Table" datainitype="bytes" datainitval="1,2,3,4,5,6,7,-1"/></all></r>)",
         "bytes datainitval must be between 0 and 255 (received token `-1` at index 7)"},
        {R"(<r src="Wave"><all><param name="Table" datainitype="byte" datainitval="256"/></all></r>)",
         "byte datainitval must be between 0 and 255."},
        {R"(<r/>)", "Attribute (src) required not defined"},
    };
    for (const Case& c : cases)
        ExpectRefused([&] { Make(c.xml); }, c.message, c.xml);
}

TEST_F(ReseterTest, ResetOnLoadFollowsThePresetLoadingFlag)
{
    // The stored 0.8 is neither the initial value nor the default of 0.25, so both a kept value
    // and a reset show clearly.
    fake.Store(Internal(2), 0.8f);
    {
        // The listener is registered by the constructor and removed by the destructor; the inner
        // scope ends its life so that the removal can be checked.
        ParamReseterOnLoad onLoad(&fake, Internal(2));
        ASSERT_EQ(fake.mPresetListeners.size(), 1u);
        onLoad.OnCurrentPresetChanged(); // not loading: nothing
        EXPECT_FLOAT_EQ(fake.Value(Internal(2)), 0.8f);
        fake.mPresetLoading = true;
        fake.mRestoring = true;
        onLoad.OnCurrentPresetChanged(); // restoring the state: the restored value stays
        EXPECT_FLOAT_EQ(fake.Value(Internal(2)), 0.8f);
        fake.mRestoring = false;
        onLoad.OnCurrentPresetChanged();
        EXPECT_FLOAT_EQ(fake.Value(Internal(2)), 0.25f);
        EXPECT_EQ(fake.mWrites.back().source, ActionSource::kInternal);
    }
    EXPECT_TRUE(fake.mPresetListeners.empty());
}

// The leftmost character is the highest bit. In "1?aa" bit 3 must be 1, bit 2 may be either and so
// stays out of the mask, and the variable a starts at bit 0 and is two bits wide.
TEST(ParamSplitterPattern, Parsing)
{
    const auto p = ParamSplitter::ParseBitPattern("1?aa");
    EXPECT_EQ(p.fixedMask, 0x8u);
    EXPECT_EQ(p.fixedValue, 0x8u);
    ASSERT_EQ(p.variables.count('a'), 1u);
    EXPECT_EQ(p.variables.at('a'), (std::pair<uint64_t, uint64_t>{0, 2}));
    // A pattern may have up to 32 characters, and the bits of one variable must be adjacent.
    EXPECT_THROW(ParamSplitter::ParseBitPattern(std::string(33, '?')), CException);
    EXPECT_NO_THROW(ParamSplitter::ParseBitPattern(std::string(32, '?')));
    EXPECT_THROW(ParamSplitter::ParseBitPattern("a0a"), CException);
}

class SplitterTest : public ::testing::Test
{
protected:
    SplitterTest()
    {
        // Sixteen items make the source index exactly four bits, matching the four-character
        // patterns used below.
        std::vector<std::string> sixteen;
        for (int i = 0; i < 16; ++i)
            sixteen.push_back("i" + std::to_string(i));
        fake.AddDiscrete(Internal(1), "Src", sixteen);
        fake.AddDiscrete(Internal(2), "T4", {"a", "b", "c", "d"});
        fake.AddFloat(Internal(3), "TF", 0.0f);
        fake.AddFloat(Internal(4), "TI", 0.25f);
        fake.AddDiscrete(Internal(5), "Small", {"a", "b", "c"});
        context = fake.MakeContext();
    }
    std::unique_ptr<ParamSplitter> Make(const std::string& xml)
    {
        XmlSnippet snippet(xml);
        return ParamSplitter::Create(snippet.Root(), &fake, *context);
    }
    // The value lies a little inside the item's sixteenth of the range, clear of its lower edge.
    // For 13 it is 0.8225, and 0.8225 * 16 = 13.16 falls in item 13.
    static float Index(int k) { return static_cast<float>(k) / 16.0f + 0.01f; }

    FakeActionController fake;
    std::unique_ptr<JuceKorvaneLib::DeclarativeUI::SShared> context;
};

TEST_F(SplitterTest, FirstMatchingCaseSetsItsTarget)
{
    // The result of an expression is an item index for a discrete target but a normalized value
    // for a float one, hence the division by 3 for TF. INV ignores the bits and replaces the
    // target's value by 1 minus it.
    auto splitter = Make(R"(<param_splitter param="Src">
        <case bit_pattern="1?aa" param="T4" value="_a_"/>
        <case bit_pattern="01aa" param="TF" value="_a_ / 3"/>
        <case bit_pattern="00??" param="TI" value="INV"/></param_splitter>)");
    // Index 13 is 0b1101, so a is 1 and T4 gets item 1 of 0 to 3, that is 1/3. Index 7 is 0b0111,
    // so a is 3 and TF gets 3 / 3. The last two rows depend on their order: TI goes from 0.25 to
    // 0.75 and back.
    struct Case
    {
        int index;
        uint32_t target;
        float expected;
    } cases[] = {{13, Internal(2), 1.0f / 3.0f}, {11, Internal(2), 1.0f}, {7, Internal(3), 1.0f},
                 {5, Internal(3), 1.0f / 3.0f}, {1, Internal(4), 0.75f}, {2, Internal(4), 0.25f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        const std::size_t before = fake.mWrites.size();
        fake.Change(Internal(1), Index(c.index));
        ASSERT_EQ(fake.mWrites.size(), before + 2); // the change and exactly one target
        EXPECT_EQ(fake.mWrites.back().id, c.target);
        EXPECT_NEAR(fake.Value(c.target), c.expected, 1e-6);
    }
}

TEST_F(SplitterTest, MergeWritesTheTargetIntoItsField)
{
    auto splitter = Make(R"(<param_splitter param="Src">
        <case bit_pattern="01aa" param="T4" value="_a_" merge="1"/></param_splitter>)");
    fake.Change(Internal(2), 2.0f / 3.0f); // index 2 -> source index 0b0110
    EXPECT_NEAR(fake.Value(Internal(1)), 6.0f / 15.0f, 1e-6);
    // The source's own write is not answered again, and preset-load writes of the target are ignored.
    const std::size_t before = fake.mWrites.size();
    // An answer to this write would add a second one for the source, so a growth of one means that
    // only the change was logged.
    fake.Change(Internal(2), 1.0f, ActionSource::kPresetLoading);
    EXPECT_EQ(fake.mWrites.size(), before + 1);
}

TEST_F(SplitterTest, MergedIndexAboveTheSourcesLastIsClamped)
{
    // Three items need two bits, so a two-character pattern can express index 3 although the
    // source ends at item 2.
    fake.AddDiscrete(Internal(6), "Src3", {"a", "b", "c"});
    fake.AddDiscrete(Internal(7), "Two", {"a", "b"});
    auto splitter = Make(R"(<param_splitter param="Src3">
        <case bit_pattern="1a" param="Two" value="_a_" merge="1"/></param_splitter>)");
    fake.Change(Internal(7), 1.0f); // item 1 -> index 0b11 = 3, beyond the last item 2
    EXPECT_FLOAT_EQ(fake.Value(Internal(6)), 1.0f);
}

TEST_F(SplitterTest, CreationMessages)
{
    // A merge goes from target back to source, so it needs a single variable and a target with
    // countable items. T4 has items 0 to 3, which take two bits, while the pattern "a" offers one.
    struct Case
    {
        const char* xml;
        const char* message;
    } cases[] = {
        {R"(<s param="TF"/>)", "[param_splitter] source param must be discrete: TF"},
        {R"(<s param="Src"><other/></s>)", "[param_splitter] unknown node 'other'"},
        {R"(<s param="Src"><case bit_pattern="ab" param="T4" value="1" merge="1"/></s>)",
         "Only 1 variable is allowed when using the `merge` attribute "},
        {R"(<s param="Src"><case bit_pattern="a" param="TF" value="1" merge="1"/></s>)",
         "Parameter declared with attribute `merge` are required to be discrete: `TF`"},
        {R"(<s param="Src"><case bit_pattern="a" param="T4" value="1" merge="1"/></s>)",
         "The value does not fit in the bit pattern"},
        {R"(<s param="Src"><case bit_pattern="a0a" param="T4" value="1"/></s>)",
         "[param_splitter] pattern for variable a is not continguous: a0a"},
    };
    for (const Case& c : cases)
        ExpectRefused([&] { Make(c.xml); }, c.message, c.xml);
}

} // namespace
} // namespace Korvane::WrapperLib::Testing
