// Item lists, generated ranges, versioned lists and value mappings of entries.
#include "DescriptionFixture.h"

using namespace Korvane::WrapperLib;
using namespace Korvane::WrapperLib::Testing;

namespace {

using Names = std::vector<std::string>;
using Values = std::vector<int32_t>;

// One accepted item layout: the markup placed inside entry P and the names, processor values and
// automatic flag it must produce.
struct ItemCase
{
    // The text members are bare pointers, so whatever they point to must outlive the running
    // tests. Literals do so by themselves; built strings need static storage.
    const char* label;
    const char* children;
    Names names;
    Values values;
    bool automatic;
};

class Items : public DescriptionTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(Items, Read)
{
    const ItemCase& c = GetParam();
    LogCapture log;
    // P is not transmitted to the processor because the table holds a list where one item lacks
    // its processor value. With transmission on, that same layout is refused, as the
    // MissingValueWhenSent case shows. WORD and Two are defined ahead of P for the cases that
    // refer to them.
    ASSERT_EQ(Read(Doc(std::string("<param name=\"P\" transmittedtoprocessor=\"0\">") + c.children + "</param>", "",
                       "<constants><string name=\"WORD\" value=\"Word\"/></constants>"
                       "<item_list name=\"Two\"><item text=\"a\"/><item text=\"b\"/></item_list>")),
              MultiThreadLoader::kLoaded)
        << log.All();
    const ParamDescriptor& d = Param("P");
    // Even an empty list makes the entry discrete, as the NbZero case shows with no names and no
    // values.
    EXPECT_TRUE(d.mIsDiscrete);
    EXPECT_EQ(d.GetItemList().mNames, c.names);
    EXPECT_EQ(d.GetItemList().mProcessorValues, c.values);
    // The flag tells whether the values were numbered by the loader. A range starting at 10 still
    // counts as automatic, while a single explicit processorvalue clears it.
    EXPECT_EQ(d.GetItemList().mAutomaticValues, c.automatic);
}

const ItemCase kItemCases[] = {
    {"Plain", "<item text=\"x\"/><item text=\"y\"/><item text=\"z\"/>", {"x", "y", "z"}, {0, 1, 2}, true},
    {"Explicit", "<item text=\"x\" processorvalue=\"5\"/><item text=\"y\" processorvalue=\"3.0\"/>", {"x", "y"},
     {5, 3}, false},
    {"SubstitutedText", "<item text=\"WORD\"/>", {"Word"}, {0}, true},
    {"FromTo", "<item from=\"0\" to=\"3\"/>", {"0", "1", "2", "3"}, {0, 1, 2, 3}, true},
    {"FromToDescending", "<item from=\"3\" to=\"0\"/>", {"3", "2", "1", "0"}, {0, 1, 2, 3}, true},
    {"FromNbStep", "<item from=\"0\" nb=\"3\" step=\"0.5\"/>", {"0", "0.5", "1"}, {0, 1, 2}, true},
    {"FromNb", "<item from=\"1\" nb=\"2\"/>", {"1", "2"}, {0, 1}, true},
    {"NbZero", "<item from=\"1\" nb=\"0\"/>", {}, {}, true},
    {"FirstProcessorValue", "<item from=\"1\" to=\"3\" first-processor-value=\"10\"/>", {"1", "2", "3"},
     {10, 11, 12}, true},
    {"TextRange", "<item from=\"1\" to=\"2\" text=\"T\"/>", {"T1", "T2"}, {0, 1}, true},
    {"RangeAmongItems", "<item text=\"Off\"/><item from=\"1\" to=\"2\"/>", {"Off", "1", "2"}, {0, 1, 2}, true},
    {"NamedListAlone", "<item_list name=\"Two\"/>", {"a", "b"}, {0, 1}, true},
    {"NamedListAppended", "<item text=\"x\"/><item_list name=\"Two\"/><item text=\"y\"/>", {"x", "a", "b", "y"},
     {0, 1, 2, 3}, true},
    {"IfGroups", "<item text=\"a\"/><if constant=\"0\"><item text=\"b\"/></if><if constant=\"1\"><item text=\"c\"/></if>",
     {"a", "c"}, {0, 1}, true},
    {"MissingValueAfterExplicitNotSent", "<item text=\"x\" processorvalue=\"4\"/><item text=\"y\"/>", {"x", "y"},
     {4, 1}, false},
};

// Adds the one case whose text is built at run time to the constant table.
std::vector<ItemCase> ItemCases()
{
    std::vector<ItemCase> cases(std::begin(kItemCases), std::end(kItemCases));
    // Static, because the case stores only the c_str pointer and is used long after this function
    // has returned. A text of 256 characters is the longest accepted; the Item257 refusal covers
    // the next length.
    static const std::string longItem = "<item text=\"" + std::string(256, 'x') + "\"/>";
    cases.push_back({"Item256", longItem.c_str(), {std::string(256, 'x')}, {0}, true});
    return cases;
}

// The label becomes part of the test name, so it must be unique within the table and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, Items, ::testing::ValuesIn(ItemCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// One refused layout. Unlike ItemCase, the markup here is the whole param element, so a case can
// set attributes on the entry itself.
struct ItemFailure
{
    const char* label;
    const char* param;
    const char* failure;
};

class ItemRefusals : public DescriptionTest, public ::testing::WithParamInterface<ItemFailure> {};

TEST_P(ItemRefusals, Fail)
{
    // Fixed carries an explicit processor value and Two does not. That difference matters to
    // AppendExplicitList, since Two can be joined with other items but Fixed can't.
    ExpectFailure(Doc(GetParam().param, "",
                      "<item_list name=\"Fixed\"><item text=\"a\" processorvalue=\"3\"/></item_list>"
                      "<item_list name=\"Two\"><item text=\"a\"/><item text=\"b\"/></item_list>"),
                  GetParam().failure);
}

std::vector<ItemFailure> ItemFailures()
{
    // Static for the same lifetime reason as the accepted 256-character text, and one character
    // longer.
    static const std::string tooLong = "<param name=\"P\"><item text=\"" + std::string(257, 'x') + "\"/></param>";
    // Default_item is a zero-based index, so 2 is already too high for the two items of Two.
    // Versions are compared part by part: 1.2 is above 1.1.9, which makes that pair descending.
    // The range from 0 to 1000000000 must be refused rather than expanded into a billion names.
    // The entries keep the default transmission, which is why a missing value next to an explicit
    // one fails here.
    return {
        {"Item257", tooLong.c_str(), "Item too long "},
        {"NonIntegerValue", "<param name=\"P\"><item text=\"a\" processorvalue=\"2.5\"/></param>",
         "P uses a non int discrete value, the items should be mapped to int values for the processor"},
        {"MissingValueWhenSent", "<param name=\"P\"><item text=\"a\" processorvalue=\"2\"/><item text=\"b\"/></param>",
         "Attribute (processorvalue) required not defined"},
        {"AppendExplicitList", "<param name=\"P\"><item text=\"x\"/><item_list name=\"Fixed\"/></param>",
         "Can't use item_list with processor_value attributes when it's not the only node."},
        {"DefaultItemTooHigh", "<param name=\"P\" default_item=\"2\"><item_list name=\"Two\"/></param>",
         "P: default_item 2 invalid. Parameter has 2 discrete values."},
        {"VersionedAndPlain", "<param name=\"P\"><item_list name=\"Two\" version=\"1.0\"/><item text=\"x\"/></param>",
         "P: can't have versionned item_list and normal items in the same param."},
        {"VersionsOutOfOrder",
         "<param name=\"P\"><item_list name=\"Two\" version=\"1.2\"/><item_list name=\"Fixed\" version=\"1.1.9\"/>"
         "</param>",
         "Versionned item lists must be ordered by version number"},
        {"UnknownList", "<param name=\"P\"><item_list name=\"Nope\"/></param>", "Item List Nope not existing"},
        {"IfTwo", "<param name=\"P\"><item text=\"x\"/><if constant=\"2\"><item text=\"a\"/></if></param>",
         "<if>: constant must evaluate to 0 or 1."},
        {"ToAndNb", "<param name=\"P\"><item from=\"1\" to=\"3\" nb=\"2\"/></param>",
         "P: 'to' and 'nb' are mutually exclusive."},
        {"ToAndStep", "<param name=\"P\"><item from=\"1\" to=\"3\" step=\"2\"/></param>",
         "P: 'to' and 'step' can't be used together. Use 'step' and 'nb' instead."},
        {"FromAlone", "<param name=\"P\"><item from=\"1\"/></param>", "P: 'from' requires 'to' or 'nb'."},
        {"ItemWithoutText", "<param name=\"P\"><item/><item/></param>", "Attribute (text) required not defined"},
        {"HugeRange", "<param name=\"P\"><item from=\"0\" to=\"1000000000\"/></param>", "P: item range too large"},
    };
}

INSTANTIATE_TEST_SUITE_P(Table, ItemRefusals, ::testing::ValuesIn(ItemFailures()),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace

// The refusal table checks the failure message only; this checks that the log also names the
// offending node inside P. The status is left unchecked because the NonIntegerValue case covers
// it.
TEST_F(DescriptionTest, NonIntegerValueLogsItsNode)
{
    LogCapture log;
    Read(Doc("<param name=\"P\"><item text=\"a\" processorvalue=\"2.5\"/></param>"));
    EXPECT_TRUE(log.Contains("Node item in P uses a non int discrete value"));
}

TEST_F(DescriptionTest, MissingValueLogsEvenWhenNotSent)
{
    LogCapture log;
    ASSERT_EQ(Read(Doc("<param name=\"P\" transmittedtoprocessor=\"0\"><item text=\"a\" processorvalue=\"2\"/>"
                       "<item text=\"b\"/></param>")),
              MultiThreadLoader::kLoaded);
    // Only b lacks a value, so one line is expected. The load still succeeds since P is not
    // transmitted.
    EXPECT_EQ(log.Count("Node item in P uses item without specifying the value for the processor"), 1);
}

TEST_F(DescriptionTest, DefaultItemAndSharedRanges)
{
    const std::string vst =
        "<param name=\"Four\" default_item=\"3\"><item text=\"a\"/><item text=\"b\"/><item text=\"c\"/>"
        "<item text=\"d\"/></param>"
        "<param name=\"FourB\" default_item=\"1\"><item from=\"0\" to=\"3\"/></param>"
        "<param name=\"One\" default_item=\"0\"><item text=\"a\"/></param>"
        "<param name=\"NoDefault\" resetvalnorm=\"0.3\"><item text=\"a\"/><item text=\"b\"/></param>"
        "<param name=\"T1\"><item from=\"1\" to=\"2\" text=\"T\"/></param>"
        "<param name=\"T2\"><item from=\"1\" to=\"2\" text=\"T\"/></param>"
        "<param name=\"OnlyIf\"><if constant=\"1\"><item text=\"x\"/></if></param>";
    ASSERT_EQ(Read(Doc(vst)), MultiThreadLoader::kLoaded);
    // A default item is normalised as index / (count - 1): item 3 of four gives 3 / 3 = 1, and
    // item 1 of four gives 1 / 3.
    EXPECT_FLOAT_EQ(Param("Four").mDefaultValue.GetFloat(), 1.0f);
    // No resetvalnorm is given, so the reset value follows the default item.
    EXPECT_FLOAT_EQ(Param("Four").mResetValueNorm, 1.0f);
    EXPECT_FLOAT_EQ(Param("FourB").mDefaultValue.GetFloat(), 1.0f / 3.0f);
    // With a single item the divisor count - 1 would be 0, so this case pins the result to 0.
    EXPECT_FLOAT_EQ(Param("One").mDefaultValue.GetFloat(), 0.0f);
    EXPECT_FLOAT_EQ(Param("NoDefault").mDefaultValue.GetFloat(), 0.0f);
    // An explicit reset value stays independent of the default, which is 0 here.
    EXPECT_FLOAT_EQ(Param("NoDefault").mResetValueNorm, 0.3f);
    EXPECT_EQ(Param("T1").mItemList, Param("T2").mItemList); // cached under "T___From1_To2"
    EXPECT_NE(mLoader->GetParsingContext().mItemLists.count("T___From1_To2"), 0u);
    // items only inside an "if": the entry gets no items
    EXPECT_FALSE(Param("OnlyIf").mIsDiscrete);
}

// The versions are 1.0, then 2.0 through the constant V2, then 2.0.0. The last two are equal,
// which the ordering check allows; only a step down is refused.
TEST_F(DescriptionTest, VersionedItemLists)
{
    const std::string vst = "<param name=\"P\"><item_list name=\"Old\" version=\"1.0\"/>"
                            "<item_list name=\"New\" version=\"V2\"/><item_list name=\"New2\" version=\"2.0.0\"/></param>";
    const std::string lists = "<constants><string name=\"V2\" value=\"2.0\"/></constants>"
                              "<item_list name=\"Old\"><item text=\"a\"/></item_list>"
                              "<item_list name=\"New\"><item text=\"a\"/><item text=\"b\"/></item_list>"
                              "<item_list name=\"New2\"><item text=\"c\"/></item_list>";
    ASSERT_EQ(Read(Doc(vst, "", lists)), MultiThreadLoader::kLoaded);
    const ParamDescriptor& d = Param("P");
    ASSERT_EQ(d.mVersionedInfos.size(), 3u);
    // The constant is substituted before the version is parsed, and the absent third part of 2.0
    // counts as 0.
    EXPECT_EQ(d.mVersionedInfos[1].mVersion, (VersionNumber{2, 0, 0}));
    // The last listed version is the one in effect, and it shares its list object with the version
    // record.
    EXPECT_EQ(d.mItemList, d.mVersionedInfos[2].mItemList);
    EXPECT_EQ(d.GetItemList().mNames, std::vector<std::string>{"c"});
    // P is registered once, however many versions it has.
    EXPECT_EQ(Set().GetVersionedParams().size(), 1u);
}

// ---------------------------------------------------------------------------
// Value mappings
// ---------------------------------------------------------------------------

TEST_F(DescriptionTest, MappingAttributes)
{
    // Covers plain ranges, curves with an order, an absolute mapping, precision without a mapping,
    // and two entries on one table. Lin also shows that the limits may be arithmetic: -2*3 is read
    // as -6.
    const std::string vst =
        "<param name=\"Lin\" mapping-min=\"-2*3\" mapping-max=\"6\"/>"
        "<param name=\"Exp\" mapping=\"Exp(3)\" mapping-min=\"20\" mapping-max=\"20000\" mapping-precision=\"3\" "
        "defaultvalmapped=\"20000\"/>"
        "<param name=\"Fine\" mapping=\"X(2)\" mapping-min=\"0\" mapping-max=\"1\" mapping-precision=\"3\" "
        "mapping-precision-finetune=\"1\" mapping-flipped=\"1\"/>"
        "<param name=\"Abs\" mapping=\"StToFreq(20,121)\"/>"
        "<param name=\"PrecisionOnly\" mapping-precision=\"4\"/>"
        "<param name=\"Tab1\" mapping-table=\"curve\" mapping-precision=\"2\"/>"
        "<param name=\"Tab2\" mapping-table=\"curve\"/>";
    LogCapture log;
    ASSERT_EQ(Read(Doc(vst, "", "<mapping-table name=\"curve\" values=\"0 10 20\"/>")), MultiThreadLoader::kLoaded)
        << log.All();
    const auto& lin = Param("Lin").mMapping;
    EXPECT_EQ(lin.min, -6.0f);
    EXPECT_EQ(lin.max, 6.0f);
    // The middle of -6 to 6 is -6 + 0.5 * 12 = 0.
    EXPECT_FLOAT_EQ(lin.ToPlain(0.5f), 0.0f);
    const auto& exp = Param("Exp").mMapping;
    EXPECT_EQ(exp.GetActiveMapping()->GetOrder(), 3.0f);
    EXPECT_EQ(exp.minDecimals, 3);
    EXPECT_EQ(exp.maxDecimals, 3);
    // The mapped default 20000 equals the upper limit, so it normalises to 1 whatever the order of
    // the curve.
    EXPECT_FLOAT_EQ(Param("Exp").mDefaultValue.GetFloat(), 1.0f);
    EXPECT_EQ(Param("Fine").mMapping.minDecimals, 3);
    // The finetune precision sets only the maximum decimals; without it, as in Exp,
    // mapping-precision fills both.
    EXPECT_EQ(Param("Fine").mMapping.maxDecimals, 1);
    EXPECT_TRUE(Param("Fine").mMapping.inverted);
    EXPECT_TRUE(Param("Abs").mMapping.IsAbsolute());
    // An absolute mapping is accepted without mapping-min and mapping-max, and the minimum keeps
    // its value of 0.
    EXPECT_EQ(Param("Abs").mMapping.min, 0.0f);
    EXPECT_EQ(Param("PrecisionOnly").mMapping.minDecimals, -1); // no mapping: default
    const auto& t1 = Param("Tab1").mMapping;
    EXPECT_EQ(t1.GetActiveMapping(), Param("Tab2").mMapping.GetActiveMapping()); // one shared table
    EXPECT_EQ(t1.GetActiveMapping(), Set().FindCustomMapping("curve"));
    EXPECT_EQ(t1.min, 0.0f);
    // The range of a table mapping comes from its values, here 0 to 20.
    EXPECT_EQ(t1.max, 20.0f);
    EXPECT_EQ(t1.minDecimals, 2);
    // The three values lie evenly at 0, 0.5 and 1, so 0.25 is halfway between 0 and 10. Plain
    // values outside the table are clamped to its ends, as the two checks below show.
    EXPECT_FLOAT_EQ(t1.ToPlain(0.25f), 5.0f);
    EXPECT_FLOAT_EQ(t1.ToNormalized(25.0f), 1.0f);
    EXPECT_FLOAT_EQ(t1.ToNormalized(-3.0f), 0.0f);
}

// Versions must not go down, but 1.2.0 may appear twice. Both copies are kept as separate records.
TEST_F(DescriptionTest, VersionedMappings)
{
    const std::string vst =
        "<param name=\"P\"><mapping version=\"1.1.9\" mapping-min=\"0\" mapping-max=\"1\"/>"
        "<mapping version=\"1.2.0\" mapping-min=\"0\" mapping-max=\"2\"/>"
        "<mapping version=\"1.2.0\" mapping-min=\"0\" mapping-max=\"3\"/></param>";
    ASSERT_EQ(Read(Doc(vst)), MultiThreadLoader::kLoaded);
    const ParamDescriptor& d = Param("P");
    ASSERT_EQ(d.mVersionedInfos.size(), 3u);
    // A record made from a mapping child carries no item list, so code walking the versions must
    // expect null here.
    EXPECT_EQ(d.mVersionedInfos[0].mItemList, nullptr);
    // The later of the two equal versions wins, giving 3 and not 2.
    EXPECT_EQ(d.mMapping.max, 3.0f);
}

// One refused mapping: the whole param element and the message its failure must contain.
struct MappingFailure
{
    const char* label;
    const char* param;
    const char* failure;
};

class MappingRefusals : public DescriptionTest, public ::testing::WithParamInterface<MappingFailure> {};

TEST_P(MappingRefusals, Fail)
{
    // The table curve exists in each run, so TableWithRange fails because of the extra limits and
    // not because of a missing table.
    ExpectFailure(Doc(GetParam().param, "", "<mapping-table name=\"curve\" values=\"0 1\"/>"), GetParam().failure);
}

// A mapping may be given by attributes or by versioned children, not by both. A child needs a
// version as well as mapping data, and a named curve needs both limits. An unknown curve name and
// a known name with unreadable arguments give different messages. The flipped attribute takes a
// boolean, so 2 is refused.
const MappingFailure kMappingFailures[] = {
    {"OutOfOrder",
     "<param name=\"P\"><mapping version=\"1.2.0\" mapping-min=\"0\" mapping-max=\"1\"/>"
     "<mapping version=\"1.1.9\" mapping-min=\"0\" mapping-max=\"1\"/></param>",
     "Versionned mappings must be ordered by version number"},
    {"AttributesAndChild",
     "<param name=\"P\" mapping=\"linear\" mapping-min=\"0\" mapping-max=\"1\"><mapping version=\"1\" "
     "mapping-min=\"0\" mapping-max=\"1\"/></param>",
     "P: can't have <mapping> child node if the param already has mapping attributes"},
    {"ChildWithoutVersion", "<param name=\"P\"><mapping mapping-min=\"0\" mapping-max=\"1\"/></param>",
     "P: Attribute (version) required not defined"},
    {"ChildWithoutMapping", "<param name=\"P\"><mapping version=\"1\"/></param>",
     "P: missing mapping info in <mapping> child node."},
    {"MissingMax", "<param name=\"P\" mapping=\"Exp(2)\" mapping-min=\"1\"/>",
     "P: Attribute (mapping-max) required not defined"},
    {"TableWithRange", "<param name=\"P\" mapping-table=\"curve\" mapping-min=\"1\" mapping-max=\"2\"/>",
     "mapping-table is not compatible with mapping, mapping-min, and mapping-max."},
    {"UnknownTable", "<param name=\"P\" mapping-table=\"nope\"/>", "mapping-table 'nope' not found."},
    {"UnknownMapping", "<param name=\"P\" mapping=\"Y(2)\" mapping-min=\"0\" mapping-max=\"1\"/>",
     "Potard Mapping not found Y(2)"},
    {"MalformedMapping", "<param name=\"P\" mapping=\"X(abc)\" mapping-min=\"0\" mapping-max=\"1\"/>",
     "Not well formed mapping tag X(abc)"},
    {"BadFlipped", "<param name=\"P\" mapping-min=\"0\" mapping-max=\"1\" mapping-flipped=\"2\"/>",
     "Invalid argument for attribute mapping-flipped in node param"},
};

// The labels name the tests; the table is a plain constant array that ValuesIn can read directly.
INSTANTIATE_TEST_SUITE_P(Table, MappingRefusals, ::testing::ValuesIn(kMappingFailures),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(DescriptionTest, VersionedListInsideNamedList)
{
    // No entry uses L, so the failure comes from reading the list itself. Two is defined first,
    // which rules out an unknown list as the cause.
    ExpectFailure(Doc("", "", "<item_list name=\"Two\"><item text=\"a\"/></item_list>"
                              "<item_list name=\"L\"><item text=\"a\"/><item_list name=\"Two\" version=\"1\"/></item_list>"),
                  "L: can't have versionned item_list inside another item_list.");
}
