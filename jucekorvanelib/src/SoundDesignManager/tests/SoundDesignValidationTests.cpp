// Validation of a pack on the task thread and the fixes of its issues, over
// the preset library in a temporary folder.
#include <atomic>
#include <filesystem>

#include <gtest/gtest.h>

#include "SoundDesignTestSupport.h"
#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/Preset/PresetValidator.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignFixes.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignerModeController.h"
#include "testsupport/TempFolder.h"

namespace {

using namespace SoundDesignTest;
using namespace Korvane::JuceKorvaneLib::SoundDesignManager;

// Runs the validation as the toolbar does and reports it.
void Validate(SoundDesignerModeController& c)
{
    // RunTask only starts the work and returns; the task state tells when it has ended. The
    // selected pack and the check flags must therefore be set on the controller before this helper
    // is called.
    c.RunTask([&c] { c.ValidatePack(); });
    // A fatal assertion returns from this helper only. After a timeout the calling test goes on
    // with a run that was not reported, so its later expectations fail as well.
    ASSERT_TRUE(PresetLibrary::PumpUntil([&] { return c.mTaskState.load() == kTaskFinished; }));
    // An ended run stays at kTaskFinished until it is reported here. The tests that expect
    // kTaskIdle after Validate rely on this call.
    c.ReportTaskEnded();
}

// A controller whose per-preset hook counts the presets and may cancel.
struct CountingController : SoundDesignerModeController
{
    using SoundDesignerModeController::SoundDesignerModeController;
    // The run calls this once for a preset it could read. It happens inside the task, so setting
    // the stop state here imitates a cancel that arrives while a preset is being checked.
    void ValidatePresetExtra(PresetIssueList&, PresetIssueList&, PresetData&) override
    {
        ++checked;
        // Zero switches the cancel off. With cancelAfter = 2 the first call counts 1 and does
        // nothing, the second counts 2 and asks for the stop, and the run must notice that before
        // it takes a third preset.
        if (cancelAfter > 0 && checked == cancelAfter)
            mTaskState = kTaskStopRequested;
    }
    // Atomic because the task counts while the test reads from its own thread.
    std::atomic<int> checked{0};
    int cancelAfter = 0;
};

// Each case gets its own library and controller, so neither issues nor presets of one case can
// reach the next.
TEST(SoundDesignValidation, OutcomesOfARun)
{
    struct Case
    {
        const char* what;
        std::vector<PresetSpec> presets;
        bool modWheel;
        std::string pack;
        // Expected number of presets with a mod wheel warning, not the number of all warnings.
        size_t modWheelWarnings;
        // Speaks of errors alone. A case can be free of errors and still end as not valid because
        // of warnings.
        bool errorFree;
        // The first half of GetMessage: 1 goes with a valid pack, 2 with a pack that has issues
        // and with a run that found no preset to check.
        int status;
        std::string message;
        double progress;
    };
    // Only the exact name "Default" is spared: "Default Lead" and "default" both get the mod wheel
    // warning. The names "Default" and "default" each bring an error of their own, so those cases
    // are not error free. An empty selection leaves the starting text "Validating Pack Nothing"
    // and progress 0.0 in place.
    const std::vector<Case> cases = {
        {"clean pack", {{.name = "Warm Lead"}, {.name = "Cold Lead"}}, false, "My Pack", 0, true, 1, "My Pack is valid !",
         1.0},
        {"warnings only", {{.name = "Warm Lead"}, {.name = "Default Lead"}}, true, "My Pack", 2, true, 2,
         "My Pack is not valid", 1.0},
        {"Default is spared the assignment checks", {{.name = "Default"}}, true, "My Pack", 0, false, 2,
         "My Pack is not valid", 1.0},
        {"default is not", {{.name = "default"}}, true, "My Pack", 1, false, 2, "My Pack is not valid", 1.0},
        {"empty selection", {{.name = "Warm Lead"}}, true, "Nothing", 0, true, 2, "Validating Pack Nothing", 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PresetLibrary library;
        for (const PresetSpec& spec : c.presets)
            library.Add(spec);
        // 66 is also the default instrument of PresetSpec. The number given to the controller has
        // to match the presets that the library writes.
        SoundDesignerModeController controller(&library.Manager(), 66);
        controller.mCheckModWheel = c.modWheel;
        controller.mSelectedPack = c.pack;
        Validate(controller);
        // Looked up with find, because a code without issues has no entry in the map. Indexing
        // would insert an empty one and change the list under test.
        const auto found = controller.mWarnings.mIssues.find(kIssueModWheel);
        EXPECT_EQ(found == controller.mWarnings.mIssues.end() ? 0u : found->second.size(), c.modWheelWarnings);
        EXPECT_EQ(controller.mErrors.CountIssues() == 0, c.errorFree);
        EXPECT_EQ(controller.GetMessage(), std::make_pair(c.status, c.message));
        EXPECT_DOUBLE_EQ(controller.mProgress.load(), c.progress);
        // Idle rather than finished, since Validate has already reported the end of the run.
        EXPECT_EQ(controller.mTaskState.load(), kTaskIdle);
    }
}

// One preset through the pass: its name, the spelling of its comment and the
// assignment checks switched on each add their issue, and nothing is fixed.
TEST(SoundDesignValidation, APresetGoesThroughTheNameSpellingAndAssignmentChecks)
{
    // The two presets are built so that each check has a known share: "Warm lead" has a lower-case
    // word and "smoth" in its comment, "Deep Bsas" has a misspelt name, and neither passes the
    // velocity check.
    PresetLibrary library;
    library.Add({.name = "Warm lead", .comment = "A warm lead with a smoth filter sweep."});
    library.Add({.name = "Deep Bsas", .comment = "A deep bass with a long release."});
    SoundDesignerModeController controller(&library.Manager(), 66);
    controller.mSelectedPack = "My Pack";
    controller.mCheckVelocity = true;
    // The spelling issues expected below depend on an English dictionary that the system provides.
    // The assertion after this line ends the test at once when no checker could be loaded.
    controller.mSpellChecker = SpellChecker::LoadSystemEnglish();
    ASSERT_NE(controller.mSpellChecker, nullptr);
    Validate(controller);
    // Answers 0 for a code that has no entry, so an absent issue shows up as a wrong count and not
    // as an exception from the map.
    const auto count = [](const PresetIssueList& list, int32_t code) {
        const auto found = list.mIssues.find(code);
        return found == list.mIssues.end() ? 0u : found->second.size();
    };
    EXPECT_EQ(count(controller.mErrors, kIssueNameWordCapital), 1u);
    EXPECT_EQ(count(controller.mWarnings, kIssueCommentSpelling), 1u);
    EXPECT_EQ(count(controller.mWarnings, kIssueNameSpelling), 1u);
    EXPECT_EQ(count(controller.mWarnings, kIssueVelocity), 2u);
    // The total rules out issues of other codes: one name error, one comment spelling, one name
    // spelling and two velocity warnings make 1 + 1 + 1 + 2 = 5.
    EXPECT_EQ(controller.mErrors.CountIssues() + controller.mWarnings.CountIssues(), 5);
    PresetData kept;
    // Reading the file back under its old name shows two things at once: validation did not rename
    // the file, and the name stored inside it is unchanged as well.
    ASSERT_TRUE(PresetData::ReadPresetFile(library.FileOf({.name = "Warm lead"}), kept, 0));
    EXPECT_EQ(kept.mId.mName, "Warm lead");
}

TEST(SoundDesignValidation, AnUnreadableFileIsAnErrorAndTheRunGoesOn)
{
    PresetLibrary library;
    library.Add({.name = "Warm Lead"});
    library.AddUnreadable("Broken Lead", "My Pack");
    // The counting controller is needed to see that the readable preset is still checked in the
    // same run.
    CountingController controller(&library.Manager(), 66);
    controller.mSelectedPack = "My Pack";
    Validate(controller);
    // count on a map is 1 when the code has an entry at all. That makes the two at calls below
    // valid.
    ASSERT_EQ(controller.mErrors.mIssues.count(kIssueUnreadable), 1u);
    // The issue names the file by product, bank, pack and file name, not by its path on disk. The
    // extension is taken from the path of a made-up preset "x", for which no file has to exist, so
    // the test does not spell it out.
    EXPECT_EQ(controller.mErrors.mIssues.at(kIssueUnreadable).at(0).mText,
              GetOwnProductDisplayName() + "/Factory/My Pack/Broken Lead" + fs::path(library.FileOf({.name = "x"})).extension().string());
    // Two rows belong to the pack but only one preset reaches the hook: the unreadable file is
    // reported and skipped before it.
    EXPECT_EQ(controller.checked.load(), 1);
    EXPECT_EQ(controller.GetMessage(), std::make_pair(2, std::string("My Pack is not valid")));
}

TEST(SoundDesignValidation, CancelStopsBeforeTheNextPreset)
{
    PresetLibrary library;
    for (const char* name : {"Lead One", "Lead Two", "Lead Three", "Lead Four"})
        library.Add({.name = name});
    CountingController controller(&library.Manager(), 66);
    // Must be set before the run starts, because the hook reads it from inside the task.
    controller.cancelAfter = 2;
    controller.LoadPack("My Pack");
    Validate(controller);
    // Two of the four presets were checked. A count of 3 would mean that the stop request was
    // noticed one preset too late.
    EXPECT_EQ(controller.checked.load(), 2);
    EXPECT_EQ(controller.GetMessage(), std::make_pair(2, std::string("Validation cancelled")));
    // A cancelled run ends with full progress, although half of the presets were left out.
    EXPECT_DOUBLE_EQ(controller.mProgress.load(), 1.0);
    EXPECT_EQ(controller.mTaskState.load(), kTaskIdle);
}

TEST(SoundDesignValidation, ResultListRunNamesTheFullResultList)
{
    PresetLibrary library;
    library.Add({.name = "Warm Lead", .pack = "Alpha"});
    library.Add({.name = "Cold Lead", .pack = "Beta"});
    // Row numbers of a selection refer to the rows shown, so the list has to be filled before row
    // 0 can be selected.
    library.ShowAll();
    library.ResultList().selected = {0};
    CountingController controller(&library.Manager(), 66);
    // The selector's entry for the selected rows. It is not a pack name, so the run takes its
    // presets from the result list.
    controller.LoadPack("From Selection");
    // Started without the Validate helper, which would also report the end. Here the message is
    // read as the run itself left it.
    controller.RunTask([&] {
        controller.ValidatePack();
        // What a running validation shows first.
    });
    ASSERT_TRUE(PresetLibrary::PumpUntil([&] { return controller.mTaskState.load() == kTaskFinished; }));
    // One of the two presets was selected, so one is checked, whatever pack it belongs to.
    EXPECT_EQ(controller.checked.load(), 1);
    // rfind with position 0 can match only at the start, so this tests the beginning of the
    // message and leaves its ending open.
    EXPECT_EQ(controller.GetMessage().second.rfind("Full Result List", 0), 0u);
}

// ---------------------------------------------------------------- fixes

TEST(SoundDesignFixes, FixCases)
{
    struct Case
    {
        const char* what;
        int code;
        // Changes the prepared issue into the one of the case. It runs after the common values are
        // filled in, so it may also clear one of them.
        std::function<void(PresetIssue&)> setup;
        // The answer expected from ApplyIssueFix. It can be false although the issue was changed,
        // and true although there was nothing to do.
        bool fixed;
        std::function<void(const PresetIssue&)> check;
    };
    const std::string root = "/p/Quirvel V/User/";
    const std::vector<Case> cases = {
        {"comment full stop after '!' and two blanks", kIssueCommentFullStop,
         [](PresetIssue& i) { i.mPreset.mId.mComment = "Big sound!  "; }, true,
         [](const PresetIssue& i) { EXPECT_EQ(i.mPreset.mId.mComment, "Big sound!."); }},
        {"capital after parenthesis fails the check", kIssueNameWordCapital,
         [](PresetIssue& i) { i.mPreset.mId.mName = "(soft) pad"; i.mFilePath = "/p/User/My Pack/(soft) pad"; }, false,
         [](const PresetIssue& i) {
             // The fix has rewritten both words and the path, yet it reports failure because the
             // new name still does not pass the check. The changed values stay in the issue.
             EXPECT_EQ(i.mPreset.mId.mName, "(Soft) Pad");
             EXPECT_EQ(i.mFilePath, "/p/User/My Pack/(Soft) Pad");
         }},
        {"exception word kept", kIssueNameWordCapital, [](PresetIssue& i) { i.mPreset.mId.mName = "the pad"; }, true,
         [](const PresetIssue& i) { EXPECT_EQ(i.mPreset.mId.mName, "the Pad"); }},
        {"factory flag and path", kIssueFactory,
         [&](PresetIssue& i) {
             i.mPreset.mId.mIsFactory = false;
             i.mFilePath = root + "My Pack/Warm Lead";
         },
         true,
         [](const PresetIssue& i) {
             EXPECT_TRUE(i.mPreset.mId.mIsFactory);
             // The bank folder in the path moves together with the flag, from User to Factory,
             // while the pack and the file name stay.
             EXPECT_EQ(i.mFilePath, "/p/Quirvel V/Factory/My Pack/Warm Lead");
         }},
        {"factory path without the user part", kIssueFactory,
         [](PresetIssue& i) {
             i.mPreset.mId.mIsFactory = false;
             i.mFilePath = "/elsewhere/x.qvp";
         },
         true, [](const PresetIssue& i) { EXPECT_EQ(i.mFilePath, "/elsewhere/x.qvpFactory/My Pack/Warm Lead"); }},
        {"no comment has no fix and counts as fixed", kIssueNoComment,
         [](PresetIssue& i) { i.mPreset.mId.mComment.clear(); }, true,
         [](const PresetIssue& i) { EXPECT_EQ(i.mPreset.mId.mComment, ""); }},
        {"empty comment cannot be capitalised", kIssueCommentCapital,
         [](PresetIssue& i) { i.mPreset.mId.mComment.clear(); }, false, [](const PresetIssue&) {}},
        {"pack underscores", kIssuePackUnderscore,
         [](PresetIssue& i) {
             i.mPreset.mId.mPack = "_My_Pack";
             i.mFilePath = "/p/User/_My_Pack/Warm Lead";
         },
         true,
         [](const PresetIssue& i) {
             // The leading underscore is dropped and the inner one becomes a blank: "_My_Pack"
             // turns into "My Pack", in the pack name and in the folder of the path alike.
             EXPECT_EQ(i.mPreset.mId.mPack, "My Pack");
             EXPECT_EQ(i.mFilePath, "/p/User/My Pack/Warm Lead");
         }},
        {"styles: unknown values go, an unknown group stays", kIssueStyles,
         [](PresetIssue& i) {
             // "Nope" is an unknown value in a known group and goes. "Mood" is an unknown group,
             // which the fix passes over together with its value "Odd".
             i.mPreset.mId.mCharacteristics = {{"Styles", {"Warm", "Nope"}}, {"Mood", {"Odd"}}};
         },
         true,
         [](const PresetIssue& i) {
             const auto& groups = i.mPreset.mId.mCharacteristics;
             // Asserted before at is used, because at throws when the group is missing.
             ASSERT_EQ(groups.count("Styles"), 1u);
             EXPECT_EQ(groups.at("Styles"), (std::vector<std::string>{"Warm"}));
             ASSERT_EQ(groups.count("Mood"), 1u);
             EXPECT_EQ(groups.at("Mood"), (std::vector<std::string>{"Odd"}));
         }},
        {"subtype of another type", kIssueSubtype,
         [](PresetIssue& i) {
             // "Sub Bass" is a subtype of "Bass". The fix keeps the subtype and moves the type to
             // match it, so "Lead" becomes "Bass".
             i.mPreset.mId.mType = "Lead";
             i.mPreset.mId.mSubtype = "Sub Bass";
         },
         true, [](const PresetIssue& i) { EXPECT_EQ(i.mPreset.mId.mType, "Bass"); }},
        {"subtype of its own type", kIssueSubtype,
         [](PresetIssue& i) {
             // Type and subtype agree already: nothing changes and the fix still answers true.
             i.mPreset.mId.mType = "Bass";
             i.mPreset.mId.mSubtype = "Sub Bass";
         },
         true, [](const PresetIssue& i) { EXPECT_EQ(i.mPreset.mId.mType, "Bass"); }},
        {"empty name changes nothing", kIssueFavorite,
         [](PresetIssue& i) {
             // The favourite flag alone could be fixed. The empty name makes the fix refuse before
             // it touches the flag.
             i.mPreset.mId.mName.clear();
             i.mPreset.mId.mIsFavorite = true;
         },
         false, [](const PresetIssue& i) { EXPECT_TRUE(i.mPreset.mId.mIsFavorite); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts from an issue with a name, a pack and an instrument, so that each case has to
        // state only what differs.
        PresetIssue issue;
        issue.mCode = c.code;
        issue.mPreset.mId.mName = "Warm Lead";
        issue.mPreset.mId.mPack = "My Pack";
        issue.mPreset.mId.mInstrumentId = 66;
        c.setup(issue);
        // None of these cases needs the instrument, so no preset manager is passed. The macro
        // range below is the one that does.
        EXPECT_EQ(ApplyIssueFix(issue, nullptr), c.fixed);
        c.check(issue);
    }
}

// The fix of a macro range applies the preset and keeps what the instrument
// made of it only when the macros are usable then.
TEST(SoundDesignFixes, AMacroRangeIsFixedOnlyWhenTheAppliedMacrosAreUsable)
{
    struct Applying : Korvane::JuceKorvaneLib::BasicPresetManager
    {
        // Takes any preset and reports success, so the outcome of the fix depends only on what is
        // read back afterwards.
        bool ApplyPresetToController(const PresetData& preset, int32_t, int32_t) override
        {
            applied = preset;
            return true;
        }
        PresetData GetCurrentPresetData() override
        {
            PresetData now = applied;
            // Stands for an instrument that limits the value itself: whatever was applied, the
            // answer carries clampedTo.
            now.mParameters["Macro1_MinValue1"] = clampedTo;
            return now;
        }
        PresetData applied;
        float clampedTo = 0.0f;
    };
    // With 1.0 the instrument brings the value into range and the fix succeeds. With 1.2 it
    // answers a value that is still too high and the fix must fail.
    for (const float clampedTo : {1.0f, 1.2f})
    {
        SCOPED_TRACE(clampedTo);
        Applying manager;
        manager.clampedTo = clampedTo;
        PresetIssue issue;
        issue.mCode = kIssueMacroRange;
        issue.mPreset.mId.mName = "Warm Lead";
        issue.mPreset.mId.mPack = "My Pack";
        issue.mPreset.mId.mInstrumentId = 66;
        // The macro has a mapped parameter, and its minimum of 1.2 on the next line lies above the
        // limit of 1.0 used by this test.
        issue.mPreset.mDataParameters["Macro1_Mapped1"] = "Cutoff";
        issue.mPreset.mParameters["Macro1_MinValue1"] = 1.2f;
        const bool usable = clampedTo <= 1.0f;
        EXPECT_EQ(ApplyIssueFix(issue, &manager), usable);
        // On success the issue holds what the instrument answered, 1.0. On failure it still has
        // 1.2.
        EXPECT_FLOAT_EQ(issue.mPreset.mParameters["Macro1_MinValue1"], usable ? 1.0f : 1.2f);
    }
}

// A pack whose validation found the issues the fix tests work on.
struct ValidatedPack
{
    explicit ValidatedPack(const std::vector<PresetSpec>& presets)
    {
        for (const PresetSpec& spec : presets)
            files.push_back(library.Add(spec));
        controller.mSelectedPack = "My Pack";
        // Replaces the pause between two fixes, so the tests do not wait and get a point at which
        // to cancel. The function refers to this object, which therefore has to stay where it is.
        controller.SetFixPause([this](int) {
            if (cancelAt >= 0 && ++pauses == cancelAt)
                controller.mTaskState = kTaskStopRequested;
        });
        Validate(controller);
    }
    // Answers a copy. Committing a fix removes the issue from the controller's own list, which
    // must not happen to the one a test is working on.
    std::vector<PresetIssue> Issues(int code) { return controller.mErrors.mIssues[code]; }
    // Declared before the controller, which takes the library's manager when it is built and must
    // be destroyed before it.
    PresetLibrary library;
    SoundDesignerModeController controller{&library.Manager(), 66};
    std::vector<std::string> files;
    // Counts pauses from 1; a negative value means no cancel. With 1 the first pause asks for the
    // stop, after one preset has been fixed.
    int cancelAt = -1;
    int pauses = 0;
};

TEST(SoundDesignFixes, FixRenamesTheFileAndHandsThePresetToItsOtherIssues)
{
    // A lower-case name and no comment: an error and a warning of one file.
    ValidatedPack pack(std::vector<PresetSpec>{{.name = "soft pad", .comment = ""}});
    ASSERT_EQ(pack.Issues(kIssueNameWordCapital).size(), 1u);
    ASSERT_EQ(pack.controller.mWarnings.mIssues[kIssueNoComment].size(), 1u);
    PresetIssue issue = pack.Issues(kIssueNameWordCapital).front();
    ASSERT_TRUE(pack.controller.FixIssue(issue));
    // FixIssue only changes the issue; the commit is what brings the change to the file, the
    // database and the controller's lists. The order cannot be turned round.
    ASSERT_TRUE(pack.controller.CommitFix(issue, true));
    EXPECT_EQ(pack.controller.GetMessage(), std::make_pair(1, std::string("Fixed Soft Pad")));
    EXPECT_FALSE(fs::exists(pack.files[0]));
    const fs::path renamed = pack.library.FileOf({.name = "Soft Pad"});
    EXPECT_TRUE(fs::exists(renamed));
    EXPECT_EQ(pack.controller.mErrors.mIssues[kIssueNameWordCapital].size(), 0u);
    // Fetched after the commit. The second issue of the same file must carry the new name and
    // path, or its own fix would look for a file that is gone.
    const PresetIssue& other = pack.controller.mWarnings.mIssues[kIssueNoComment].at(0);
    EXPECT_EQ(other.mPreset.mId.mName, "Soft Pad");
    EXPECT_EQ(fs::path(other.mFilePath), renamed);
    // The database follows: the new name is listed, the old one is gone.
    pack.library.ShowAll();
    EXPECT_EQ(pack.library.ResultNames(), (std::vector<std::string>{"Soft Pad"}));
}

TEST(SoundDesignFixes, FixAllOutcomes)
{
    struct Case
    {
        const char* what;
        std::vector<PresetSpec> presets;
        int code;
        int cancelAt;
        bool result;
        std::string message;
        std::vector<std::string> namesAfter;
    };
    // A failed fix does not end the run: "bass two" is fixed although "(bass) one" was not, and
    // the overall result is still false. The names are listed in byte order, with "(" before
    // capitals and capitals before small letters.
    const std::vector<Case> cases = {
        {"three fixes", {{.name = "bass one"}, {.name = "bass two"}, {.name = "bass three"}}, kIssueNameWordCapital, -1,
         true, "Fixed 3 Presets", {"Bass One", "Bass Three", "Bass Two"}},
        {"first fix fails", {{.name = "(bass) one"}, {.name = "bass two"}}, kIssueNameWordCapital, -1, false,
         "Some Fixes failed", {"(bass) one", "Bass Two"}},
        {"cancel after the first", {{.name = "bass one"}, {.name = "bass two"}, {.name = "bass three"}},
         kIssueNameWordCapital, 1, false, "Fixing cancelled", {"Bass One", "bass three", "bass two"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ValidatedPack pack(c.presets);
        pack.cancelAt = c.cancelAt;
        std::vector<PresetIssue> issues = pack.Issues(c.code);
        // Each preset must bring exactly one issue of the code, otherwise the counts in the
        // messages would not fit.
        ASSERT_EQ(issues.size(), c.presets.size());
        EXPECT_EQ(pack.controller.FixIssues(issues), c.result);
        EXPECT_EQ(pack.controller.GetMessage().second, c.message);
        // FixIssues was called directly and not through RunTask, but it leaves the finished state
        // all the same, so the end has to be reported next.
        EXPECT_EQ(pack.controller.mTaskState.load(), kTaskFinished);
        pack.controller.ReportTaskEnded();
        pack.library.ShowAll();
        std::vector<std::string> names = pack.library.ResultNames();
        // Sorted so that the comparison does not depend on the order in which the result list
        // shows the names.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.namesAfter);
    }
}

TEST(SoundDesignExport, TheInAppExportWithoutBrowserEndsWithTheErrorAndMakesNothing)
{
    PresetLibrary library(false);
    SoundDesignerModeController controller(&library.Manager(), 66);
    controller.mSelectedPack = "My Pack";
    controller.mExportFolder = Korvane::TestSupport::MakeTempFolder("sd_inapp_nobrowser");
    // True says only that the task came to its end in time. Whether the export worked is told by
    // the message.
    ASSERT_TRUE(RunReported(controller, [&controller] { controller.ExportToInApp(); }));
    EXPECT_EQ(controller.GetMessage(), std::make_pair(0, std::string(kNoBrowserControllerText)));
    // The folder that an export of this pack would make. Its absence shows that the export gave up
    // without leaving anything behind.
    EXPECT_FALSE(fs::exists(fs::path(controller.mExportFolder) / "My Pack_InApp"));
}

TEST(SoundDesignFixes, FixAllWithoutBrowserEndsWithTheErrorStatus)
{
    PresetLibrary library(false);
    SoundDesignerModeController controller(&library.Manager(), 66);
    controller.SetFixPause({});
    // Even with nothing to fix, the missing browser is reported as an error, and the answer is
    // false.
    std::vector<PresetIssue> none;
    EXPECT_FALSE(controller.FixIssues(none));
    EXPECT_EQ(controller.GetMessage(), std::make_pair(0, std::string(kNoBrowserControllerText)));
    EXPECT_EQ(controller.mTaskState.load(), kTaskFinished);
}

}  // namespace
