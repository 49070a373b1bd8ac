// Local preset files and the local preset manager: lists, file checks,
// protection, hostile names, save and load as one undo step.
#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "BlocksTestSupport.h"
#include "wrapperlib/Params/UndoSystem.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetLoader.h"
#include "jucekorvanelib/actions/LocalPresetFile.h"
#include "basictools/XmlTools.h"

namespace BlocksTest {
namespace {

namespace fs = std::filesystem;
using Korvane::JuceKorvaneLib::LocalPresetFile;
using Korvane::JuceKorvaneLib::LocalPresetFolder;
using Korvane::JuceKorvaneLib::LocalPresetManager;
using Korvane::WrapperLib::UndoSystem;

// Creates the parent folders first, since an ofstream does not make them and would fail without a
// word. Binary mode keeps line ends as given. The stream is a temporary, closed at the end of its
// statement, so the file is complete when the function returns.
void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The declared count goes into nb-params as given and is not compared with params.size(), so a
// test can declare 3 and list 2. An empty flag leaves the protection element out. Each string in
// params is raw attribute text, such as an id and a value, and is not escaped.
std::string PresetText(const std::string& flag, int declared, const std::vector<std::string>& params)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>";
    if (!flag.empty())
        text += "<protection flag=\"" + flag + "\"/>";
    text += "<size nb-params=\"" + std::to_string(declared) + "\"/>";
    for (const std::string& p : params)
        text += "<param " + p + "/>";
    return text + "</rootnode>";
}

class LocalPresetFolderTest : public ::testing::Test
{
protected:
    // The folder handed over is "res/" in the temporary folder, while the preset folder is
    // expected in "resources" beside it. base is read back after SetPresetFolder, as the tests
    // write their files below it.
    void SetUp() override
    {
        presets.SetExtension("lfo");
        presets.SetPresetFolder(temp.Path("res") + "/", "LFO", false, "");
        base = presets.GetPresetFolder();
    }
    // Writes straight to disk and leaves the lists alone, so a test calls RefreshPresetLists
    // before it reads names or counts. The default text is a valid user preset that declares no
    // parameters and holds none.
    void Add(const std::string& relative, const std::string& text = PresetText("User", 0, {}))
    {
        WriteFile(base / relative, text);
    }

    // Declared first and so destroyed last, after the folder object that works inside it.
    TempFolder temp;
    LocalPresetFolder presets;
    fs::path base;
};

TEST_F(LocalPresetFolderTest, FolderLiesUnderResourcesOfTheBaseFolderWithBothSubfolders)
{
    EXPECT_EQ(base, fs::path(temp.Path("resources")) / "LFO");
    // No preset has been written at this point, so both subfolders come from the calls in SetUp
    // and exist even when they are empty.
    EXPECT_TRUE(fs::is_directory(base / "Factory"));
    EXPECT_TRUE(fs::is_directory(base / "User"));
}

// Byte order puts digits before capitals and capitals before small letters, and compares numbers
// as text, so "10" comes before "9". "Default" jumps to the front of the factory list alone; among
// user presets it stands between "Bass" and "Z". The small-letter "default" has no special place
// in either list.
TEST_F(LocalPresetFolderTest, ListsSortByBytesWithDefaultFirstAmongFactoryPresets)
{
    for (const char* name : {"a", "Z", "9", "10", "Default", "default", "Bass"}) {
        Add(std::string("Factory/") + name + ".lfo");
        Add(std::string("User/") + name + ".lfo");
    }
    Add("Factory/Other.LFO");  // extension differs in case: not listed
    // Left out as long as subfolders are not shown. After SetShowSubfolders(true) and a second
    // refresh it is listed as "Sub/Deep".
    Add("Factory/Sub/Deep.lfo");
    presets.RefreshPresetLists();
    EXPECT_EQ(presets.GetFactoryNames(),
              (std::vector<std::string>{"Default", "10", "9", "Bass", "Z", "a", "default"}));
    EXPECT_EQ(presets.GetUserNames(), (std::vector<std::string>{"10", "9", "Bass", "Default", "Z", "a", "default"}));

    presets.SetShowSubfolders(true);
    presets.RefreshPresetLists();
    // Seven names plus the one in Sub make 8 factory presets, and the 7 user presets bring the
    // total to 15. Indexes run through the factory list first, so 7 is the last factory preset and
    // 15 is one past the end: an empty name and error 2. The list keeps the subfolder in the name,
    // while GetPresetNameFromIdx gives the last part alone.
    ASSERT_EQ(presets.GetFactoryNames().size(), 8u);
    EXPECT_EQ(presets.GetFactoryNames().back(), "Sub/Deep");
    EXPECT_EQ(presets.GetPresetNameFromIdx(7), "Deep");
    EXPECT_EQ(presets.GetPresetCount(), 15u);
    EXPECT_EQ(presets.GetPresetNameFromIdx(15), "");
    EXPECT_EQ(presets.GetLastError(), 2);
    EXPECT_EQ(presets.GetErrorMessage(), "File not found.");
}

TEST_F(LocalPresetFolderTest, ValidityOfTheSizeDeclaration)
{
    struct Case
    {
        std::string text;
        bool valid;
        int count;
    };
    // A preset is valid when nb-params equals the number of param elements. Text that is no number
    // counts as 0, so "abc" passes without a param and fails with one. A missing size element or a
    // size without its attribute is not taken as 0: the last row fails although it holds no param
    // at all.
    const Case cases[] = {
        {PresetText("User", 2, {"id=\"0\" value=\"1\"", "id=\"1\" value=\"0\""}), true, 2},
        {PresetText("User", 3, {"id=\"0\" value=\"1\"", "id=\"1\" value=\"0\""}), false, 0},
        {"<rootnode><size nb-params=\"abc\"/></rootnode>", true, 0},
        {"<rootnode><size nb-params=\"abc\"/><param id=\"0\" value=\"1\"/></rootnode>", false, 0},
        {"<rootnode><param id=\"0\" value=\"1\"/></rootnode>", false, 0},
        {"<rootnode><size/></rootnode>", false, 0},
    };
    for (const Case& c : cases) {
        Add("User/x.lfo", c.text);
        std::unique_ptr<Korvane::XmlDoc> doc;
        std::string buffer;
        // Cleared each round because the row before may have left a 4 behind, and a valid row is
        // expected to leave the 0 in place.
        presets.SetLastError(0);
        const Korvane::XmlNode* root = presets.OpenPreset((base / "User/x.lfo").string(), doc, buffer);
        ASSERT_NE(root, nullptr) << c.text;
        // Starts at a value no row expects, so a valid preset has to deliver its own count. For an
        // invalid one the count is not looked at.
        int32_t count = -1;
        EXPECT_EQ(presets.IsPresetValid(root, count), c.valid) << c.text;
        EXPECT_EQ(presets.GetLastError(), c.valid ? 0 : 4) << c.text;
        if (c.valid) {
            EXPECT_EQ(count, c.count) << c.text;
        }
    }
    // Cut-off XML, an empty file and a well-formed file with another root element share one
    // outcome: no root node and error 3. A wrong size declaration is a later stage with its own
    // code, 4.
    for (const std::string& bad : {std::string("<rootnode><size"), std::string(""), std::string("<other/>")}) {
        Add("User/bad.lfo", bad);
        std::unique_ptr<Korvane::XmlDoc> doc;
        std::string buffer;
        presets.SetLastError(0);
        EXPECT_EQ(presets.OpenPreset((base / "User/bad.lfo").string(), doc, buffer), nullptr) << bad;
        EXPECT_EQ(presets.GetLastError(), 3) << bad;
    }
}

// The flag inside the file decides, not the folder it lies in. "Locked" sits in the User folder
// but carries the Factory flag and stays, while "Free" sits in the Factory folder without a flag
// and can be deleted.
TEST_F(LocalPresetFolderTest, ProtectionFlagDecidesDeletion)
{
    Add("User/Locked.lfo", PresetText("Factory", 0, {}));
    Add("User/Mine.lfo", PresetText("User", 0, {}));
    Add("Factory/Free.lfo", PresetText("", 0, {}));
    Add("User/Odd.lfo", PresetText("factory", 0, {}));
    presets.RefreshPresetLists();
    // Factory: Free (0); User: Locked (1), Mine (2), Odd (3).
    EXPECT_FALSE(presets.DeletePreset(1));
    EXPECT_EQ(presets.GetLastError(), 10);
    EXPECT_EQ(presets.GetErrorMessage(), "Removing factory presets is not allowed.");
    EXPECT_TRUE(fs::exists(base / "User/Locked.lfo"));

    EXPECT_TRUE(presets.DeletePreset(3));  // an unknown flag counts as a user preset
    // Index 3 was the last one, so its removal did not shift the others and 0 still means "Free".
    // DeletePreset brings the lists up to date itself: no refresh comes between here and the check
    // of the user names.
    EXPECT_TRUE(presets.DeletePreset(0));
    EXPECT_FALSE(fs::exists(base / "Factory/Free.lfo"));
    EXPECT_EQ(presets.GetUserNames(), (std::vector<std::string>{"Locked", "Mine"}));
    // Two presets are left, at 0 and 1, so 5 lies outside the lists and gives "not found" instead
    // of the protection error.
    EXPECT_FALSE(presets.DeletePreset(5));
    EXPECT_EQ(presets.GetLastError(), 2);
}

TEST_F(LocalPresetFolderTest, FailedRemovalAnswersFalseAndKeepsTheLists)
{
    Add("User/Mine.lfo");
    presets.RefreshPresetLists();
    // Stands in for the real removal and reports a denied permission through the error code, so
    // the failure does not depend on file rights or on the user who runs the test. The entry must
    // stay listed as long as its file exists.
    presets.SetFileRemover([](const fs::path&, std::error_code& ec) {
        ec = std::make_error_code(std::errc::permission_denied);
        return false;
    });
    EXPECT_FALSE(presets.DeletePreset(0));
    EXPECT_EQ(presets.GetUserNames(), std::vector<std::string>{"Mine"});
    EXPECT_TRUE(fs::exists(base / "User/Mine.lfo"));
}

TEST(LocalPresetFileTest, HostileNamesAreRefused)
{
    // Both kinds of slash are refused on every platform, as are "..", the empty name and control
    // characters. The last name is built with its length of 5, because a plain literal would stop
    // at the zero byte and test just the three letters before it.
    const std::vector<std::string> hostile{"",          "a/b",           "..",
                                           "..\\x",     "a\\b",           "../../evil",
                                           "a\nb",      "tab\tname",     std::string("nul\0x", 5)};
    for (const std::string& name : hostile)
        EXPECT_FALSE(LocalPresetFile::IsValidName(name)) << name;
    // A dot inside a name is fine; ".." as the whole name is not. The accented name holds bytes
    // above 127, which are negative where char is signed, so a control character check that
    // compares plain chars with a space would wrongly refuse it.
    for (const std::string name : {"Bass", "Lead 2", "a.b", "Été"})
        EXPECT_TRUE(LocalPresetFile::IsValidName(name)) << name;
}

TEST(LocalPresetFileTest, WrittenFileReadsBackInOrder)
{
    TempFolder temp;
    const std::string path = temp.Path("p.lfo");
    int32_t error = 0;
    // The fields of a record are the parameter name, the mapped value, the index and the stored
    // value. The second record leaves the first two empty. Its index is 2 although it is the
    // second of two, so the index is kept as given and is not the place in the list, while
    // nb-params counts records.
    ASSERT_TRUE(LocalPresetFile::Write(path, {{"Rate", "1.500000", 0, "0.250000"}, {{}, {}, 2, "AAE="}}, error));
    const std::string text = Korvane::ReadFileToString(path);
    EXPECT_NE(text.find("<protection flag=\"User\""), std::string::npos);
    EXPECT_NE(text.find("<size nb-params=\"2\""), std::string::npos);
    EXPECT_NE(text.find("param-name=\"Rate\" mapped-value=\"1.500000\" id=\"0\" value=\"0.250000\""),
              std::string::npos);
    const auto records = LocalPresetFile::ReadFile(path);
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[1].index, 2);
    EXPECT_EQ((*records)[1].value, "AAE=");
    // The writer does not create missing folders: it answers false and gives code 7.
    EXPECT_FALSE(LocalPresetFile::Write(temp.Path("missing/folder/p.lfo"), {}, error));
    EXPECT_EQ(error, 7);
}

// ------------------------------------------------------------------ manager

class LocalPresetManagerTest : public StoreFixture
{
protected:
    // The base set-up comes first, as the store, builder and folder it prepares are used right
    // after. The undo system goes to both the builder's shared data and the store, so that the
    // manager and the parameter writes share one history. Tests that build several times call this
    // again to start each case afresh.
    void SetUp() override
    {
        StoreFixture::SetUp();
        AddRun(100, "Env", 5, 0.5f);
        store[101].defaultValue = 0.25f;
        store.Add(200, "EnvName").data = true;
        store[200].dataSize = 16;
        store.Add(300, "Wave").data = true;
        store[300].dataSize = 8;
        store.Add(301, "Sample").data = true;
        store[301].dataSize = 64;
        store[301].samplePath = true;
        store.Add(302, "Hidden").savedInPreset = false;
        builder->GetShared().mResourcesFolder = folder->Path("res") + "/";
        builder->GetShared().mUndoSystem = &undo;
        store.undo = &undo;
    }
    // Builds a manager with two targets. Target 0 controls the widgets A (Env0 to Env2) and B
    // (Env3, Env4) and shows its preset name in EnvName; target 1 controls Wave, Sample and Hidden
    // directly and has no name parameter. The extra attributes go into the manager's own element.
    // A failed build is reported here, and callers still check the pointer before they use it.
    LocalPresetManager* Build(const std::string& attributes = {})
    {
        const bool ok = BuildStore(
            "<testview title=\"A\" params=\"Env0,Env1,Env2\"/><testview title=\"B\" params=\"Env3,Env4\"/>"
            "<testhandler title=\"H\"/>",
            "<localpresetmanager title=\"LPM\" extension=\"env\" path=\"Env\" handler=\"H\" " + attributes +
                "><controlled-block preset-name-param=\"EnvName\"><controlled name=\"A\"/><controlled name=\"B\"/>"
                "</controlled-block><controlled-block><controlled param=\"Wave\"/><controlled param=\"Sample\"/>"
                "<controlled param=\"Hidden\"/></controlled-block></localpresetmanager>");
        EXPECT_TRUE(ok) << Error();
        return Action<LocalPresetManager>("LPM");
    }
    // Copies the values of n consecutive ids, so that a whole run can be compared in one step.
    std::vector<float> Values(int first, int n)
    {
        std::vector<float> out;
        for (int i = 0; i < n; ++i)
            out.push_back(store[first + i].value);
        return out;
    }
    // Must stand before undo, whose clock reads and advances it.
    int64_t now = 1'000'000'000'000;
    // Each reading of this clock is 1'000'000'000 later than the one before, so two events do not
    // fall on the same time and no test has to wait.
    UndoSystem undo{{}, [this] { return now += 1'000'000'000; }};
};

TEST_F(LocalPresetManagerTest, WorkListFollowsDeclarationAndPrioritaryParam)
{
    LocalPresetManager* lpm = Build("prioritary-param=\"1\"");
    ASSERT_NE(lpm, nullptr);
    ASSERT_TRUE(lpm->InitParamIdsFromTarget(0));
    std::vector<int> ids;
    for (const auto& e : lpm->GetWorkList())
        ids.push_back(e.id);
    // All five parameters of A and B appear once. 101, the parameter at place 1 of the target,
    // stands ahead of 100, and 104 opens the list. The exact order is compared, so a change in how
    // the list is built shows up here.
    EXPECT_EQ(ids, (std::vector<int>{104, 101, 100, 102, 103}));
    ASSERT_TRUE(lpm->InitParamIdsFromTarget(1));
    ASSERT_EQ(lpm->GetWorkList().size(), 2u);  // the parameter presets leave out is not listed
    // The description holds two controlled blocks, so the valid targets are 0 and 1. Error 1 is
    // the code for a target that does not exist.
    EXPECT_FALSE(lpm->InitParamIdsFromTarget(2));
    EXPECT_EQ(lpm->GetLastError(), 1);
}

TEST_F(LocalPresetManagerTest, SaveThenLoadRestoresTheTargetAsOneUndoStep)
{
    LocalPresetManager* lpm = Build();
    ASSERT_NE(lpm, nullptr);
    for (int i = 0; i < 5; ++i)
        store[100 + i].value = 0.1f * static_cast<float>(i + 1);
    ASSERT_TRUE(lpm->SavePreset("Mine", 0, true));
    ASSERT_EQ(lpm->GetUserNames(), std::vector<std::string>{"Mine"});
    EXPECT_EQ(lpm->GetCurrentNames()[0], "Mine");
    // EnvName holds 16 bytes: the 4 letters of the name and 12 zero bytes, with nothing left over
    // from an earlier, longer name.
    EXPECT_EQ(store[200].bytes, std::string("Mine") + std::string(12, '\0'));
    // A second save under a name in use is refused with 6 and does not overwrite the file.
    EXPECT_FALSE(lpm->SavePreset("Mine", 0, true));
    EXPECT_EQ(lpm->GetLastError(), 6);

    for (int i = 0; i < 5; ++i)
        store.Write(100 + i, 0.9f, false);
    // Read after the writes above, so that whatever they add to the history is not counted as part
    // of the load.
    const int before = undo.GetTransactionCount();
    std::vector<int> loading;
    // The manager is sender and receiver at once: the test adds a slot to it and connects its own
    // signal to that slot, which needs no extra component. The signal carries 1 at the start of a
    // load and 0 at its end.
    lpm->RegisterSlot<void(int)>("Probe", [&](int v) { loading.push_back(v); });
    Korvane::JuceKorvaneLib::SignalConnector(lpm, lpm).Connect("LocalPresetLoading", "Probe");
    ASSERT_TRUE(lpm->LoadPreset(0, 0));
    EXPECT_EQ(loading, (std::vector<int>{1, 0}));
    const std::vector<float> expected{0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    // Compared with a tolerance because the values have been through decimal text in the file.
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(store[100 + i].value, expected[static_cast<std::size_t>(i)], 1e-6) << i;
    // Five values change, yet the history grows by one step, and the single Undo below brings all
    // five back to 0.9.
    EXPECT_EQ(undo.GetTransactionCount(), before + 1);
    EXPECT_EQ(undo.GetTransactionName(undo.GetCurrentIndex()), "Load Mine");
    undo.Undo();
    EXPECT_EQ(Values(100, 5), std::vector<float>(5, 0.9f));
}

TEST_F(LocalPresetManagerTest, LoadDuringALoadIsRefusedAtOnce)
{
    LocalPresetManager* lpm = Build();
    ASSERT_NE(lpm, nullptr);
    ASSERT_TRUE(lpm->SavePreset("One", 0, false));
    std::vector<std::string> journal;
    // Asks for a load from inside the opening signal. The refused call sends no signals of its
    // own, so the journal goes straight from "nested false" to the closing "signal 0". The outer
    // load is not disturbed and still answers true.
    lpm->RegisterSlot<void(int)>("Again", [&](int v) {
        journal.push_back("signal " + std::to_string(v));
        if (v == 1)
            journal.push_back(lpm->LoadPreset(0, 0) ? "nested true" : "nested false");
    });
    Korvane::JuceKorvaneLib::SignalConnector(lpm, lpm).Connect("LocalPresetLoading", "Again");
    EXPECT_TRUE(lpm->LoadPreset(0, 0));
    EXPECT_EQ(journal, (std::vector<std::string>{"signal 1", "nested false", "signal 0"}));
    EXPECT_FALSE(lpm->IsBusy());
}

// The closing announcement of a load that succeeded comes while the manager
// is still busy: a load asked for from it is refused. A failed load is no
// longer busy when it closes, so a load asked for then runs.
TEST_F(LocalPresetManagerTest, ALoadAskedForFromTheClosingAnnouncementRunsOnlyAfterAFailure)
{
    LocalPresetManager* lpm = Build();
    ASSERT_NE(lpm, nullptr);
    ASSERT_TRUE(lpm->SavePreset("One", 0, false));
    struct Case
    {
        const char* what;
        uint32_t preset;
        bool result;
        std::vector<std::string> journal;
    };
    // Preset 5 does not exist, as "One" at index 0 is the only one. In the second row the first
    // pair of signals belongs to the failed load and the second pair to the load started from its
    // closing signal, which ends before its "nested true" is written.
    const Case cases[] = {
        {"a load that succeeds", 0, true, {"signal 1", "signal 0", "nested false"}},
        {"a load that fails", 5, false, {"signal 1", "signal 0", "signal 1", "signal 0", "nested true"}},
    };
    std::vector<std::string> journal;
    bool nest = true;
    lpm->RegisterSlot<void(int)>("Closing", [&](int v) {
        journal.push_back("signal " + std::to_string(v));
        if (v == 0 && nest) {
            // Cleared before the nested call, since that load closes with a 0 too and would
            // otherwise ask for a further one from within itself.
            nest = false;
            journal.push_back(lpm->LoadPreset(0, 0) ? "nested true" : "nested false");
        }
    });
    Korvane::JuceKorvaneLib::SignalConnector(lpm, lpm).Connect("LocalPresetLoading", "Closing");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The slot is connected once and holds references to journal and nest, so both are set
        // back for every case.
        journal.clear();
        nest = true;
        EXPECT_EQ(lpm->LoadPreset(c.preset, 0), c.result);
        EXPECT_EQ(journal, c.journal);
        EXPECT_FALSE(lpm->IsBusy());
    }
}

// "LoadPrevious" asks for the preset before the current one whatever the
// manager holds: without a preset, or without a target, the load fails with
// its error and still announces its start and its end.
TEST_F(LocalPresetManagerTest, LoadPreviousWithoutPresetOrTargetFailsWithTheLoadsError)
{
    struct Case
    {
        const char* what;
        std::string blocks;
        int32_t error;
    };
    // The second case lacks a preset as well as a target and still gives 1, so a missing target is
    // reported ahead of a missing preset.
    const Case cases[] = {
        {"a target, no preset", "<controlled-block><controlled param=\"Wave\"/></controlled-block>", 2},
        {"no target", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs in addition to the call the test framework makes, so that the second case does not
        // build on the store and builder of the first.
        SetUp();
        ASSERT_TRUE(BuildStore("", "<localpresetmanager title=\"LPM\" extension=\"env\" path=\"Empty\">" + c.blocks +
                                       "</localpresetmanager>"))
            << Error();
        LocalPresetManager* lpm = Action<LocalPresetManager>("LPM");
        ASSERT_NE(lpm, nullptr);
        ASSERT_EQ(lpm->GetPresetCount(), 0u);
        std::vector<int> loading;
        lpm->RegisterSlot<void(int)>("Probe", [&](int v) { loading.push_back(v); });
        Korvane::JuceKorvaneLib::SignalConnector(lpm, lpm).Connect("LocalPresetLoading", "Probe");
        Invoke<void()>(*lpm, "LoadPrevious");
        EXPECT_EQ(loading, (std::vector<int>{1, 0}));
        EXPECT_EQ(lpm->GetLastError(), c.error);
        EXPECT_FALSE(lpm->IsBusy());
    }
}

TEST_F(LocalPresetManagerTest, PresetManagerKnowsWhileALocalPresetLoads)
{
    Korvane::JuceKorvaneLib::IPresetManager presets(nullptr);
    // Set before the manager is built, and taken back at the end, because presets is a local
    // object and is gone before the fixture is torn down.
    builder->GetShared().mPresetManager = &presets;
    LocalPresetManager* lpm = Build();
    ASSERT_NE(lpm, nullptr);
    ASSERT_TRUE(lpm->SavePreset("One", 0, false));
    std::vector<bool> during;
    lpm->RegisterSlot<void(int)>("Probe", [&](int v) {
        // Read inside the opening signal: the flag has to be up before listeners hear of the load.
        if (v == 1)
            during.push_back(presets.IsLocalPresetLoading());
    });
    Korvane::JuceKorvaneLib::SignalConnector(lpm, lpm).Connect("LocalPresetLoading", "Probe");
    EXPECT_TRUE(lpm->LoadPreset(0, 0));
    EXPECT_FALSE(lpm->LoadPreset(0, 7));  // no such target: the flag is cleared all the same
    // Two entries, so the load with the bad target announced its start as well, with the flag
    // already raised.
    EXPECT_EQ(during, (std::vector<bool>{true, true}));
    EXPECT_FALSE(presets.IsLocalPresetLoading());
    builder->GetShared().mPresetManager = nullptr;
}

TEST_F(LocalPresetManagerTest, HiddenWidgetIsNotSavedAndGoesBackToDefaultsOnLoad)
{
    LocalPresetManager* lpm = Build("save-only-shown-targets=\"1\" history-description=\"Env\"");
    ASSERT_NE(lpm, nullptr);
    // Puts the page on a window for the rest of the test. Without it neither A nor B would count
    // as shown and the file would hold no parameters.
    const BuilderTest::ScopedOnScreen onScreen(*root, 1000, 600);
    Comp("B")->setVisible(false);
    for (int i = 0; i < 5; ++i)
        store[100 + i].value = 0.75f;
    ASSERT_TRUE(lpm->SavePreset("Shown", 0, false));
    const std::string text = Korvane::ReadFileToString(
        (lpm->GetFolder().GetPresetFolder() / "User" / "Shown.env").string());
    // A contributes Env0 to Env2. B is hidden, so Env3 and Env4 are missing and the count is 3
    // instead of 5.
    EXPECT_NE(text.find("nb-params=\"3\""), std::string::npos);
    // Changed after the save, so the 0.125 found later shows that the default is looked up at load
    // time and does not come from the file. 104 keeps its own default of 0. Both held 0.75 before,
    // so neither is simply left alone.
    store[103].defaultValue = 0.125f;
    ASSERT_TRUE(lpm->LoadPreset(0, 0));
    EXPECT_FLOAT_EQ(store[100].value, 0.75f);
    EXPECT_FLOAT_EQ(store[103].value, 0.125f);
    EXPECT_FLOAT_EQ(store[104].value, 0.0f);
    // The history-description attribute takes the place of the word "Load" in front of the preset
    // name.
    EXPECT_EQ(undo.GetTransactionName(undo.GetCurrentIndex()), "Env Shown");
}

// Only widgets on a window count as shown: visible widgets of a page that
// sits on no window (taken out of the editor) are left out of the file.
TEST_F(LocalPresetManagerTest, WidgetsOffEveryWindowAreNotShown)
{
    LocalPresetManager* lpm = Build("save-only-shown-targets=\"1\"");
    ASSERT_NE(lpm, nullptr);
    struct Case
    {
        const char* name;
        bool onScreen;
        bool bVisible;
        const char* params;
    };
    // In the last row both widgets are visible, yet nothing is saved. The save goes by whether a
    // widget is really on a window, not by its own visible flag.
    const Case cases[] = {
        {"OnWindow", true, true, "nb-params=\"5\""},
        {"OnWindowBHidden", true, false, "nb-params=\"3\""},
        {"OffWindow", false, true, "nb-params=\"0\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Visibility is set afresh in each round, so a case does not depend on what the one before
        // left behind.
        root->setVisible(true);
        Comp("A")->setVisible(true);
        Comp("B")->setVisible(c.bVisible);
        // Created inside the loop and released at the end of the round, so that the page is off
        // the window again when the last case starts.
        std::optional<BuilderTest::ScopedOnScreen> onScreen;
        if (c.onScreen)
            onScreen.emplace(*root, 1000, 600);
        // Checks the set-up itself: isShowing needs a window and visible parents, which setVisible
        // alone does not give.
        EXPECT_EQ(Comp("A")->isShowing(), c.onScreen);
        ASSERT_TRUE(lpm->SavePreset(c.name, 0, false));
        const std::string text = Korvane::ReadFileToString(
            (lpm->GetFolder().GetPresetFolder() / "User" / (std::string(c.name) + ".env")).string());
        EXPECT_NE(text.find(c.params), std::string::npos) << text;
    }
}

TEST_F(LocalPresetManagerTest, HostileNamesCreateNothing)
{
    LocalPresetManager* lpm = Build();
    ASSERT_NE(lpm, nullptr);
    const fs::path presetFolder = lpm->GetFolder().GetPresetFolder();
    const std::vector<std::string> hostile{"", "../evil", "..", "sub/x", "sub\\x", "ctl\x01"};
    // Each refused name gives 8 and its text, whether it is empty, climbs out of the folder, names
    // a subfolder or holds a control character.
    for (const std::string& name : hostile) {
        EXPECT_FALSE(lpm->SavePreset(name, 0, false)) << name;
        EXPECT_EQ(lpm->GetLastError(), 8) << name;
        EXPECT_EQ(lpm->GetErrorMessage(), "Invalid file name.");
    }
    // Walks the whole test folder and not just the preset folder, so a file that "../evil" had
    // placed one level up would be counted as well.
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder->Path()))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);  // the GUI description only
    EXPECT_TRUE(lpm->GetUserNames().empty());
}

TEST_F(LocalPresetManagerTest, DataAndSamplePathValues)
{
    LocalPresetManager* lpm = Build();
    ASSERT_NE(lpm, nullptr);
    lpm->SetSamplesRoot("/samples/");
    WriteFile(lpm->GetFolder().GetPresetFolder() / "Factory" / "Data.env",
              PresetText("Factory", 3,
                         {"id=\"0\" value=\"AAEC\"", "id=\"1\" value=\"Bank\\kick.wav\"", "id=\"9\" value=\"1\""}));
    // The file was written past the manager, which learns of it through this refresh. As the only
    // factory preset it gets index 0.
    lpm->RefreshPresetLists();
    ASSERT_TRUE(lpm->LoadPreset(0, 1));
    // "AAEC" decodes to the bytes 0, 1 and 2, and the rest of the 8 bytes of Wave is filled with
    // zeros. The lengths are given because the text itself holds zero bytes. The entry with id 9
    // matches nothing in the target and does not make the load fail.
    EXPECT_EQ(store[300].bytes, std::string("\x00\x01\x02", 3) + std::string(5, '\0'));
    // The backslash of the stored path becomes a forward slash and the samples root goes in front.
    // The comparison ends at the first zero byte, where the path ends in its 64-byte block.
    EXPECT_EQ(store[301].bytes.substr(0, store[301].bytes.find('\0')), "/samples/Bank/kick.wav");
    EXPECT_EQ(lpm->GetCurrentTarget(), 1u);

    ASSERT_TRUE(lpm->SavePreset("Back", 1, false));
    const auto records =
        LocalPresetFile::ReadFile((lpm->GetFolder().GetPresetFolder() / "User" / "Back.env").string());
    ASSERT_TRUE(records.has_value());
    // Wave and Sample are written, while Hidden is left out because presets do not save it. Wave
    // goes out with its full 8 bytes, hence the longer text, and Sample without the samples root.
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[0].value, "AAECAAAAAAA=");
    EXPECT_EQ((*records)[1].value, "Bank/kick.wav");
}

// A sample outside the samples folder is saved with its full path and found
// there again on load.
TEST_F(LocalPresetManagerTest, ASampleOutsideTheSamplesFolderKeepsItsFullPath)
{
    LocalPresetManager* lpm = Build();
    ASSERT_NE(lpm, nullptr);
    lpm->SetSamplesRoot(folder->Path("samples"));
    const std::string outside = folder->Write("elsewhere/snare.wav", "RIFF");
    // Fills the block to the 64 bytes of Sample, so the path has to fit in that size.
    store[301].bytes = outside + std::string(64 - outside.size(), '\0');
    ASSERT_TRUE(lpm->SavePreset("Outside", 1, false));
    const auto records =
        LocalPresetFile::ReadFile((lpm->GetFolder().GetPresetFolder() / "User" / "Outside.env").string());
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[1].value, outside);

    // Emptied so that the path found after the load can only come from the file.
    store[301].bytes = std::string(64, '\0');
    // User presets are numbered after the factory ones, so the number of factory presets is the
    // index of the first user preset.
    ASSERT_TRUE(lpm->LoadPreset(static_cast<uint32_t>(lpm->GetFactoryNames().size()), 1));
    EXPECT_EQ(store[301].bytes.substr(0, store[301].bytes.find('\0')), outside);
}

TEST_F(LocalPresetManagerTest, SlotsWalkThePresetsAndRefuseOutOfRange)
{
    LocalPresetManager* lpm = Build();
    ASSERT_NE(lpm, nullptr);
    EXPECT_TRUE(Invoke<void()>(*lpm, "LoadNext"));  // no preset: nothing
    // LoadNext on an empty list does nothing and leaves no error, unlike LoadPrevious, which runs
    // into a failed load.
    EXPECT_EQ(lpm->GetLastError(), 0);
    ASSERT_TRUE(lpm->SavePreset("One", 0, false));
    ASSERT_TRUE(lpm->SavePreset("Two", 0, false));
    // "One" is 0 and "Two" is 1. LoadNext from 1 wraps round to 0, and LoadPrevious from 0 wraps
    // back to 1.
    Invoke<void(int)>(*lpm, "LoadIdx", 1);
    EXPECT_EQ(lpm->GetCurrentPreset(), 1u);
    Invoke<void()>(*lpm, "LoadNext");
    EXPECT_EQ(lpm->GetCurrentPreset(), 0u);
    Invoke<void()>(*lpm, "LoadPrevious");
    EXPECT_EQ(lpm->GetCurrentPreset(), 1u);
    // With two presets, 2 is one past the end and -1 lies before the start. Both are refused and
    // the current preset stays 1.
    Invoke<void(int)>(*lpm, "LoadIdx", 2);
    Invoke<void(int)>(*lpm, "LoadIdx", -1);
    EXPECT_EQ(lpm->GetCurrentPreset(), 1u);
    EXPECT_FALSE(lpm->LoadPreset(7, 0));
    EXPECT_EQ(lpm->GetLastError(), 2);
}

TEST_F(LocalPresetManagerTest, PresetNameParameterReachesTheHandlers)
{
    LocalPresetManager* lpm = Build();
    ASSERT_NE(lpm, nullptr);
    auto* handler = dynamic_cast<TestHandler*>(Comp("H"));
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->mManager, lpm);
    // Nine bytes with a zero after the fourth: the name ends there, and "junk" must not reach the
    // handler. The handler gets the target index together with the name, and the manager's own
    // current name follows the parameter.
    store.WriteBytes(200, std::string("Warm\0junk", 9), true);
    EXPECT_EQ(handler->names, std::vector<std::string>{"0:Warm"});
    EXPECT_EQ(lpm->GetCurrentNames()[0], "Warm");
}

TEST_F(LocalPresetManagerTest, DeclarationErrors)
{
    struct Case
    {
        std::string actions;
        std::string error;
    };
    // The rows cover a controlled entry with both ways of naming its target, one with neither, a
    // handler title that leads to a plain view, and a manager without its path. The messages are
    // looked for as parts of the full text.
    const Case cases[] = {
        {"<localpresetmanager title=\"L\" extension=\"e\" path=\"P\"><controlled-block><controlled name=\"A\" "
         "param=\"Env0\"/></controlled-block></localpresetmanager>",
         "L: controlled can't have both 'name' and 'param' attribute."},
        {"<localpresetmanager title=\"L\" extension=\"e\" path=\"P\"><controlled-block><controlled/>"
         "</controlled-block></localpresetmanager>",
         "L: controlled requires either 'name' or 'param' attribute."},
        {"<localpresetmanager title=\"L\" extension=\"e\" handler=\"A\" path=\"P\"/>",
         "[Local Preset Manager] Mandatory component A has wrong type. Must be a GuiHandler."},
        {"<localpresetmanager title=\"L\" extension=\"e\"/>", "Attribute (path) required not defined"},
    };
    for (const Case& c : cases) {
        // A failed build leaves its message and state behind, so each row starts from a new
        // set-up.
        SetUp();
        EXPECT_FALSE(BuildStore("<testview title=\"A\" params=\"Env0\"/>", c.actions)) << c.actions;
        EXPECT_NE(Message().find(c.error), std::string::npos) << Message();
    }
}

}  // namespace
}  // namespace BlocksTest
