// The multi-preset loader: building its rows, groups from preset names, the
// current group and its signals, loading and renaming by group, the group
// menu, stepping, the modified marker, reset and the shared popups.
#include <stdexcept>

#include "jucekorvanelib/Preset/PresetMultiLoaderComponent.h"
#include "PresetLoaderTestSupport.h"
#include "RecordingMessagePopup.h"
#include "RecordingSavePopup.h"
#include "PresetTestSupport.h"
#include "basictools/CException.h"

namespace LoaderTest {
namespace {

// A button of the loader's rows: only its toggle state.
class PlainButton : public ButtonBase
{
public:
    using ButtonBase::ButtonBase;
    bool GetToggleState() const override { return mOn; }
    void SetToggleState(bool on) override { mOn = on; }

private:
    // Plain storage: setting the state sends no notification, so a test can prepare toggles
    // without triggering the component. It reads them when something else, such as a click or a
    // slot call, makes it look.
    bool mOn = false;
};

// Which optional children every row gets.
struct Rows
{
    int count = 3;
    // Decides how groups are formed. With selectors, rows with equal part names share a group in a
    // multi; without them every row gets its own group, even if the names are equal.
    bool selectors = true;
    bool singleButtons = false;
    bool steppers = false;
    bool resets = false;
    bool saves = false;
    // Passed to each row's loader: stepping past either end of the preset list then wraps round
    // instead of staying put.
    bool circular = false;
};

// Fixture that holds one multi loader, its rows and the shared popups. A test normally calls
// SetParts, then Build, acts through clicks or slots, and compares the manager's data, the drawn
// texts and the recorded signals.
class MultiLoaderTest : public LoaderFixture
{
protected:
    MultiLoaderTest()
    {
        // Several tests search the log for exact messages, so the gui category is opened down to
        // debug level before any component exists.
        CLog::GetInstance().SetCategoryLevel("gui", kLogDebug);
        mSave = std::make_unique<RecordingSavePopup>("PresetSavePopup");
        mPopup = std::make_unique<RecordingMessagePopup>("MessagePopup");
        // The component finds its popups by these registered names while it is being built, so
        // registration has to come before Build. The registry gets a raw pointer; the fixture
        // keeps ownership.
        DeclarativeUI::SShared::Register("PresetSavePopup", mSave.get());
        DeclarativeUI::SShared::Register("MessagePopup", mPopup.get());
    }
    ~MultiLoaderTest() override
    {
        // The component goes first, while the popups are still registered and the rows still
        // alive. The popups themselves are members and are freed after this body, when their names
        // are already unregistered.
        mMulti.reset();
        DeclarativeUI::SShared::Unregister("PresetSavePopup");
        DeclarativeUI::SShared::Unregister("MessagePopup");
    }

    // The current preset: a multi of our own product with these part names.
    void SetParts(const std::vector<std::string>& names, int32_t mode = 1)
    {
        // Edits the manager's preset in place and sends no message. A component that is already
        // built notices the change only once kMessageCurrentPresetChanged is sent.
        PresetData& current = mManager->GetCurrentPreset();
        // A mode of 1 makes the preset a multi; the tests pass 0 for a single preset, where all
        // rows fall into group 0.
        current.mId = Id("Multi", mode);
        current.mChildren.clear();
        for (const auto& n : names)
            current.mChildren.push_back(Id(n));
    }

    // Creates a child in the current row. Ownership goes to mChildren and the returned raw pointer
    // stays valid until Unbuild clears that list, so mRow must exist before the call.
    template <class T>
    T* Add(const std::string& name)
    {
        auto child = std::make_unique<T>(name);
        T* raw = child.get();
        mRow->addAndMakeVisible(*raw);
        mChildren.push_back(std::move(child));
        return raw;
    }

    // Builds the component as the UI builder would: children, then the two hooks.
    void Build(const Rows& rows, const std::string& resetName = {})
    {
        PresetMultiLoaderComponent::Settings settings;
        settings.nbChild = rows.count;
        settings.singleType = "voice";
        settings.resetPresetName = resetName;
        // The component is created empty and finds its rows later by name, which is why all
        // children are added before the hooks at the end run.
        mMulti = std::make_unique<PresetMultiLoaderComponent>("Multi", mManager.get(), settings, 0);
        mRow = std::make_unique<DeclarativeUI::SmartComponent>("Row");  // children sit one level down
        mMulti->addAndMakeVisible(*mRow);
        for (int n = 1; n <= rows.count; ++n)
        {
            // Component names count from 1 while rows, groups and signal arguments count from 0,
            // so row 0 owns the children whose names end in 1.
            const std::string k = std::to_string(n);
            PresetLoaderComponent::Settings ls;
            ls.circular = rows.circular;
            auto loader = std::make_unique<PresetLoaderComponent>("PresetMultiLoader_Preset_Single" + k, mManager.get(), ls);
            // Menus go to the recorder instead of the screen: it keeps the entries shown and
            // replies with the answer the test has set.
            loader->SetMenuRunner(mMenu.Runner());
            mRow->addAndMakeVisible(*loader);
            mLoaders.push_back(loader.get());
            mChildren.push_back(std::move(loader));
            if (rows.selectors)
                mSelectors.push_back(Add<DeclarativeUI::SmartComponent>("PresetMultiLoader_SC_Group" + k));
            if (rows.singleButtons)
                mSingleButtons.push_back(Add<PlainButton>("PresetMultiLoader_Button_Single" + k));
            if (rows.steppers)
            {
                mPrevious.push_back(Add<PlainButton>("PresetMultiLoader_Button_previous" + k));
                mNext.push_back(Add<PlainButton>("PresetMultiLoader_Button_next" + k));
            }
            if (rows.resets)
                mResets.push_back(Add<PlainButton>("PresetMultiLoader_Button_reset" + k));
            if (rows.saves)
                mSaves.push_back(Add<PlainButton>("PresetMultiLoader_Button_save" + k));
        }
        mMulti->SetMenuRunner(mMenu.Runner());
        // Connected before the hooks, because building already emits signals: the group test
        // compares the states recorded during Build itself.
        ConnectSignals();
        // The order of the two hooks matters. The first collects the children and throws if a
        // loader is missing; the second looks up the message popup that reset buttons require, so
        // a missing one is reported there.
        mMulti->UpdateAfterChildrenLoading();
        mMulti->InitAfterAllGUILoaded();
    }

    // Drops the component and its rows, so that the next Build starts afresh.
    void Unbuild()
    {
        // The component is dropped before the rows it refers to. The raw pointer lists are emptied
        // along with mChildren, since their targets are gone. Recorded signals are kept; a test
        // that rebuilds and compares them calls ClearSignals.
        mMulti.reset();
        mChildren.clear();
        for (auto* list : {&mSingleButtons, &mPrevious, &mNext, &mResets, &mSaves})
            list->clear();
        mLoaders.clear();
        mSelectors.clear();
    }

    void ConnectSignals()
    {
        DeclarativeUI::SignalSlotEntry e;
        ASSERT_TRUE(mMulti->GetSignal("Children_State_Changed", e));
        // The entry carries a pointer to the signal inside a boost::any. The cast needs the exact
        // signal type and throws bad_any_cast for any other signature.
        boost::any_cast<boost::signals2::signal<void(int, int)>*>(e.mValue)->connect([this](int i, int s) {
            mStates.emplace_back(i, s);
        });
        ASSERT_TRUE(mMulti->GetSignal("CurrentGroupChanged_PresetName", e));
        boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(e.mValue)
            ->connect([this](const std::string& s) { mNames.push_back(s); });
        ASSERT_TRUE(mMulti->GetSignal("CurrentGroupChanged_Id", e));
        boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(e.mValue)
            ->connect([this](const std::string& s) { mIds.push_back(s); });
        ASSERT_TRUE(mMulti->GetSignal("SingleWasReset", e));
        boost::any_cast<boost::signals2::signal<void(int)>*>(e.mValue)->connect([this](int i) { mResetSignals.push_back(i); });
    }

    // Sig must be the slot's exact signature, including const and reference, because any_cast does
    // not convert between function types. The arguments themselves are deduced and may convert as
    // in a normal call.
    template <class Sig, class... Args>
    void CallSlot(const std::string& name, Args... args)
    {
        DeclarativeUI::SignalSlotEntry e;
        ASSERT_TRUE(mMulti->GetSlot(name, e));
        boost::any_cast<std::function<Sig>>(e.mValue)(args...);
    }

    // Group id of every row, in row order and counted from 0.
    std::vector<int32_t> Groups() const
    {
        std::vector<int32_t> out;
        for (const auto& s : mMulti->GetSingles())
            out.push_back(s.groupId);
        return out;
    }
    // Names stored in the manager's current preset. Compare with LoaderTexts, which gives what the
    // rows display: after a rename the data holds Pad while the row shows Pad*.
    std::vector<std::string> PartNames() const
    {
        std::vector<std::string> out;
        for (const auto& id : mManager->GetCurrentPreset().mChildren)
            out.push_back(id.mName);
        return out;
    }
    std::vector<std::string> LoaderTexts() const
    {
        std::vector<std::string> out;
        for (auto* l : mLoaders)
            out.push_back(l->GetDrawableName());
        return out;
    }
    // Leaves mResetSignals alone; that list fills up over the whole test.
    void ClearSignals()
    {
        mStates.clear();
        mNames.clear();
        mIds.clear();
    }

    MenuRecorder mMenu;
    std::unique_ptr<RecordingSavePopup> mSave;
    std::unique_ptr<RecordingMessagePopup> mPopup;
    std::unique_ptr<PresetMultiLoaderComponent> mMulti;  // destroyed before its children
    // Holds the children without owning them. On teardown mChildren is destroyed before this row,
    // and each JUCE component removes itself from its parent as it goes, so the row is left with
    // no stale children.
    std::unique_ptr<DeclarativeUI::SmartComponent> mRow;
    std::vector<std::unique_ptr<juce::Component>> mChildren;
    // These pointers do not own anything; the objects live in mChildren. Index i is row i in each
    // list that was filled, and a list stays empty if its option in Rows was off.
    std::vector<PresetLoaderComponent*> mLoaders;
    std::vector<DeclarativeUI::SmartComponent*> mSelectors;
    std::vector<ButtonBase*> mSingleButtons, mPrevious, mNext, mResets, mSaves;
    // Row index and state from Children_State_Changed, in order of arrival. State 1 marks a row of
    // the current group, except that a single preset marks just its first row.
    std::vector<std::pair<int, int>> mStates;
    std::vector<std::string> mNames, mIds;
    std::vector<int> mResetSignals;
};

TEST_F(MultiLoaderTest, ItsListenerIsNamedAfterTheComponent)
{
    Build(Rows{});
    EXPECT_EQ(mMulti->GetListenerName(), "Multi_Listener");
}

TEST_F(MultiLoaderTest, GroupsComeFromPresetNames)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> names;
        int32_t mode;
        bool selectors;
        std::vector<int32_t> groups;
        std::vector<std::pair<int, int>> states;
        std::string id;
    };
    // In the second case A, B, A gives groups 0, 1, 0. Group 0 is current, so rows 0 and 2 report
    // 1 and row 1 reports 0. The id signal carries the group number counted from 1, hence the
    // string 1 for group 0.
    const std::vector<Case> cases{
        {"single preset: one group, first row on", {"A", "B", "C"}, 0, true, {0, 0, 0}, {{0, 1}, {1, 0}, {2, 0}}, "1"},
        {"equal names share a group", {"A", "B", "A"}, 1, true, {0, 1, 0}, {{0, 1}, {1, 0}, {2, 1}}, "1"},
        {"no selectors: a group each", {"A", "A", "A"}, 1, false, {0, 1, 2}, {{0, 1}, {1, 0}, {2, 0}}, "1"},
    };
    for (const auto& c : cases)
    {
        SetParts(c.names, c.mode);
        // The states are compared as a whole list, so those left from the previous case have to go
        // before the next Build.
        ClearSignals();
        Rows rows;
        rows.selectors = c.selectors;
        Build(rows);
        EXPECT_EQ(Groups(), c.groups) << c.what;
        EXPECT_EQ(mStates, c.states) << c.what;
        // A fatal check, because calling back on an empty vector is undefined.
        ASSERT_FALSE(mIds.empty()) << c.what;
        EXPECT_EQ(mIds.back(), c.id) << c.what;
        EXPECT_EQ(mNames.back(), c.names[0]) << c.what;
        if (c.selectors) {
            // Selectors show the group counted from 1: group 0 reads 1.
            for (size_t i = 0; i < mSelectors.size(); ++i)
                EXPECT_EQ(mSelectors[i]->GetDrawableName(), std::to_string(c.groups[i] + 1)) << c.what;
        }
        Unbuild();
    }
}

TEST_F(MultiLoaderTest, RowsShowThePartsAndFollowAnEmptyPartList)
{
    SetParts({"A", "B"});
    Rows rows;
    rows.count = 3;
    rows.steppers = true;
    Build(rows);
    // A part list shorter than the rows leaves the extra row with the slot's own preset.
    EXPECT_EQ(LoaderTexts(), (std::vector<std::string>{"A", "B", "Multi"}));
    EXPECT_TRUE(mLoaders[0]->isEnabled());
    EXPECT_TRUE(mNext[0]->isVisible());

    SetParts({}, 0);
    // Changing the part list alone has no effect on the rows; this message makes the component
    // read it again, and with no parts it disables the loader and hides the stepper and selector.
    mManager->SendPresetManagerMessage(IPresetManager::kMessageCurrentPresetChanged);
    EXPECT_FALSE(mLoaders[0]->isEnabled());
    EXPECT_FALSE(mNext[0]->isVisible());
    EXPECT_FALSE(mSelectors[0]->isVisible());
}

TEST_F(MultiLoaderTest, BuildFailures)
{
    SetParts({"A"});
    PresetMultiLoaderComponent::Settings settings;
    settings.nbChild = 2;
    // Built by hand rather than through Build, with two rows announced and one supplied. The
    // loader sits directly on the component here, not in a row, and is still found: the error
    // names the second one.
    PresetMultiLoaderComponent lonely("Multi", mManager.get(), settings, 0);
    PresetLoaderComponent first("PresetMultiLoader_Preset_Single1", mManager.get(), {});
    lonely.addAndMakeVisible(first);
    try
    {
        lonely.UpdateAfterChildrenLoading();
        FAIL() << "the second loader is missing";
    }
    catch (const Korvane::CException& e)
    {
        EXPECT_NE(std::string(e.what()).find("The PresetLoaderComponent has not been defined - "
                                             "PresetMultiLoader_Preset_Single2"),
                  std::string::npos);
    }

    // Shared popups: missing, of the wrong type, required only with reset buttons.
    struct Case
    {
        bool savePopup;
        bool wrongType;
        bool messagePopup;
        bool resets;
        std::string error;  // empty: builds
    };
    const std::vector<Case> cases{
        {false, false, true, false, "Mandatory component PresetSavePopup not found."},
        {true, true, true, false, "Mandatory component PresetSavePopup has wrong type."},
        {true, false, false, false, ""},
        {true, false, false, true,
         "[PresetMultiLoaderComponent] Mandatory component MessagePopup not found. Required if you have Reset "
         "buttons."},
    };
    for (const auto& c : cases)
    {
        // Each case starts with neither popup registered, undoing both the fixture's constructor
        // and the case before.
        DeclarativeUI::SShared::Unregister("PresetSavePopup");
        DeclarativeUI::SShared::Unregister("MessagePopup");
        // For the wrong type the message popup is registered under the save popup's name. The cast
        // gives both branches of the conditional a common pointer type.
        if (c.savePopup)
            DeclarativeUI::SShared::Register("PresetSavePopup", c.wrongType ? static_cast<juce::Component*>(mPopup.get())
                                                                            : mSave.get());
        if (c.messagePopup)
            DeclarativeUI::SShared::Register("MessagePopup", mPopup.get());
        Rows rows;
        rows.resets = c.resets;
        if (c.error.empty())
        {
            EXPECT_NO_THROW(Build(rows));
        }
        else
        {
            try
            {
                Build(rows);
                ADD_FAILURE() << c.error;
            }
            catch (const Korvane::CException& e)
            {
                // Searching backwards from position 0 can match just at the start, so this is a
                // prefix test: further text after the expected message is accepted.
                EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
            }
        }
        // Needed after a failed Build too: the exception comes from one of the last two hooks,
        // when the component and its rows already exist.
        Unbuild();
    }
}

TEST_F(MultiLoaderTest, ChangingTheActiveGroup)
{
    PresetTest::LogCapture log;
    SetParts({"A", "B", "C"});
    Rows rows;
    rows.singleButtons = true;
    Build(rows);
    // Three different names give three groups, which the wrapping steps below depend on.
    ASSERT_EQ(Groups(), (std::vector<int32_t>{0, 1, 2}));
    const auto setButtons = [this](std::vector<bool> on) {
        for (size_t i = 0; i < on.size(); ++i)
            mSingleButtons[i]->SetToggleState(on[i]);
    };

    setButtons({true, true, true});
    CallSlot<void(const std::string&)>("EditPreviousGroup", std::string());
    EXPECT_EQ(mMulti->GetCurrentGroupId(), 2);  // backwards from 0 wraps to the last
    CallSlot<void(const std::string&)>("EditNextGroup", std::string());
    EXPECT_EQ(mMulti->GetCurrentGroupId(), 0);  // forwards from 2 wraps to the first
    EXPECT_EQ(mIds.back(), "1");

    // Every single switched off: no enabled group, nothing changes.
    setButtons({false, false, false});
    log.Clear();
    // Two messages are expected: the current group has no enabled row, and then the search for
    // another enabled group finds none, so the id stays at 0.
    mMulti->ChangeActiveGroup(0);
    EXPECT_TRUE(log.Contains("No enabled voice with current group id - we have to change the active one's"));
    EXPECT_TRUE(log.Contains("No free group - dont change the active one's"));
    EXPECT_EQ(mMulti->GetCurrentGroupId(), 0);

    // Only group 2 on: a click moves there, and it cannot move on.
    setButtons({false, false, true});
    // Row 0 is clicked while its own toggle is off, so the component leaves group 0 for the one
    // group that has an enabled row.
    Click(mSingleButtons[0]);
    EXPECT_EQ(mMulti->GetCurrentGroupId(), 2);
    log.Clear();
    mMulti->ChangeActiveGroup(1);
    EXPECT_EQ(mMulti->GetCurrentGroupId(), 2);
    EXPECT_TRUE(log.Contains("No free group - dont change the active one's"));
}

TEST_F(MultiLoaderTest, LoadingIntoAGroup)
{
    PresetTest::LogCapture log;
    SetParts({"A", "B", "A"});
    Build(Rows{});
    // Cleared so that the modified flag checked below can come from the load alone; the operation
    // counter is set to 0 for the same reason.
    mManager->SetModified(false);
    mWrapper->partOperations = 0;

    // The user picks a preset in the first row's loader.
    mLoaders[0]->GetPopup().SetCurrent(Id("New"), 0);
    mLoaders[0]->SetPreset({Id("New"), 0}, true);
    EXPECT_EQ(mWrapper->partOperations, 2);  // both rows of group 0, not row 1
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"New", "B", "New"}));
    EXPECT_EQ(LoaderTexts(), (std::vector<std::string>{"New", "B", "New"}));
    EXPECT_TRUE(mManager->IsModified());
    // The name signal already carries the star of a modified preset, although the row texts after
    // a load do not.
    EXPECT_EQ(mNames.back(), "New*");

    // A whole multi into a part is refused.
    mWrapper->partOperations = 0;
    // Mode 1 together with child index -1 stands for a complete multi rather than one of its
    // parts. The row is then identified to LoadPresetIntoGroup by its loader's component name.
    mLoaders[1]->GetPopup().SetCurrent(Id("Whole", 1), -1);
    mMulti->LoadPresetIntoGroup(mLoaders[1]->GetComponentName());
    EXPECT_TRUE(log.Contains("Cannot copy a complete multi into a part of a multi"));
    EXPECT_EQ(mWrapper->partOperations, 0);
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"New", "B", "New"}));
}

TEST_F(MultiLoaderTest, GroupMenuAssignsSinglesToGroups)
{
    PresetTest::LogCapture log;
    SetParts({"A", "A", "A"});
    Build(Rows{});
    ASSERT_EQ(Groups(), (std::vector<int32_t>{0, 0, 0}));

    // Dismissed: nothing changes.
    mMenu.answer = 0;
    Click(mSelectors[1]);
    EXPECT_EQ(mMenu.anchor, mSelectors[1]);
    // Menu ids are the group id plus 1, because 0 means dismissed. Group 0 has id 1, and the first
    // free group, 1, has id 2.
    EXPECT_EQ(FindResultId(mMenu.last.entries, "G1: A"), 1);
    EXPECT_EQ(FindResultId(mMenu.last.entries, "Create New group"), 2);
    EXPECT_EQ(Groups(), (std::vector<int32_t>{0, 0, 0}));

    // Row 1 opens the free group 1: its name gets the group suffix.
    mMenu.answer = 2;
    Click(mSelectors[1]);
    EXPECT_EQ(Groups(), (std::vector<int32_t>{0, 1, 0}));
    // The suffix uses the group id counted from 0, while the selector counts from 1: the same row
    // is named A (1) and its selector shows 2.
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"A", "A (1)", "A"}));
    EXPECT_EQ(mSelectors[1]->GetDrawableName(), "2");
    EXPECT_TRUE(log.Contains("Update Preset Name on voice 1 to A (1)"));

    // Row 2 joins group 1: it takes the identity and the parameters of row 1.
    mWrapper->partOperations = 0;
    mMulti->AssignSingleToGroup(2, 1);
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"A", "A (1)", "A (1)"}));
    // One copy is enough: row 1 already has the right parameters and row 2 receives them.
    EXPECT_EQ(mWrapper->partOperations, 1);
    EXPECT_TRUE(log.Contains("Copy voice 1 to 2 onto group 1"));

    // Row 1, already suffixed, moves on to the free group 2: the suffix is replaced.
    mMulti->AssignSingleToGroup(1, 2);
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"A", "A (2)", "A (1)"}));

    // Every row alone: "Create New group" has the id 0, the dismissed answer.
    mMenu.answer = 0;
    // The groups are now 0, 2 and 1, so no id is free for a new group and the entry falls back to
    // 0. Choosing it is the same as dismissing the menu.
    Click(mSelectors[0]);
    EXPECT_EQ(FindResultId(mMenu.last.entries, "G3: A (2)"), 3);
    bool createNew = false;
    // Text and id are tested together on the recorded entries, so an id of 0 counts only if the
    // entry is really there.
    for (const auto& e : mMenu.last.entries)
        createNew = createNew || (e.text == "Create New group" && e.resultId == 0);
    EXPECT_TRUE(createNew);

    // Out-of-range rows and groups are ignored.
    mMulti->AssignSingleToGroup(7, 0);
    mMulti->AssignSingleToGroup(0, 9);
    EXPECT_EQ(Groups(), (std::vector<int32_t>{0, 2, 1}));
}

TEST_F(MultiLoaderTest, RenamingAGroupAndTheModifiedMarker)
{
    SetParts({"A", "B", "A"});
    Build(Rows{});
    mManager->SetModified(false);
    // The index counts from 0, so this names the third row. Row 0 shares its group and is renamed
    // with it, while row 1 keeps B.
    CallSlot<void(const std::string&, int)>("SetSingleName", std::string("Pad"), 2);
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"Pad", "B", "Pad"}));
    EXPECT_EQ(LoaderTexts(), (std::vector<std::string>{"Pad*", "B", "Pad*"}));

    mManager->GetCurrentPreset().mChildren = {Id("A"), Id("B"), Id("A")};
    // Brings the rows back to the plain names and removes their stars, so the marker can be tested
    // from a clean start. Names signalled on the way are cleared next.
    mManager->SendPresetManagerMessage(IPresetManager::kMessageCurrentPresetChanged);
    mNames.clear();
    // Row 0 is reported as modified and row 2 gets the star as well, since both belong to group 0.
    // The name signal is sent once for the group, not once per row.
    CallSlot<void(int)>("presetmodified", 0);
    EXPECT_EQ(LoaderTexts(), (std::vector<std::string>{"A*", "B", "A*"}));
    EXPECT_EQ(mNames, (std::vector<std::string>{"A*"}));
    CallSlot<void(int)>("presetmodified", 0);
    EXPECT_EQ(LoaderTexts(), (std::vector<std::string>{"A*", "B", "A*"}));
    EXPECT_EQ(mNames, (std::vector<std::string>{"A*"}));  // already marked: no second signal
    CallSlot<void(int)>("presetmodified", 9);             // not a row: ignored
}

// An undo history that keeps its entries for the test to run, handed out
// as the controller hands out its own.
class RecordingUndo : public IUndoSystem, public IUndoSystemGetter
{
public:
    // The callbacks are kept and run later through Step. They may outlive the component that
    // created them.
    struct Entry
    {
        std::string name;
        std::function<bool()> redo;
        std::function<bool()> undo;
    };
    std::vector<Entry> entries;
    std::vector<std::string> events;
    // Public so that a test can pretend someone else has already opened a transaction.
    bool inTransaction = false;
    bool busy = false;

    void AddLambdaChange(std::function<bool()> redo, std::function<bool()> undo, const std::string& name) override
    {
        // Changes reported while an entry is being run are dropped, so an undo or redo that passes
        // through the normal code path adds no entry of its own.
        if (busy)
            return;
        entries.push_back({name, std::move(redo), std::move(undo)});
        events.push_back("change " + name);
    }
    // A single flag, with no count of nested transactions. The order flag is written into the
    // event text so that tests can check it.
    void BeginTransaction(const std::string& name, bool reverseOrder) override
    {
        inTransaction = true;
        events.push_back("begin " + name + (reverseOrder ? " (reversed)" : ""));
    }
    void EndTransaction(bool continueTransaction) override
    {
        inTransaction = false;
        events.push_back(continueTransaction ? "end, continued" : "end");
    }
    bool IsInTransaction() const override { return inTransaction; }
    bool IsBusy() const override { return busy; }
    // Runs entry i's undo (or redo) as the history does: busy meanwhile.
    bool Step(std::size_t i, bool undo)
    {
        busy = true;
        const bool done = undo ? entries.at(i).undo() : entries.at(i).redo();
        busy = false;
        return done;
    }

    // From here on the interface is filled with fixed answers and empty bodies; tests run entries
    // through Step, not through Undo or Redo.
    bool IsEnabled() const override { return true; }
    void SetEnabled(bool) override {}
    int GetCurrentIndex() const override { return static_cast<int>(entries.size()); }
    int GetTransactionCount() const override { return static_cast<int>(entries.size()); }
    std::string GetTransactionName(int) const override { return {}; }
    void Undo() override {}
    bool CanUndo() const override { return false; }
    void Redo() override {}
    bool CanRedo() const override { return false; }
    void Clear() override {}
    void GoTo(int) override {}
    void SetNextTransactionName(const std::string&) override {}
    void OpenTransaction() override {}
    void TouchLastChange() override {}
    bool HasPendingName() const override { return false; }
    bool WouldOpenNewTransaction() const override { return true; }
    void SetTransactionOrder(bool) override {}
    void AddListener(IUndoSystem::Listener*) override {}
    void RemoveListener(IUndoSystem::Listener*) override {}
    IUndoSystem& GetUndoSystem() override { return *this; }
};

class UndoPresetManager : public BasicPresetManager
{
public:
    using BasicPresetManager::BasicPresetManager;
    // The cast comes before the conversion to void pointer because RecordingUndo has two bases.
    // The receiver casts back to the getter interface, and the address of the whole object need
    // not be the address of that base.
    void* GetUndoSystemGetter() override { return static_cast<IUndoSystemGetter*>(&undo); }
    RecordingUndo undo;
};

class MultiLoaderUndoTest : public MultiLoaderTest
{
protected:
    // Swaps in a manager with an undo history before Build, so no component has seen the earlier
    // one. The raw pointers are taken before the moves, because the unique pointers are empty
    // afterwards.
    MultiLoaderUndoTest()
    {
        auto wrapper = std::make_unique<CountingWrapper>(nullptr);
        mWrapper = wrapper.get();
        auto manager = std::make_unique<UndoPresetManager>(std::move(wrapper));
        mUndo = &manager->undo;
        mManager = std::move(manager);
    }
    RecordingUndo* mUndo = nullptr;
};

TEST_F(MultiLoaderUndoTest, LoadingIntoAGroupIsOneUndoStep)
{
    SetParts({"A", "B", "A"});
    Build(Rows{});
    mWrapper->partOperations = 0;
    mLoaders[0]->GetPopup().SetCurrent(Id("New"), 0);
    mLoaders[0]->SetPreset({Id("New"), 0}, true);
    EXPECT_EQ(mWrapper->partOperations, 2);
    // Two rows are loaded within one begin and end pair. The label counts groups from 1, so group
    // 0 is Group 1.
    EXPECT_EQ(mUndo->events, (std::vector<std::string>{"begin Group 1 Load : New (reversed)", "end"}));
    // Inside a step already opened by someone else the load joins it.
    mUndo->events.clear();
    // With the flag set, the component must neither begin nor end a transaction; ending it would
    // close a step it does not own.
    mUndo->inTransaction = true;
    mLoaders[1]->GetPopup().SetCurrent(Id("Other"), 0);
    mLoaders[1]->SetPreset({Id("Other"), 0}, true);
    EXPECT_TRUE(mUndo->events.empty());
    EXPECT_TRUE(mUndo->inTransaction);
    // A refused load opens no step.
    mUndo->inTransaction = false;
    mLoaders[1]->GetPopup().SetCurrent(Id("Whole", 1), -1);
    mMulti->LoadPresetIntoGroup(mLoaders[1]->GetComponentName());
    EXPECT_TRUE(mUndo->events.empty());
}

TEST_F(MultiLoaderUndoTest, GroupAssignmentsAreUndoneAndRedone)
{
    SetParts({"A", "A", "A"});
    Build(Rows{});
    mMulti->AssignSingleToGroup(1, 1);
    ASSERT_EQ(Groups(), (std::vector<int32_t>{0, 1, 0}));
    ASSERT_EQ(mUndo->entries.size(), 1u);
    // Everything in the label counts from 1: row 1 is Voice 2, and the move from group 0 to group
    // 1 reads 1 --> 2.
    EXPECT_EQ(mUndo->entries[0].name, "Assign Voice 2 to Group : 1 --> 2");
    // Undone and redone without new entries.
    EXPECT_TRUE(mUndo->Step(0, true));
    EXPECT_EQ(Groups(), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_TRUE(mUndo->Step(0, false));
    EXPECT_EQ(Groups(), (std::vector<int32_t>{0, 1, 0}));
    EXPECT_EQ(mUndo->entries.size(), 1u);
    // A dismissed menu and a group beyond the singles record nothing.
    mMenu.answer = 0;
    Click(mSelectors[2]);
    // Three singles allow the groups 0 to 2, so 3 is the first value out of range above and -1 the
    // first below.
    mMulti->AssignSingleToGroup(0, 3);
    mMulti->AssignSingleToGroup(0, -1);
    EXPECT_EQ(mUndo->entries.size(), 1u);
    // The history outlives the editor: its actions then do nothing.
    Unbuild();
    // The manager owns the history and is still alive, while the component is gone. The callback
    // has to notice this itself and still report success.
    EXPECT_TRUE(mUndo->Step(0, true));
}

TEST_F(MultiLoaderUndoTest, RenamesGiveOneEntryPerSingleOfTheGroup)
{
    SetParts({"A", "B", "A"});
    Build(Rows{});
    CallSlot<void(const std::string&, int)>("SetSingleName", std::string("Pad"), 2);
    // One entry for each of rows 0 and 2. Both carry the label of the row the rename was asked
    // for, index 2, shown as Single 3.
    ASSERT_EQ(mUndo->entries.size(), 2u);
    EXPECT_EQ(mUndo->entries[0].name, "Single 3 rename : A --> Pad");
    EXPECT_EQ(mUndo->entries[1].name, "Single 3 rename : A --> Pad");
    // Undoing one of the two entries restores the whole group, because the rename it performs
    // spreads to every row of the group again.
    EXPECT_TRUE(mUndo->Step(1, true));
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_EQ(mUndo->entries.size(), 2u);  // undoing records nothing
    EXPECT_TRUE(mUndo->Step(1, false));
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"Pad", "B", "Pad"}));
    // The same name again is no change.
    CallSlot<void(const std::string&, int)>("SetSingleName", std::string("B"), 1);
    EXPECT_EQ(mUndo->entries.size(), 2u);
}

TEST_F(MultiLoaderTest, SteppingThroughTheLoaderList)
{
    AddBrowser({Id("P1"), Id("P2"), Id("P3")});
    struct Case
    {
        bool circular;
        std::string from;
        int direction;
        std::string to;
    };
    // With three entries at positions 0 to 2, a step forwards from P3 would reach 3: a circular
    // list goes to 0, P1, and a plain list stays at P3. Backwards from P1 it is P3 or P1 in the
    // same way.
    const std::vector<Case> cases{
        {false, "P1", 1, "P2"}, {false, "P3", 1, "P3"}, {true, "P3", 1, "P1"},
        {false, "P1", -1, "P1"}, {true, "P1", -1, "P3"}, {false, "P3", -1, "P2"},
    };
    for (const auto& c : cases)
    {
        SetParts({c.from});
        Rows rows;
        rows.count = 1;
        rows.steppers = true;
        rows.circular = c.circular;
        Build(rows);
        // Filled by hand after Build, so these cases do not depend on how the list is made from
        // the browser.
        mLoaders[0]->GetPopup().GetItems() = {{Id("P1"), 0}, {Id("P2"), 0}, {Id("P3"), 0}};
        Click(c.direction > 0 ? mNext[0] : mPrevious[0]);
        EXPECT_EQ(mLoaders[0]->GetPopup().GetCurrent().mName, c.to) << c.from << c.direction << c.circular;
        EXPECT_EQ(PartNames()[0], c.to) << c.from << c.direction << c.circular;
        EXPECT_EQ(mLoaders[0]->GetPopup().GetCurrentChildIndex(), 0);
        Unbuild();
    }

    // An empty list is built from the browser first.
    SetParts({"P1"});
    Rows rows;
    rows.count = 1;
    rows.steppers = true;
    Build(rows);
    // Guards the purpose of this part: if the list were already filled, the click would not show
    // that it gets built on demand.
    ASSERT_TRUE(mLoaders[0]->GetPopup().GetItems().empty());
    Click(mNext[0]);
    EXPECT_EQ(PartNames()[0], "P2");
    // List positions count from 0, so P2 is at 1.
    EXPECT_EQ(mLoaders[0]->GetPopup().GetListPosition(), 1);
}

TEST_F(MultiLoaderTest, ResetAsksThenSetsThePartBackToDefaults)
{
    SetParts({"A", "B"});
    Rows rows;
    rows.count = 2;
    rows.resets = true;
    Build(rows);
    Click(mResets[1]);
    EXPECT_TRUE(mPopup->isVisible());
    EXPECT_EQ(mPopup->GetPopupTitle(), "Reset");
    EXPECT_EQ(mPopup->GetPopupMessage(), "Are you sure you want to reset this voice?");
    EXPECT_EQ(mPopup->GetPopupButtonText(1), "Reset");
    EXPECT_EQ(mPopup->GetPopupButtonText(2), "Cancel");

    // Forgets what was applied earlier, so the list below holds the parameters of this reset and
    // no others.
    mWrapper->applied.clear();
    mPopup->ClickPopupButton(1);
    EXPECT_FALSE(mPopup->isVisible());
    EXPECT_EQ(mWrapper->applied, (std::vector<int32_t>{2, 3}));  // the parameters of part 1
    // The signal gives the row counted from 0.
    EXPECT_EQ(mResetSignals, (std::vector<int>{1}));
    // The row's text is emptied although the part in the preset keeps its name, as the next check
    // shows.
    EXPECT_EQ(mLoaders[1]->GetDrawableName(), "");
    EXPECT_EQ(PartNames(), (std::vector<std::string>{"A", "B"}));  // the row keeps its identity

    // Without the message popup a direct click throws; through the mouse it is only logged.
    PresetTest::LogCapture log;
    Unbuild();
    // The popup is taken away before the new component is set up. InitAfterAllGUILoaded is not
    // called below, since with reset buttons it would already throw for the missing popup.
    DeclarativeUI::SShared::Unregister("MessagePopup");
    PresetMultiLoaderComponent::Settings settings;
    settings.nbChild = 1;
    mMulti = std::make_unique<PresetMultiLoaderComponent>("Multi", mManager.get(), settings, 0);
    PresetLoaderComponent loader("PresetMultiLoader_Preset_Single1", mManager.get(), {});
    PlainButton reset("PresetMultiLoader_Button_reset1");
    mMulti->addAndMakeVisible(loader);
    mMulti->addAndMakeVisible(reset);
    mMulti->UpdateAfterChildrenLoading();
    // Calling the handler directly lets the exception out; the click below takes the mouse path,
    // which catches it and writes the message to the log.
    EXPECT_THROW(mMulti->onSmartComponentClicked(&reset), std::runtime_error);
    EXPECT_NO_THROW(Click(&reset));
    EXPECT_TRUE(log.Contains("MessagePopup not found. (Required if you have Reset buttons)"));
    // The loader and the button are locals and would be destroyed before the fixture's member, so
    // the component that refers to them is dropped here first.
    mMulti.reset();
}

TEST_F(MultiLoaderTest, SaveWithoutNameOnlyRefreshes)
{
    PresetBrowserController& browser = AddBrowser({});
    SetParts({"A", "B"});
    Rows rows;
    rows.count = 2;
    rows.saves = true;
    Build(rows);
    mMulti->onSmartComponentClicked(nullptr);  // not a child of any row: ignored
    Click(mSaves[1]);
    EXPECT_TRUE(mSave->isVisible());
    // The popup gets the row number counted from 1, so row 1 gives 2.
    EXPECT_EQ(mSave->GetNumber(), 2);
    EXPECT_EQ(mSave->GetOpenedId().mName, "B");

    // A text that matches no preset: when the row reads B again at the end, it must have been
    // refreshed.
    mLoaders[1]->SetDrawableName("edited");
    PresetDataId noPack = Id("Named");
    // The id keeps its name but has an empty pack. Confirming it stores nothing in the browser,
    // and the rows are simply redrawn from the current preset.
    noPack.mPack.clear();
    mSave->Confirm(noPack);
    EXPECT_EQ(browser.GetDatabaseSize(), 0u);
    EXPECT_EQ(LoaderTexts(), (std::vector<std::string>{"A", "B"}));
}

} // namespace
} // namespace LoaderTest

namespace LoaderTest {
namespace {

TEST_F(MultiLoaderTest, FailuresInMenuCallbacksAreLoggedNotThrown)
{
    PresetTest::LogCapture log;
    SetParts({"A", "B"});
    Rows rows;
    rows.count = 2;
    Build(rows);
    mManager->SetPresetParamWrapper(nullptr);  // the parameter copy of an assignment fails
    // The fixture's pointer referred to the wrapper that has just been replaced, so it is cleared
    // too.
    mWrapper = nullptr;
    mMenu.answer = 1;  // row 1 joins group 0
    EXPECT_NO_THROW(Click(mSelectors[1]));
    // The group change is made before the parameter copy, so row 1 stays in group 0 even though
    // the copy fails and is logged.
    EXPECT_EQ(Groups(), (std::vector<int32_t>{0, 0}));
    EXPECT_TRUE(log.Contains("PresetMultiLoaderComponent : group menu failed"));
}

} // namespace
} // namespace LoaderTest
