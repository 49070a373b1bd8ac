// The block selector and the block modifier built from GUI descriptions by
// the real builder over a parameter store whose changes reach the widgets.
#include <gtest/gtest.h>

#include <algorithm>

#include "BlocksTestSupport.h"
#include "jucekorvanelib/actions/ParamBlockModifier.h"
#include "jucekorvanelib/actions/ParamBlockSelector.h"

namespace BlocksTest {
namespace {

using Korvane::JuceKorvaneLib::ParamBlockModifier;
using Korvane::JuceKorvaneLib::ParamBlockSelector;

// Tells whether the view was notified of a parameter id since its list of updates was last
// cleared.
bool Saw(const TestView* view, int id)
{
    return std::find(view->updates.begin(), view->updates.end(), id) != view->updates.end();
}

// Three envelope blocks of ten parameters "Env<b>P<k>" from id 100, a
// selector "EnvSel" of three items.
class BlockSelectorTest : public StoreFixture
{
protected:
    // Blocks follow each other without gaps: block 1, counted from zero, holds ids 110 to 119, and
    // "Env2P3" is 100 + 10 + 3 = 113. Names count blocks from 1, indexes from 0. EnvSelNone has an
    // extra first item that stands for no block, and "Other" at 500 lies outside all blocks.
    void SetUp() override
    {
        StoreFixture::SetUp();
        for (int b = 1; b <= 3; ++b)
            for (int k = 0; k < 10; ++k)
                store.Add(100 + (b - 1) * 10 + k, "Env" + std::to_string(b) + "P" + std::to_string(k));
        store.Add(10, "EnvSel").items = {"1", "2", "3"};
        store.Add(11, "EnvSelNone").items = {"None", "1", "2", "3"};
        store.Add(500, "Other");
    }
    // Wraps the attributes and children in a selector titled "Sel", the title Selector() looks up.
    // The default view shows ids 100 and 103 at its indexes 0 and 1.
    bool BuildSelector(const std::string& attributes, const std::string& children,
                       const std::string& components = "<testview title=\"V\" params=\"Env1P0,Env1P3\"/>")
    {
        return BuildStore(components, "<param_block_selector title=\"Sel\" " + attributes + ">" + children +
                                          "</param_block_selector>");
    }
    ParamBlockSelector* Selector() { return Action<ParamBlockSelector>("Sel"); }
};

TEST_F(BlockSelectorTest, AutomationOfTheSelectedBlockMovesTheWidgetAndTheOldBlockNoLonger)
{
    ASSERT_TRUE(BuildSelector("param=\"EnvSel\" block-start-param=\"EnvBLOCK_IDXP0\"",
                              "<smartcomponent title=\"V\"/>"))
        << Error();
    TestView* view = View("V");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(Selector()->GetBlocks().size(), 1u);
    // The block is described by its first id and its size. Here the size equals the distance
    // between the first parameters of two successive blocks: 110 - 100 = 10.
    EXPECT_EQ(Selector()->GetBlocks()[0].firstId, 100);
    EXPECT_EQ(Selector()->GetBlocks()[0].size, 10);

    store.Automate(10, 0.5f);  // item 1: block 1
    // Each shown parameter keeps its offset within the block: 100 becomes 110 and 103 becomes 113.
    EXPECT_EQ(view->GetParamIdFromIdx(0), 110);
    EXPECT_EQ(view->GetParamIdFromIdx(1), 113);
    // The rebinding may itself have updated the view, so the list is cleared to leave just the
    // effect of the automation that follows.
    view->updates.clear();
    store.Automate(113, 0.7f);
    EXPECT_TRUE(Saw(view, 113));
    // These ids belong to the block the view has left. Hearing them would mean the old binding was
    // kept beside the new one.
    store.Automate(103, 0.2f);
    store.Automate(100, 0.2f);
    EXPECT_FALSE(Saw(view, 103));
    EXPECT_FALSE(Saw(view, 100));

    // This move starts from block 1, not from the block declared in the XML, so the shift must be
    // worked out from the current block: 110 + 10 = 120. The return to block 0 then has to undo
    // both moves.
    store.Automate(10, 1.0f);  // block 2, moved from block 1
    EXPECT_EQ(view->GetParamIdFromIdx(0), 120);
    store.Automate(10, 0.0f);
    EXPECT_EQ(view->GetParamIdFromIdx(1), 103);
    EXPECT_EQ(Selector()->GetCurrentBlock(), 0);
}

// A view marked as an envelope is told when the rebinding begins, with 1, and when it is over,
// with 0. The ordinary view in the same selector gets neither call.
TEST_F(BlockSelectorTest, EnvelopeEditorsHearTheRebinding)
{
    ASSERT_TRUE(BuildSelector("param=\"EnvSel\" block-start-param=\"EnvBLOCK_IDXP0\"",
                              "<smartcomponent title=\"V\"/><smartcomponent title=\"E\"/>",
                              "<testview title=\"V\" params=\"Env1P0\"/>"
                              "<testview title=\"E\" envelope=\"1\" params=\"Env1P1\"/>"))
        << Error();
    store.Automate(10, 0.5f);
    EXPECT_EQ(View("E")->updating, (std::vector<int>{1, 0}));
    EXPECT_TRUE(View("V")->updating.empty());
}

TEST_F(BlockSelectorTest, IncludedChildrenFollowExceptTheExcludedSubtrees)
{
    // "X" shows the parameter 500, which a selector refuses by default, so the build passes only
    // because the "Skip" subtree is left out. The two targets are P1 and the more deeply nested
    // P2; the containers around them do not count.
    ASSERT_TRUE(BuildSelector("param=\"EnvSel\" block-start-param=\"EnvBLOCK_IDXP0\"",
                              "<smartcomponent title=\"Panel\" include-children=\"1\" exclude=\"Skip\"/>",
                              "<smartcomponent title=\"Panel\"><testview title=\"P1\" params=\"Env1P0\"/>"
                              "<smartcomponent title=\"Inner\"><testview title=\"P2\" params=\"Env1P2\"/>"
                              "</smartcomponent><smartcomponent title=\"Skip\"><testview title=\"X\" "
                              "params=\"Other\"/></smartcomponent></smartcomponent>"))
        << Error();
    EXPECT_EQ(Selector()->GetTargets().size(), 2u);
    store.Automate(10, 0.5f);
    EXPECT_EQ(View("P1")->GetParamIdFromIdx(0), 110);
    EXPECT_EQ(View("P2")->GetParamIdFromIdx(0), 112);
    EXPECT_EQ(View("X")->GetParamIdFromIdx(0), 500);
}

// With the first item meaning none, item n selects block n - 1: of the four items, 0.99 picks the
// last, item 3, hence block 2. With max-block at 2 the valid blocks are 0 and 1, so that same
// value is ignored and the selector stays at 0. Without a none item, 0.5 on EnvSel is item 1,
// which max-block 1 rules out.
TEST_F(BlockSelectorTest, SelectorItemsThatNameNoBlockAreIgnored)
{
    struct Case
    {
        std::string attributes;
        float value;
        int block;
    };
    const Case cases[] = {
        {"param=\"EnvSelNone\" param-first-item-none=\"1\"", 0.0f, 0},
        {"param=\"EnvSelNone\" param-first-item-none=\"1\"", 0.99f, 2},
        {"param=\"EnvSelNone\" param-first-item-none=\"1\" max-block=\"2\"", 0.99f, 0},
        {"param=\"EnvSelNone\" param-first-item-none=\"1\" max-block=\"2\"", 0.5f, 1},
        {"param=\"EnvSel\" max-block=\"1\"", 0.5f, 0},
    };
    for (const Case& c : cases) {
        // The fixture has already been set up once for the test; running it again gives each case
        // its own selector, starting at block 0.
        SetUp();
        ASSERT_TRUE(BuildSelector(c.attributes + " block-start-param=\"EnvBLOCK_IDXP0\"", "<smartcomponent title=\"V\"/>"))
            << Error();
        // Finds the selector parameter the case uses from its attribute text. The search is
        // case-sensitive, so "param-first-item-none" does not match, only "EnvSelNone" does.
        const int id = store.ids.at(c.attributes.find("None") != std::string::npos ? "EnvSelNone" : "EnvSel");
        store.Automate(id, c.value);
        EXPECT_EQ(Selector()->GetCurrentBlock(), c.block) << c.attributes << " " << c.value;
        // The view is checked as well as the selector's index, since an ignored item must leave
        // the bindings untouched too.
        EXPECT_EQ(View("V")->GetParamIdFromIdx(0), 100 + 10 * c.block) << c.attributes;
    }
}

TEST_F(BlockSelectorTest, SignalsFramePerRebinding)
{
    ASSERT_TRUE(BuildSelector("param=\"EnvSel\" block-start-param=\"EnvBLOCK_IDXP0\"",
                              "<smartcomponent title=\"V\"/>"))
        << Error();
    std::vector<std::string> journal;
    // Both signals write to one journal, which makes their relative order visible.
    RecordingSlots slots("", &journal);
    ASSERT_TRUE(Korvane::JuceKorvaneLib::SignalConnector(Selector(), &slots).Connect("BlockUpdating", "Int"));
    ASSERT_TRUE(Korvane::JuceKorvaneLib::SignalConnector(Selector(), &slots).Connect("BlockUpdated", "Void"));
    store.Automate(10, 0.5f);
    // One rebinding sends BlockUpdating with 1, then with 0, and BlockUpdated last, so a slot on
    // BlockUpdated runs when the update phase is already closed.
    EXPECT_EQ(journal, (std::vector<std::string>{"Int(1)", "Int(0)", "Void()"}));
}

TEST_F(BlockSelectorTest, DeclarationErrors)
{
    struct Case
    {
        std::string attributes;
        std::string children;
        std::string error;
    };
    // The macro is replaced by block numbers starting at 1, which is why a wrong pattern is
    // reported as "Env1Q0". A pattern must also name the first parameter of its block, and the
    // first parameter of the second block must have a higher id than that of the first. "W" shows
    // one parameter inside the block and one at 500, and the latter alone is enough to refuse it.
    const Case cases[] = {
        {"param=\"EnvSel\" start-value=\"9\" block-start-param=\"EnvBLOCK_IDXP0\"", "",
         "Sel: can't have a start value greater than 8 (the code needs to be changed)."},
        {"param=\"EnvSel\" start-value=\"-1\" block-start-param=\"EnvBLOCK_IDXP0\"", "", "Sel: invalid start value."},
        {"param=\"EnvSel\" block-start-param=\"Env1P0\"", "",
         "Sel: block-start-param attribute MUST contain the BLOCK_IDX macro."},
        {"param=\"EnvSel\" block-start-param=\"EnvBLOCK_IDXPBLOCK_IDX\"", "",
         "Sel: block-start-param attribute must contain the BLOCK_IDX macro ONLY ONCE."},
        {"param=\"EnvSel\" block-start-param=\"EnvBLOCK_IDXP3\"", "",
         "Sel: block-start-param 'EnvBLOCK_IDXP3' is not the first param of the block. There's at least one "
         "parameter before: 'Env1P2'"},
        {"param=\"EnvSel\" block-start-param=\"RevBLOCK_IDX\"", "", "Sel: bad parameter. 'Rev1' is greater than 'Rev2'"},
        {"param=\"EnvSel\" block-start-param=\"EnvBLOCK_IDXQ0\"", "", "Parameter name \"Env1Q0\" not found"},
        {"param=\"EnvSel\"", "", "Sel: param_block_selector needs at least one block-start-param attribute."},
        {"block-start-param=\"EnvBLOCK_IDXP0\"", "", "Sel: Missing required parameter ."},
        {"param=\"EnvSel\" block-start-param=\"EnvBLOCK_IDXP0\"", "<block/>",
         "Sel: Attribute (block-start-param) required not defined"},
        {"param=\"EnvSel\" block-start-param=\"EnvBLOCK_IDXP0\"", "<smartcomponent title=\"Nope\"/>",
         "Sel: smartcomponent Nope not found."},
        {"param=\"EnvSel\" block-start-param=\"EnvBLOCK_IDXP0\"", "<smartcomponent title=\"V\" exclude=\"x\"/>",
         "Sel: exclude is accepted only if include-children is true"},
        {"param=\"EnvSel\" block-start-param=\"EnvBLOCK_IDXP0\"", "<smartcomponent title=\"W\"/>",
         "ParamBlockSelector 'Sel': Bad parameter in target \"W\":\n  Got param Other (id 500).\n  But expected a "
         "param between Env1P0 (id 100) and Env2P0 (id 110).\n  You might want to add \"W\" to the exclude list"},
    };
    for (const Case& c : cases) {
        SetUp();
        // The ids are deliberately in reverse order, 60 before 50, to trigger the "greater than"
        // error for the Rev pattern.
        store.Add(60, "Rev1");
        store.Add(50, "Rev2");
        EXPECT_FALSE(BuildSelector(c.attributes, c.children,
                                   "<testview title=\"V\" params=\"Env1P0\"/><testview title=\"W\" "
                                   "params=\"Env1P1,Other\"/>"))
            << c.attributes << c.children;
        // The expected text needs only to occur somewhere in the error, unlike an exact
        // comparison.
        EXPECT_NE(Error().find(c.error), std::string::npos) << Error();
    }
}

// The attribute lifts the refusal of parameters outside the blocks. Moving to block 2 shifts 101
// to 121, while 500 stays as it is, and the "-" entry, which has no parameter, stays at -1.
TEST_F(BlockSelectorTest, ParametersOutsideTheBlocksStayWhenAllowed)
{
    ASSERT_TRUE(BuildSelector("param=\"EnvSel\" block-start-param=\"EnvBLOCK_IDXP0\" "
                              "ignore-params-outside-block-range=\"1\"",
                              "<smartcomponent title=\"W\"/>",
                              "<testview title=\"W\" params=\"Env1P1,Other,-\"/>"))
        << Error();
    store.Automate(10, 0.99f);
    EXPECT_EQ(View("W")->GetParamIdFromIdx(0), 121);
    EXPECT_EQ(View("W")->GetParamIdFromIdx(1), 500);
    EXPECT_EQ(View("W")->GetParamIdFromIdx(2), -1);
}

TEST_F(BlockSelectorTest, OverlappingBlocksAreRefused)
{
    // This build provides the builder and its shared data for the selector made by hand below.
    ASSERT_TRUE(BuildSelector("param=\"EnvSel\" block-start-param=\"EnvBLOCK_IDXP0\"", "")) << Error();
    // The first block covers ids 100 to 109 and the second 105 to 114, so the view's parameter 107
    // lies in both and would have no single owner. The constructor accepts the ranges; they are
    // refused when the first target is added.
    ParamBlockSelector selector("Two", builder.get(), 10, {{100, 10}, {105, 10}}, false, false);
    TestView view("T", builder.get(), {107});
    try {
        selector.AddTarget(&view, "T", builder->GetShared());
        FAIL() << "overlap accepted";
    } catch (const Korvane::CException& e) {
        EXPECT_NE(std::string(e.what()).find(
                      "ParamBlockSelector 'Two': blocks managed by the same param_block_selector can't overlap !"),
                  std::string::npos);
    }
}

// ------------------------------------------------------------------ modifier

// Three slots of four parameters "Slot<b>P<k>" from id 200.
class BlockModifierTest : public StoreFixture
{
protected:
    // Block b, counted from zero, starts at id 200 + 4 * b and holds 0.1 * (b + 1) in each
    // parameter. The values 0.1, 0.2 and 0.3 thus show which block a parameter's content came
    // from.
    void SetUp() override
    {
        StoreFixture::SetUp();
        for (int b = 1; b <= 3; ++b)
            for (int k = 0; k < 4; ++k)
                store.Add(200 + (b - 1) * 4 + k, "Slot" + std::to_string(b) + "P" + std::to_string(k),
                          0.1f * static_cast<float>(b));
    }
    // Reports a failed build without stopping, since googletest's fatal assertions cannot be used
    // in a function that returns a value. Callers check the returned pointer instead.
    ParamBlockModifier* Build(const std::string& attributes, const std::string& children = {})
    {
        const bool ok = BuildStore("", "<param_block_modifier title=\"Mod\" " + attributes + ">" + children +
                                           "</param_block_modifier>");
        EXPECT_TRUE(ok) << Error();
        return Action<ParamBlockModifier>("Mod");
    }
    // Reads the four current values of a block, counted from zero, straight from the store.
    std::vector<float> Block(int b)
    {
        std::vector<float> out;
        for (int k = 0; k < 4; ++k)
            out.push_back(store[200 + b * 4 + k].value);
        return out;
    }
    static std::vector<float> All(float v) { return std::vector<float>(4, v); }
};

// The steps build on one another, so each expected value depends on the calls before it. The
// ignore list names the third parameter of every block (202, 206 and 210) and applies to copying,
// not to swapping or resetting.
TEST_F(BlockModifierTest, SwapPasteCutAndReset)
{
    ParamBlockModifier* mod = Build("block-start-param=\"SlotBLOCK_IDXP0\" max-block=\"3\"",
                                    "<copy_ignore block-start-param=\"SlotBLOCK_IDXP0\"><multiple_params "
                                    "param=\"SlotBLOCK_IDXP2\"/></copy_ignore>");
    ASSERT_NE(mod, nullptr);
    std::vector<std::string> journal;
    RecordingSlots slots("", &journal);
    for (const char* signal : {"BeforePaste", "AfterPaste", "BeforeSwap", "AfterSwap"})
        ASSERT_TRUE(Korvane::JuceKorvaneLib::SignalConnector(mod, &slots).Connect(signal, "Void")) << signal;

    // All four values change places, the ignored third one included. Two journal entries are
    // added, one before and one after the swap.
    ASSERT_TRUE(Invoke<void(int, int)>(*mod, "SwapBlock", 0, 2));
    EXPECT_EQ(Block(0), All(0.3f));
    EXPECT_EQ(Block(2), All(0.1f));
    EXPECT_EQ(journal.size(), 2u);

    // Id 203 is the last parameter of block 0. Copying still reads it; the flag matters in the
    // final reset.
    store[203].resetable = false;
    // The first argument is the source and the second the destination: block 1 takes 0.3 from
    // block 0 but keeps its own 0.2 in the ignored place.
    ASSERT_TRUE(Invoke<void(int, int)>(*mod, "CopyPasteBlock", 0, 1));
    EXPECT_EQ(Block(1), (std::vector<float>{0.3f, 0.3f, 0.2f, 0.3f}));  // the ignored parameter stays
    EXPECT_EQ(journal.size(), 4u);

    // Block 1 now holds 0.3, 0.3, 0.2, 0.3. Block 2 receives all but the third, where it keeps the
    // 0.1 it got from the swap, and then the source is reset.
    ASSERT_TRUE(Invoke<void(int, int)>(*mod, "CutPasteBlock", 1, 2));
    EXPECT_EQ(Block(2), (std::vector<float>{0.3f, 0.3f, 0.1f, 0.3f}));
    EXPECT_EQ(Block(1), All(0.0f));  // reset, the ignored one included
    EXPECT_EQ(journal.size(), 4u);   // a cut emits nothing

    ASSERT_TRUE(Invoke<void(int)>(*mod, "ResetBlock", 0));
    EXPECT_EQ(Block(0), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.3f}));  // 203 may not be reset
}

TEST_F(BlockModifierTest, ByteBlocksSwapAndPasteWhole)
{
    for (int b = 0; b < 3; ++b) {
        // The second parameter of each block (201, 205 and 209) becomes a byte block holding
        // "aaa", "bbb" and "ccc", next to three ordinary values.
        store[201 + 4 * b].data = true;
        store[201 + 4 * b].bytes = std::string(3, static_cast<char>('a' + b));
    }
    ParamBlockModifier* mod = Build("block-start-param=\"SlotBLOCK_IDXP0\" max-block=\"3\"");
    ASSERT_NE(mod, nullptr);
    mod->SwapBlock(0, 1);
    EXPECT_EQ(store[201].bytes, "bbb");
    EXPECT_EQ(store[205].bytes, "aaa");
    // The third argument asks for a cut, so block 2 is reset after its content has gone to block
    // 0. The ordinary value at 200 comes along with the bytes, as the 0.3 below shows.
    mod->PasteBlock(2, 0, true);
    EXPECT_EQ(store[201].bytes, "ccc");
    EXPECT_EQ(store[209].bytes, "");  // the cut source is an empty block again
    EXPECT_FLOAT_EQ(store[200].value, 0.3f);
}

TEST_F(BlockModifierTest, IndexesOutsideTheBlocksChangeNothing)
{
    struct Case
    {
        std::string attributes;
        std::string slot;
        int a;
        int b;
    };
    // With max-block 3 the valid indexes are 0 to 2, so 3, 5 and -1 are out of range, and with
    // max-block 0 there is no valid index at all. Equal source and destination also write nothing.
    // ResetBlock takes one index, so its b is unused.
    const Case cases[] = {
        {"max-block=\"3\"", "SwapBlock", 0, 3},    {"max-block=\"3\"", "SwapBlock", -1, 0},
        {"max-block=\"3\"", "SwapBlock", 1, 1},    {"max-block=\"3\"", "CopyPasteBlock", 2, 2},
        {"max-block=\"3\"", "CutPasteBlock", 5, 0}, {"max-block=\"0\"", "CopyPasteBlock", 0, 1},
        {"max-block=\"3\"", "ResetBlock", 3, 0},   {"max-block=\"0\"", "ResetBlock", 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        ParamBlockModifier* mod = Build("block-start-param=\"SlotBLOCK_IDXP0\" " + c.attributes);
        ASSERT_NE(mod, nullptr);
        // Discards writes made during set-up and build, so that any entry left at the end comes
        // from the slot call.
        store.writes.clear();
        if (c.slot == "ResetBlock")
            Invoke<void(int)>(*mod, c.slot, c.a);
        else
            Invoke<void(int, int)>(*mod, c.slot, c.a, c.b);
        EXPECT_TRUE(store.writes.empty()) << c.attributes << " " << c.slot << " " << c.a << "," << c.b;
    }
}

// The size is an expression: "1+1" gives 2. Two parameters in three blocks make 6 entries, and a
// paste from block 2 changes the first two parameters of block 0, while the last two keep 0.1.
TEST_F(BlockModifierTest, BlockSizeLimitsTheTouchedParameters)
{
    ParamBlockModifier* mod = Build("block-start-param=\"SlotBLOCK_IDXP0\" max-block=\"3\" block-size=\"1+1\"");
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(mod->GetEntries().size(), 6u);
    mod->PasteBlock(2, 0, false);
    EXPECT_EQ(Block(0), (std::vector<float>{0.3f, 0.3f, 0.1f, 0.1f}));
}

// A group replaces the computed start of a block but keeps its size of 4. Group 0 covers 202 to
// 205, running across the end of the first slot, and takes the values of 208 to 211. Id 206 is the
// first one past it and keeps 0.2.
TEST_F(BlockModifierTest, GroupsAreBlocksOfTheirOwn)
{
    ParamBlockModifier* mod = Build("block-start-param=\"SlotBLOCK_IDXP0\" max-block=\"2\"",
                                    "<group first-param-block-1=\"Slot1P2\"/><group first-param-block-1=\"Slot3P0\"/>");
    ASSERT_NE(mod, nullptr);
    EXPECT_TRUE(mod->HasGroups());
    mod->PasteBlock(1, 0, false);  // group 1 (from 208) onto group 0 (from 202)
    EXPECT_FLOAT_EQ(store[202].value, 0.3f);
    EXPECT_FLOAT_EQ(store[205].value, 0.3f);
    EXPECT_FLOAT_EQ(store[206].value, 0.2f);
}

TEST_F(BlockModifierTest, DeclarationErrors)
{
    struct Case
    {
        std::string attributes;
        std::string children;
        std::string error;
    };
    // Two commas at the end leave an empty pattern between them, which is refused for lacking the
    // macro. A block-size of 5 exceeds the 4 parameters between Slot1P0 and Slot2P0. With groups,
    // max-block may not exceed their number, and first-param-block-2 needs a second declared block
    // pattern to refer to.
    const Case cases[] = {
        {"block-start-param=\"SlotBLOCK_IDXP0\" max-block=\"3\" start-value=\"9\"", "",
         "Mod: can't have a start value greater than 8"},
        {"max-block=\"3\"", "", "Mod: param_block_modifier needs at least one block-start-param attribute."},
        {"block-start-param=\"SlotBLOCK_IDXP0,,\" max-block=\"3\"", "",
         "Mod: block-start-param attribute MUST contain the BLOCK_IDX macro."},
        {"block-start-param=\"SlotBLOCK_IDXP0\"", "", "Mod: Attribute (max-block) required not defined"},
        {"block-start-param=\"SlotBLOCK_IDXP0\" max-block=\"3\" block-size=\"5\"", "",
         "Mod: param_block_modifier block-size is greater than the size of the block"},
        {"block-start-param=\"SlotBLOCK_IDXP0\" max-block=\"3\"",
         "<copy_ignore block-start-param=\"OtherBLOCK_IDX\"><multiple_params param=\"Slot1P1\"/></copy_ignore>",
         "OtherBLOCK_IDX is not a valid param name"},
        {"block-start-param=\"SlotBLOCK_IDXP0\" max-block=\"3\"",
         "<swap_ignore block-start-param=\"SlotBLOCK_IDXP0\"/>",
         "No parameters found to add to the list of parameters to ignore"},
        {"block-start-param=\"SlotBLOCK_IDXP0\" max-block=\"3\"",
         "<group first-param-block-1=\"Slot1P0\"/><group first-param-block-1=\"Slot2P0\"/>",
         "Mod: max-block (3) is greater than the number of groups (2)."},
        {"block-start-param=\"SlotBLOCK_IDXP0\" max-block=\"1\"",
         "<group first-param-block-1=\"Slot1P0\" first-param-block-2=\"Slot2P0\"/>",
         "Mod: group attribute first-param-block-2 has no declared block (1 declared)."},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_FALSE(BuildStore("", "<param_block_modifier title=\"Mod\" " + c.attributes + ">" + c.children +
                                        "</param_block_modifier>"))
            << c.attributes;
        // A substring is enough here, so an expected text may stop short of the full message, as
        // in the start-value case.
        EXPECT_NE(Error().find(c.error), std::string::npos) << Error();
    }
}

TEST_F(BlockModifierTest, TwoPatternsInOneAttributeAndSignalsOnDemand)
{
    // The patterns from the attribute and from the block child add up, giving each block two
    // ranges.
    ParamBlockModifier* mod = Build("block-start-param=\"SlotBLOCK_IDXP0,\" max-block=\"3\"",
                                    "<block block-start-param=\"SlotBLOCK_IDXP0\"/>");
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(mod->GetBlockLists().front().size(), 2u);  // the trailing comma adds nothing
    Korvane::JuceKorvaneLib::DeclarativeUI::SignalSlotEntry entry;
    // Asking for the same signal twice must succeed both times, so the first request does not use
    // it up; an unknown name returns false.
    EXPECT_TRUE(mod->GetSignal("BeforeSwap", entry));
    EXPECT_TRUE(mod->GetSignal("BeforeSwap", entry));
    EXPECT_FALSE(mod->GetSignal("Unknown", entry));
}

}  // namespace
}  // namespace BlocksTest
