// The readers of the mapping description: destinations, conditions, loops,
// displays and links of one element, and the structure of
// "mapping.pref.xml" (blocks, parameters, pages, controller names).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "wrapperlib/Macros/ParamMappingInstrumentData.h"
#include "wrapperlib/Macros/tests/MappingTestSupport.h"
#include "wrapperlib/Params/tests/LogCapture.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "basictools/CException.h"

namespace Korvane::WrapperLib {
namespace {

using Testing::LogCapture;

// A parsed element; the document keeps its text alive.
struct Parsed
{
    // ParseXmlString returns a document that this object owns alone, and Root() lends a pointer
    // into it. A Parsed must therefore stay in scope for as long as a node taken from it is read,
    // which is why the tests keep it as a named local.
    explicit Parsed(std::string xml) : doc(ParseXmlString(std::move(xml), false)) {}
    const XmlNode* Root() const { return doc->mRoot; }
    std::unique_ptr<XmlDocument> doc;
};

// Turns the outcome of a call into text, so that a table of cases can treat success and failure
// alike: the exception's message, or "(none)" when nothing was thrown. Something thrown that does
// not derive from std::exception passes through.
std::string ErrorOf(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "(none)";
}

bool Starts(const std::string& text, const std::string& prefix)
{
    // With a start position of 0, rfind can match at index 0 alone, so it compares the beginning
    // and does not search the rest. An empty prefix matches every text.
    return text.rfind(prefix, 0) == 0;
}

// One element holds all the forms at once, so the order of the resulting lists is checked along
// with their contents. Adding an element to the text shifts the indices used below.
TEST(MappingInstrumentData, DestinationsConditionsAndLoops)
{
    const Parsed p(R"(<instrument>
      <dest name="A" if="Mode" param="A2" discrete_value="1" value="0.5" display_name="Alt"
            env_step1="s1" env_step2="s2">
        <condition if="X" param="P0"/>
        <condition if="1" param="P1" env_step1="c1"/>
        <condition if="Y" param="P2" value="0.25" and2_if="Z" and2_value="1"/>
        <condition if="Y" param="P3" value="0.25" display_name="D3" else_param="E3"/>
        <for from="2" to="1"><condition if="1" param="never"/></for>
        <for from="1" to="3" idx2="IDX * 2"><condition if="1" param="Osc IDX2 Wave IDX"/></for>
        <for from="5" to="5"><condition if="1" param="Lit IDX2"/></for>
      </dest>
      <dest name="B" env_step1="1" env_step2="2" env_step4="4" display_name="Bee" display_param_name="BName"/>
      <dest name="C"><layout name="Ctl" param="C2"/></dest>
      <display param="A" display_name="Explicit"/>
      <link name="A" linked_param="B" linked_value="0.5" linked_param2="C" linked_value2="0.25" linked_if_value2="1"/>
      <link name="A" linked_param="B"/>
      <for from="1" to="2"><display param="P IDX" display_name="Looped" cond_param="Q IDX" cond_discrete_value="3"/>
        <bipolar name="Bi IDX"/></for>
      <bipolar name="Plain"/>
    </instrument>)");
    DefaultParamList dests;
    ParamMappingInstrumentData data;
    ASSERT_TRUE(ParamMappingInstrumentData::LoadDefaultParams(p.Root(), dests, data));
    ASSERT_EQ(dests.size(), 3u);

    const DefaultParam& a = dests[0];
    // The dest's own param comes first, then the conditions, then the loops. P0 is missing because
    // if="X" has nothing to compare with, and "never" because a loop from 2 to 1 makes no pass.
    // With idx2="IDX * 2", the passes 1 to 3 give 2, 4 and 6. The last loop has no idx2, so IDX
    // alone is replaced inside "IDX2" and 5 gives "Lit 52".
    const std::vector<std::string> params = {"A2", "P1", "P2", "P3", "Osc 2 Wave 1", "Osc 4 Wave 2", "Osc 6 Wave 3",
                                             "Lit 52"};
    // Stops the test here on a wrong count, since the loop below indexes mConditions by the size
    // of the expected list.
    ASSERT_EQ(a.mConditions.size(), params.size());
    for (std::size_t i = 0; i < params.size(); ++i)
        EXPECT_EQ(a.mConditions[i].mParam, params[i]) << i;
    // the dest's own condition: only the first test is kept
    EXPECT_EQ(a.mConditions[0].mDiscreteValue, 1.0f);
    // -1 marks a test that is not set: discrete_value="1" was taken, so value="0.5" left no trace.
    EXPECT_EQ(a.mConditions[0].mValue, -1.0f);
    // a condition inherits the destination's steps and appends its own
    EXPECT_EQ(a.mConditions[1].mEnvelope.mSteps, (std::vector<std::string>{"s1", "s2", "c1"}));
    // "and2_if" without "and_if" is ignored
    EXPECT_TRUE(a.mConditions[2].mAnd2If.empty());
    EXPECT_EQ(a.mConditions[2].mAnd2Value, -1.0f);
    // P3 has an else_param but no separate name for it, so the else side carries the condition's
    // display_name. P2 has neither attribute and its else name stays empty.
    EXPECT_EQ(a.mConditions[3].mElseDisplayName, "D3");
    EXPECT_TRUE(a.mConditions[2].mElseDisplayName.empty());

    // Steps are read by rising number up to the first gap: env_step3 is absent, so env_step4 is
    // not taken.
    EXPECT_EQ(dests[1].mEnvelope.mSteps, (std::vector<std::string>{"1", "2"}));
    ASSERT_EQ(dests[2].mLayouts.size(), 1u);
    EXPECT_EQ(dests[2].mLayouts[0].mParam, "C2");

    // Two links are written but one is kept; the second gives no linked_value and adds no entry.
    ASSERT_EQ(data.mLinks.size(), 1u);
    EXPECT_EQ(data.mLinks[0].mLinkedValue, 0.5f);
    // An absent linked_if_value reads as -1, while the second parameter's linked_if_value2="1" is
    // kept separately.
    EXPECT_EQ(data.mLinks[0].mLinkedIfValue, -1.0f);
    EXPECT_EQ(data.mLinks[0].mLinkedIfValue2, 1.0f);

    // explicit displays first (cond 0 by default), then looped, then the
    // destinations' own (cond -1)
    ASSERT_GE(data.mDisplays.size(), 5u);
    EXPECT_EQ(data.mDisplays[0].mDisplayName, "Explicit");
    EXPECT_EQ(data.mDisplays[0].mCondDiscreteValue, 0);
    EXPECT_EQ(data.mDisplays[1].mParam, "P 1");
    EXPECT_EQ(data.mDisplays[2].mCondParam, "Q 2");
    EXPECT_EQ(data.mDisplays[2].mCondDiscreteValue, 3);
    EXPECT_EQ(data.mDisplays[3].mParam, "A2");
    EXPECT_EQ(data.mDisplays[3].mCondDiscreteValue, -1);
    // B's entry comes from its display_name "Bee" and is last because the destinations' own
    // displays follow in the order of the destinations.
    EXPECT_EQ(data.mDisplays.back().mParam, "B");
    ASSERT_EQ(data.mDisplayParamNames.size(), 1u);
    EXPECT_EQ(data.mDisplayParamNames[0].mDisplayParamName, "BName");
    // "Plain" comes before the looped names although the loop stands earlier in the text: direct
    // children are read first, then the loops are expanded.
    EXPECT_EQ(data.mBipolars, (std::vector<std::string>{"Plain", "Bi 1", "Bi 2"}));
}

// A condition needs both a param and an "if". if="1" can stand alone, whereas an "if" that names a
// parameter also needs something to test it against, here sample_active or less_than. The first
// and third rows differ in nothing else.
TEST(MappingInstrumentData, ConditionValidity)
{
    const struct
    {
        const char* xml;
        bool valid;
    } cases[] = {
        {R"(<condition if="X" param="P"/>)", false},
        {R"(<condition if="1" param="P"/>)", true},
        {R"(<condition if="X" param="P" sample_active="no"/>)", true},
        {R"(<condition if="X" param="P" less_than="0.2"/>)", true},
        {R"(<condition param="P" value="1"/>)", false},
        {R"(<condition if="X" value="1"/>)", false},
    };
    for (const auto& c : cases)
    {
        const Parsed p(c.xml);
        // A new object for each row, so that no field read from one row can make the next one look
        // complete.
        DestCondition condition;
        EXPECT_EQ(ParamMappingInstrumentData::ReadCondition(p.Root(), condition, std::nullopt, std::nullopt), c.valid)
            << c.xml;
    }
}

TEST(MappingInstrumentData, RefusedDescriptions)
{
    // Builds env_step1="1" to env_step31="31", the longest envelope accepted. The same text with
    // one more step must be refused, so the first two rows hold both sides of the limit.
    std::string steps31;
    for (int k = 1; k <= 31; ++k)
        steps31 += " env_step" + std::to_string(k) + "=\"" + std::to_string(k) + "\"";
    const std::string steps32 = steps31 + " env_step32=\"32\"";
    const struct
    {
        std::string xml;
        std::string error; // empty: loads
    } cases[] = {
        {"<i><dest name=\"A\"" + steps31 + "/></i>", ""},
        {"<i><dest name=\"A\"" + steps32 + "/></i>",
         "Does not support more than 31 steps (e.g 32 points) on envelopes - you must modify both gui-macro.xml and "
         "macro-internal-params.xml"},
        {R"(<i><dest name="D" env_step1="a"/><dest name="C"/></i>)", ""},
        {R"(<i><dest name="C"/><dest name="D" env_step1="a"/></i>)",
         "[Mapping] Cannot define a discrete parameter after a continuous parameter on mapping"},
        {R"(<i><dest/></i>)", "Attribute (name) required not defined"},
        {R"(<i><dest name="A"><layout name="x"/></dest></i>)", "Attribute (param) required not defined"},
        {R"(<i><dest name="A"><for from="1"/></dest></i>)",
         "[XML] Mapping : For Node bad formed (from and to are mandatory)"},
        {R"(<i><dest name="A" selectable="yes"/></i>)", "Invalid argument for attribute selectable"},
        {R"(<i><dest name="A"><for from="1" to="2" idx2="IDX +"/></dest></i>)", "Unexpected end"},
    };
    for (const auto& c : cases)
    {
        const Parsed p(c.xml);
        // Made anew for each row because a refused description may leave destinations behind, and
        // the order check between discrete and continuous ones must not see those of another row.
        DefaultParamList dests;
        ParamMappingInstrumentData data;
        const std::string error =
            ErrorOf([&] { ParamMappingInstrumentData::LoadDefaultParams(p.Root(), dests, data); });
        // An empty expected error needs its own branch: as a prefix it would match whatever
        // message came back, and a failed load would pass.
        if (c.error.empty())
            EXPECT_EQ(error, "(none)") << c.xml;
        else
            EXPECT_TRUE(Starts(error, c.error)) << c.xml << "\n" << error;
    }
}

// An instrument without destinations is named as the product table names
// it, also where the product's short name differs.
TEST(MappingInstrumentData, AnInstrumentWithoutDestinationsIsNamedByTheTable)
{
    uint32_t id = 0;
    // Looks for a product whose two names differ and whose table name leads back to the same id.
    // Without that second test the reader might resolve the name to another product.
    for (const auto& [overridden, name] : JuceKorvaneLib::ProductNameOverrides())
        if (JuceKorvaneLib::GetProductTableName(overridden) != JuceKorvaneLib::GetProductName(overridden) &&
            JuceKorvaneLib::GetProductIdFromName(JuceKorvaneLib::GetProductTableName(overridden)) == overridden)
        {
            id = overridden;
            break;
        }
    // An id still at 0 means that the loop found no such product. The test then fails instead of
    // passing without having compared the two names.
    ASSERT_NE(id, 0u) << "no product's short name differs from its table name";
    const std::string table = JuceKorvaneLib::GetProductTableName(id);
    const Parsed p("<p><instrument name=\"" + table + "\"/></p>");
    LogCapture log;
    std::vector<DefaultParamList> pages;
    auto macros = std::make_unique<ParamMappingInstrumentData::ProductDefaultMacros>();
    auto data = std::make_unique<ParamMappingInstrumentData::ProductData>();
    EXPECT_FALSE(ParamMappingInstrumentData::LoadInstrumentDefaults(p.Root(), pages, *macros, *data));
    EXPECT_TRUE(log.Contains("[XML] Mapping : instrument " + table + " not found."));
}

// The instruments are read in order and the first unknown name ends the load with false. What was
// read before it stays in its page (product 7), and the valid instrument after it (product 8) is
// not reached.
TEST(MappingInstrumentData, InstrumentsStopAtAnUnknownName)
{
    const std::string a = JuceKorvaneLib::GetProductTableName(7);
    const std::string b = JuceKorvaneLib::GetProductTableName(8);
    // Pages are indexed by product id, so the checks below hold only if this name leads back to 7.
    ASSERT_EQ(JuceKorvaneLib::GetProductIdFromName(a), 7u);
    const Parsed p("<p><instrument name=\"" + a + "\"><dest name=\"A\"/></instrument>"
                   "<instrument name=\"No Such Product\"><dest name=\"X\"/></instrument>"
                   "<instrument name=\"" + b + "\"><dest name=\"B\"/></instrument></p>");
    LogCapture log;
    std::vector<DefaultParamList> pages;
    auto macros = std::make_unique<ParamMappingInstrumentData::ProductDefaultMacros>();
    auto data = std::make_unique<ParamMappingInstrumentData::ProductData>();
    EXPECT_FALSE(ParamMappingInstrumentData::LoadInstrumentDefaults(p.Root(), pages, *macros, *data));
    // The list has a page for each product even after a failed load, which makes the indexing by
    // id below valid.
    ASSERT_EQ(pages.size(), kProductCount);
    ASSERT_EQ(pages[7].size(), 1u);
    EXPECT_TRUE(pages[8].empty());
    EXPECT_TRUE(log.Contains("[XML] Mapping : bad instrument name found : No Such Product"));
}

// ---- "mapping.pref.xml" ----------------------------------------------------------

class MappingFile : public ::testing::Test
{
protected:
    // Loads the text through a manager whose main slot has two macros.
    bool Load(const std::string& text, std::vector<std::string> controllers = {})
    {
        // The file has to be in place before LoadConfig reads it. Nothing here empties
        // mMappedParamNames, so a test that loads more than once clears the list itself.
        resources.WriteMapping(text);
        mgr.mMidiControllerNames = std::move(controllers);
        mgr.mNextSlotMappings[0].mInstrumentId = 66;
        // Two macro ids make the load append two entries of its own after those of the file,
        // Macro1_Mapped and Macro2_Mapped.
        mgr.mNextSlotMappings[0].mMacroParamIds = {3, 4};
        return mgr.LoadConfig();
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const MappedParamDesc& e : mgr.mMappedParamNames)
            names.push_back(e.mName);
        return names;
    }

    // The order of these members matters: they are destroyed in reverse, so mgr, which is given a
    // bare pointer to the controller, goes before the controller does.
    Testing::TempResources resources;
    // The false tells IPtr to take over the reference that new already holds. Adding another would
    // keep the controller from being freed.
    Steinberg::IPtr<Testing::MappingTestController> controller{new Testing::MappingTestController, false};
    ParamMappingMgr mgr{controller.get(), nullptr, nullptr};
    LogCapture log;
};

TEST_F(MappingFile, MissingFileLoadsNothing)
{
    // A missing file counts as success with nothing loaded, unlike a file that is present but
    // cannot be parsed.
    EXPECT_TRUE(mgr.LoadConfig());
    EXPECT_TRUE(mgr.mMappedParamNames.empty());
}

TEST_F(MappingFile, BlocksNameTheirParameters)
{
    // A block repeats its parameters nbblock times, numbering the names from 1: "Ctrl" with 2
    // gives Ctrl1_HW, Ctrl1, Ctrl2_HW, Ctrl2. An empty param name drops the underscore too, a
    // count of 1 drops the number (One_HW), and a count of 0 yields no entry.
    ASSERT_TRUE(Load(R"(<?xml version="1.0"?><rootnode>
      <block name="Ctrl" nbblock="2">
        <param name="HW" dest_slot="any"><dest name="Cutoff"/></param>
        <param name="" dest_slot="2" default_mapping="0"><dest name="Cutoff"/></param>
      </block>
      <block name="One" nbblock="1"><param name="HW" dest_slot="current"><dest name="Cutoff"/></param></block>
      <block name="None" nbblock="0"><param name="HW" dest_slot="current"><dest name="X"/></param></block>
      <param name="Parts" dest_slot="2" prefix_slot1="P1 "><slot id="2"><dest name="A"/></slot>
        <slot id="0"><dest name="B"/></slot></param>
      <other name="skipped"/>
    </rootnode>)"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ctrl1_HW", "Ctrl1", "Ctrl2_HW", "Ctrl2", "One_HW", "Parts",
                                                  "Macro1_Mapped", "Macro2_Mapped"}));
    const auto& e = mgr.mMappedParamNames;
    // Block indices count from 0 while the names count from 1, so Ctrl2_HW has index 1. An entry
    // outside a block has -1.
    EXPECT_EQ(e[0].mBlockIndex, 0);
    EXPECT_EQ(e[2].mBlockIndex, 1);
    EXPECT_TRUE(e[0].mDefaultMapping);
    EXPECT_FALSE(e[1].mDefaultMapping);
    EXPECT_EQ(e[1].mDestSlot, -1); // "dest" children: always the current slot
    EXPECT_EQ(e[5].mMappingType, BySlot);
    EXPECT_EQ(e[5].mDestSlot, 2);
    EXPECT_EQ(e[5].mBlockIndex, -1);
    // The slot ids 2 and 0 are page indices, not an order of appearance: three pages result, and
    // page 1, which no slot names, is empty.
    ASSERT_EQ(e[5].mPages.size(), 3u);
    EXPECT_TRUE(e[5].mPages[1].empty());
    EXPECT_EQ(e[5].mPages[2][0].mName, "A");
    EXPECT_EQ(e[5].mSlotPrefixes[1], "P1 ");
    // The macros' entries carry -2 as their slot, take no default mapping, and use the macro's
    // position as block index.
    EXPECT_EQ(e[6].mDestSlot, -2);
    EXPECT_FALSE(e[6].mDefaultMapping);
    EXPECT_EQ(e[7].mBlockIndex, 1);
}

TEST_F(MappingFile, ErrorsEndTheLoad)
{
    // The rows cover a missing required attribute, a param that mixes slot and dest children, a
    // slot without a dest, a wrong root, a number that cannot be read and broken XML. An unknown
    // element still needs a name, as the first row shows.
    const struct
    {
        const char* xml;
        const char* error;
        const char* where; // the reader's place named after the message; null: not the reader's own error
    } cases[] = {
        {"<rootnode><other/></rootnode>", "Attribute (name) required not defined", "(ParamMappingMgr:4258)"},
        {"<rootnode><block name=\"b\"/></rootnode>", "Attribute (nbblock) required not defined",
         "(ParamMappingMgr:4266)"},
        {"<rootnode><param name=\"p\"><dest name=\"A\"/></param></rootnode>",
         "Attribute (dest_slot) required not defined", "(ParamMappingMgr:4290)"},
        {"<rootnode><param name=\"p\" dest_slot=\"any\"><slot id=\"0\"><dest name=\"A\"/></slot><dest name=\"A\"/>"
         "</param></rootnode>",
         "Load mapped parameter failed on file : ", "(ParamMappingMgr:4386)"},
        {"<rootnode><param name=\"p\" dest_slot=\"any\"><slot id=\"0\"/></param></rootnode>",
         "Load mapped parameter failed on file : ", "(ParamMappingMgr:4386)"},
        {"<rootnode><param name=\"p\" dest_slot=\"any\"><slot/></param></rootnode>",
         "Attribute (id) required not defined", "(ParamMappingMgr:4239)"},
        {"<other/>", "Error on opening mapping XML file : ", "(ParamMappingMgr:4380)"},
        {"<rootnode><param name=\"p\" dest_slot=\"x\"><dest name=\"A\"/></param></rootnode>", "stoi", nullptr},
        {"<rootnode><param", "Failed to parse file: ", nullptr},
    };
    for (const auto& c : cases)
    {
        mgr.mMappedParamNames.clear();
        // Two neighbouring rows expect the same message and place, so a line left from the first
        // would satisfy the second.
        log.lines.clear();
        EXPECT_FALSE(Load(c.xml)) << c.xml;
        const std::string expected = std::string("[XML] Error on parse mapping file ") +
                                     (resources.Dir().string() + "//mapping.pref.xml") + " : " + c.error;
        EXPECT_TRUE(log.Contains(expected)) << c.xml << "\n" << log.All();
        if (c.where != nullptr) {
            EXPECT_TRUE(log.Contains(c.where)) << c.xml << "\n" << log.All();
        }
    }
}

TEST_F(MappingFile, LayoutsNameKnownControllers)
{
    const std::string text = R"(<rootnode><param name="__HW_Mapped__" dest_slot="current">
        <dest name="Cutoff"><layout name="Zeta" param="A"/><layout name="Alpha" param="B"/></dest>
      </param></rootnode>)";
    // No controller names are given, so both layouts are unknown. The message names Alpha although
    // Zeta is written first.
    EXPECT_FALSE(Load(text));
    EXPECT_TRUE(log.Contains("Midi Controller name Alpha used in mapping.pref.xml not existing in "
                             "controllers.pref.xml(ParamMappingMgr:4422)"));
    EXPECT_EQ(Names().front(), "__HW_Mapped__"); // what was read stays
    mgr.mMappedParamNames.clear();
    EXPECT_TRUE(Load(text, {"Alpha", "Zeta"}));
}

} // namespace
} // namespace Korvane::WrapperLib
