// Edits across a pack and the filters of the result list, over the preset
// library in a temporary folder.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "SoundDesignTestSupport.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignerModeController.h"

namespace {

using namespace SoundDesignTest;
using namespace Korvane::JuceKorvaneLib::SoundDesignManager;

// The names of the pack's presets as the database now lists them, sorted.
std::vector<std::string> PackNames(SoundDesignerModeController& controller)
{
    std::vector<std::string> names;
    for (const PresetDataId& id : controller.GetPresetsToProcess())
        names.push_back(id.mName);
    // Sorting frees the expectations from the order in which the database lists presets; they must
    // be written in byte order instead.
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test its own library, output folder and controller, with the pack already selected.
// Members are destroyed in reverse order, so the controller goes before the library whose manager
// it points to. It is a unique_ptr because it can only be built once that library exists.
struct BatchFixture : ::testing::Test
{
    void SetUp() override
    {
        controller = std::make_unique<SoundDesignerModeController>(&library.Manager(), 66);
        controller->SetExportFolder(out.Path().string());
        controller->mSelectedPack = "My Pack";
    }
    PresetLibrary library;
    PresetTest::TempDir out;
    std::unique_ptr<SoundDesignerModeController> controller;
};

TEST_F(BatchFixture, NameEdits)
{
    // Each case builds a library and a controller of its own, so a rename in one case cannot reach
    // the next. The fixture's controller is not used here.
    struct Case
    {
        const char* what;
        std::vector<std::string> before;
        std::function<void(SoundDesignerModeController&)> edit;
        std::vector<std::string> after;
        std::string message;
    };
    // The flags of SetAffix choose prefix or suffix, then add or remove. Removing "Lead" from
    // "Lead Warm Lead" takes the first one and leaves the space behind it. In the case fix the
    // first capital of a word survives even in mid-word (deEP gives deEp), an underscore starts a
    // new word (Bass_One) and a hyphen does not (Synth-x). The expected names are in byte order: a
    // space sorts before letters, and lower case after upper case.
    const std::vector<Case> cases = {
        {"prefix added", {"Warm Lead"}, [](auto& c) { c.SetAffix(true, true, "KV "); }, {"KV Warm Lead"},
         "Affix Changed"},
        {"suffix added", {"Warm Lead"}, [](auto& c) { c.SetAffix(false, true, " 2"); }, {"Warm Lead 2"},
         "Affix Changed"},
        {"first occurrence removed wherever it is, position ignored", {"Lead Warm Lead", "Pad"},
         [](auto& c) { c.SetAffix(false, false, "Lead"); }, {" Warm Lead", "Pad"}, "Affix Changed"},
        {"capitals after the first of a word lowered", {"WARM LEAD", "deEP BASS_ONE", "MK2 SYNTH-X"},
         [](auto& c) { c.FixNameCase(); }, {"Mk2 Synth-x", "Warm Lead", "deEp Bass_One"}, "Conversion Done"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PresetLibrary fresh;
        for (const std::string& name : c.before)
            fresh.Add({.name = name});
        SoundDesignerModeController run(&fresh.Manager(), 66);
        run.mSelectedPack = "My Pack";
        ASSERT_TRUE(RunReported(run, [&] { c.edit(run); }));
        // The first half of the message is a status. In these tests 1 goes with a finished run, 0
        // with a refusal or a failure, and 2 with a filter that matches nothing.
        EXPECT_EQ(run.GetMessage(), std::make_pair(1, c.message));
        EXPECT_EQ(PackNames(run), c.after);
        EXPECT_DOUBLE_EQ(run.mProgress.load(), 1.0);
    }
}

// The macro-name edits go through every preset of the pack, each file
// written back; a preset that cannot be read ends the pass with its name
// and no success.
TEST_F(BatchFixture, MacroNameEditsPassEveryPresetOrEndAtAnUnreadableOne)
{
    struct Case
    {
        const char* what;
        bool unreadable;
        std::function<void(SoundDesignerModeController&)> edit;
        std::pair<int, std::string> message;
        // The name expected for the first macro in both readable files afterwards. Left empty, it
        // skips the reading back, so the reformat case checks only message and progress.
        std::string firstName;
    };
    // One name per macro, in order, so the first macro is expected to end up as "Cutoff". The
    // lambdas below capture this array by reference, so it has to stay declared ahead of the
    // cases.
    const std::array<std::string, 4> names = {"Cutoff", "Drive", "Decay", "Wobble"};
    const std::vector<Case> cases = {
        {"renamed", false, [&](auto& c) { c.RenameMacros(std::nullopt, names); }, {1, "Rename Macros Done"},
         "Cutoff"},
        {"reformatted", false, [](auto& c) { c.ReformatMacroNames(); }, {1, "Reformat Macros Done"}, ""},
        {"renamed with an unreadable preset", true, [&](auto& c) { c.RenameMacros(std::nullopt, names); },
         {0, "Error when loading preset Broken"}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PresetLibrary fresh;
        const std::string lead = fresh.Add({.name = "Lead"});
        const std::string pad = fresh.Add({.name = "Pad"});
        if (c.unreadable)
            fresh.AddUnreadable("Broken", "My Pack");
        SoundDesignerModeController run(&fresh.Manager(), 66);
        run.mSelectedPack = "My Pack";
        ASSERT_TRUE(RunReported(run, [&] { c.edit(run); }));
        EXPECT_EQ(run.GetMessage(), c.message);
        // Comparing the two truth values tests both directions: a full pass must reach exactly
        // 1.0, and a pass that ended at the unreadable preset must not.
        EXPECT_EQ(run.mProgress.load() == 1.0, !c.unreadable);
        if (c.firstName.empty())
            continue;
        // Both presets are read again from disk, which shows that the new name was written to each
        // file and not just held in memory.
        for (const std::string& file : {lead, pad})
        {
            PresetData read;
            ASSERT_TRUE(PresetData::ReadPresetFile(file, read, 0)) << file;
            // The name may stand under either key. operator[] yields an empty string for a missing
            // one, so the joined text equals the expected name whichever key holds it. If both
            // held it, the result would be "CutoffCutoff" and the check would fail.
            EXPECT_EQ(read.mDataParameters["Macro1_Name"] + read.mDataParameters["__Macro1_Name"], c.firstName)
                << file;
        }
    }
}

// A stop asked while an edit runs ends the name edits between presets; the
// macro edits, once begun, go through the whole pack.
TEST_F(BatchFixture, AStopEndsTheNameEditsButNotTheMacroEdits)
{
    struct Case
    {
        const char* what;
        std::function<void(SoundDesignerModeController&)> edit;
        // Drives both checks at the end: whether the end message appears and whether the progress
        // reaches 1.0.
        bool runsToTheEnd;
        std::string endMessage;
    };
    const std::array<std::string, 4> names = {"Cutoff", "Drive", "Decay", "Wobble"};
    const std::vector<Case> cases = {
        {"affix", [](auto& c) { c.SetAffix(true, true, "KV "); }, false, "Affix Changed"},
        {"rename", [&](auto& c) { c.RenameMacros(std::nullopt, names); }, true, "Rename Macros Done"},
        {"reformat", [](auto& c) { c.ReformatMacroNames(); }, true, "Reformat Macros Done"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PresetLibrary fresh;
        fresh.Add({.name = "Lead"});
        fresh.Add({.name = "Pad"});
        SoundDesignerModeController run(&fresh.Manager(), 66);
        run.mSelectedPack = "My Pack";
        // The stop is set by hand and the edit called directly, not through RunReported, so the
        // request already stands when the edit meets its first preset.
        run.mTaskState = kTaskStopRequested;
        c.edit(run);
        // An edit that was stopped must not leave its end message. The real text is streamed out
        // because a failed comparison of two bools would not show it.
        EXPECT_EQ(run.GetMessage().second == c.endMessage, c.runsToTheEnd) << run.GetMessage().second;
        EXPECT_EQ(run.mProgress.load() == 1.0, c.runsToTheEnd);
    }
}

// Host presets are already multis: only the others are converted, and only
// they move the progress on.
TEST_F(BatchFixture, ConvertToMultiStepsOnlyForThePresetsItConverts)
{
    // One preset of instrument 66 and one of 60, so exactly one of the two needs converting.
    PresetLibrary fresh;
    fresh.Add({.name = "Warm Lead"});
    fresh.Add({.name = "Host Pad", .instrument = 60});
    // A controller of the host product works on the presets of every instrument.
    SoundDesignerModeController run(&fresh.Manager(), 60);
    run.mSelectedPack = "My Pack";
    // Both presets have to be in the working set, or the 0.5 expected below would not stand for
    // one step out of two.
    ASSERT_EQ(run.GetPresetsToProcess().size(), 2u);
    ASSERT_TRUE(RunReported(run, [&] { run.ConvertToMulti(); }));
    EXPECT_EQ(run.GetMessage(), std::make_pair(1, std::string("Conversion Done")));
    // One converted preset out of two gives 1/2. The run still ends with status 1, so a progress
    // below 1.0 does not mean a failure here.
    EXPECT_DOUBLE_EQ(run.mProgress.load(), 0.5);
    for (const PresetDataId& id : run.GetPresetsToProcess())
        EXPECT_EQ(id.mInstrumentId, 60) << id.mName;
}

TEST_F(BatchFixture, SetParameterInAllPresets)
{
    library.Add({.name = "Warm Lead"});
    const std::string deep = library.Add({.name = "Deep Bass"});
    // Only this preset gets the text parameter, so the last check can tell an existing one from a
    // missing one.
    EditPresetFile(deep, [](PresetData& p) { p.mDataParameters["Label"] = "old"; });
    const auto parameters = [&](const std::string& path) {
        PresetData p;
        PresetData::ReadPresetFile(path, p, 0);
        return p;
    };
    struct Case
    {
        const char* what;
        std::string name;
        std::string value;
        bool create;
        std::string message;
        std::optional<float> warmValue;  // the parameter in "Warm Lead" afterwards
    };
    // The cases share one library and build on each other. Cutoff starts at 0.5, the values 2 and
    // -0.5 leave it there, and 0.25 then replaces it. Drive has to be tried without creation
    // before the case that creates it. The count in the message is that of the pack's presets, not
    // of the changed ones: the refused value 2 still reports 2 presets.
    const std::vector<Case> cases = {
        {"out of range", "Cutoff", "2", false, "Cutoff  changed to 2 for 2 presets", 0.5f},
        {"negative", "Cutoff", "-0.5", false, "Cutoff  changed to -0.5 for 2 presets", 0.5f},
        {"in range", "Cutoff", "0.25", false, "Cutoff  changed to 0.25 for 2 presets", 0.25f},
        {"missing, not created", "Drive", "0.5", false, "Drive  changed to 0.5 for 2 presets", std::nullopt},
        {"missing, created", "Drive", "0.75", true, "Drive  changed to 0.75 for 2 presets", 0.75f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(RunReported(*controller, [&] { controller->SetParameterInAllPresets(c.name, c.value, c.create); }));
        EXPECT_EQ(controller->GetMessage(), std::make_pair(1, c.message));
        const PresetData after = parameters(library.FileOf({.name = "Warm Lead"}).string());
        // find keeps a missing parameter apart from one that is 0; operator[] would insert it and
        // hide the difference.
        const auto found = after.mParameters.find(c.name);
        // Comparing floats exactly works because 0.25, 0.5 and 0.75 have exact binary forms. A
        // case with a value such as 0.1 would depend on how the file stores it.
        EXPECT_EQ(found == after.mParameters.end() ? std::nullopt : std::optional<float>(found->second), c.warmValue);
    }

    // A text value goes to an existing data parameter only.
    ASSERT_TRUE(RunReported(*controller, [&] { controller->SetParameterInAllPresets("Label", "new", true); }));
    // The create flag was true in this call, yet "Warm Lead" stays without the label: the flag
    // creates the number Drive above, but no text parameter. count is used there because
    // operator[] would add the key.
    EXPECT_EQ(parameters(library.FileOf({.name = "Deep Bass"}).string()).mDataParameters["Label"], "new");
    EXPECT_EQ(parameters(library.FileOf({.name = "Warm Lead"}).string()).mDataParameters.count("Label"), 0u);
}

TEST_F(BatchFixture, VariationsNeedAnEffect)
{
    library.Add({.name = "Warm Lead"});
    // The preset is not an effect, so both refusals would fit the empty name. The expected message
    // shows that the empty name is tested first.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "Variation is empty."},
        {"Bright", "This instrument is not an FX."},
    };
    for (const auto& [variation, message] : cases)
    {
        // The binding is copied under a name of its own because lambdas could not capture
        // structured bindings before C++20.
        ASSERT_TRUE(RunReported(*controller, [&, v = variation] { controller->ConvertToVariation(v); }));
        EXPECT_EQ(controller->GetMessage(), std::make_pair(0, message));
    }
    // Neither refusal may have touched the preset.
    EXPECT_EQ(PackNames(*controller), std::vector<std::string>{"Warm Lead"});
}

TEST_F(BatchFixture, DuplicateFxNeedsItsBase)
{
    library.Add({.name = "Warm Lead"});
    library.Add({.name = "Deep Bass"});
    // No preset has this name, so the run ends with status 0 and the message quotes the name that
    // was asked for.
    ASSERT_TRUE(RunReported(*controller, [this] { controller->DuplicateFx("Nothing"); }));
    EXPECT_EQ(controller->GetMessage(), std::make_pair(0, std::string("Base Preset Nothing not initialized")));
    // Presets of this instrument are reported and skipped, the run goes on.
    ASSERT_TRUE(RunReported(*controller, [this] { controller->DuplicateFx("Warm Lead"); }));
    EXPECT_EQ(controller->GetMessage(), std::make_pair(1, std::string("Duplicate FX from Warm Lead: OK")));
}

TEST_F(BatchFixture, CommonInstrument)
{
    library.Add({.name = "Warm Lead"});
    const std::string deep = library.Add({.name = "Deep Bass"});
    // Called directly, without a task, so the flags can be read on the next lines.
    controller->CheckCommonInstrument();
    EXPECT_TRUE(controller->mSameInstrument);
    EXPECT_FALSE(controller->mSameInstrumentIsHost);
    // One preset now names 60 and the other still 66. The flags are stored results, so the check
    // has to run again before they show the change.
    EditPresetFile(deep, [](PresetData& p) { p.mId.mInstrumentId = 60; });
    controller->CheckCommonInstrument();
    EXPECT_FALSE(controller->mSameInstrument);
}

TEST_F(BatchFixture, FilterBySoundDesigner)
{
    library.Add({.name = "Warm Lead", .designer = "Korvane"});
    // A designer really called "all" tells the name apart from the keyword "ALL". Two of the
    // presets lie outside the selected pack, which shows that this filter works on the listed
    // presets and not on the pack.
    library.Add({.name = "Deep Bass", .pack = "Other Pack", .designer = "all"});
    library.Add({.name = "Glass Pad", .pack = "Other Pack", .designer = "Ann"});
    library.ShowAll();
    struct Case
    {
        std::string designer;
        int status;
        std::string message;
        std::vector<std::string> result;
    };
    // The order matters. "ALL" lists everyone, while "all" matches only the designer of that name,
    // so case counts. "Nobody" matches nothing and leaves the list as it was, which is why "Deep
    // Bass" from the case before is still expected.
    const std::vector<Case> cases = {
        {"ALL", 1, "3 presets match. See the result list", {"Deep Bass", "Glass Pad", "Warm Lead"}},
        {"all", 1, "1 presets match. See the result list", {"Deep Bass"}},
        {"Nobody", 2, "No preset match", {"Deep Bass"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.designer);
        ASSERT_TRUE(RunReported(*controller, [&] { controller->FilterBySoundDesigner(c.designer); }));
        EXPECT_EQ(controller->GetMessage(), std::make_pair(c.status, c.message));
        std::vector<std::string> names;
        for (const PresetListEntry& entry : library.Browser().GetModel().GetEntries())
            names.push_back(entry.identity.mName);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.result);
    }
}

TEST_F(BatchFixture, FilterByParameter)
{
    const std::string warm = library.Add({.name = "Warm Lead"});
    const std::string deep = library.Add({.name = "Deep Bass"});
    library.Add({.name = "No Cutoff"});
    EditPresetFile(warm, [](PresetData& p) { p.mParameters["Cutoff"] = 0.25f; });
    EditPresetFile(deep, [](PresetData& p) { p.mParameters["Cutoff"] = 0.75f; });
    // With its parameters cleared, this preset has no value to compare. It is expected in none of
    // the results, not even for code 5, which lists the preset whose value differs from the one
    // asked for.
    EditPresetFile(library.FileOf({.name = "No Cutoff"}).string(), [](PresetData& p) { p.mParameters.clear(); });
    struct Case
    {
        int code;
        float value;
        std::vector<std::string> result;  // empty: "No preset match"
    };
    // The pack holds 0.25 and 0.75, and every case asks for 0.25, so the equal value shows where a
    // bound is included: code 2 lists both presets, code 4 only the one with 0.75. Code 6 finds
    // nothing and ends like any filter without a match.
    const std::vector<Case> cases = {
        {0, 0.25f, {"Warm Lead"}},
        {1, 0.25f, {"Warm Lead"}},
        {2, 0.25f, {"Deep Bass", "Warm Lead"}},
        {3, 0.25f, {}},
        {4, 0.25f, {"Deep Bass"}},
        {5, 0.25f, {"Deep Bass"}},
        {6, 0.25f, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        // Removes the table of the case before, or the check that no table exists would find that
        // one. fs::remove accepts a file that is not there, as in the first round.
        fs::remove(out / "Cutoff.csv");
        ASSERT_TRUE(RunReported(*controller, [&] { controller->FilterByParameter("Cutoff", c.code, c.value); }));
        if (c.result.empty())
        {
            EXPECT_EQ(controller->GetMessage(), std::make_pair(2, std::string("No preset match")));
            EXPECT_FALSE(fs::exists(out / "Cutoff.csv"));
            continue;
        }
        EXPECT_EQ(controller->GetMessage(),
                  std::make_pair(1, std::to_string(c.result.size()) + " presets match. See the result list"));
        std::vector<std::string> names;
        for (const PresetListEntry& entry : library.Browser().GetModel().GetEntries())
            names.push_back(entry.identity.mName);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.result);
        const std::string table = ReadText(out / "Cutoff.csv");
        // rfind with position 0 can only match at the very start, so this tests the header line
        // without fixing the rows, whose number differs between cases.
        EXPECT_EQ(table.rfind("Preset,Value\n", 0), 0u) << table;
        // This case has a single match, so the whole table can be compared: one row with the path
        // of the listed preset and its value.
        if (c.code == 4)
        {
            EXPECT_EQ(table, "Preset,Value\n" + library.Browser().GetModel().GetEntries()[0].path + ",0.75\n");
        }
    }
    // A typed name that is no file name gets no table but still filters.
    ASSERT_TRUE(RunReported(*controller, [this] { controller->FilterByParameter("../Cutoff", 0, 0.25f); }));
    // No preset has a parameter of this name, so the run ends as one without a match and not as a
    // failure.
    EXPECT_EQ(controller->GetMessage(), std::make_pair(2, std::string("No preset match")));
}

TEST_F(BatchFixture, SynchronousMacroResetLeavesTheControllerReady)
{
    library.Add({.name = "Warm Lead"});
    std::vector<int> endedTabs;
    // Records the tab passed with each notice, so one comparison checks both how many notices came
    // and what they carried.
    struct Observer : ObserverSoundDesigner
    {
        explicit Observer(std::vector<int>& tabs) : mTabs(tabs) {}
        void OnTaskEnded(const int& tab) override { mTabs.push_back(tab); }
        std::vector<int>& mTabs;
    } observer(endedTabs);
    controller->AddObserver(&observer);
    // A tab other than 0, so that the expected notice cannot be mistaken for a default value.
    controller->mCurrentTab = 1;
    // The task is over when RunTaskNow returns, so nothing has to be waited for before the checks.
    controller->RunTaskNow([this] { controller->ResetMacros(std::nullopt); });
    EXPECT_EQ(controller->GetMessage(), std::make_pair(1, std::string("Reset Macros Done")));
    // Exactly one notice, carrying the tab that was current when the task ran.
    EXPECT_EQ(endedTabs, std::vector<int>{1});
    EXPECT_EQ(controller->mTaskState.load(), kTaskIdle);
    // The next task starts and runs.
    ASSERT_TRUE(RunReported(*controller, [this] { controller->FixNameCase(); }));
    EXPECT_EQ(controller->GetMessage(), std::make_pair(1, std::string("Conversion Done")));
    EXPECT_EQ(controller->mTaskState.load(), kTaskIdle);
}

// The macro reset asks the instrument for the macros of the parts it
// touched: a full multi gets the macros of both parts rebuilt, any other
// preset with one macro selected has that macro's mapping read again in
// every part; a reset of all macros of any other preset only edits the file.
TEST_F(BatchFixture, MacroResetAsksTheInstrumentForThePartsItTouched)
{
    struct Case
    {
        const char* what;
        bool fullMulti;
        // Counts from 0, so "macro 2" in the case names is 1 here. Without a value the reset takes
        // all macros.
        std::optional<int> macro;
        std::vector<std::string> calls;
    };
    // Each call text gives the action, the part and the macro, with a dash where no single macro
    // was selected. Reloading goes through parts 0 to 2, rebuilding through parts 1 and 2 only.
    // For macro 3 of the full multi, index 2, that makes "generate 1 2" and "generate 2 2".
    const std::vector<Case> cases = {
        {"single preset, all macros", false, std::nullopt, {}},
        {"single preset, macro 2", false, 1, {"reload 0 1", "reload 1 1", "reload 2 1"}},
        {"full multi, all macros", true, std::nullopt, {"generate 1 -", "generate 2 -"}},
        {"full multi, macro 3", true, 2, {"generate 1 2", "generate 2 2"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PresetLibrary fresh;
        if (c.fullMulti)
            AddEdited(fresh, {.name = "Layered", .instrument = 60}, [](PresetData& preset) {
                // Multi mode together with two parts that both name instrument 66 makes the full
                // multi of these cases.
                preset.mId.mMode = PresetDataId::eMode_Multi;
                preset.mChildren.resize(2);
                for (PresetDataId& part : preset.mChildren)
                    part.mInstrumentId = 66;
            });
        else
            fresh.Add({.name = "Warm Lead"});
        // Multi presets are listed in the browser's instrument set.
        SoundDesignerModeController run(&fresh.Manager(),
                                        c.fullMulti ? DatabaseBrowserController::kInstrumentSet : 66);
        run.mSelectedPack = "My Pack";
        // The first case expects no calls at all, and an empty working set would meet that without
        // testing anything. This makes sure that the preset is found.
        ASSERT_EQ(run.GetPresetsToProcess().size(), 1u);
        run.RunTaskNow([&] { run.ResetMacros(c.macro); });
        EXPECT_EQ(run.GetMessage(), std::make_pair(1, std::string("Reset Macros Done")));
        // The lists are compared in order, so the calls must come part by part and not merely be
        // present.
        EXPECT_EQ(fresh.Manager().macroCalls, c.calls);
    }
}

}  // namespace
