// The samples manager over the fake controller and a real samples folder:
// folder table, relative and absolute choices, result codes, the sample and
// processor parameters kept in step, reloads, listeners and its creation.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wrapperlib/actions/SamplesManager.h"
#include "wrapperlib/actions/tests/SamplesTestSupport.h"
#include "basictools/CException.h"

namespace Korvane::WrapperLib::Testing {
namespace {

namespace fs = std::filesystem;
using AudioSample = JuceKorvaneLib::ISamplesManager::AudioSample;

TEST(SampleResultTextTest, CodesAndTexts)
{
    EXPECT_EQ(GetSampleResultText(0), "Success");
    EXPECT_EQ(GetSampleResultText(3), "Path not found in indexer");
    EXPECT_EQ(GetSampleResultText(7), "Invalid filename format");
    EXPECT_EQ(GetSampleResultText(9), "Empty sample");
    EXPECT_EQ(GetSampleResultText(10), "Path to sample file is too long");
    EXPECT_EQ(GetSampleResultText(11), "");
    EXPECT_EQ(GetSampleResultText(-1), "");
    EXPECT_FALSE(SampleResult::IsError(0));
    EXPECT_FALSE(SampleResult::IsError(9));
    EXPECT_TRUE(SampleResult::IsError(6));
}

using SamplesManagerTest = SamplesFixture;

TEST_F(SamplesManagerTest, ChosenPathsAreStoredRelativeToTheirFolderOrAsTheyStand)
{
    mController.mUserContentFolder = (fs::path(mTemp.Path()) / "UserContent").wstring();
    auto manager = Make();
    const std::string user = Utf8(fs::path(mTemp.Path()) / "UserContent" / "Quirvel V");
    ASSERT_EQ(manager->GetUserFolderSlot(), 1);
    WriteWav(fs::path(user) / "Mine" / "u.wav");
    const std::string outside = Utf8(fs::path(mTemp.Path()) / "Elsewhere" / "b.wav");
    WriteWav(outside);
    // A folder whose name only begins like the samples folder's does not hold it.
    const std::string sibling = Utf8(fs::path(mTemp.Path()) / "Samples" / "Quirvel V2" / "c.wav");
    WriteWav(sibling);

    struct Case
    {
        std::string path;
        std::string stored;
        int32_t folder;
    };
    const Case cases[] = {
        {mRoot + "/Factory/Pads/a.wav", "Factory/Pads/a.wav", 0},
        {mRoot + "/Factory/../Factory/Pads/a.wav", "Factory/Pads/a.wav", 0},
        {user + "/Mine/u.wav", "Mine/u.wav", 1},
        {outside, outside, -1},
        {sibling, sibling, -1},
    };
    for (const Case& c : cases)
    {
        mController.mWrites.clear();
        EXPECT_EQ(manager->SetSampleFromPath(c.path, kSample2, true), 0) << c.path;
        const AudioSample stored = Stored(kSample2);
        EXPECT_EQ(stored.GetPath(), c.stored) << c.path;
        EXPECT_EQ(stored.mRootIndex, c.folder) << c.path;
        EXPECT_EQ(stored.mKind, 0);
        // The processor parameter receives the path as given, with its zero byte.
        EXPECT_EQ(Text(kProcessor2), c.path);
        EXPECT_TRUE(EndsWithZero(kProcessor2));
        ASSERT_EQ(mController.mWrites.size(), 2u);
        EXPECT_EQ(mController.mWrites[0].source, manager->GetSourceId());
        EXPECT_GE(manager->GetSourceId(), ActionSource::kFirstActionId);
    }
}

TEST_F(SamplesManagerTest, PathLimitsOfSetSampleFromPath)
{
    auto manager = Make();
    const std::string base = mTemp.Path() + "/far/";
    const auto pathOf = [&](std::size_t length) { return base + std::string(length - base.size() - 4, 'n') + ".wav"; };
    struct Case
    {
        std::string path;
        int32_t code;
        bool processorHasPath;
    };
    const Case cases[] = {
        {pathOf(259), 0, true},
        {pathOf(260), 10, false},
        {"", 9, false},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(c.path.empty() || c.path.size() >= 259);
        EXPECT_EQ(manager->SetSampleFromPath(c.path, kSample1, true), c.code) << c.path.size();
        EXPECT_EQ(Text(kProcessor1), c.processorHasPath ? c.path : std::string()) << c.path.size();
    }
    // The record keeps at most 255 bytes of a path it cannot make relative.
    manager->SetSampleFromPath(pathOf(259), kSample1, false);
    EXPECT_EQ(Stored(kSample1).mPathLength, 255u);

    mController.mWrites.clear();
    EXPECT_EQ(manager->SetSampleFromPath(pathOf(100), kProcessor1, true), 1);
    EXPECT_TRUE(mController.mWrites.empty());
    EXPECT_EQ(manager->SetSampleFromPath(pathOf(100), kSample1, false), 0);
    EXPECT_EQ(mController.mWrites.size(), 1u); // the record only

    EXPECT_EQ(manager->SetProcessorPath(pathOf(259), kProcessor2), 0);
    EXPECT_TRUE(EndsWithZero(kProcessor2));
    EXPECT_EQ(manager->SetProcessorPath(pathOf(260), kProcessor2), 10);
    EXPECT_EQ(Text(kProcessor2), "");
}

TEST_F(SamplesManagerTest, ApplySampleResultCodes)
{
    WriteWav(fs::path(mRoot) / "Factory" / "Pads" / "LOUD.WAV");
    WriteFile(fs::path(mRoot) / "Factory" / "Pads" / "notes.txt", "text");
    const std::string outside = Utf8(fs::path(mTemp.Path()) / "Elsewhere" / "b.wav");
    WriteWav(outside);
    // A resolved path of exactly 256 characters.
    const std::string longName = std::string(256 - mRoot.size() - 1 - 4, 'l') + ".wav";
    WriteWav(fs::path(mRoot) / longName);
    const std::string fitName = std::string(255 - mRoot.size() - 1 - 4, 'f') + ".wav";
    WriteWav(fs::path(mRoot) / fitName);

    auto manager = Make();
    struct Case
    {
        const char* what;
        AudioSample sample;
        int32_t code;
        std::string processor;
    };
    const Case cases[] = {
        {"relative to the root", Record("Factory/Pads/a.wav", 0), 0, mRoot + "/Factory/Pads/a.wav"},
        {"stored index does not pick the folder", Record("Factory/Pads/a.wav", 1), 0, mRoot + "/Factory/Pads/a.wav"},
        {"upper-case extension on disk", Record("Factory/Pads/LOUD.WAV", 0), 0, mRoot + "/Factory/Pads/LOUD.WAV"},
        {"absolute and present", Record(outside, -1), 0, outside},
        {"extension not accepted", Record("Factory/Pads/notes.txt", 0), 7, ""},
        {"missing file", Record("Factory/Pads/gone.wav", 0), 6, ""},
        {"empty record", AudioSample{}, 9, ""},
        {"resolved path of 255 characters", Record(fitName, 0), 0, mRoot + "/" + fitName},
        {"resolved path of 256 characters", Record(longName, 0), 10, ""},
    };
    for (const Case& c : cases)
    {
        manager->SetProcessorPath("something", kProcessor1);
        std::string path;
        EXPECT_EQ(manager->ApplySample(c.sample, kSample1, true, path), c.code) << c.what;
        EXPECT_EQ(Text(kProcessor1), c.processor) << c.what;
        // A resolved path is sent without a zero byte.
        if (!c.processor.empty())
        {
            EXPECT_FALSE(EndsWithZero(kProcessor1)) << c.what;
            EXPECT_EQ(Stored(kSample1), c.sample) << c.what;
        }
    }
    std::string path;
    EXPECT_EQ(manager->ApplySample(Record("Factory/Pads/a.wav", 0), kProcessor1, true, path), 1);

    // A missing or mistaken root folder.
    auto missing = Make(mTemp.Path() + "/NoSuchFolder");
    EXPECT_EQ(missing->GetSampleFullPath(Record("Factory/Pads/a.wav", 0), path), 4);
    WriteFile(fs::path(mTemp.Path()) / "plainfile", "x");
    auto file = Make(mTemp.Path() + "/plainfile");
    EXPECT_EQ(file->GetSampleFullPath(Record("Factory/Pads/a.wav", 0), path), 5);
}

TEST_F(SamplesManagerTest, FolderTable)
{
    auto manager = Make();
    std::string folder;
    EXPECT_EQ(manager->GetIndexedFolder(0, folder), 0);
    EXPECT_EQ(folder, mRoot);
    EXPECT_EQ(manager->GetIndexedFolder(1, folder), 3);
    EXPECT_EQ(manager->GetIndexedFolder(-1, folder), 3);
    EXPECT_EQ(manager->GetIndexedFolder(16, folder), 3);
    EXPECT_EQ(manager->GetRootFolder(), mRoot);

    // The user folder takes the next slot once, then keeps it.
    manager->SetUserSamplesFolder((fs::path(mTemp.Path()) / "U1").wstring());
    EXPECT_EQ(manager->GetUserFolderSlot(), 1);
    manager->SetUserSamplesFolder((fs::path(mTemp.Path()) / "U2/").wstring());
    EXPECT_EQ(manager->GetUserFolderSlot(), 1);
    EXPECT_EQ(manager->GetIndexedFolder(1, folder), 0);
    EXPECT_EQ(folder, mTemp.Path() + "/U2");

    EXPECT_FALSE(manager->SetSamplesFolder(-1, "/x"));
    EXPECT_FALSE(manager->SetSamplesFolder(16, "/x"));
    EXPECT_FALSE(manager->SetSamplesFolder(2, "/" + std::string(260, 'x')));
    EXPECT_TRUE(manager->SetSamplesFolder(2, "/" + std::string(259, 'x')));
    EXPECT_TRUE(manager->SetSamplesFolder(1, ""));
    EXPECT_EQ(manager->GetIndexedFolder(1, folder), 3);

    int32_t index = -1;
    EXPECT_TRUE(manager->AddSamplesFolder(mRoot + "/", index));
    EXPECT_EQ(index, 0);
}

TEST_F(SamplesManagerTest, BrowserNamesOverTheFolderTable)
{
    auto manager = Make();
    JuceKorvaneLib::ISamplesManager& browserSide = *manager;
    EXPECT_EQ(browserSide.GetSampleRootFolder(), mRoot);
    EXPECT_EQ(browserSide.GetSampleExtensions(), std::vector<std::string>{".wav"});

    // Place 0 holds the root; the same folder in another spelling finds it.
    int32_t index = -7;
    EXPECT_TRUE(browserSide.FindOrAddRootFolder(mRoot + "/", index));
    EXPECT_EQ(index, 0);
    // 258 characters are taken, 259 refused with -1.
    EXPECT_FALSE(browserSide.FindOrAddRootFolder("/" + std::string(258, 'l'), index));
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(browserSide.FindOrAddRootFolder("/" + std::string(257, 'l'), index));
    EXPECT_EQ(index, 1);
    // New folders take the first free places up to the sixteenth.
    for (int32_t place = 2; place < 16; ++place)
    {
        EXPECT_TRUE(browserSide.FindOrAddRootFolder("/f" + std::to_string(place), index)) << place;
        EXPECT_EQ(index, place);
    }
    EXPECT_FALSE(browserSide.FindOrAddRootFolder("/one-too-many", index));
    EXPECT_EQ(index, -1);
    // A freed place is the next one taken.
    EXPECT_TRUE(browserSide.SetSamplesFolder(5, ""));
    EXPECT_TRUE(browserSide.FindOrAddRootFolder("/again", index));
    EXPECT_EQ(index, 5);

    // The browsers resolve records through the same table.
    WriteWav(std::filesystem::path(mRoot) / "Factory/Pads/a.wav");
    AudioSample record;
    record.SetPath("Factory/Pads/a.wav");
    record.mKind = 0;
    record.mRootIndex = 0;
    std::string full;
    EXPECT_EQ(browserSide.ResolveSample(record, full), JuceKorvaneLib::ISamplesManager::kSuccess);
    EXPECT_EQ(full, mRoot + "/Factory/Pads/a.wav");
}

TEST_F(SamplesManagerTest, SampleParameterChangesReachTheProcessorAndTheListeners)
{
    // Declared first, so that it outlives the manager, which tells it it goes.
    ResultListener listener;
    auto manager = Make();
    manager->AddListener(&listener);
    LogCapture log({"preset"});

    // A preset or the host writes the record.
    const std::string record = JuceKorvaneLib::ISamplesManager::SerializeAudioSample(Record("Factory/Pads/a.wav", 0));
    mController.ChangeData(kSample1, std::vector<uint8_t>(record.begin(), record.end()), ActionSource::kPresetLoading);
    EXPECT_EQ(Text(kProcessor1), mRoot + "/Factory/Pads/a.wav");
    ASSERT_EQ(listener.results.size(), 1u);
    EXPECT_EQ(listener.results[0].id, kSample1);
    EXPECT_EQ(listener.results[0].code, 0);
    EXPECT_TRUE(log.Lines().empty());

    const std::string missing = JuceKorvaneLib::ISamplesManager::SerializeAudioSample(Record("User/gone.wav", 0));
    mController.ChangeData(kSample1, std::vector<uint8_t>(missing.begin(), missing.end()));
    EXPECT_EQ(Text(kProcessor1), "");
    ASSERT_EQ(listener.results.size(), 2u);
    EXPECT_EQ(listener.results[1].code, 6);
    EXPECT_EQ(log.Count("Missing sample: " + mRoot + "/User/gone.wav: File not found on filesystem"), 1);

    manager->RemoveListener(&listener);
    mController.ChangeData(kSample1, std::vector<uint8_t>(record.begin(), record.end()));
    EXPECT_EQ(listener.results.size(), 2u);
}

// An instance makes its samples manager on the host's thread while changes
// it carried to the message thread are notified there: a change that
// reaches the manager the moment it registers finds it whole (its folders
// and the extensions of its declaration).
TEST_F(SamplesManagerTest, AChangeHeardAtRegistrationFindsTheManagerWhole)
{
    // The actions file's manager has the product's samples folder as its root.
    std::string productRoot = JuceKorvaneLib::ISamplesManager::GetSamplesFolder("Quirvel V");
    std::replace(productRoot.begin(), productRoot.end(), '\\', '/');
    WriteWav(fs::path(productRoot) / "Factory" / "Pads" / "b.aif");
    auto context = mController.MakeContext();
    XmlSnippet declaration(R"(<samplesmanager extension=".wav;.aif">
        <sample param="Osc1SampleObject" processor_param="Osc1SamplePath"/>
        <sample param="Osc2SampleObject" processor_param="Osc2SamplePath"/>
      </samplesmanager>)");
    struct Case
    {
        const char* file;
        bool fromActionsFile;
    };
    for (const Case& c : {Case{"Factory/Pads/a.wav", false}, Case{"Factory/Pads/b.aif", true}})
    {
        SCOPED_TRACE(c.file);
        mController.Get(kProcessor1).value.SetData("", 1);
        const std::string record = JuceKorvaneLib::ISamplesManager::SerializeAudioSample(Record(c.file, 0));
        mController.Get(kSample1).value.SetData(record.data(), record.size());
        int heard = 0;
        mController.mOnRegistered = [&](uint32_t id, IParamListener* listener) {
            if (id != kSample1)
                return;
            ++heard;
            listener->ParamChangedNotification(id, mController.Get(id).value, ActionSource::kPresetLoading);
        };
        std::unique_ptr<SamplesManager> manager;
        if (c.fromActionsFile)
            manager = SamplesManager::Create(declaration.Root(), &mController, *context, 66);
        else
            manager = Make();
        mController.mOnRegistered = nullptr;
        EXPECT_EQ(heard, 1);
        if (c.fromActionsFile)
            EXPECT_EQ(Text(kProcessor1), manager->GetRootFolder() + "/Factory/Pads/b.aif");
        else
            EXPECT_EQ(Text(kProcessor1), mRoot + "/Factory/Pads/a.wav");
    }
}

TEST_F(SamplesManagerTest, ProcessorParameterWrittenByOthers)
{
    // Declared first, so that it outlives the manager, which tells it it goes.
    ResultListener listener;
    auto manager = Make();
    manager->AddListener(&listener);
    manager->SetSampleFromPath(mRoot + "/Factory/Pads/a.wav", kSample1, true);
    const std::size_t before = mController.mWrites.size();

    // The absolute path of the current sample changes nothing.
    const std::string same = mRoot + "/Factory/Pads/a.wav";
    mController.ChangeData(kProcessor1, std::vector<uint8_t>(same.begin(), same.end()));
    EXPECT_EQ(mController.mWrites.size(), before + 1); // the change itself only

    // A relative path is completed against the root and updates the record.
    WriteWav(fs::path(mRoot) / "User" / "b.wav");
    const std::string relative = "User/b.wav";
    mController.ChangeData(kProcessor1, std::vector<uint8_t>(relative.begin(), relative.end()));
    EXPECT_EQ(Text(kProcessor1), mRoot + "/User/b.wav");
    EXPECT_TRUE(EndsWithZero(kProcessor1));
    EXPECT_EQ(Stored(kSample1).GetPath(), "User/b.wav");
    EXPECT_EQ(Stored(kSample1).mRootIndex, 0);

    // A relative path naming the current sample is completed in place with source 3.
    const std::string current = "User/b.wav";
    mController.mWrites.clear();
    mController.ChangeData(kProcessor1, std::vector<uint8_t>(current.begin(), current.end()));
    ASSERT_EQ(mController.mWrites.size(), 2u);
    EXPECT_EQ(mController.mWrites[1].source, ActionSource::kSampleProcessorPath);
    EXPECT_EQ(Text(kProcessor1), mRoot + "/User/b.wav");

    // An empty value clears the sample: empty record, empty processor, no listener, no log.
    LogCapture log({"preset", "parameters"});
    mController.ChangeData(kProcessor1, {});
    EXPECT_EQ(Stored(kSample1).GetPath(), "");
    EXPECT_EQ(Text(kProcessor1), "");
    EXPECT_TRUE(listener.results.empty());
    EXPECT_TRUE(log.Lines().empty());
}

// A load hands an empty path back to the processor parameter while the
// sample parameter holds no sample: both already name nothing, and the
// sample parameter is not rewritten (a state saved again stays the same).
TEST_F(SamplesManagerTest, AnEmptyPathWithoutASampleRewritesNothing)
{
    auto manager = Make();
    mController.mWrites.clear();
    mController.ChangeData(kProcessor1, {});
    EXPECT_EQ(mController.mWrites.size(), 1u); // the change itself only
    EXPECT_EQ(Stored(kSample1).GetPath(), "");
    // With a sample, the empty path still clears it.
    manager->SetSampleFromPath(mRoot + "/Factory/Pads/a.wav", kSample1, true);
    mController.ChangeData(kProcessor1, {});
    EXPECT_EQ(Stored(kSample1).GetPath(), "");
    EXPECT_EQ(Text(kProcessor1), "");
}

TEST_F(SamplesManagerTest, ReloadAfterAPresetLoad)
{
    // Declared first, so that it outlives the manager, which tells it it goes.
    ResultListener listener;
    auto manager = Make();
    manager->AddListener(&listener);
    const std::string present = JuceKorvaneLib::ISamplesManager::SerializeAudioSample(Record("Factory/Pads/a.wav", 0));
    const std::string gone = JuceKorvaneLib::ISamplesManager::SerializeAudioSample(Record("Factory/Pads/gone.wav", 0));
    // A preset's raw values, stored without notifications.
    mController.Get(kSample1).value.SetData(present.data(), present.size());
    mController.Get(kSample2).value.SetData(gone.data(), gone.size());

    LogCapture log({"preset"});
    manager->ReloadSamples();
    EXPECT_EQ(Text(kProcessor1), mRoot + "/Factory/Pads/a.wav");
    EXPECT_EQ(Text(kProcessor2), "");
    ASSERT_EQ(listener.results.size(), 2u);
    EXPECT_EQ(listener.results[0].code, 0);
    EXPECT_EQ(listener.results[1].id, kSample2);
    EXPECT_EQ(listener.results[1].code, 6);
    EXPECT_EQ(log.Count("Missing sample: "), 1);

    // A parameter never written (zero bytes) is no sample, without a log line.
    auto fresh = Make();
    mController.Get(kSample1).value.SetData(nullptr, kSampleDataSize);
    mController.Get(kSample2).value.SetData(nullptr, 0);
    LogCapture quiet({"preset", "parameters"});
    fresh->ReloadSamples();
    EXPECT_TRUE(quiet.Lines().empty());
}

TEST_F(SamplesManagerTest, ListenersHearTheManagerGo)
{
    ResultListener listener;
    auto manager = Make();
    manager->AddListener(&listener);
    JuceKorvaneLib::ISamplesManager* address = manager.get();
    manager.reset();
    EXPECT_EQ(listener.deleted, address);
}

// A manager handing over to its replacement tells each listener both, so
// that it can leave the one and join the other.
TEST_F(SamplesManagerTest, ListenersHearWhichManagerReplacesWhich)
{
    ResultListener listener;
    auto previous = Make();
    auto replacement = Make();
    previous->AddListener(&listener);
    previous->HandOverTo(*replacement);
    EXPECT_EQ(listener.replaced, std::make_pair(static_cast<JuceKorvaneLib::ISamplesManager*>(previous.get()),
                                                static_cast<JuceKorvaneLib::ISamplesManager*>(replacement.get())));
    previous->RemoveListener(&listener);
}

TEST_F(SamplesManagerTest, ConstructionRefusals)
{
    ExpectRefused(
        [&] {
            SamplesManager m({kSample1}, {static_cast<int32_t>(kProcessor1)}, mRoot, &mController, 12);
        },
        "[SamplesManager] You need to add the current instrumentId to `JuceKorvaneLib::UsesSamples`", "instrument");
    ExpectRefused([&] { SamplesManager m({kSample1}, {static_cast<int32_t>(kProcessor1)}, mRoot, nullptr, 66); },
                  "[SamplesManager] Controller not initialized", "controller");
    mController.mHasPresetManager = false;
    ExpectRefused([&] { Make(); }, "[SamplesManager] Preset Manager not initialized", "preset manager");
    mController.mHasPresetManager = true;
    mController.mUserContentFolder.reset();
    ExpectRefused([&] { Make(); }, "The preset Browser Controller hasn't been created yet", "browser");
}

TEST_F(SamplesManagerTest, CreatedFromTheActionsFile)
{
    auto context = mController.MakeContext();
    context->mStringConstants["EXT"] = ".aif";
    XmlSnippet good(R"(<samplesmanager extension=".wav;${EXT}" ignore-export-ext=".kvrx" ignore-export-folders="Factory/Wt;Tmp" full-inapp-export="1">
        <sample param="Osc1SampleObject" processor_param="Osc1SamplePath" export-subfolder="Osc1"/>
        <sample param="Osc2SampleObject" processor_param="Osc2SamplePath"/>
      </samplesmanager>)");
    context->mUseConstantReferences = true;
    auto manager = SamplesManager::Create(good.Root(), &mController, *context, 66);
    EXPECT_EQ(manager->GetSampleParamIds(), (std::vector<uint32_t>{kSample1, kSample2}));
    EXPECT_EQ(manager->GetExtensions(), (std::vector<std::string>{".wav", ".aif"}));
    EXPECT_EQ(manager->GetRootFolder(), JuceKorvaneLib::ISamplesManager::GetSamplesFolder("Quirvel V"));
    EXPECT_TRUE(fs::is_directory(manager->GetRootFolder()));
    EXPECT_EQ(manager->GetRootFolder().rfind(Utf8(ProgramDataFolder()), 0), 0u);
    const SampleExportInfo info = manager->GetSampleExportInfo();
    EXPECT_EQ(info.mSampleParamNames, (std::vector<std::string>{"Osc1SampleObject", "Osc2SampleObject"}));
    EXPECT_EQ(info.mProcessorParamNames, (std::vector<std::string>{"Osc1SamplePath", "Osc2SamplePath"}));
    EXPECT_EQ(info.mExportSubfolders, (std::vector<std::string>{"Osc1", ""}));
    EXPECT_EQ(info.mIgnoredExportExtensions, (std::vector<std::string>{".kvrx"}));
    EXPECT_EQ(info.mIgnoredExportFolders, (std::vector<std::string>{"Factory/Wt", "Tmp"}));
    EXPECT_TRUE(info.mFullInAppExport);
    EXPECT_EQ(info.mSamplesFolder, manager->GetRootFolder());

    struct Bad
    {
        const char* xml;
        const char* message;
    };
    const Bad bad[] = {
        {R"(<samplesmanager><other/></samplesmanager>)", "[SAMPLES MANAGER] unknown tag name other"},
        {R"(<samplesmanager><sample param="Osc1SampleObject"/></samplesmanager>)",
         "[SAMPLES MANAGER] missing param id for sample and/or processor path sample"},
        {R"(<samplesmanager><sample param="Nope" processor_param="Osc1SamplePath"/></samplesmanager>)",
         " Parameter name \"Nope\" not found for component "},
    };
    for (const Bad& b : bad)
    {
        XmlSnippet snippet(b.xml);
        ExpectRefused([&] { SamplesManager::Create(snippet.Root(), &mController, *context, 66); }, b.message, b.xml);
    }
    ExpectRefused([&] { SamplesManager::Create(nullptr, &mController, *context, 66); }, "No samplesmanager node.",
                  "no node");
}

TEST_F(SamplesManagerTest, TheFactoryKeepsOneManagerPerSlot)
{
    const std::string file = mTemp.Write("Quirvel V_actions.xml", R"(<?xml version="1.0"?>
      <anything>
        <samplesmanager><sample param="Osc1SampleObject" processor_param="Osc1SamplePath"/></samplesmanager>
        <samplesmanager><sample param="Osc2SampleObject" processor_param="Osc2SamplePath"/></samplesmanager>
      </anything>)");
    TestActionReader reader(mController);
    ParamActionLists lists;
    auto context = mController.MakeContext();
    ASSERT_TRUE(reader.ParseActionFile(file, *context, lists));
    ASSERT_NE(lists.samplesManager, nullptr);
    EXPECT_EQ(lists.samplesManager->GetSampleParamIds(), (std::vector<uint32_t>{kSample2}));
    EXPECT_EQ(lists.samplesManager->GetInstrumentId(), 66);
    EXPECT_EQ(reader.mSamplesManagersCreated, 2);
    EXPECT_TRUE(lists.actions.empty());
    // The replaced manager no longer hears its parameters.
    mController.ChangeData(kSample1, {1, 2, 3});
    EXPECT_EQ(Text(kProcessor1), "");
    lists.Clear();
    EXPECT_EQ(lists.samplesManager, nullptr);
}

// Until the controller has a preset manager and its browser, a samples
// manager cannot be made: its element waits in the lists, the rest of the
// file is read on, and the manager is made (and handed over) later.
TEST_F(SamplesManagerTest, AnElementReadBeforeThePresetManagerWaitsInTheLists)
{
    const std::string file = mTemp.Write("Quirvel V_actions.xml", R"(<?xml version="1.0"?>
      <anything>
        <samplesmanager><sample param="Osc2SampleObject" processor_param="Osc2SamplePath"/></samplesmanager>
        <engine_cache max_count="1"/>
      </anything>)");
    struct Missing
    {
        const char* what;
        bool presetManager;
        bool browser;
    };
    for (const Missing& m : {Missing{"preset manager", false, true}, Missing{"browser", true, false}})
    {
        mController.mHasPresetManager = m.presetManager;
        if (m.browser)
            mController.mUserContentFolder = std::wstring();
        else
            mController.mUserContentFolder.reset();
        TestActionReader reader(mController);
        ParamActionLists lists;
        auto context = mController.MakeContext();
        ASSERT_TRUE(reader.ParseActionFile(file, *context, lists)) << m.what;
        EXPECT_EQ(lists.samplesManager, nullptr) << m.what;
        EXPECT_FALSE(lists.pendingSamplesManager.empty()) << m.what;
        EXPECT_NE(reader.mEngineCache, nullptr) << m.what;
        EXPECT_EQ(reader.mSamplesManagersCreated, 0) << m.what;
        // Still not possible: the failure is logged and nothing waits any more.
        EXPECT_FALSE(reader.CreatePendingSamplesManager(*context, lists)) << m.what;
        EXPECT_TRUE(lists.pendingSamplesManager.empty()) << m.what;
        EXPECT_EQ(reader.mSamplesManagersCreated, 0) << m.what;

        ASSERT_TRUE(reader.ParseActionFile(file, *context, lists)) << m.what;
        mController.mHasPresetManager = true;
        mController.mUserContentFolder = std::wstring();
        ASSERT_TRUE(reader.CreatePendingSamplesManager(*context, lists)) << m.what;
        ASSERT_NE(lists.samplesManager, nullptr) << m.what;
        EXPECT_EQ(lists.samplesManager->GetSampleParamIds(), (std::vector<uint32_t>{kSample2})) << m.what;
        EXPECT_EQ(lists.samplesManager->GetInstrumentId(), 66) << m.what;
        EXPECT_TRUE(lists.pendingSamplesManager.empty()) << m.what;
        EXPECT_EQ(reader.mSamplesManagersCreated, 1) << m.what;
        // Nothing waits: a second call makes nothing.
        EXPECT_FALSE(reader.CreatePendingSamplesManager(*context, lists)) << m.what;
        EXPECT_EQ(reader.mSamplesManagersCreated, 1) << m.what;
        lists.Clear();
    }
    // A new reading (the lists cleared) forgets an element that waits.
    mController.mHasPresetManager = false;
    TestActionReader reader(mController);
    ParamActionLists lists;
    auto context = mController.MakeContext();
    ASSERT_TRUE(reader.ParseActionFile(file, *context, lists));
    ASSERT_FALSE(lists.pendingSamplesManager.empty());
    lists.Clear();
    EXPECT_TRUE(lists.pendingSamplesManager.empty());
    mController.mHasPresetManager = true;
}

} // namespace
} // namespace Korvane::WrapperLib::Testing
