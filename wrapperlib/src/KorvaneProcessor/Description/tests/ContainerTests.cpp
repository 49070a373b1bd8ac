// Parameter containers: blocks, "if", "with", included parameter files,
// naming and groups, and the scoped constant override.
#include "DescriptionFixture.h"
#include "wrapperlib/KorvaneProcessor/Description/ScopedConstantOverride.h"
#include "basictools/CException.h"

using namespace Korvane::WrapperLib;
using namespace Korvane::WrapperLib::Testing;

namespace {

// One document that must load, given as the content of its vst node and the names the expansion
// has to produce from it.
struct NamesCase
{
    // Becomes the suffix of the generated test name, so it has to be unique in the table and made
    // of letters, digits or underscores.
    const char* label;
    const char* extra; // under rootnode
    const char* vst;
    // The size of this list also enters the expected total in Expand, so a row has to list each
    // entry its document creates, not just a sample.
    std::vector<std::string> names; // names expected to exist
};

class BlockNames : public DescriptionTest, public ::testing::WithParamInterface<NamesCase> {};

TEST_P(BlockNames, Expand)
{
    const NamesCase& c = GetParam();
    // Has to exist before the read starts, so that a load that fails unexpectedly prints its own
    // messages with the assertion.
    LogCapture log;
    // An assertion rather than an expectation, because the lookups below say nothing useful about
    // a set that did not load.
    ASSERT_EQ(Read(Doc(c.vst, "", c.extra)), MultiThreadLoader::kLoaded) << log.All();
    for (const auto& n : c.names)
        EXPECT_TRUE(Has(n)) << n;
    // exactly the expected entries besides the two mandatory ones and the reserved ones
    EXPECT_EQ(Set().GetVstParamCount(), 2 + c.names.size() + 94 + 2080);
}

// Some rows pin rules that are easy to miss. block1_name counts instances from 1 even when
// firstblock is 0, so it renames the instance that would be Osc0. underscore="0" on the outer
// block removes the separator after that block's own number, while the inner block keeps its own.
// The "if" constants 0.7 and 1.9 act as 0 and 1, which fits truncation; rounding would give 1 and
// 2. In WithInsideBlock the default is IDX_B/W with W = 2, so 0.5 for B1 and 1 for B2.
const NamesCase kNamesCases[] = {
    {"TwoInstances", "", "<block name=\"Osc\" nbblock=\"2\"><param name=\"Cutoff\"/></block>",
     {"Osc1_Cutoff", "Osc2_Cutoff"}},
    {"FirstBlockZero", "", "<block name=\"Osc\" nbblock=\"2\" firstblock=\"0\"><param name=\"Cutoff\"/></block>",
     {"Osc0_Cutoff", "Osc1_Cutoff"}},
    {"InstanceNameAttribute", "",
     "<block name=\"Osc\" nbblock=\"2\" firstblock=\"0\" block1_name=\"First\"><param name=\"Cutoff\"/></block>",
     {"First_Cutoff", "Osc1_Cutoff"}},
    {"SingleInstanceHasNoNumber", "", "<block name=\"Osc\"><param name=\"Cutoff\"/></block>", {"Osc_Cutoff"}},
    {"Nested", "", "<block name=\"Osc\" nbblock=\"2\"><block name=\"Env\" nbblock=\"3\"><param name=\"X\"/></block></block>",
     {"Osc1_Env1_X", "Osc1_Env2_X", "Osc1_Env3_X", "Osc2_Env1_X", "Osc2_Env2_X", "Osc2_Env3_X"}},
    {"NestedWithoutUnderscore", "",
     "<block name=\"Osc\" nbblock=\"2\" underscore=\"0\"><block name=\"Env\" nbblock=\"3\"><param name=\"X\"/></block>"
     "</block>",
     {"Osc1Env1_X", "Osc1Env2_X", "Osc1Env3_X", "Osc2Env1_X", "Osc2Env2_X", "Osc2Env3_X"}},
    {"NameList", "<item_list name=\"Sides\"><item text=\"Left\"/><item text=\"Right\"/></item_list>",
     "<block name=\"Ch\" nbblock=\"2\" name_list=\"Sides\"><param name=\"Gain\"/></block>", {"Left_Gain", "Right_Gain"}},
    {"EmptyParamNameTakesPrefix", "", "<block name=\"Osc\" nbblock=\"2\"><param name=\"\"/></block>", {"Osc1", "Osc2"}},
    {"IfKeepsAndDrops", "",
     "<if constant=\"0.7\"><param name=\"Dropped\"/></if><if constant=\"1.9\"><param name=\"Kept\"/></if>", {"Kept"}},
    {"IfWithStringConstant", "<constants><string name=\"USE_IT\" value=\"1\"/></constants>",
     "<if constant=\"USE_IT\"><param name=\"Kept\"/></if>", {"Kept"}},
    {"WithInsideBlock", "",
     "<block name=\"B\" nbblock=\"2\"><with name=\"W\" double=\"2\"><param name=\"P\" "
     "defaultvalnormeval=\"IDX_B/W\"/></with></block>",
     {"B1_P", "B2_P"}},
};

// The lambda hands the label to gtest as the test name, so a failing row is reported by its label
// instead of its position in the table.
INSTANTIATE_TEST_SUITE_P(Table, BlockNames, ::testing::ValuesIn(kNamesCases),
                         [](const auto& info) { return std::string(info.param.label); });

// One document that must be refused, with the message that tells this refusal from the others.
struct FailureCase
{
    const char* label;
    const char* extra;
    const char* vst;
    // Has to be specific enough to identify the rule: a document refused for another reason must
    // not satisfy the row.
    const char* failure;
};

class ContainerRefusals : public DescriptionTest, public ::testing::WithParamInterface<FailureCase> {};

// The three helper files are written for each row, although just the rows with xmlfile_parameters
// read them. They stay unread otherwise and so can't influence the other refusals.
TEST_P(ContainerRefusals, Fail)
{
    // Carries a constant beside its parameter, so that a second inclusion meets FILE_C already
    // defined before the duplicate parameter F can matter.
    Write("params.xml", "<r><constants><double name=\"FILE_C\" value=\"1\"/></constants><param name=\"F\"/></r>");
    // Carries an item list, so that including it from a block with two instances registers IL a
    // second time.
    Write("lists.xml", "<r><item_list name=\"IL\"><item text=\"a\"/></item_list><param name=\"F\"/></r>");
    // A lists element is accepted under rootnode but not inside a parameter file, whose own root
    // here is r; the message names that root as the parent.
    Write("nested.xml", "<r><lists/></r>");
    ExpectFailure(Doc(GetParam().vst, "", GetParam().extra), GetParam().failure);
}

// Several rows fix the lifetime of scoped constants. W and IDX_Osc are unknown to a sibling that
// follows the closing tag. The two WhileCounting rows show that block counts and "with" values are
// evaluated in a counting pass in which no IDX_ constant exists yet, so neither may depend on the
// index of an enclosing block, whereas a parameter default may, as WithInsideBlock shows.
// NameListCount has a list of 2 texts for 3 instances: the list has to fit the count exactly and
// is neither cut nor repeated.
const FailureCase kFailureCases[] = {
    {"IfTwo", "", "<if constant=\"2\"><param name=\"X\"/></if>", "<if>: constant must evaluate to 0 or 1."},
    {"IfWithoutConstant", "", "<if><param name=\"X\"/></if>", "if: Attribute (constant) required not defined"},
    {"NegativeNbblock", "", "<block name=\"B\" nbblock=\"-1\"><param name=\"X\"/></block>", "Bad nbblock in block B: -1"},
    {"BlockWithoutName", "", "<block><param name=\"X\"/></block>", "Attribute (name) required not defined"},
    {"MissingNameList", "", "<block name=\"Osc\" nbblock=\"2\" name_list=\"Nope\"><param name=\"X\"/></block>",
     "can't find item_list Nope for block Osc"},
    {"NameListCount", "<item_list name=\"N\"><item text=\"a\"/><item text=\"b\"/></item_list>",
     "<block name=\"Osc\" nbblock=\"3\" name_list=\"N\"><param name=\"X\"/></block>",
     "item_list N has 2 values but block Osc expects 3"},
    {"UnknownElement", "", "<foo/>", "Node not enabled foo under parent vst"},
    {"WithoutName", "", "<with double=\"1\"><param name=\"X\"/></with>", "with: Attribute (name) required not defined"},
    {"WithoutDouble", "", "<with name=\"W\"><param name=\"X\"/></with>", "with: Attribute (double) required not defined"},
    {"WithConstantEndsWithItsScope", "", "<with name=\"W\" double=\"0.5\"><param name=\"P\"/></with>"
                                         "<param name=\"Q\" defaultvalnormeval=\"W\"/>",
     "Unknown constant: W"},
    {"BlockIndexConstantsRemovedAfterBlock", "",
     "<block name=\"Osc\" nbblock=\"2\"><param name=\"P\"/></block><param name=\"Q\" defaultvalnormeval=\"IDX_Osc\"/>",
     "Unknown constant: IDX_Osc"},
    {"IndexConstantsAbsentWhileCounting", "",
     "<block name=\"Osc\" nbblock=\"2\"><block name=\"Env\" nbblock=\"IDX_Osc\"><param name=\"X\"/></block></block>",
     "Unknown constant: IDX_Osc"},
    {"WithUsingIndexWhileCounting", "",
     "<block name=\"B\" nbblock=\"2\"><with name=\"W\" double=\"IDX_B\"><param name=\"P\"/></with></block>",
     "Unknown constant: IDX_B"},
    {"ParameterFileTwiceDefinesConstantsTwice", "",
     "<xmlfile_parameters filename=\"params.xml\"/><xmlfile_parameters filename=\"params.xml\"/>",
     "Arithmetic constant \"FILE_C\" already exists !"},
    {"ParameterFileWithListInRepeatedBlock", "",
     "<block name=\"B\" nbblock=\"2\"><xmlfile_parameters filename=\"lists.xml\"/></block>",
     "Duplicated Item List name IL"},
    {"ParameterFileWithLists", "", "<xmlfile_parameters filename=\"nested.xml\"/>", "Node not enabled lists under parent r"},
    {"NonAutomatableBeforeAutomatable", "", "<param name=\"A\" automatable=\"0\"/><param name=\"B\"/>",
     "Parameter B can't be automatable because the previous parameter  is non automatable."},
    {"DuplicateEntry", "", "<param name=\"A\"/><param name=\"A\"/>", "A: duplicate parameter name."},
    {"DuplicateOfReservedName", "", "<param name=\"Browse Preset\"/>", "Browse Preset: duplicate parameter name."},
};

INSTANTIATE_TEST_SUITE_P(Table, ContainerRefusals, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace

// During the walk IDX_Osc holds the number of the instance, starting at 1 here, and IDX0_Osc the
// same position counted from 0. The weights 1/10 and 1/100 put the two into separate decimals, so
// that one float shows both.
TEST_F(DescriptionTest, BlockIndexConstantsDuringTheWalk)
{
    const std::string vst = "<block name=\"Osc\" nbblock=\"2\">"
                            "<param name=\"Cutoff\" defaultvalnormeval=\"IDX_Osc/10 + IDX0_Osc/100\"/></block>"
                            "<param name=\"After\" defaultvalnormeval=\"IDX_Osc/10\"/>";
    // The document defines IDX_Osc itself, which makes the block shadow an existing constant
    // instead of creating a new one. After the block the old value 7 has to be back.
    ASSERT_EQ(Read(Doc(vst, "", "<constants><double name=\"IDX_Osc\" value=\"7\"/></constants>")),
              MultiThreadLoader::kLoaded);
    // First instance: 1/10 + 0/100 = 0.1.
    EXPECT_FLOAT_EQ(Param("Osc1_Cutoff").mDefaultValue.GetFloat(), 0.1f);
    // Second instance: 2/10 + 1/100 = 0.21.
    EXPECT_FLOAT_EQ(Param("Osc2_Cutoff").mDefaultValue.GetFloat(), 0.21f);
    // 7/10 = 0.7. A constant left at the last index would give 0.2, and one that was erased
    // instead of restored would fail the read.
    EXPECT_FLOAT_EQ(Param("After").mDefaultValue.GetFloat(), 0.7f); // restored
}

// The marker in display_name is replaced by the instance number, and the number is still appended
// as the usual suffix. "Envelope IDX_Env" thus becomes "Envelope 1" and then "Envelope 11" for the
// first instance. The outer block has no display_name and contributes its name with its number,
// and the levels are joined by blanks rather than underscores.
TEST_F(DescriptionTest, DisplayNamesTakeMarkersAndSuffix)
{
    const std::string vst = "<block name=\"Osc\" nbblock=\"2\"><block name=\"Env\" nbblock=\"3\" "
                            "display_name=\"Envelope IDX_Env\"><param name=\"X\"/></block></block>";
    ASSERT_EQ(Read(Doc(vst)), MultiThreadLoader::kLoaded);
    EXPECT_EQ(Param("Osc1_Env1_X").mDisplayName, "Osc1 Envelope 11 X");
    EXPECT_EQ(Param("Osc2_Env3_X").mDisplayName, "Osc2 Envelope 33 X");
}

// With two nested blocks the outer one gives the parent group and the inner one the group. A
// single block gives the parent group alone and leaves the group empty. Explicit names replace
// these defaults, and a group_name on the parameter wins over the one on its block.
TEST_F(DescriptionTest, GroupsFromBlocks)
{
    const std::string vst =
        "<block name=\"Osc\" nbblock=\"2\"><block name=\"Env\" nbblock=\"2\"><param name=\"X\"/></block></block>"
        "<block name=\"Lfo\" nbblock=\"2\" group_name=\"Modulator IDX_Lfo\"><param name=\"Rate\"/></block>"
        "<block name=\"Fx\" parent_group_name=\"Effects\" group_name=\"Slot\"><param name=\"Mix\" "
        "group_name=\"Own\"/></block>";
    ASSERT_EQ(Read(Doc(vst)), MultiThreadLoader::kLoaded);
    EXPECT_EQ(Param("Osc1_Env2_X").mParentGroupName, "Osc1");
    EXPECT_EQ(Param("Osc1_Env2_X").mGroupName, "Env2");
    // The marker alone supplies the number here. Unlike a display name, an explicit group name
    // gets no further suffix, so this is "Modulator 2" and not "Modulator 22".
    EXPECT_EQ(Param("Lfo2_Rate").mParentGroupName, "Modulator 2");
    EXPECT_EQ(Param("Lfo2_Rate").mGroupName, "");
    EXPECT_EQ(Param("Fx_Mix").mParentGroupName, "Effects");
    // The block offers "Slot", but the parameter's own group_name is nearer and is used.
    EXPECT_EQ(Param("Fx_Mix").mGroupName, "Own");
}

// The prefix of a processor name is built from the block's name and number unless the block
// changes it. block_procname swaps the name and keeps the number, and block_procname_no_prefix
// drops both.
TEST_F(DescriptionTest, ProcessorNamesFromBlocks)
{
    const std::string vst =
        "<block name=\"Osc\" nbblock=\"2\" block_procname=\"O\"><param name=\"A\" processor_paramname=\"Level\"/>"
        "<param name=\"B\"/></block>"
        "<block name=\"Env\" nbblock=\"2\" block_procname_no_prefix=\"1\"><param name=\"C\" "
        "processor_paramname=\"Time\"/></block>"
        "<block name=\"Lfo\" nbblock=\"2\"><param name=\"D\" processor_paramname=\"Rate\"/></block>";
    ASSERT_EQ(Read(Doc(vst)), MultiThreadLoader::kLoaded);
    EXPECT_EQ(Param("Osc2_A").mProcessorParamName, "O2_Level");
    // Without processor_paramname the parameter's full name is taken as it stands, so
    // block_procname="O" has no effect and the result isn't "O2_B".
    EXPECT_EQ(Param("Osc2_B").mProcessorParamName, "Osc2_B");
    EXPECT_EQ(Param("Env1_C").mProcessorParamName, "Time");
    EXPECT_EQ(Param("Lfo1_D").mProcessorParamName, "Lfo1_Rate");
}

// The block has a single instance on purpose of the rules above: a repeated block would include
// the file again and run into its duplicated list. The constant, list and table are all used by
// parameters of the same file that follow them.
TEST_F(DescriptionTest, IncludedParameterFileBringsListsAndTables)
{
    Write("part/osc.xml", "<params><constants><double name=\"LEVEL\" value=\"0.25\"/></constants>"
                          "<item_list name=\"Waves\"><item text=\"Saw\"/><item text=\"Square\"/></item_list>"
                          "<mapping-table name=\"curve\" values=\"0 1 10\"/>"
                          "<param name=\"Wave\"><item_list name=\"Waves\"/></param>"
                          "<param name=\"Amount\" mapping-table=\"curve\" defaultvalnormeval=\"LEVEL\"/></params>");
    // "Later" stands outside the block and the included file, so it finds Waves just if the list
    // outlives both.
    ASSERT_EQ(Read(Doc("<block name=\"Osc\"><xmlfile_parameters filename=\"part/osc.xml\"/></block>"
                       "<param name=\"Later\"><item_list name=\"Waves\"/></param>")),
              MultiThreadLoader::kLoaded);
    EXPECT_EQ(Param("Osc_Wave").GetItemList().mNames.size(), 2u);
    EXPECT_FLOAT_EQ(Param("Osc_Amount").mDefaultValue.GetFloat(), 0.25f);
    // The upper end of the range comes from the last table value, 10, although the parameter
    // states no range itself.
    EXPECT_FLOAT_EQ(Param("Osc_Amount").mMapping.max, 10.0f);
    EXPECT_EQ(Param("Later").mItemList, Param("Osc_Wave").mItemList);
}

TEST_F(DescriptionTest, PluginEnabledIsDeprecatedButKept)
{
    LogCapture log;
    // Set before the read, so that the warning passes the level filter whatever level the category
    // had.
    CLog::GetInstance().SetCategoryLevel("description", kLogWarning);
    ASSERT_EQ(Read(Doc("<param name=\"PluginEnabled\"/>")), MultiThreadLoader::kLoaded);
    EXPECT_TRUE(Has("PluginEnabled"));
    // Exactly one occurrence: the document is gone through for counting as well as for creating
    // entries, and the warning must not be repeated for that.
    EXPECT_EQ(log.Count("Deprecated mandatory parameter PluginEnabled found in xml parameters file, consider "
                        "removing it."),
              1);
}

// A complete set of container nodes to stand beside one valid processor, with the message expected
// when a node is absent or doubled.
struct ContainerNodeCase
{
    const char* containers;
    const char* failure;
};

class ContainerNodes : public DescriptionTest, public ::testing::WithParamInterface<ContainerNodeCase> {};

TEST_P(ContainerNodes, EachRequiredOnce)
{
    // Built by hand because Doc already supplies the container nodes, which are what varies here.
    // The processor is kept valid so that the containers are the remaining cause of failure.
    ExpectFailure(std::string("<rootnode><processor instance=\"e\" libname=\"e\" libpath=\".\" libpath64=\".\"/>") +
                      GetParam().containers + "</rootnode>",
                  GetParam().failure);
}

INSTANTIATE_TEST_SUITE_P(Table, ContainerNodes,
                         ::testing::Values(ContainerNodeCase{"<internal/>", "Node (vst) required not defined "},
                                           ContainerNodeCase{"<vst/>", "Node (internal) required not defined "},
                                           ContainerNodeCase{"<vst/><vst/><internal/>", "Only one vst node is allowed"},
                                           ContainerNodeCase{"<vst/><internal/><internal/>",
                                                             "Only one internal node is allowed"}));

// One call of ReplaceBlockIndexes, which either returns a text or throws.
struct IndexCase
{
    const char* text;
    // A parameter's block prefix with its numbers, such as Osc2_Env3, in which the number for each
    // marker is looked up.
    const char* block;
    // Added to the number found, so -1 turns Osc2 into index 1.
    int32_t offset;
    const char* result;  // null: fails
    const char* failure;
};

// Needs no description fixture, because the function under test is static and works on its
// arguments alone.
class BlockIndexes : public ::testing::TestWithParam<IndexCase> {};

TEST_P(BlockIndexes, Replace)
{
    const IndexCase c = GetParam();
    // A null result selects the throwing branch, so a row with a result must return here and never
    // look at its null failure text.
    if (c.result != nullptr)
    {
        EXPECT_EQ(ContentLoader::ReplaceBlockIndexes(c.text, c.block, c.offset), c.result);
        return;
    }
    try
    {
        ContentLoader::ReplaceBlockIndexes(c.text, c.block, c.offset);
        // Reached when nothing was thrown; without it a call that wrongly succeeds would pass
        // unnoticed.
        FAIL() << c.text;
    }
    catch (const Korvane::CException& e)
    {
        // rfind with start position 0 can match just at the beginning, which makes this a prefix
        // test. The text can't be compared whole, since the exception appends its source position.
        EXPECT_EQ(std::string(e.what()).rfind(c.failure, 0), 0u) << e.what();
    }
}

// Two markers may touch: "IDX_EnvIDX_Osc" on Osc12_Env3 reads Env up to the next marker and gives
// "3" followed by "12". A part has to be the block name plus a number, so OscA is passed over and
// Osc4 gives 4. The index 99999999999 exceeds the 32-bit maximum of 2147483647 and is refused
// instead of wrapping.
INSTANTIATE_TEST_SUITE_P(
    Table, BlockIndexes,
    ::testing::Values(IndexCase{"Env IDX_Env of IDX_Osc", "Osc2_Env3", 0, "Env 3 of 2", nullptr},
                      IndexCase{"IDX_Osc", "Osc2_Env3", -1, "1", nullptr},
                      IndexCase{"IDX_EnvIDX_Osc", "Osc12_Env3", 0, "312", nullptr},
                      IndexCase{"plain", "Osc2", 0, "plain", nullptr},
                      IndexCase{"IDX_Osc", "OscA_Osc4", 0, "4", nullptr},
                      IndexCase{"IDX_ x", "Osc2", 0, nullptr, "Empty block name in 'IDX_ x' for parameter Osc2"},
                      IndexCase{"IDX_Lfo", "Osc2", 0, nullptr, "Couldn't find idx in block Lfo for parameter Osc2"},
                      IndexCase{"IDX_Osc", "Osc99999999999", 0, nullptr,
                                "Bad block index for parameter Osc99999999999: 99999999999"}));

// The override lives as long as its object: the constructor evaluates the value and stores it, and
// the destructor puts back what was there before, or removes the name if there was nothing.
TEST(ScopedConstantOverride, SetsAndRestores)
{
    // Four sibling nodes: a value that refers to its own name, a new name, a missing name and a
    // missing value.
    std::string text = "<with name=\"X\" double=\"X*3\"/><with name=\"N\" double=\"1\"/><with double=\"1\"/>"
                        "<with name=\"X\"/>";
    // The node pointers below point into this document, so it has to stay alive until the last of
    // them has been used.
    auto doc = Korvane::ParseXmlString(text, false);
    const Korvane::XmlNode* withX = doc->document.first_node();
    const Korvane::XmlNode* withN = withX->next_sibling();
    const Korvane::XmlNode* noName = withN->next_sibling();
    const Korvane::XmlNode* noDouble = noName->next_sibling();
    ScopedConstantOverride::Constants constants{{"X", 2.0}};
    {
        ScopedConstantOverride outer(constants, withX, "name", "double", "with");
        // The value is evaluated while X still holds 2, so "X*3" gives 6.
        EXPECT_EQ(constants.at("X"), 6.0);
        {
            ScopedConstantOverride inner(constants, withX, "name", "double", "with");
            // The same node sees the outer override this time: 6 * 3 = 18.
            EXPECT_EQ(constants.at("X"), 18.0);
        }
        // Leaving the inner scope brings back the outer value 6 and not the original 2, so each
        // object has to remember its own predecessor.
        EXPECT_EQ(constants.at("X"), 6.0);
        // An empty attribute argument still finds the constant under the node's name attribute.
        // Declared after the outer override, this object is destroyed before it.
        ScopedConstantOverride created(constants, withN, "", "double", "");
        EXPECT_EQ(constants.at("N"), 1.0);
    }
    EXPECT_EQ(constants.at("X"), 2.0);
    // A constant that didn't exist before is erased again. Resetting it to 0 would leave N defined
    // for later expressions.
    EXPECT_EQ(constants.count("N"), 0u);
    // CException's text is the message followed by "(file:line)".
    auto message = [&constants](const Korvane::XmlNode* node, const char* context) {
        try
        {
            ScopedConstantOverride s(constants, node, "name", "double", context);
        }
        catch (const Korvane::CException& e)
        {
            const std::string w = e.what();
            // Cuts at the last parenthesis, because the message itself contains one, as in
            // "Attribute (name) required".
            return w.substr(0, w.rfind('('));
        }
        // Returned when the constructor didn't throw; the comparisons below then fail on an empty
        // text.
        return std::string();
    };
    EXPECT_EQ(message(noName, "with"), "with: Attribute (name) required not defined");
    EXPECT_EQ(message(noDouble, "with"), "with: Attribute (double) required not defined");
    // With an empty context the "with: " prefix disappears along with its colon.
    EXPECT_EQ(message(noDouble, ""), "Attribute (double) required not defined");
    // A constructor that throws must leave the map as it was. No destructor runs for such an
    // object, so an entry stored before the check would stay behind.
    EXPECT_EQ(constants.size(), 1u);
    // The place each check names.
    auto place = [&constants](const Korvane::XmlNode* node) {
        try
        {
            ScopedConstantOverride s(constants, node, "name", "double", "with");
        }
        catch (const Korvane::CException& e)
        {
            const std::string w = e.what();
            // The counterpart of the lambda above: it keeps the part from the last parenthesis on.
            return w.substr(w.rfind('('));
        }
        return std::string();
    };
    // The reported position is compared literally, with its number, so moving either check within
    // its source file means adjusting these two lines.
    EXPECT_EQ(place(noName), "(wrapperlib/src/KorvaneProcessor/ScopedConstantOverride:16)");
    EXPECT_EQ(place(noDouble), "(wrapperlib/src/KorvaneProcessor/ScopedConstantOverride:18)");
}
