// Linked parameter views, the view-linked group and the linked-component
// parameter dispatcher, built from descriptions and driven through the
// parameters and their slots.
#include <gmock/gmock.h>

#include "LinkingTestSupport.h"
#include "jucekorvanelib/actions/LinkedCompParamDispatcher.h"
#include "jucekorvanelib/actions/LinkedParamViews.h"
#include "jucekorvanelib/actions/ViewLinkedGroup.h"
#include "jucekorvanelib/Utils/IUndoSystem.h"

namespace LinkTest {
namespace {

// Joins one element per name in the given order. That order sets the 0-based indexes that
// Parameter_NotifyIdx, ChangeGroupValue and rst-on-unlink count by, so in Params({"A", "B", "C"})
// index 2 is C.
std::string Params(std::initializer_list<const char*> names)
{
    std::string out;
    for (const char* n : names)
        out += std::string(R"(<multiple_params param=")") + n + R"("/>)";
    return out;
}

// An undo history that records only the order of its transactions.
class OrderUndo : public Korvane::JuceKorvaneLib::IUndoSystem
{
public:
    void AddLambdaChange(std::function<bool()>, std::function<bool()>, const std::string&) override {}
    bool IsEnabled() const override { return true; }
    void SetEnabled(bool) override {}
    int GetCurrentIndex() const override { return 0; }
    int GetTransactionCount() const override { return 0; }
    std::string GetTransactionName(int) const override { return {}; }
    void Undo() override {}
    bool CanUndo() const override { return false; }
    void Redo() override {}
    bool CanRedo() const override { return false; }
    bool IsBusy() const override { return false; }
    void Clear() override {}
    void GoTo(int) override {}
    void BeginTransaction(const std::string&, bool) override {}
    void EndTransaction(bool) override {}
    void SetNextTransactionName(const std::string&) override {}
    void OpenTransaction() override {}
    void TouchLastChange() override {}
    bool IsInTransaction() const override { return false; }
    bool HasPendingName() const override { return false; }
    bool WouldOpenNewTransaction() const override { return false; }
    // The one override that leaves a trace. Each call adds an entry, so a test can check how often
    // the order was set as well as its value.
    void SetTransactionOrder(bool reverse) override { orders.push_back(reverse); }
    std::vector<bool> orders;
};

// A test calls Link() before it uses link or Values(), because the hub throws for a parameter name
// that was never added.
class ViewLinkedTest : public LinkFixture
{
protected:
    // Builds one view_linked element over A, B and C with extra attributes.
    void Link(float a, float b, float c, const std::string& attributes)
    {
        // The defaults 0.1, 0.2 and 0.3 differ, so a reset shows up as three distinct values and
        // cannot be mistaken for a value carried over the link.
        hub.Add("A", a, {}, 0.1f);
        hub.Add("B", b, {}, 0.2f);
        hub.Add("C", c, {}, 0.3f);
        ASSERT_TRUE(BuildLinked("", R"(<view_linked title="vl" )" + attributes + ">" + Params({"A", "B", "C"}) +
                                        "</view_linked>"))
            << Message();
        // The result goes into the member, not a return value, because the ASSERT macros can be
        // used only in functions that return void.
        link = Action<ViewLinked>("vl");
        ASSERT_NE(link, nullptr);
    }
    // In list order A, B, C. The vectors are compared exactly, so a carried value has to arrive
    // bit for bit.
    std::vector<float> Values() { return {hub.Value("A"), hub.Value("B"), hub.Value("C")}; }
    ViewLinked* link = nullptr;
};

TEST_F(ViewLinkedTest, NotifiedCarriesTheValueToTheEntriesThatTakePart)
{
    Link(0.1f, 0.1f, 0.1f, "");
    // The middle entry leads here, which shows that both the entry before it and the one after it
    // follow.
    hub.SetFromOutside("B", 0.4f);
    EXPECT_EQ(Values(), (std::vector<float>{0.4f, 0.4f, 0.4f}));

    // Entry 2 leaves the link: it neither follows nor leads.
    ASSERT_TRUE(Invoke<void(int, int)>(*link, "Parameter_NotifyIdx", 2, 0));
    // B goes along to 0.6 while C keeps the 0.4 it had from the first move; then C goes to 0.9
    // alone.
    hub.SetFromOutside("A", 0.6f);
    hub.SetFromOutside("C", 0.9f);
    EXPECT_EQ(Values(), (std::vector<float>{0.6f, 0.6f, 0.9f}));
}

// One move of B, with A, B and C starting at start[0] to start[2] and expected to end at the
// values of expected.
struct IncreasingCase
{
    const char* mode;
    std::vector<float> start;
    float moveB;
    std::vector<float> expected;
};

// B sits between two neighbours, so one move can collide on either side. At 0.9 it passes C (0.8),
// which is raised to 0.9; at 0.1 it passes A (0.2), which is lowered to 0.1; at 0.6 it stays
// between them and neither moves.
TEST_F(ViewLinkedTest, IncreasingModesKeepTheListInOrder)
{
    const IncreasingCase cases[] = {
        {"increasing", {0.2f, 0.5f, 0.8f}, 0.9f, {0.2f, 0.9f, 0.9f}},
        {"increasing", {0.2f, 0.5f, 0.8f}, 0.1f, {0.1f, 0.1f, 0.8f}},
        {"increasing", {0.2f, 0.5f, 0.8f}, 0.6f, {0.2f, 0.6f, 0.8f}},
    };
    for (const IncreasingCase& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " to " + std::to_string(c.moveB));
        // Link() adds A, B and C again for each case, so the hub has to be empty and the title vl
        // free.
        NewBuilderForCase();
        Link(c.start[0], c.start[1], c.start[2], std::string("mode=\"") + c.mode + "\"");
        hub.SetFromOutside("B", c.moveB);
        EXPECT_EQ(Values(), c.expected);
    }
}

TEST_F(ViewLinkedTest, DiscreteIncreasingComparesIndexes)
{
    // Four and eight values make equal indexes lie at different positions: index 2 is 2 / 4 = 0.5
    // in the first and 2 / 8 = 0.25 in the second. Comparing raw values instead would give other
    // results.
    hub.Add("Four", 0.0f, {"0", "1", "2", "3"});
    hub.Add("Eight", 0.0f, {"0", "1", "2", "3", "4", "5", "6", "7"});
    ASSERT_TRUE(BuildLinked("", R"(<view_linked title="vl" mode="discrete-increasing">)" + Params({"Four", "Eight"}) +
                                    "</view_linked>"))
        << Message();
    hub.SetFromOutside("Four", 0.5f);  // index 2
    // Eight was at index 0, below the index 2 of Four, so it is raised to index 2, written as 2 /
    // 8.
    EXPECT_FLOAT_EQ(hub.Value("Eight"), 0.25f);
    hub.SetFromOutside("Eight", 0.0f);  // index 0 lowers the first to 0 / 4
    EXPECT_FLOAT_EQ(hub.Value("Four"), 0.0f);
}

// A follower set to k / n reads back as index k, as its widget shows it, also
// where k / n in single precision lies a hair below the step (0.7f of ten
// values): switching the link on then leaves the leader at its own index.
TEST_F(ViewLinkedTest, DiscreteIncreasingReadsTheIndexesTheParametersReport)
{
    struct Case
    {
        int values;
        int index;
    };
    // The pair 6 and 5 covers the top of the range, where the leader is 5 / 5 = 1.0 and still has
    // to read as index 5, the last one.
    for (const Case& c : {Case{10, 7}, Case{6, 5}, Case{10, 3}}) {
        SCOPED_TRACE(std::to_string(c.index) + " of " + std::to_string(c.values));
        NewBuilderForCase();
        std::vector<std::string> items;
        for (int i = 0; i < c.values; ++i)
            items.push_back(std::to_string(i));
        // Both values stand for the same index in two scalings. For index 7 of ten the leader is 7
        // / 9 = 0.778 and the follower 7 / 10 = 0.7; times ten that is 7.78 and 7, both within
        // step 7.
        const float leader = static_cast<float>(c.index) / static_cast<float>(c.values - 1);
        const float follower = static_cast<float>(c.index) / static_cast<float>(c.values);
        hub.Add("A", leader, items);
        hub.Add("B", follower, items);
        ASSERT_TRUE(BuildLinked("", R"(<view_linked title="vl" mode="discrete-increasing" start-as-unlinked="1">)" +
                                        Params({"A", "B"}) + "</view_linked>"))
            << Message();
        // This local hides the fixture's member of the same name, which stays null here because
        // Link() is not called.
        auto* link = Action<ViewLinked>("vl");
        ASSERT_NE(link, nullptr);
        // The link starts switched off so that building leaves both values alone; this call is
        // then the first moment at which the indexes are compared.
        ASSERT_TRUE(Invoke<void(int)>(*link, "ToggleLinkedViewActive", 1));
        EXPECT_FLOAT_EQ(hub.Value("A"), leader);
        EXPECT_FLOAT_EQ(hub.Value("B"), follower);
        // A step down of the follower still lowers the leader.
        hub.SetFromOutside("B", static_cast<float>(c.index - 1) / static_cast<float>(c.values));
        // The leader is rewritten in the follower's scaling: from 7 / 9 it goes to 6 / 10 = 0.6,
        // not to 6 / 9.
        EXPECT_FLOAT_EQ(hub.Value("A"), static_cast<float>(c.index - 1) / static_cast<float>(c.values));
    }
}

TEST_F(ViewLinkedTest, AffinityWhenTheLinkIsSwitchedOn)
{
    struct Case
    {
        const char* affinity;
        std::vector<float> expected;
    };
    // From 0.5, 0.2 and 0.7, min brings all three to 0.2 and max to 0.7, while reset returns each
    // to its own default from Link() and so leaves them different.
    const Case cases[] = {{"min", {0.2f, 0.2f, 0.2f}}, {"max", {0.7f, 0.7f, 0.7f}}, {"reset", {0.1f, 0.2f, 0.3f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.affinity);
        NewBuilderForCase();
        Link(0.5f, 0.2f, 0.7f, std::string(R"(start-as-unlinked="1" link-affinity=")") + c.affinity + "\"");
        EXPECT_FALSE(link->IsLinked());
        // A already has this value, but the hub notifies without comparing, so the link does get a
        // change that it could carry.
        hub.SetFromOutside("A", 0.5f);  // unlinked: nothing carried
        EXPECT_EQ(Values(), (std::vector<float>{0.5f, 0.2f, 0.7f}));
        ASSERT_TRUE(Invoke<void(int)>(*link, "ToggleLinkedViewActive", 1));
        EXPECT_EQ(Values(), c.expected);
    }
}

TEST_F(ViewLinkedTest, SwitchingOffResetsTheListedParameters)
{
    // Indexes 0 and 2 name A and C, which fall back to their defaults 0.1 and 0.3; B is not listed
    // and keeps 0.5.
    Link(0.5f, 0.5f, 0.5f, R"(rst-on-unlink="0;2")");
    Invoke<void(int)>(*link, "ToggleLinkedViewActive", 0);
    EXPECT_EQ(Values(), (std::vector<float>{0.1f, 0.5f, 0.3f}));
    // The list of indexes is held as one flag per parameter, so "0;2" over three parameters reads
    // 1, 0, 1.
    EXPECT_EQ(link->GetResetOnUnlink(), (std::vector<uint8_t>{1, 0, 1}));
}

TEST_F(ViewLinkedTest, IgnoreConditionSuspendsUpdatesAndSwitchesAreSignalled)
{
    // Updates are suspended when CheckLink is called with index 3 and value 1, and resume when it
    // is called with index 3 and another value.
    Link(0.1f, 0.1f, 0.1f, R"(ignore-updates-condition="1" idx="3")");
    auto* rec = new RecordingSlots;
    // The recorder is made by the test and not by the builder, so the test has to free it.
    std::unique_ptr<RecordingSlots> owner(rec);
    SignalConnector(link, rec).Connect("IsLinkedAlready", "Int");

    Invoke<void(int, int)>(*link, "CheckLink", 2, 1);  // another index: nothing
    hub.SetFromOutside("A", 0.3f);
    EXPECT_FLOAT_EQ(hub.Value("B"), 0.3f);
    Invoke<void(int, int)>(*link, "CheckLink", 3, 1);
    hub.SetFromOutside("A", 0.6f);
    // B still holds the 0.3 from before the suspension, although A is at 0.6.
    EXPECT_FLOAT_EQ(hub.Value("B"), 0.3f);
    Invoke<void(int, int)>(*link, "CheckLink", 3, 0);
    hub.SetFromOutside("A", 0.7f);
    EXPECT_FLOAT_EQ(hub.Value("B"), 0.7f);

    // The link starts switched on, so the first call switches it off, the second changes nothing
    // and the third switches it on again: two signals for three calls.
    Invoke<void(int)>(*link, "ToggleLinkedViewActive", 0);
    Invoke<void(int)>(*link, "ToggleLinkedViewActive", 0);  // no switch: no signal
    Invoke<void(int)>(*link, "ToggleLinkedViewActive", 1);
    // Switching off and switching on give the same argument, so a receiver cannot read the new
    // state from it.
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"Int(3)", "Int(3)"}));
}

TEST_F(ViewLinkedTest, NothingIsCarriedDuringAPresetLoad)
{
    Link(0.1f, 0.1f, 0.1f, "");
    // The fixture hands this preset manager to the builder's shared data, so the flag takes effect
    // without building again.
    presets.loading = true;
    hub.SetFromOutside("A", 0.9f);
    EXPECT_EQ(Values(), (std::vector<float>{0.9f, 0.1f, 0.1f}));
    presets.loading = false;
    // Nothing is made up for when loading ends; it takes this next change to bring B and C from
    // 0.1 to 0.8.
    hub.SetFromOutside("A", 0.8f);
    EXPECT_EQ(Values(), (std::vector<float>{0.8f, 0.8f, 0.8f}));
}

TEST_F(ViewLinkedTest, ControlledLinkFollowsItsControlParameter)
{
    hub.Add("A", 0.1f);
    hub.Add("B", 0.1f);
    // At 1.0 the control parameter has the link switched on from the start, which the first move
    // of A relies on.
    hub.Add("Link", 1.0f);
    OrderUndo undo;
    // Set before the build so that the action finds the history there. The shared data keeps a
    // plain pointer to this local.
    builder->GetShared().mUndoSystem = &undo;
    ASSERT_TRUE(BuildLinked("", R"(<view_linked_controlled title="vl" param="Link">)" + Params({"A", "B"}) +
                                    "</view_linked_controlled>"))
        << Message();
    auto* controlled = Action<ViewLinkedControlled>("vl");
    ASSERT_NE(controlled, nullptr);
    // The control parameter is not one of the linked ones: the list holds A and B but not Link.
    EXPECT_EQ(controlled->GetParamIds(), (std::vector<int32_t>{hub.Id("A"), hub.Id("B")}));
    hub.SetFromOutside("A", 0.4f);
    EXPECT_FLOAT_EQ(hub.Value("B"), 0.4f);
    hub.SetFromOutside("Link", 0.0f);
    EXPECT_FALSE(controlled->IsLinked());
    // The switch's own changes are undone first-to-last.
    EXPECT_EQ(undo.orders, (std::vector<bool>{false}));
    hub.SetFromOutside("A", 0.6f);
    EXPECT_FLOAT_EQ(hub.Value("B"), 0.4f);
    // A small value such as 0.2 already counts as on, not just values from 0.5 upwards.
    hub.SetFromOutside("Link", 0.2f);
    EXPECT_TRUE(controlled->IsLinked());
    EXPECT_FLOAT_EQ(hub.Value("B"), 0.6f);  // brought together when linked again
    builder.reset();  // before the undo history goes
}

TEST_F(ViewLinkedTest, DescriptionErrors)
{
    // Each entry holds only an opening tag; the loop adds the parameters and the closing tag. The
    // second string has to occur word for word in the error, so a message changed in the library
    // has to be changed here too.
    const ErrorCaseList cases = {
        {R"(<view_linked title="vl" mode="decreasing">)", "Unknown mode decreasing for ViewLinked"},
        {R"(<view_linked title="vl" link-affinity="median">)", "Unknown affinity median for ViewLinked"},
        {R"(<view_linked title="vl" mode="discrete-increasing">)",
         "Trying to use the discrete inscreasing mode with non discrete parameters"},
        {R"(<view_linked title="vl" rst-on-unlink="0;3">)", "[ViewLinked] Resettable idx bigger than param list size."},
        {R"(<view_linked title="vl" ignore-updates-condition="0">)",
         "[ViewLinked] vl have ignore-updates-condition attribute set to 1 but no idx is set. "},
        // The controlled variant reads its options the same way.
        {R"(<view_linked_controlled title="vl" param="C" link-affinity="median">)",
         "Unknown affinity median for ViewLinked"},
        {R"(<view_linked_controlled title="vl" param="C" rst-on-unlink="3">)",
         "[ViewLinked] Resettable idx bigger than param list size."},
        {R"(<view_linked_controlled title="vl">)", "ViewLinkedControlled requires a paramId"},
        {R"(<view_linked_controlled title="vl" param="A">)", "ViewLinkedControlled requires a paramId"},
    };
    for (const auto& [open, message] : cases) {
        SCOPED_TRACE(open);
        NewBuilderForCase();
        // Three parameters without items: they are continuous, which the discrete mode refuses,
        // and 3 is the first index past the end of the list.
        hub.Add("A", 0.0f);
        hub.Add("B", 0.0f);
        hub.Add("C", 0.0f);
        // Cuts the name out from behind the bracket up to the first space. In "<view_linked title"
        // the space is at position 12, so 11 characters from position 1 give view_linked for the
        // closing tag.
        const std::string element = open.substr(1, open.find(' ') - 1);
        EXPECT_FALSE(BuildLinked("", open + Params({"A", "B", "C"}) + "</" + element + ">"));
        EXPECT_THAT(Error(), ::testing::HasSubstr(message));
    }
}

// ------------------------------------------------------------------ view-linked group

class ViewLinkedGroupTest : public LinkFixture
{
protected:
    void Group(const std::string& attributes, float a, float b, float c)
    {
        hub.Add("A", a);
        hub.Add("B", b);
        hub.Add("C", c);
        ASSERT_TRUE(BuildLinked("", R"(<view_linked_group title="g" )" + attributes + ">" + Params({"A", "B", "C"}) +
                                        "</view_linked_group>"))
            << Message();
        group = Action<ViewLinkedGroup>("g");
        ASSERT_NE(group, nullptr);
    }
    // Takes the 0-based list index and the group number. Group 0 stands for no group at all.
    void Assign(int index, int g) { ASSERT_TRUE(Invoke<void(int, int)>(*group, "ChangeGroupValue", index, g)); }
    std::vector<float> Values() { return {hub.Value("A"), hub.Value("B"), hub.Value("C")}; }
    void TearDown() override
    {
        // The modifier source is static and outlives the test, so it is cleared here, where it
        // happens even after a failed assertion; otherwise later tests would see a held key.
        ViewLinkedGroup::SetModifierSource(nullptr);
        LinkFixture::TearDown();
    }
    ViewLinkedGroup* group = nullptr;
};

TEST_F(ViewLinkedGroupTest, CopyModeWithinAGroupOnly)
{
    Group("", 0.0f, 0.0f, 0.0f);
    // Sharing group 0 links nothing, so B and C stay at 0.0.
    hub.SetFromOutside("A", 0.2f);  // every parameter starts in group 0
    EXPECT_EQ(Values(), (std::vector<float>{0.2f, 0.0f, 0.0f}));
    Assign(0, 1);
    Assign(1, 1);
    Assign(-1, 1);  // outside the list: nothing
    Assign(3, 1);
    hub.SetFromOutside("A", 0.3f);
    EXPECT_EQ(Values(), (std::vector<float>{0.3f, 0.3f, 0.0f}));
    // C was never assigned to group 1, so it does not lead A and B either.
    hub.SetFromOutside("C", 0.9f);
    EXPECT_EQ(Values(), (std::vector<float>{0.3f, 0.3f, 0.9f}));
}

TEST_F(ViewLinkedGroupTest, OffsetModeKeepsTheDistanceThroughTheLimits)
{
    Group(R"(mode="offset")", 0.5f, 0.9f, 0.0f);
    Assign(0, 1);
    Assign(1, 1);
    // The distance from A to B is 0.4, so B would land on 1.1 and is held at 1.0.
    hub.SetFromOutside("A", 0.7f);
    EXPECT_FLOAT_EQ(hub.Value("B"), 1.0f);
    // B returns to 0.5 + 0.4 = 0.9. Had the distance been taken anew from the limited value (0.3),
    // it would end at 0.8.
    hub.SetFromOutside("A", 0.5f);
    EXPECT_FLOAT_EQ(hub.Value("B"), 0.9f);
}

TEST_F(ViewLinkedGroupTest, SuspendedByAModifierKeyOrTheSlot)
{
    Group(R"(mode="offset" suspend-link="shift")", 0.5f, 0.9f, 0.0f);
    Assign(0, 1);
    Assign(1, 1);
    // Stands in for the keyboard, so that the test does not depend on keys really held.
    ViewLinkedGroup::SetModifierSource([] { return juce::ModifierKeys(juce::ModifierKeys::shiftModifier); });
    hub.SetFromOutside("A", 0.3f);
    EXPECT_FLOAT_EQ(hub.Value("B"), 0.9f);
    // Alt is not the key named in suspend-link, so the group is linked again even though a
    // modifier is held.
    ViewLinkedGroup::SetModifierSource([] { return juce::ModifierKeys(juce::ModifierKeys::altModifier); });
    // A moved while held: the new distance (0.6) is kept from now on.
    hub.SetFromOutside("A", 0.2f);
    // 0.2 plus the new distance 0.6. Sums like this pick up rounding errors, hence the tolerance.
    EXPECT_NEAR(hub.Value("B"), 0.8f, 1e-6);

    ASSERT_TRUE(Invoke<void(int)>(*group, "SuspendLinks", 1));
    hub.SetFromOutside("A", 0.1f);
    EXPECT_NEAR(hub.Value("B"), 0.8f, 1e-6);
    Invoke<void(int)>(*group, "SuspendLinks", 0);
    // A moved to 0.1 during the suspension while B stayed at 0.8, so the distance is now 0.7 and B
    // goes to 0.9.
    hub.SetFromOutside("A", 0.2f);
    EXPECT_NEAR(hub.Value("B"), 0.9f, 1e-6);
}

// ------------------------------------------------------------------ linked component dispatcher

class LinkedDispatcherTest : public LinkFixture
{
protected:
    void Make(const std::string& attributes, std::vector<float> values)
    {
        // Parameter names count from 1 while Status() counts from 0, so index 0 is Lvl1_amt.
        for (std::size_t i = 0; i < values.size(); ++i)
            hub.Add("Lvl" + std::to_string(i + 1) + "_amt", values[i]);
        ASSERT_TRUE(BuildLinked(R"(<testrecorder title="rec"/>)",
                                R"(<linkedcompparamdispatcher title="d" param_prefix="Lvl" param_suffix="_amt"
                                   params_count=")" + std::to_string(values.size()) + "\" " + attributes + "/>"))
            << Message();
        d = Action<LinkedComponentParamDispatcher>("d");
        ASSERT_NE(d, nullptr);
    }
    // Going by these tests, status 3 makes a member the master, 1 links it as a follower and 0
    // releases it.
    void Status(int index, int status)
    {
        ASSERT_TRUE(Invoke<void(int, int)>(*d, "LinkedComponentParamDispatcherStatus", index, status));
    }
    // The dispatcher learns of a move through its slot, so the helper sets the parameter first and
    // then reports the same value. Lvl1_amt has to be the master already.
    void Master(float value)
    {
        hub.SetFromOutside("Lvl1_amt", value);
        ASSERT_TRUE(Invoke<void(int, float)>(*d, "lcpdParamChanged", hub.Id("Lvl1_amt"), value));
    }
    LinkedComponentParamDispatcher* d = nullptr;
};

TEST_F(LinkedDispatcherTest, KeepDiffKeepsTheDistanceAndClamps)
{
    // The distance is 0.2, so the master at 0.8 puts the follower at 0.6; at 0.1 it would be -0.1
    // and is held at 0.0.
    Make(R"(keep_diff="1")", {0.7f, 0.5f});
    Status(0, 3);
    Status(1, 1);
    Master(0.8f);
    EXPECT_FLOAT_EQ(hub.Value("Lvl2_amt"), 0.6f);
    Master(0.1f);
    EXPECT_FLOAT_EQ(hub.Value("Lvl2_amt"), 0.0f);
}

TEST_F(LinkedDispatcherTest, RelativeMovesLoseTheClampedPart)
{
    Make("", {0.5f, 0.95f, 0.2f});
    Status(0, 3);
    Status(1, 1);
    Status(1, 1);  // linked twice: the first difference stays
    // The master's step of 0.1 would take the follower from 0.95 to 1.05, and it stops at 1.0.
    Master(0.6f);
    EXPECT_FLOAT_EQ(hub.Value("Lvl2_amt"), 1.0f);
    // The step back is applied to the limited value: 1.0 - 0.1 = 0.9, not the 0.95 it started
    // from. With keep_diff it would return to 0.95.
    Master(0.5f);
    EXPECT_FLOAT_EQ(hub.Value("Lvl2_amt"), 0.9f);
    EXPECT_FLOAT_EQ(hub.Value("Lvl3_amt"), 0.2f);  // never linked
    Status(1, 0);
    Master(0.3f);
    EXPECT_FLOAT_EQ(hub.Value("Lvl2_amt"), 0.9f);
    // Statuses outside the family or unknown change nothing.
    Status(7, 1);
    Status(-1, 3);
    Status(2, 2);
    // Releasing the only follower emptied the differences, and the three calls above added none.
    EXPECT_EQ(d->GetParamDiffs().size(), 0u);
    EXPECT_EQ(d->GetMasterParamId(), hub.Id("Lvl1_amt"));
}

TEST_F(LinkedDispatcherTest, AbsoluteLinkAndSignalMode)
{
    // With an absolute link the followers are to take the master's own value. Lvl3_amt is already
    // at 0.4, so a move to 0.4 concerns Lvl2_amt alone.
    Make(R"(absolute_link="1" update-mode="signal")", {0.5f, 0.3f, 0.4f});
    ASSERT_TRUE(SignalConnector(d, Recorder()).Connect("lcpd_updateparam", "IntFloat"));
    Status(0, 3);
    Status(1, 1);
    Status(2, 1);
    Master(0.4f);
    // Signal mode sets nothing and signals only the members that differ.
    EXPECT_FLOAT_EQ(hub.Value("Lvl2_amt"), 0.3f);
    EXPECT_EQ(Recorder()->calls, (std::vector<std::string>{"IntFloat(" + std::to_string(hub.Id("Lvl2_amt")) + ",0.4)"}));
    // Another id than the master's is ignored.
    Invoke<void(int, float)>(*d, "lcpdParamChanged", hub.Id("Lvl2_amt"), 0.9f);
    EXPECT_EQ(Recorder()->calls.size(), 1u);
}

TEST_F(LinkedDispatcherTest, AFollowerMovedElsewhereKeepsItsNewDistance)
{
    Make(R"(keep_diff="1")", {0.5f, 0.5f});
    Status(0, 3);
    Status(1, 1);
    hub.SetFromOutside("Lvl2_amt", 0.2f);  // difference now 0.3
    // The difference was 0 when the two were linked; the outside move made it 0.5 - 0.2 = 0.3, so
    // the follower goes to 0.6 - 0.3 = 0.3.
    Master(0.6f);
    EXPECT_FLOAT_EQ(hub.Value("Lvl2_amt"), 0.3f);
}

TEST_F(LinkedDispatcherTest, CreationEdgesAndErrors)
{
    // A count of zero is a valid, empty family: no parameter is looked up, so the prefix need not
    // match one.
    ASSERT_TRUE(BuildLinked("", R"(<linkedcompparamdispatcher title="d" param_prefix="X" params_count="0"/>)"))
        << Message();
    EXPECT_EQ(Action<LinkedComponentParamDispatcher>("d")->GetFamilySize(), 0u);

    const ErrorCaseList cases = {
        {R"(<linkedcompparamdispatcher title="d" params_count="1"/>)",
         "[LINKED COMPONENT PARAM DISPATCHER] Missing attribute param_prefix"},
        {R"(<linkedcompparamdispatcher title="d" param_prefix="X"/>)",
         "[LINKED COMPONENT PARAM DISPATCHER] Missing attribute params_count"},
        {R"(<linkedcompparamdispatcher title="d" param_prefix="X" params_count="2"/>)",
         " Parameter name \"X2\" not found for component "},
    };
    for (const auto& [actions, message] : cases) {
        SCOPED_TRACE(actions);
        NewBuilderForCase();
        // X1 is the only member present, so a family of two fails at its second name. Without a
        // suffix that name is just X2.
        hub.Add("X1", 0.0f);
        EXPECT_FALSE(BuildLinked("", actions));
        EXPECT_THAT(Error(), ::testing::HasSubstr(message));
    }
}

}  // namespace
}  // namespace LinkTest
