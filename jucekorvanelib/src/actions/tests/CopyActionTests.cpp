// The parameter copier and the copy selector built by the real builder.
#include <gtest/gtest.h>

#include "BlocksTestSupport.h"
#include "wrapperlib/Params/UndoSystem.h"
#include "jucekorvanelib/actions/CopySelector.h"
#include "jucekorvanelib/actions/ParamCopier.h"

namespace BlocksTest {
namespace {

using Korvane::JuceKorvaneLib::CopySelector;
using Korvane::JuceKorvaneLib::ParamCopier;
using Korvane::WrapperLib::UndoSystem;

// Four blocks of two parameters with one id between blocks (jump 1): block j
// is 310 + 3j and 311 + 3j; selectors 300..303; destination "Dest".
class ParamCopierTest : public StoreFixture
{
protected:
    // Tests that loop over cases call this again at the start of each case, so it has to restore
    // the whole starting state and not just add to it.
    void SetUp() override
    {
        // The base class goes first, because the lines below fill its store and change its
        // builder.
        StoreFixture::SetUp();
        for (int s = 0; s < 4; ++s)
            store.Add(300 + s, "S" + std::to_string(s));
        // The values run from 0.10 for id 310 to 0.21 for id 321. No two are equal, so a value
        // pasted into the wrong block or the wrong place inside a block is noticed. Ids 312, 315,
        // 318 and 321 are the gaps between the blocks.
        for (int id = 310; id < 322; ++id)
            store.Add(id, "B" + std::to_string(id), static_cast<float>(id - 300) / 100.0f);
        // "Dest" starts with an item for no destination, so its item k means block k - 1. "Dest4"
        // has one item per block, so item k means block k; the tests combine it with
        // not-empty="1".
        store.Add(330, "Dest").items = {"None", "1", "2", "3", "4"};
        store.Add(331, "Dest4").items = {"1", "2", "3", "4"};
        // The copier gets this undo system through the builder's shared data, the store gets it
        // directly. Both must hold the same object, or the pasted writes would not land in the
        // transaction that the copier opens.
        builder->GetShared().mUndoSystem = &undo;
        store.undo = &undo;
    }
    // The order of the parameters is the declaration: four selectors, then the parameters of the
    // first block, then the destination. The other blocks are not listed; they follow from the
    // jump, here 3 ids further each time.
    ParamCopier* Build(const std::string& attributes, const std::string& dest = "Dest")
    {
        const bool ok = BuildStore(
            "", "<param_copier title=\"Cp\" selectors_count=\"4\" jump=\"1\" " + attributes +
                    "><multiple_params param=\"S0\"/><multiple_params param=\"S1\"/><multiple_params param=\"S2\"/>"
                    "<multiple_params param=\"S3\"/><multiple_params param=\"B310\"/><multiple_params "
                    "param=\"B311\"/><multiple_params param=\"" + dest + "\"/></param_copier>");
        // EXPECT lets the function return after a failed build, so callers check the pointer
        // themselves.
        EXPECT_TRUE(ok) << Error();
        return Action<ParamCopier>("Cp");
    }
    // Returns copies, so a result taken before a paste still holds the old values after it.
    std::pair<float, float> BlockValues(int j) { return {store[310 + 3 * j].value, store[311 + 3 * j].value}; }
    void SetDestination(int id, int item)
    {
        // Normalized value of an item: item 2 of the five in "Dest" is 2 / 4 = 0.5, item 3 of the
        // four in "Dest4" is 3 / 3 = 1.0.
        store[id].value = static_cast<float>(item) / static_cast<float>(store[id].items.size() - 1);
    }
    // Must stay declared before undo, whose clock reads it: members are initialized in the order
    // of their declaration.
    int64_t now = 1'000'000'000'000;
    // The clock moves on by a fixed amount at each call, so the undo system never sees the same
    // time twice and the result does not depend on how fast the test runs.
    UndoSystem undo{{}, [this] { return now += 1'000'000'000; }};
};

TEST_F(ParamCopierTest, SelectedBlocksPasteOneAfterTheOtherFromTheDestination)
{
    struct Case
    {
        std::string attributes;
        std::string dest;
        int item;
        std::vector<int> written;  // blocks that receive copied values, in order
        std::vector<int> from;     // the block each one receives
    };
    // Blocks 1 and 3 are the copied ones in each case. From "Dest4" item 0 they land in blocks 0
    // and 1. From item 3 only the first fits, as the second would go to a block 4. "Dest" item 2
    // starts at block 1. With its item 0 the start lies one before block 0, so block 3, the second
    // one copied, lands in block 0.
    const Case cases[] = {
        {"not-empty=\"1\"", "Dest4", 0, {0, 1}, {1, 3}},
        {"not-empty=\"1\"", "Dest4", 3, {3}, {1}},
        {"", "Dest", 0, {0}, {3}},  // no destination item: the first copied block is dropped
        {"", "Dest", 2, {1, 2}, {1, 3}},
    };
    for (const Case& c : cases) {
        // Brings back the declared values, which the paste of the previous case has overwritten.
        SetUp();
        ParamCopier* copier = Build(c.attributes, c.dest);
        ASSERT_NE(copier, nullptr);
        store[301].value = 1.0f;
        store[303].value = 1.0f;
        store[302].value = 0.5f;  // not exactly on: not copied
        ASSERT_TRUE(Invoke<void()>(*copier, "Copy"));
        // Counts parameters and not blocks: two blocks of two parameters.
        EXPECT_EQ(copier->GetNbCopied(), 4);
        std::vector<std::pair<float, float>> expected;
        // Blocks that receive nothing are expected to keep the values they have now.
        for (int j = 0; j < 4; ++j)
            expected.push_back(BlockValues(j));
        // Read before the paste on purpose. In the first case block 1 is copied and also
        // overwritten by block 3, and block 0 must still get the old values of block 1.
        for (std::size_t i = 0; i < c.written.size(); ++i)
            expected[static_cast<std::size_t>(c.written[i])] = BlockValues(c.from[i]);
        // The destination is set after Copy, so Paste has to read it at the time of the paste.
        SetDestination(store.ids.at(c.dest), c.item);
        Invoke<void()>(*copier, "Paste");
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(BlockValues(j), expected[static_cast<std::size_t>(j)]) << c.attributes << " item " << c.item
                                                                            << " block " << j;
    }
}

TEST_F(ParamCopierTest, PasteBeforeCopyAndBlocksOutsideTheRangeChangeNothing)
{
    ParamCopier* copier = Build("not-empty=\"1\" paste-in-selected=\"1\"", "Dest4");
    ASSERT_NE(copier, nullptr);
    // A selected block is a possible target, so the empty list of writes below does not just come
    // from having nowhere to paste.
    store[300].value = 1.0f;
    store.writes.clear();
    Invoke<void()>(*copier, "Paste");
    Invoke<void(int)>(*copier, "PasteAtIndex", 0);
    // The blocks are 0 to 3, so 4 and -1 are the nearest indexes outside. Neither may leave
    // anything in the copy, as the count of 0 shows.
    Invoke<void(int)>(*copier, "CopyAtIndex", 4);
    Invoke<void(int)>(*copier, "CopyAtIndex", -1);
    EXPECT_EQ(copier->GetNbCopied(), 0);
    Invoke<void(int)>(*copier, "PasteAtIndex", 9);
    EXPECT_TRUE(store.writes.empty());

    Invoke<void(int)>(*copier, "CopyAtIndex", 3);
    store[302].value = 1.0f;
    // Half on is enough to receive, while Copy in the first test skips a block whose selector
    // stands at 0.5.
    store[301].value = 0.5f;  // receives in paste-in-selected mode
    // Selectors 0, 1 and 2 are on by now, so one call fills three blocks with block 3, not just
    // the block of the given index.
    Invoke<void(int)>(*copier, "PasteAtIndex", 0);
    EXPECT_EQ(BlockValues(0), BlockValues(3));
    EXPECT_EQ(BlockValues(1), BlockValues(3));
    EXPECT_EQ(BlockValues(2), BlockValues(3));
}

// "PasteAtIndex" reports its paste even when there is nothing to paste yet;
// "Paste" before any copy stays silent.
TEST_F(ParamCopierTest, PasteAtIndexBeforeAnyCopyStillSendsPasteSignalVoid)
{
    // Both paste modes are tried, each with a selected block 0, so a target exists in the second
    // mode too.
    for (const char* attributes : {"not-empty=\"1\"", "not-empty=\"1\" paste-in-selected=\"1\""}) {
        SCOPED_TRACE(attributes);
        SetUp();
        ParamCopier* copier = Build(attributes, "Dest4");
        ASSERT_NE(copier, nullptr);
        store[300].value = 1.0f;
        // Declared before the slots, which keep a pointer to it, so that it outlives them.
        std::vector<std::string> journal;
        RecordingSlots slots("", &journal);
        Korvane::JuceKorvaneLib::SignalConnector(copier, &slots).Connect("PasteSignalVoid", "Void");
        store.writes.clear();
        Invoke<void()>(*copier, "Paste");
        EXPECT_TRUE(journal.empty());
        Invoke<void(int)>(*copier, "PasteAtIndex", 1);
        // Exactly one signal came out, and the writes checked next stay empty: the signal says
        // that the slot ran, not that a value changed.
        EXPECT_EQ(journal, std::vector<std::string>{"Void()"});
        EXPECT_TRUE(store.writes.empty());
    }
}

TEST_F(ParamCopierTest, CopyAsResetTakesDefaultsOfResetableParameters)
{
    ParamCopier* copier = Build("not-empty=\"1\"", "Dest4");
    ASSERT_NE(copier, nullptr);
    // The defaults differ from the current values 0.10 and 0.11, which shows where each copied
    // value was taken from.
    store[310].defaultValue = 0.5f;
    store[311].defaultValue = 0.5f;
    store[311].resetable = false;
    Invoke<void(int)>(*copier, "CopyAtIndexAsReset", 0);
    Invoke<void(int)>(*copier, "PasteAtIndex", 2);
    // Parameter 310 gives its default 0.5. Parameter 311 cannot be reset and gives its current
    // 0.11, so a reset copy may mix the two kinds of value.
    EXPECT_EQ(BlockValues(2), (std::pair<float, float>{0.5f, store[311].value}));
}

TEST_F(ParamCopierTest, MultiStepPasteIsOneNamedTransaction)
{
    struct Case
    {
        std::string attributes;
        std::string name;
    };
    // Just the first @ is replaced by the block number, counted from 1. Item 2 of "Dest" is block
    // 1 and reads "2"; with not-empty the same item is block 2 and reads "3". Without a name the
    // action's title is used.
    const Case cases[] = {
        {"transaction_name=\"Paste @ of @\"", "Paste 2 of @"},
        {"transaction_name=\"Paste @\" not-empty=\"1\"", "Paste 3"},
        {"", "Cp"},
    };
    for (const Case& c : cases) {
        SetUp();
        ParamCopier* copier = Build(c.attributes);
        ASSERT_NE(copier, nullptr);
        Invoke<void(int)>(*copier, "CopyAtIndex", 0);
        SetDestination(330, 2);
        const int before = undo.GetTransactionCount();
        // The two calls bracket a paste made in several steps: the transaction stays open between
        // them, so that writes in between join it, and the last step closes it.
        Invoke<void()>(*copier, "PasteFirst");
        EXPECT_TRUE(undo.IsInTransaction());
        Invoke<void()>(*copier, "PasteLast");
        EXPECT_FALSE(undo.IsInTransaction());
        // Compared with the count from before the paste, so the two steps must add one entry
        // together.
        EXPECT_EQ(undo.GetTransactionCount(), before + 1) << c.attributes;
        EXPECT_EQ(undo.GetTransactionName(undo.GetCurrentIndex()), c.name);
    }
}

TEST_F(ParamCopierTest, DataBlocksUpToTheLimit)
{
    // Marks blocks 0 and 1 as data before the build. Block 2 stays a value block for the last
    // check.
    store[310].data = true;
    store[311].data = true;
    store[313].data = true;
    store[314].data = true;
    ParamCopier* copier = Build("is_data=\"1\" not-empty=\"1\"", "Dest4");
    ASSERT_NE(copier, nullptr);
    // 1280 bytes is the longest content of one parameter that is still copied; the same copy with
    // 1281 is refused below.
    store[310].bytes = std::string(1280, 'x');
    store[311].bytes = "ab";
    Invoke<void(int)>(*copier, "CopyAtIndex", 0);
    // One block of two data parameters, each counted once whatever its length.
    EXPECT_EQ(copier->GetNbCopied(), 2);
    Invoke<void(int)>(*copier, "PasteAtIndex", 1);
    EXPECT_EQ(store[313].bytes, store[310].bytes);
    EXPECT_EQ(store[314].bytes, "ab");
    store[310].bytes = std::string(1281, 'y');
    // Called directly and not through the slot, because the slot returns nothing and the refusal
    // is seen in the result.
    EXPECT_FALSE(copier->CopyAtIndex(0, false, true));
    EXPECT_FALSE(copier->CopyAtIndex(2, false, true));  // a value parameter in data mode
}

TEST_F(ParamCopierTest, WrongNumberOfParametersFailsTheBuild)
{
    EXPECT_FALSE(BuildStore("", "<param_copier title=\"Cp\" selectors_count=\"3\"><multiple_params param=\"S0\"/>"
                                "</param_copier>"));
    // The number in the message is that of the parameters given, here one, too few for three
    // selectors.
    EXPECT_NE(Error().find("[ParamCopier] invalid number of parameters :1"), std::string::npos) << Error();
}

// ------------------------------------------------------------------ copy selector

class CopySelectorTest : public StoreFixture
{
protected:
    // Ids: 400 is the copy index, 401 to 403 the selections and 404 to 406 the links of icons 1 to
    // 3. Item 0 of the index means no icon, so icon i stands at i / 3.
    void SetUp() override
    {
        StoreFixture::SetUp();
        store.Add(400, "CopyIdx").items = {"0", "1", "2", "3"};
        for (int i = 1; i <= 3; ++i) {
            store.Add(400 + i, "Sel" + std::to_string(i));
            store.Add(403 + i, "Link" + std::to_string(i));
        }
        builder->GetShared().mUndoSystem = &undo;
        store.undo = &undo;
    }
    // Parameters come in the order index, selections, links: one plus two per component, seven for
    // three icons. An argument replaces the whole default set of attributes, so a caller that
    // passes one also loses the texts and show-on-copy.
    CopySelector* Build(const std::string& attributes = "transaction_name=\"Copy to @\" show-on-copy=\"1\" "
                                                        "copy-text=\"Copy\" copied-text=\"Copied\" paste-text=\"Paste\"")
    {
        const bool ok = BuildStore(
            "<testicon title=\"I1\" index=\"1\"/><testicon title=\"I2\" index=\"2\"/><testicon title=\"I3\" "
            "index=\"3\"/>",
            "<copyselector title=\"CS\" nb-components=\"3\" " + attributes +
                "><multiple_params param=\"CopyIdx\"/><multiple_params param=\"Sel1\"/><multiple_params "
                "param=\"Sel2\"/><multiple_params param=\"Sel3\"/><multiple_params param=\"Link1\"/>"
                "<multiple_params param=\"Link2\"/><multiple_params param=\"Link3\"/><component name=\"I1\"/>"
                "<component name=\"I2\"/><component name=\"I3\"/></copyselector>");
        EXPECT_TRUE(ok) << Error();
        return Action<CopySelector>("CS");
    }
    TestIcon* Icon(int i) { return dynamic_cast<TestIcon*>(Comp("I" + std::to_string(i))); }
    std::vector<float> Selection() { return {store[401].value, store[402].value, store[403].value}; }
    int64_t now = 1'000'000'000'000;
    UndoSystem undo{{}, [this] { return now += 1'000'000'000; }};
};

TEST_F(CopySelectorTest, TwoClicksCopyThenPasteInOneTransaction)
{
    CopySelector* cs = Build();
    ASSERT_NE(cs, nullptr);
    std::vector<std::string> journal;
    RecordingSlots slots("", &journal);
    // Both signals end in the same slot and look alike in the journal, so the test tells them
    // apart by the click after which an entry appears.
    Korvane::JuceKorvaneLib::SignalConnector(cs, &slots).Connect("TrigCopy", "Void");
    Korvane::JuceKorvaneLib::SignalConnector(cs, &slots).Connect("TrigPaste", "Void");

    // The first click chooses the source. It sets the index to 2 / 3, selects icon 2, turns the
    // other icons to paste mode and flashes the clicked one.
    cs->onSmartComponentClicked(Icon(2));
    EXPECT_EQ(journal, std::vector<std::string>{"Void()"});
    EXPECT_EQ(cs->GetState(), 1);
    EXPECT_FLOAT_EQ(store[400].value, 2.0f / 3.0f);
    EXPECT_EQ(Selection(), (std::vector<float>{0.0f, 1.0f, 0.0f}));
    EXPECT_TRUE(Icon(1)->pasteMode);
    EXPECT_EQ(Icon(2)->GetText(), "Copied");
    EXPECT_EQ(Icon(3)->GetText(), "Paste");
    EXPECT_EQ(Icon(2)->highlights, 1);

    // The second click chooses the destination and opens the transaction. It stays open because
    // the writes of the paste come from elsewhere, until PasteDone reports them finished.
    cs->onSmartComponentClicked(Icon(3));
    EXPECT_EQ(journal.size(), 2u);
    EXPECT_TRUE(cs->IsTransactionOpen());
    EXPECT_TRUE(undo.IsInTransaction());
    // Taken while the transaction is open, which is not counted yet; it gets the number before + 1
    // when it closes.
    const int before = undo.GetTransactionCount();
    store.Write(403, 0.5f, false);  // an edit of the paste joins the transaction
    // Closes the transaction and then puts the selector back to its start: state 0, index at item
    // 0, selections cleared and the copy text on the icons. The destination flashes now, not at
    // its click.
    Invoke<void()>(*cs, "PasteDone");
    EXPECT_FALSE(undo.IsInTransaction());
    EXPECT_EQ(undo.GetTransactionName(before + 1), "Copy to 3");
    EXPECT_EQ(cs->GetState(), 0);
    EXPECT_EQ(Icon(3)->highlights, 1);
    EXPECT_FALSE(Icon(1)->isVisible());  // hidden again after the paste
    EXPECT_FLOAT_EQ(store[400].value, 0.0f);
    EXPECT_EQ(Selection(), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Icon(2)->GetText(), "Copy");
}

// A second destination clicked before the first paste was reported done
// joins the open transaction; the report then closes it, so later edits are
// not swallowed by a group that nobody ends.
TEST_F(CopySelectorTest, ASecondDestinationJoinsTheOpenTransactionAndPasteDoneClosesIt)
{
    CopySelector* cs = Build();
    ASSERT_NE(cs, nullptr);
    cs->onSmartComponentClicked(Icon(1));
    cs->onSmartComponentClicked(Icon(2));
    store.Write(402, 0.5f, false);
    cs->onSmartComponentClicked(Icon(3));
    EXPECT_TRUE(cs->IsTransactionOpen());
    store.Write(403, 0.5f, false);
    Invoke<void()>(*cs, "PasteDone");
    EXPECT_FALSE(cs->IsTransactionOpen());
    EXPECT_FALSE(undo.IsInTransaction());
    // Both pastes are the one step named after the first destination.
    std::vector<std::string> groups;
    // Transaction numbers start at 1. Other steps may be in the list as well, so just the names
    // that begin with "Copy to" are gathered.
    for (int i = 1; i <= undo.GetTransactionCount(); ++i)
        if (undo.GetTransactionName(i).rfind("Copy to", 0) == 0)
            groups.push_back(undo.GetTransactionName(i));
    // Icon 1 was the source and icon 2 the first destination; the later click on icon 3 neither
    // renames the step nor adds another.
    EXPECT_EQ(groups, std::vector<std::string>{"Copy to 2"});
}

TEST_F(CopySelectorTest, LinkedIconsAreSelectedAndFlashTogether)
{
    CopySelector* cs = Build("reset-to-first-index=\"0\"");
    ASSERT_NE(cs, nullptr);
    // Switches on the links of icons 1 and 3, leaving icon 2 alone, so that a linked icon can be
    // told from an unlinked one.
    store.Automate(404, 1.0f);
    store.Automate(406, 1.0f);
    EXPECT_EQ(cs->GetLinkBits(), (std::vector<bool>{true, false, true}));
    cs->onSmartComponentClicked(Icon(2));
    // One click on icon 3 selects icon 1 too, through the link, and both flash when the paste is
    // done.
    cs->onSmartComponentClicked(Icon(3));
    EXPECT_EQ(Selection(), (std::vector<float>{1.0f, 0.0f, 1.0f}));
    Invoke<void()>(*cs, "PasteDone");
    EXPECT_EQ(Icon(1)->highlights, 1);
    EXPECT_EQ(Icon(3)->highlights, 1);
    // Icon 3 gives 3 / 3 = 1.0. With the default attributes the index went back to 0 at this
    // point.
    EXPECT_FLOAT_EQ(store[400].value, 1.0f);  // the destination index stays
    EXPECT_EQ(Icon(2)->GetText(), "");        // no texts declared
}

TEST_F(CopySelectorTest, PasteDoneBeforeAnyClickReturnsToIdle)
{
    CopySelector* cs = Build();
    ASSERT_NE(cs, nullptr);
    // Without a click there is no source, no destination and no open transaction; the call must
    // cope with that and flash nothing.
    Invoke<void()>(*cs, "PasteDone");
    EXPECT_EQ(cs->GetState(), 0);
    EXPECT_EQ(Icon(1)->highlights + Icon(2)->highlights + Icon(3)->highlights, 0);
}

TEST_F(CopySelectorTest, DeclarationErrors)
{
    struct Case
    {
        std::string body;
        std::string error;
    };
    // The description has one component, so an icon index must be 1. At most three parameters fit
    // it: the index, one selection and one link. The last case gives four.
    const Case cases[] = {
        {"<multiple_params param=\"CopyIdx\"/><component name=\"Nope\"/>",
         "[Copy Selector] Component Nope does not exist."},
        {"<multiple_params param=\"CopyIdx\"/><component name=\"Plain\"/>",
         "[Copy Selector] Component Plain is not an CopyIcon."},
        {"<multiple_params param=\"CopyIdx\"/><component/>", "[Copy Selector] A component has no name attribute."},
        {"<multiple_params param=\"CopyIdx\"/><component name=\"Far\"/>",
         "[Copy Selector] Component Far has the index 5 outside 1 .. 1."},
        {"<multiple_params param=\"CopyIdx\"/><multiple_params param=\"Sel1\"/><multiple_params param=\"Sel2\"/>"
         "<multiple_params param=\"Sel3\"/>",
         "4 parameters for 1 components (at most 3)."},
    };
    for (const Case& c : cases) {
        SetUp();
        // "Plain" exists but is not an icon, and "Far" is an icon with an index beyond the
        // component count; the bodies refer to both by name.
        EXPECT_FALSE(BuildStore("<testview title=\"Plain\" params=\"Sel1\"/><testicon title=\"Far\" index=\"5\"/>",
                                "<copyselector title=\"CS\" nb-components=\"1\">" + c.body + "</copyselector>"))
            << c.body;
        EXPECT_NE(Error().find(c.error), std::string::npos) << Error();
    }
}

}  // namespace
}  // namespace BlocksTest
