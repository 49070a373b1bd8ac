// The data dispatcher built by the real builder over an in-memory parameter
// model with data parameters: the byte table of the block form, the rebuild
// from the destinations, the single form and the refused descriptions.
#include <cstring>

#include <gtest/gtest.h>

#include "ABTestSupport.h"
#include "jucekorvanelib/actions/DataDispatcher.h"

namespace ABTest {
namespace {

// Parameter ids in the model. The source holds bytes, the other three a normalized float.
constexpr int kSource = 1;
constexpr int kA = 10;
constexpr int kB = 11;
constexpr int kC = 12;

// The four bytes of the float as they lie in memory, in the machine's own byte order, which is the
// form a 4-byte block is read in.
std::string FloatBytes(float value)
{
    std::string out(4, '\0');
    std::memcpy(out.data(), &value, 4);
    return out;
}

// Copies the bytes out because a float inside the string need not be aligned. The caller must make
// sure that four bytes follow the offset; the tests assert the size first.
float FloatAt(const std::string& bytes, std::size_t offset)
{
    float value = 0.0f;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

class DataDispatcherTest : public ABFixture
{
protected:
    void SetUp() override
    {
        ABFixture::SetUp();
        model.Add(kSource, "Src").data = true;
        model.Add(kA, "A");
        model.Add(kB, "B");
        model.Add(kC, "C");
        // Five items each, so step k has the value k / 4. Level has no items and is the continuous
        // source of the single form.
        model.Add(20, "Steps").items = {"0", "1", "2", "3", "4"};
        model.Add(21, "Mode").items = {"a", "b", "c", "d", "e"};
        model.Add(22, "Level");
    }
    // The element has to carry the title "dd". A failed build is reported here, and the caller
    // still checks the pointer.
    DataDispatcher* BuildDispatcher(const std::string& element)
    {
        EXPECT_TRUE(BuildWith("", element)) << Message();
        return Action<DataDispatcher>("dd");
    }
};

// (A, 4), (skip 2), (B, 1), (C, 4) over the source's bytes.
const char* const kMixedBlocks = R"(<data_dispatcher title="dd" param="Src">
    <data_block forward_to="A"/><data_block skip="2"/>
    <data_block forward_to="B" block_size="1"/><data_block forward_to="C"/></data_dispatcher>)";

TEST_F(DataDispatcherTest, BlocksCutTheSourceDataInOrder)
{
    DataDispatcher* dd = BuildDispatcher(kMixedBlocks);
    ASSERT_NE(dd, nullptr);
    // A block without block_size takes four bytes, and a skipped stretch is kept as a block with
    // the id -1.
    EXPECT_EQ(dd->GetBlocks(), (std::vector<DataDispatcher::Block>{{kA, 4}, {-1, 2}, {kB, 1}, {kC, 4}}));
    // Checking is on unless the description turns it off, and the skipped block has an entry too,
    // so the two lists keep the same length.
    EXPECT_EQ(dd->GetCheckValues(), (std::vector<uint8_t>{1, 1, 1, 1}));

    // 4 + 2 + 1 + 4 = 11 bytes, exactly what the blocks ask for. A one-byte block is scaled by
    // 255, so 51 gives 0.2.
    const std::string eleven = FloatBytes(0.5f) + "xy" + std::string(1, static_cast<char>(51)) + FloatBytes(0.75f);
    model.SetBytes(kSource, eleven);
    EXPECT_EQ(model.Get(kA).value, 0.5f);
    EXPECT_FLOAT_EQ(model.Get(kB).value, 0.2f);
    EXPECT_EQ(model.Get(kC).value, 0.75f);

    // One byte short: the pieces before the last are written, the last is
    // not, and the shortage is logged.
    WidgetTest::LogCapture parameters({"parameters"});
    // Set back by hand, so that a write of the incomplete last piece would show.
    model.Get(kC).value = 0.0f;
    // Ten bytes: the float for C has three of its four. The byte 255 gives B the value 1.0.
    const std::string ten = FloatBytes(0.25f) + "xy" + std::string(1, static_cast<char>(255)) + FloatBytes(0.5f).substr(0, 3);
    model.SetBytes(kSource, ten);
    EXPECT_EQ(model.Get(kA).value, 0.25f);
    EXPECT_EQ(model.Get(kB).value, 1.0f);
    EXPECT_EQ(model.Get(kC).value, 0.0f);
    EXPECT_EQ(parameters.Count("Data Dispatcher : there is more target blocks than available data !"), 1);
}

TEST_F(DataDispatcherTest, CheckedFloatPiecesAreWrittenOnlyWhenTheyDiffer)
{
    struct Case
    {
        const char* check;
        int expectedWrites;
    };
    // An absent attribute behaves like "1". The destination already holds the incoming value, so
    // just the unchecked block writes.
    const Case cases[] = {{"", 0}, {R"( check_value="1")", 0}, {R"( check_value="0")", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.check);
        NewABBuilder();
        DataDispatcher* dd = BuildDispatcher(std::string(R"(<data_dispatcher title="dd" param="Src"><data_block forward_to="A")") +
                                             c.check + "/></data_dispatcher>");
        ASSERT_NE(dd, nullptr);
        model.Get(kA).value = 0.5f;
        // Taken after the start value is in place, so the difference counts what the dispatch
        // does.
        const int before = model.Get(kA).writes;
        model.SetBytes(kSource, FloatBytes(0.5f));
        EXPECT_EQ(model.Get(kA).writes - before, c.expectedWrites);
    }
}

TEST_F(DataDispatcherTest, OtherSizesAreDataAndNoParamPiecesStillTakeTheirRoom)
{
    model.Add(30, "Name").data = true;
    // Nine bytes are cut into 3, 5 and 1. Should the piece without a parameter not use up its
    // three bytes, "Name" would receive "abche".
    DataDispatcher* dd = BuildDispatcher(R"(<data_dispatcher title="dd" param="Src">
        <data_block forward_to="NO_PARAM" block_size="3"/><data_block forward_to="Name" block_size="5"/>
        <data_block forward_to="B" block_size="1"/></data_dispatcher>)");
    ASSERT_NE(dd, nullptr);
    // NO_PARAM with a size ends up as the same block as a skip of that size.
    EXPECT_EQ(dd->GetBlocks().front(), (DataDispatcher::Block{-1, 3}));
    // The piece of five bytes is neither a float nor a single byte, so it goes to its destination
    // as raw data.
    model.SetBytes(kSource, std::string("abchello") + std::string(1, static_cast<char>(255)));
    EXPECT_EQ(model.Get(30).bytes, "hello");
    EXPECT_EQ(model.Get(kB).value, 1.0f);
}

TEST_F(DataDispatcherTest, ChangedDestinationsRebuildTheSourceOnce)
{
    DataDispatcher* dd = BuildDispatcher(R"(<data_dispatcher title="dd" param="Src" build_data_when_children_changed="1">
        <data_block forward_to="A"/><data_block forward_to="B"/></data_dispatcher>)");
    ASSERT_NE(dd, nullptr);
    EXPECT_TRUE(dd->IsBuildingDataWhenChildrenChanged());
    model.SetBytes(kSource, FloatBytes(0.1f) + FloatBytes(0.2f));
    ASSERT_EQ(model.Get(kA).value, 0.1f);
    // The counters are read after the first dispatch, which has itself written to the source and
    // to the destinations.
    const int sourceWrites = model.Get(kSource).writes;
    const int aWrites = model.Get(kA).writes;

    // Changing one destination packs the current values of all blocks again, so A's 0.1 must come
    // back along with B's new 0.75.
    model.Set(kB, 0.75f);
    const std::string& rebuilt = model.Get(kSource).bytes;
    ASSERT_EQ(rebuilt.size(), 8u);
    EXPECT_EQ(FloatAt(rebuilt, 0), 0.1f);
    EXPECT_EQ(FloatAt(rebuilt, 4), 0.75f);
    // One write-back, and it dispatched nothing again.
    EXPECT_EQ(model.Get(kSource).writes - sourceWrites, 1);
    // A rebuild writes the source, and a write to the source normally dispatches. An unchanged
    // count for A shows that this circle is cut.
    EXPECT_EQ(model.Get(kA).writes, aWrites);

    // Without the flag a destination's change leaves the source alone.
    NewABBuilder();
    ASSERT_NE(BuildDispatcher(R"(<data_dispatcher title="dd" param="Src">
        <data_block forward_to="A"/><data_block forward_to="B"/></data_dispatcher>)"),
              nullptr);
    const int writes = model.Get(kSource).writes;
    model.Set(kB, 0.5f);
    EXPECT_EQ(model.Get(kSource).writes, writes);
}

TEST_F(DataDispatcherTest, RebuildKeepsBytesNoBlockFills)
{
    // The flag takes "true" as well as "1". The blocks cover seven bytes: four, two skipped and
    // one.
    ASSERT_NE(BuildDispatcher(R"(<data_dispatcher title="dd" param="Src" build_data_when_children_changed="true">
        <data_block forward_to="A"/><data_block skip="2"/><data_block forward_to="B" block_size="1"/></data_dispatcher>)"),
              nullptr);
    // Eight bytes, one more than the blocks cover. The "t" at the end belongs to no block.
    model.SetBytes(kSource, FloatBytes(0.5f) + "xy" + std::string(1, '\0') + "t");
    model.Set(kB, 1.0f);
    const std::string& rebuilt = model.Get(kSource).bytes;
    ASSERT_EQ(rebuilt.size(), 8u);
    EXPECT_EQ(FloatAt(rebuilt, 0), 0.5f);
    // The rebuild starts from the old bytes and overwrites just the stretches that have a
    // destination, so the skipped "xy" and the final "t" survive. B's 1.0 becomes the byte 255.
    EXPECT_EQ(rebuilt.substr(4, 2), "xy");
    EXPECT_EQ(static_cast<uint8_t>(rebuilt[6]), 255);
    EXPECT_EQ(rebuilt[7], 't');
}

TEST_F(DataDispatcherTest, SingleFormForwardsToOneDestination)
{
    struct Case
    {
        const char* attributes;
        int sourceParam;
        float sourceValue;
        int destParam;
        float destStart;
        float expected;
        bool written;
    };
    const float q = 0.25f;  // one step of five values
    // For discrete parameters the offset and the condition count in steps, and 2.9 is cut to 2.
    // Step 3 plus 3 is held at step 4, the value 1.0; step 1 minus 2 is held at step 0. For
    // continuous parameters the condition compares the normalized value itself.
    const Case cases[] = {
        // discrete: source step 1 plus 2 is step 3 of 5
        {R"(dest_offset="2")", 20, 1 * q, 21, 0.0f, 3 * q, true},
        {R"(dest_offset="2")", 20, 1 * q, 21, 3 * q, 3 * q, false},
        {R"(dest_offset="2.9")", 20, 1 * q, 21, 0.0f, 3 * q, true},
        // only while the destination is at step 2
        {R"(dest_offset="2" if_dest_equals="2")", 20, 1 * q, 21, 1 * q, 1 * q, false},
        {R"(dest_offset="2" if_dest_equals="2")", 20, 1 * q, 21, 2 * q, 3 * q, true},
        // past the last step: the last step, never a value above 1
        {R"(dest_offset="3")", 20, 3 * q, 21, 0.0f, 1.0f, true},
        {R"(dest_offset="-2")", 20, 1 * q, 21, 0.5f, 0.0f, true},
        // continuous: the normalized value, unless already equal
        {"", 22, 0.3f, kA, 0.0f, 0.3f, true},
        {"", 22, 0.3f, kA, 0.3f, 0.3f, false},
        {R"(if_dest_equals="0.5")", 22, 0.3f, kA, 0.0f, 0.0f, false},
        {R"(if_dest_equals="0.5")", 22, 0.3f, kA, 0.5f, 0.3f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes + std::string(" source ") + std::to_string(c.sourceValue));
        NewABBuilder();
        const std::string source = model.Get(c.sourceParam).name;
        const std::string dest = model.Get(c.destParam).name;
        ASSERT_NE(BuildDispatcher(R"(<data_dispatcher title="dd" param=")" + source + R"(" forward_to=")" + dest +
                                  "\" " + c.attributes + "/>"),
                  nullptr);
        // Placed directly and after the build, so the source change below is the event under test
        // and finds the destination in this state.
        model.Get(c.destParam).value = c.destStart;
        const int writes = model.Get(c.destParam).writes;
        model.Set(c.sourceParam, c.sourceValue);
        EXPECT_FLOAT_EQ(model.Get(c.destParam).value, c.expected);
        // The count separates a skipped write from one that stores the value already there, which
        // the value alone cannot show.
        EXPECT_EQ(model.Get(c.destParam).writes - writes, c.written ? 1 : 0);
    }
}

TEST_F(DataDispatcherTest, SingleFormWithoutDestinationAndDestinationChangesDoNothing)
{
    ASSERT_NE(BuildDispatcher(R"(<data_dispatcher title="dd" param="Level" forward_to="NO_PARAM"/>)"), nullptr);
    model.Set(22, 0.4f);
    EXPECT_EQ(model.Get(22).value, 0.4f);
    // The single write is the test's own Set; the dispatcher adds none.
    EXPECT_EQ(model.Get(22).writes, 1);

    NewABBuilder();
    ASSERT_NE(BuildDispatcher(R"(<data_dispatcher title="dd" param="Level" forward_to="A"/>)"), nullptr);
    // Forwarding goes one way: a change of A must not travel back to Level.
    const int levelWrites = model.Get(22).writes;
    model.Set(kA, 0.9f);
    EXPECT_EQ(model.Get(22).writes, levelWrites);
}

TEST_F(DataDispatcherTest, RefusedDescriptions)
{
    struct Case
    {
        const char* element;
        const char* expected;
    };
    // A data_block needs forward_to or skip; a size alone is refused. 3000000000 does not fit an
    // int, and 1e99 does not fit a float.
    const Case cases[] = {
        {R"(<data_dispatcher title="dd" param="Src"><block forward_to="A"/></data_dispatcher>)",
         "[DATA DISPATCHER] Unknown node block"},
        {R"(<data_dispatcher title="dd" param="Src"/>)", "No parameter attribute for node data_dispatcher"},
        {R"(<data_dispatcher title="dd" param="Src"><data_block block_size="4"/></data_dispatcher>)",
         "No parameter attribute for node data_block"},
        {R"(<data_dispatcher title="dd" param="Level" forward_to="A" if_dest_equals="abc"/>)",
         "invalid stof argument"},
        {R"(<data_dispatcher title="dd" param="Level" forward_to="A" dest_offset="1e99"/>)",
         "stof argument out of range"},
        {R"(<data_dispatcher title="dd" param="Src"><data_block forward_to="A" block_size="3000000000"/></data_dispatcher>)",
         "attribute block_size too big: 3000000000 (max 2147483647)"},
        {R"(<data_dispatcher title="dd" param="Src"><data_block skip="-2"/></data_dispatcher>)",
         "[DATA DISPATCHER] Invalid skip -2 in data_dispatcher dd: it can't be negative"},
        {R"(<data_dispatcher title="dd" param="Src"><data_block forward_to="A" block_size="-4"/></data_dispatcher>)",
         "[DATA DISPATCHER] Invalid block_size -4 in data_dispatcher dd: it can't be negative"},
        {R"(<data_dispatcher title="dd" forward_to="A"/>)", "[DATA DISPATCHER] No source parameter for data_dispatcher dd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        NewABBuilder();
        EXPECT_FALSE(BuildWith("", c.element));
        // The whole message must match, unlike in tests that search for a part of it, so a change
        // in the wording of an error fails here.
        EXPECT_EQ(Message(), c.expected);
    }
}

}  // namespace
}  // namespace ABTest
