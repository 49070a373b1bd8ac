// The controller's preset manager on a real controller: the validator's
// sample check over real preset and sample files, the session summary of
// the usage statistics handed over at start and written at terminate, and
// the slot set that the loader's worker fills.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <juce_events/juce_events.h>
#include <nlohmann/json.hpp>

#include "jucekorvanelib/Midi/ISamplesManager.h"
#include "jucekorvanelib/Preset/PresetIssueList.h"
#include "base/source/fobject.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Params/tests/LogCapture.h"
#include "wrapperlib/KorvaneProcessor/AudioCrossfader.h"
#include "wrapperlib/KorvaneProcessor/UrlAudioStreamer.h"
#include "wrapperlib/VST3/BaseController.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "basictools/Resources.h"
#include "ControllerTestSupport.h"
#include "testsupport/TempFolder.h"

namespace Korvane::WrapperLib {
namespace {

namespace fs = std::filesystem;
using JuceKorvaneLib::ISamplesManager;
using JuceKorvaneLib::PresetData;
using JuceKorvaneLib::PresetIssueList;
using namespace testsupport;

// Parent folders are made first, since an ofstream creates the file but not its folders. The
// stream is a temporary, so it is flushed and closed at the end of its statement and a reader that
// follows finds the whole text.
void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The resources folder of a test: set while it lives, the previous one back after.
struct ScopedResources
{
    // The initialiser list runs before the constructor body, so the old folder is saved before the
    // new one replaces it. Two of these in nested scopes therefore unwind in the right order.
    explicit ScopedResources(const fs::path& folder) : previous(Resources::GetInstance().GetResourcesFolder())
    {
        Resources::GetInstance().SetResourcesFolder(folder.string() + "/");
    }
    // A failed ASSERT returns from the test body early; as the restore sits in the destructor, it
    // still happens and later tests in the process get their folder back.
    ~ScopedResources() { Resources::GetInstance().SetResourcesFolder(previous); }
    std::string previous;
};

// The text comes from the manager's own serializer, so the tests do not depend on how a sample is
// written inside a preset.
std::string SampleValue(const std::string& relativePath)
{
    ISamplesManager::AudioSample sample;
    sample.SetPath(relativePath);
    return ISamplesManager::SerializeAudioSample(sample);
}

// Codes and messages of the issues a list holds, in code order.
std::vector<std::string> IssueTexts(const PresetIssueList& list)
{
    // An issue of code 34 with the message "Odd%1" becomes "34 Odd%1". Issues that share a code
    // keep the order of their list, and an empty list gives an empty vector, which is what the
    // cases without issues compare with.
    std::vector<std::string> texts;
    for (const auto& [code, issues] : list.mIssues)
        for (const auto& issue : issues)
            texts.push_back(std::to_string(code) + " " + issue.mText);
    return texts;
}

// Each case writes a preset to disk, reads it back and hands the result to the check, so the check
// works on a preset as it comes from a file and not on the object the test filled.
TEST(PresetManagerSamples, TheValidatorLooksForEverySampleOfAPresetAndChecksItsName)
{
    const fs::path root = TestSupport::MakeTempFolder("qv-preset-samples");
    const ScopedResources resources(root / "res");
    // Two parameters are declared here, Osc1SampleObject and Osc2SampleObject. The case with the
    // parameter "Other" relies on this: its file is missing too, yet no issue is expected because
    // the parameter is not in the list.
    WriteText(root / "res" / "Quirvel V_actions.xml", R"(<rootnode>
        <samplesmanager>
          <sample param="Osc1SampleObject" processor_param="Osc1SamplePath"/>
          <sample param="Osc2SampleObject" processor_param="Osc2SamplePath"/>
        </samplesmanager></rootnode>)");
    const fs::path samples = ISamplesManager::GetSamplesFolder("Quirvel V");
    // With an empty path the writes below would go to a "Pads" folder relative to the working
    // directory, so the test stops here instead.
    ASSERT_FALSE(samples.empty());
    // Four bytes are no playable wave file, yet the first case expects no issue: the check looks
    // at the file's presence and name, not at its audio.
    WriteText(samples / "Pads" / "Warm.wav", "RIFF");
    // This file exists, so its case yields the name issue 34 alone, without the "not found" issue
    // 29. Gone.wav is deliberately not written.
    WriteText(samples / "Pads" / "Odd%1.wav", "RIFF");

    TestController controller;
    PresetManager manager(&controller);
    struct Case
    {
        const char* what;
        int32_t instrument;
        std::vector<std::pair<std::string, std::string>> samples; // parameter, relative path
        std::vector<std::string> issues;
    };
    // The expected message is compared as text, and the path in it has forward slashes on each
    // platform, hence generic_string and not string.
    const std::string missing = (samples / "Pads" / "Gone.wav").generic_string();
    const std::vector<Case> cases = {
        {"a sample that is there", 66, {{"Osc1SampleObject", "Pads/Warm.wav"}}, {}},
        {"a missing sample", 66, {{"Osc2SampleObject", "Pads/Gone.wav"}}, {"29 Glass -> \"" + missing + "\" not found. "}},
        {"a name with a character samples may not use", 66, {{"Osc1SampleObject", "Pads/Odd%1.wav"}}, {"34 Odd%1"}},
        {"a parameter that names no sample of the product", 66, {{"Other", "Pads/Gone.wav"}}, {}},
        {"an empty sample", 66, {{"Osc1SampleObject", ""}}, {}},
        {"a product without samples of its own", 5, {{"Osc1SampleObject", "Pads/Gone.wav"}}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh preset for each round keeps the sample parameter of one case out of the next;
        // the file itself is the same path, written over each time.
        PresetData written;
        written.mId.mName = "Glass";
        written.mId.mPack = "Bank";
        written.mId.mInstrumentId = c.instrument;
        for (const auto& [param, path] : c.samples)
            written.mDataParameters[param] = SampleValue(path);
        const fs::path file = root / "Presets" / "Glass";
        ASSERT_TRUE(PresetData::WritePresetFile(file, written));
        PresetData preset;
        ASSERT_TRUE(PresetData::ReadPresetFile(file, preset, 0));
        PresetIssueList issues;
        manager.CheckPresetSamples(issues, preset);
        EXPECT_EQ(IssueTexts(issues), c.issues);
    }

    // A product whose description declares no samples is reported at every
    // check, never remembered.
    Testing::LogCapture log;
    PresetData other;
    other.mId.mName = "Lead";
    other.mId.mInstrumentId = 15;
    PresetIssueList issues;
    // The same list goes through both calls and still counts no issue at the end: the failure
    // shows up in the log, once per call, and not as a fault of the preset.
    manager.CheckPresetSamples(issues, other);
    manager.CheckPresetSamples(issues, other);
    EXPECT_EQ(log.Count("Could not create SampleExportHelper for "), 2) << log.All();
    EXPECT_EQ(issues.CountIssues(), 0);
}

// A list parameter's value is shown with the items of the version that saved
// the preset; a version newer than every versioned list, or one that none of
// them covers, shows the present items.
TEST(PresetManagerTexts, AListValueIsShownWithTheItemsOfThePresetsVersion)
{
    // The description store is shared by the whole process, so the product is registered once and
    // found again if the test is repeated.
    constexpr int32_t kProduct = 107;
    // The descriptor keeps pointers to the item lists and stays in the store after the test
    // returns. The lists are static so that those pointers remain valid.
    static ItemList oldItems{{"Saw", "Square", "Noise"}, {}, true};
    static ItemList midItems{{"Saw", "Pulse", "Square", "Noise"}, {}, true};
    static ItemList items{{"Saw", "Pulse", "Square", "Sine", "Noise"}, {}, true};
    InstrumentParamDescArray& store = InstrumentParamDescArray::Get();
    if (!store.HasInstrumentParamDesc(kProduct))
    {
        InstrumentParamDesc& set = store.CreateInstrumentParamDesc(kProduct);
        ParamDescriptor wave;
        wave.mName = "Osc1_Wave";
        wave.mDisplayName = "Osc 1 Wave";
        wave.mIsDiscrete = true;
        wave.mItemList = &items;
        // An entry holds from its version up to the next entry: 1.5.0 falls under 1.0.0 and gets
        // three items, 2.0.0 gets four. Past the last entry, from 2.0.1 on, mItemList with its
        // five items applies.
        wave.mVersionedInfos = {{{1, 0, 0}, &oldItems, MakeDefaultMapping()},
                                {{2, 0, 0}, &midItems, MakeDefaultMapping()}};
        set.AddDescriptor(InstrumentParamDesc::List::Vst, wave, 0);
    }
    TestController controller;
    PresetManager manager(&controller);
    struct Case
    {
        std::tuple<int32_t, int32_t, int32_t> version;
        float value;
        const char* shown;
    };
    // "Sine" exists in the present list alone, so the two rows at 0.7 prove that versions 3.0.0
    // and 0.9.0 both fall back to it. The rows at 1.0 and -0.5 cover the ends of the range, where
    // the index must stay inside the list.
    const Case cases[] = {
        {{1, 5, 0}, 0.5f, "Square"}, // 3 items: index 1
        {{1, 0, 0}, 1.0f, "Noise"},  // the last item
        {{2, 0, 0}, 0.5f, "Square"}, // 4 items: index 2
        {{2, 0, 1}, 0.5f, "Square"}, // newer than every list: 5 items, index 2
        {{3, 0, 0}, 0.7f, "Sine"},
        {{0, 9, 0}, 0.7f, "Sine"},   // older than every list
        {{1, 5, 0}, -0.5f, "Saw"},   // below 0: the first item
    };
    for (const Case& c : cases)
    {
        // The lookup goes by mName, "Osc1_Wave", while the name handed back is the display name,
        // "Osc 1 Wave".
        const auto [name, text] = manager.FormatParamValue(kProduct, "Osc1_Wave", c.value, c.version);
        EXPECT_EQ(name, "Osc 1 Wave");
        EXPECT_EQ(text, c.shown) << std::get<0>(c.version) << "." << std::get<1>(c.version) << "."
                                 << std::get<2>(c.version) << " at " << c.value;
    }
    // An unknown parameter keeps its name and shows the value.
    EXPECT_EQ(manager.FormatParamValue(kProduct, "Nothing", 0.25f, {1, 0, 0}),
              (std::pair<std::string, std::string>{"Nothing", "0.250000"}));
}

// A stream factory that notes the addresses it is asked to open and opens none.
class NotingStreamFactory : public IStreamFactory
{
public:
    // The streamer takes ownership of the factory, so the test could not read the notes through
    // it. Both sides share the list and its lock instead, and the list outlives the factory.
    explicit NotingStreamFactory(std::shared_ptr<std::vector<std::string>> asked, std::shared_ptr<std::mutex> lock)
        : mAsked(std::move(asked)), mLock(std::move(lock))
    {
    }
    std::unique_ptr<juce::InputStream> createStream(const juce::URL& url, int) override
    {
        // The lock lets the streamer call this from a thread other than the one that reads the
        // list.
        std::lock_guard<std::mutex> guard(*mLock);
        // The argument false leaves the query parameters out of the noted address.
        mAsked->push_back(url.toString(false).toStdString());
        // A null stream means that nothing could be opened, so the test needs no network.
        return nullptr;
    }

private:
    std::shared_ptr<std::vector<std::string>> mAsked;
    std::shared_ptr<std::mutex> mLock;
};

// A demo song plays on the controller's URL player; without a player nothing
// is played, and none is made.
TEST(PresetManagerPreview, APreviewPlaysOnTheControllersUrlPlayerOnly)
{
    // The JUCE message manager has to exist for as long as the loop below is pumped, so the
    // initialiser is the first object and the last to go.
    juce::ScopedJuceInitialiser_GUI toolkit;
    const struct
    {
        const char* what;
        std::function<void(PresetManager&)> play;
    } cases[] = {
        {"preview audio", [](PresetManager& m) { m.PlayPreviewAudio(L"https://store.example/demo.mp3"); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestController controller;
        PresetManager manager(&controller);
        // This first call runs without a player. It has to return quietly, and the check after it
        // shows that the call did not create one.
        c.play(manager);
        EXPECT_EQ(controller.GetUrlAudioStreamer(), nullptr);

        auto asked = std::make_shared<std::vector<std::string>>();
        auto lock = std::make_shared<std::mutex>();
        controller.SetUrlAudioStreamer(std::make_unique<UrlAudioStreamer>(
            std::make_unique<AudioCrossfader>(), std::make_unique<NotingStreamFactory>(asked, lock)));
        // As processing has set it up.
        controller.GetUrlAudioStreamer()->Prepare(512, 48000.0);
        c.play(manager);
        // Opening may happen some time after the call, so the test waits for it with a limit of
        // ten seconds. The steady clock keeps that limit independent of changes to the system
        // time.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool opened = false;
        while (!opened && std::chrono::steady_clock::now() < until)
        {
            {
                // The guard's scope ends before the message loop runs. Were it held on, a
                // createStream called from that loop would wait for a lock its own thread already
                // has.
                std::lock_guard<std::mutex> guard(*lock);
                opened = !asked->empty();
            }
            // Pumping the message loop, instead of sleeping, lets work that was posted to the
            // message thread run while the test waits.
            if (!opened)
                juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        }
        // front() on an empty list is undefined, so the test has to end here if the time ran out.
        ASSERT_TRUE(opened);
        {
            std::lock_guard<std::mutex> guard(*lock);
            EXPECT_EQ(asked->front(), "https://store.example/demo.mp3");
        }
        controller.SetUrlAudioStreamer(nullptr);
    }
}

// An event that cannot be appended is logged and dropped; the statistics
// gathered so far stay as they were.
TEST(PresetManagerUsage, AnEventThatCannotBeAppendedLeavesTheDocumentAsItWas)
{
    TestController controller;
    struct Case { const char* name; nlohmann::json document; };
    // The two documents fail at different depths: the first has no place for "Events" at all, the
    // second has one that holds text. The extra session_data shows that the rest of the document
    // is kept as well.
    const Case cases[] = {
        {"not an object", nlohmann::json::array({1, 2})},
        {"events not a list", nlohmann::json{{"Events", "kept"}, {"session_data", {{"rev", 2}}}}},
    };
    for (const Case& c : cases)
    {
        // A new manager for each case starts with nothing gathered, so merging the second
        // document, an object, gives exactly that document, as the ASSERT below requires.
        PresetManager manager(&controller);
        manager.MergeUsageData(c.document);  // a patch that is not an object replaces the document
        ASSERT_EQ(manager.GetUsageData(), c.document) << c.name;
        Testing::LogCapture log;
        // The level is set before the event, so the expected error line does not hang on whatever
        // level an earlier test left behind.
        CLog::GetInstance().SetCategoryLevel("stats", kLogError);
        manager.AddUsageEvent("Filter", "Search", nlohmann::json("pad"), 1);
        EXPECT_EQ(manager.GetUsageData(), c.document) << c.name;
        EXPECT_TRUE(log.Contains("Error while adding stats ")) << c.name << log.All();
    }
}

TEST(PresetManagerUsage, TheSessionSummaryJoinsTheHostRecordAndIsWrittenAtTerminate)
{
    TestController controller;
    controller.SetHost(1, 10, "VST3 Host");
    controller.UsePresetManager<FakeBrowser>();
    // The order matters: the host must be known and the preset manager must exist before the
    // record is handed over, as this call passes the one to the other.
    controller.HandHostInformationToPresetManager();
    // This refers to the manager's live document, so the event and the closing data added further
    // down show through it. It is valid until the manager is released.
    const nlohmann::json& usage = controller.GetPresetManager()->GetUsageData();
    // Indexing a const json object with a missing key is undefined, so the key's presence is
    // established before the next line uses it.
    ASSERT_TRUE(usage.contains("session_data"));
    const nlohmann::json& host = usage["session_data"];
    EXPECT_EQ(host.value("AppName", ""), "Quirvel V");
    EXPECT_EQ(host.value("Version_Id", ""), BaseController::kPluginVersionText);
    EXPECT_EQ(host.value("wrapper", ""), "VST3 Host");
    EXPECT_EQ(host.value("host", ""), "Bitwig Studio");
    EXPECT_TRUE(host.contains("controller"));
    EXPECT_EQ(host.value("rev", 0), 2);

    controller.GetPresetManager()->AddUsageEvent("Filter", "Search", nlohmann::json("pad"), 1);
    controller.GetPresetManager()->ReportClosingData();
    // The record is looked up again after the closing data has been merged in, as a reference into
    // the document need not survive such a change.
    const nlohmann::json& session = usage["session_data"];
    // The host's record stays beside the system's values.
    EXPECT_EQ(session.value("AppName", ""), "Quirvel V");
    EXPECT_EQ(session.value("rev", 0), 2);
    EXPECT_EQ(session.value("os", ""), "Unknown OS");
    EXPECT_TRUE(session.value("is_64", false));
    // The default of -1 makes a missing key fail, while 0 passes, which is the normal duration for
    // a run this short.
    EXPECT_GE(session.value("duration_s", -1), 0);
    const std::string date = session.value("Date", "");
    EXPECT_GE(date.size(), 24u);
    // ctime ends its text with a line break, which must have been removed. What remains has 24
    // characters, as in "Thu Jan  1 00:00:00 1970".
    EXPECT_EQ(date.find('\n'), std::string::npos);
    // The C library's ctime form: the day of the month padded with a blank.
    EXPECT_TRUE(std::regex_match(date, std::regex(R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] \d\d:\d\d:\d\d \d{4})")))
        << date;
    EXPECT_GT(session.value("ram_mb", 0), 1);
    EXPECT_GE(session.value("cpu_logical_nb", 0), 1);
    EXPECT_EQ(usage["Events"].size(), 1u);

    // At terminate the finished statistics are reported once.
    Testing::LogCapture log;
    // The log object is shared by the process, so the level is read first and put back after the
    // release. Notice level is needed meanwhile for the summary line to get through.
    const int32_t level = CLog::GetInstance().GetCategoryLevel("stats");
    CLog::GetInstance().SetCategoryLevel("stats", kLogNotice);
    // Releasing the manager is what writes the summary. The references usage and session point
    // into the released manager, so from here on the test reads the log alone.
    controller.ReleasePresetManager();
    CLog::GetInstance().SetCategoryLevel("stats", level);
    EXPECT_EQ(log.Count("Session usage "), 1) << log.All();
    EXPECT_TRUE(log.Contains("\"AppName\":\"Quirvel V\"")) << log.All();
    EXPECT_TRUE(log.Contains("\"Category\":\"Filter\"")) << log.All();
}

// Records the set and the main slot that the calling thread works on while
// a loaded preset is converted.
class SetRecordingController : public TestController
{
public:
    // A load asks for the converter on the thread that carries it out, so this override is a place
    // to see which set that thread works on. The real converter is still returned and the load
    // goes on as usual.
    const VersionnedPresetConverter& GetVersionnedPresetConverter() override
    {
        sets.push_back(GetCurrentSetIndex());
        // The same question is put through the interface, as code that holds an
        // IParametersModifier does it. Both ways must give the same set.
        const IParametersModifier& modifier = *this;
        modifierSets.push_back(modifier.GetCurrentSetIndex());
        slots.push_back(GetSlotHandle(0).mSlot);
        // Slot 0 must be in use, and the index one past the last slot must not be.
        used.push_back(IsSlotUsed(0) && !IsSlotUsed(GetSlotCount()));
        // The count is stored last, after all four vectors have grown. The test thread reads entry
        // n only once it sees a count above n, and this atomic store is what makes the entry
        // visible to it; the vectors have no lock of their own.
        seen.store(static_cast<int32_t>(sets.size()));
        return TestController::GetVersionnedPresetConverter();
    }
    // After the normal load, the second set gets the same instrument and its own reserved ids, so
    // that a load aimed at set 1 finds a slot it can fill.
    void LoadBothSets(int32_t instrumentId)
    {
        Load(instrumentId);
        mMainSlot1.LoadInstrument(static_cast<uint32_t>(instrumentId));
        FillReservedIds(static_cast<uint32_t>(instrumentId), mReservedIds[1], 0);
    }
    std::vector<int32_t> sets;
    std::vector<int32_t> modifierSets;
    std::vector<ISlot*> slots;
    std::vector<bool> used;
    std::atomic<int32_t> seen{0};
};

TEST(PresetManagerLoader, TheLoadersWorkerWorksOnTheSetItFills)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    // Being static, the counter keeps its value over repeated runs in one process and does not
    // start at 3600 again.
    static std::atomic<int32_t> next{3600};
    FixtureInstrument instrument(next);
    auto [discrete, vst, internal] = instrument.Adders();
    const uint32_t cutoff = vst(Float("Cutoff", 0.5f));
    (void)discrete, (void)internal;
    // The controller is reference counted. It is made with new and given up with release() at the
    // end, unlike the controllers on the stack in the other tests.
    auto* controller = new SetRecordingController();
    controller->LoadBothSets(instrument.id);
    controller->UsePresetManager<FakeBrowser>();
    const fs::path root = TestSupport::MakeTempFolder("qv-preset-sets");
    PresetData preset;
    preset.mId.mName = "Glass";
    preset.mId.mPack = "Bank";
    preset.mId.mInstrumentId = instrument.id;
    // The value differs from the parameter's default of 0.5, so reading 0.25 later shows that the
    // preset's value has arrived.
    preset.mParameters["Cutoff"] = 0.25f;
    const fs::path file = root / "Glass";
    ASSERT_TRUE(PresetData::WritePresetFile(file, preset));

    // The message thread stays on the playing set; so does a load that the
    // caller runs itself.
    EXPECT_EQ(controller->GetCurrentSetIndex(), 0);
    struct Case
    {
        const char* what;
        int32_t set;
    };
    for (const Case& c : {Case{"a load on the caller's thread", 0}, Case{"a load on the loader's worker", 1}})
    {
        SCOPED_TRACE(c.what);
        // The count before the request is also the index of the first entry this load will record:
        // with 0 entries so far, the load writes entry 0.
        const int32_t before = controller->seen.load();
        JuceKorvaneLib::PresetLoadRequest request;
        request.path = file.wstring();
        request.setIndex = c.set;
        controller->GetPresetManager()->RequestPresetLoad(request);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // A load that ran inside the request has already raised the count, and the loop ends
        // without a turn. For the worker it keeps the message thread going until the first record
        // appears.
        while (controller->seen.load() == before && std::chrono::steady_clock::now() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        // Besides reporting a timeout, this keeps the index below within the vectors.
        ASSERT_GT(controller->seen.load(), before);
        const auto index = static_cast<std::size_t>(before);
        EXPECT_EQ(controller->sets[index], c.set);
        EXPECT_EQ(controller->modifierSets[index], c.set);
        // GetSlotHandle without a set must resolve to the slot of the loading thread's set, so it
        // is compared with the handle asked for by an explicit set number.
        EXPECT_EQ(controller->slots[index],
                  controller->GetSlotHandleForSet(0, static_cast<uint32_t>(c.set)).mSlot);
        EXPECT_TRUE(controller->used[index]);
        // The current set belongs to the thread: even after the worker has recorded set 1, the
        // message thread still sees 0.
        EXPECT_EQ(controller->GetCurrentSetIndex(), 0);
    }
    // The worker's load reaches the playing set once it is made current.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Comparing floats exactly is fine here, as 0.25 has an exact binary form. The loop must pump
    // messages, or work waiting for this thread would not run.
    while (controller->GetFloatParamValue(cutoff) != 0.25f && std::chrono::steady_clock::now() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    EXPECT_FLOAT_EQ(controller->GetFloatParamValue(cutoff), 0.25f);
    // The manager goes first, while the controller it works for is still alive; the release after
    // it gives up the reference that new created.
    controller->ReleasePresetManager();
    controller->release();
}

// A controller whose host context, NKS page writer and controller text a
// test sees.
class ServicesProbeController : public TestController
{
public:
    // Sets the member that initialize would fill, without running the rest of the initialisation.
    void SetContext(Steinberg::FUnknown* context) { hostContext = context; }
    std::string DumpNKSNavigation(const std::string& folder) override
    {
        ++nksWrites;
        nksFolder = folder;
        return {};
    }
    void UpdateControllerText(const std::string& text) override { texts.push_back(text); }
    int nksWrites = 0;
    // The starting text lets the test tell a field that no call has touched from one that was
    // written.
    std::string nksFolder = "unset";
    std::vector<std::string> texts;
};

// The controller's own services behind the preset manager: each gives the
// neutral answer without a controller, and reaches the controller with one.
TEST(PresetManagerControllerServices, EachServiceReachesTheController)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    {
        PresetManager none(nullptr);
        // Both variables start with recognisable values, so the checks after the calls can show
        // that a failed query leaves its output argument alone.
        std::string text = "kept";
        float number = 3.0f;
        JuceKorvaneLib::DeclarativeUI::SmartComponent view("view");
        EXPECT_EQ(none.GetControllerContext(), nullptr);
        EXPECT_EQ(none.CreateControllerComponent(&view), nullptr);
        EXPECT_FALSE(none.QuerySlotHandleA("MidiController", text, 0));
        EXPECT_FALSE(none.QuerySlotHandleB("Zoom", number, 0));
        none.SetSlotHandleValueA("MidiController", "Keys 49", true, 0);
        none.SetSlotHandleValueB("Zoom", 1.5f, true, 0);
        EXPECT_EQ(text, "kept");
        EXPECT_EQ(number, 3.0f);
        EXPECT_FALSE(none.IsControllerFlagC());
        EXPECT_FALSE(none.IsControllerFlagD(0, 0, 0));
        EXPECT_FALSE(none.ControllerQueryE(0, 0, 0));
        EXPECT_FALSE(none.ControllerQueryF(0, 0, 0));
        EXPECT_FALSE(none.ControllerQueryG(0, 0, 0));
        none.ControllerExport(0, 0, 0);
        none.UpdateControllerText("nothing");
    }

    const fs::path folder = TestSupport::MakeTempFolder("qv-pm-services");
    fs::create_directories(folder / "tmp");
    ServicesProbeController controller;
    controller.UsePreferenceFolder(folder.string());
    PresetManager manager(&controller);

    EXPECT_EQ(manager.GetControllerContext(), nullptr) << "no host context before initialize";
    // owned() takes over the reference that new created and adds none, so the IPtr releases the
    // object exactly once.
    Steinberg::IPtr<Steinberg::FObject> context = Steinberg::owned(new Steinberg::FObject());
    controller.SetContext(context.get());
    // The pointers are compared as void*, which compares bare addresses. The object is first cast
    // to FUnknown, the type the controller stores, because a base class may lie at another address
    // than the whole object.
    EXPECT_EQ(manager.GetControllerContext(), static_cast<void*>(static_cast<Steinberg::FUnknown*>(context.get())));
    // The context is declared after the controller and so is destroyed before it. Clearing it here
    // keeps the controller from holding on to it.
    controller.SetContext(nullptr);

    JuceKorvaneLib::DeclarativeUI::SmartComponent view("view");
    EXPECT_NE(manager.CreateControllerComponent(&view), nullptr);

    // The slot's preference store, by key; a slot the controller lacks
    // keeps nothing.
    std::string text;
    float number = 0.0f;
    EXPECT_FALSE(manager.QuerySlotHandleA("MidiController", text, 0));
    manager.SetSlotHandleValueA("MidiController", "Keys 49", false, 0);
    manager.SetSlotHandleValueB("Zoom", 1.5f, false, 0);
    ASSERT_TRUE(manager.QuerySlotHandleA("MidiController", text, 0));
    EXPECT_EQ(text, "Keys 49");
    ASSERT_TRUE(manager.QuerySlotHandleB("Zoom", number, 0));
    EXPECT_EQ(number, 1.5f);
    // Slot 1 does not exist. The write must be dropped, not redirected to slot 0, and the last
    // query of this block confirms that slot 0 still holds "Keys 49".
    manager.SetSlotHandleValueA("MidiController", "Other", false, 1);
    EXPECT_FALSE(manager.QuerySlotHandleA("MidiController", text, 1));
    EXPECT_FALSE(manager.QuerySlotHandleB("Zoom", number, -1));
    ASSERT_TRUE(manager.QuerySlotHandleA("MidiController", text, 0));
    EXPECT_EQ(text, "Keys 49");

    // Flag D follows MIDI learn.
    EXPECT_FALSE(manager.IsControllerFlagD(0, 0, 0));
    // The flag is read at each call and not remembered: it rises with the published state and
    // falls again with it.
    controller.GetMidiConfigManager().PublishLearning(true);
    EXPECT_TRUE(manager.IsControllerFlagD(0, 0, 0));
    controller.GetMidiConfigManager().PublishLearning(false);
    EXPECT_FALSE(manager.IsControllerFlagD(0, 0, 0));

    EXPECT_FALSE(manager.IsControllerFlagC());
    EXPECT_FALSE(manager.ControllerQueryE(1, 2, 3));
    EXPECT_FALSE(manager.ControllerQueryF(1, 2, 3));
    EXPECT_FALSE(manager.ControllerQueryG(1, 2, 3));

    // The export writes the NKS pages at the writer's own place.
    manager.ControllerExport(1, 2, 3);
    EXPECT_EQ(controller.nksWrites, 1);
    EXPECT_EQ(controller.nksFolder, "");
    manager.UpdateControllerText("Part 1");
    EXPECT_EQ(controller.texts, std::vector<std::string>{"Part 1"});
}

// A preset's time of use is counted only while the controller is active
// (initialised): the first preset of an active run starts the clock, the
// next one reports it.
TEST(PresetManagerUsage, PresetsAreCountedOnlyWhileTheControllerIsActive)
{
    TestController controller;
    PresetManager manager(&controller);
    const auto named = [](const std::string& name) {
        PresetData p;
        p.mId.mInstrumentId = 66;
        p.mId.mName = name;
        p.mId.mType = "Keys";
        return p;
    };
    // Before the first event the document may lack the "Events" list, or not be an object at all.
    // Both count as 0 events, which also avoids indexing a key that is not there.
    const auto events = [&manager]() -> std::size_t {
        const nlohmann::json& usage = manager.GetUsageData();
        return usage.is_object() && usage.contains("Events") ? usage["Events"].size() : 0;
    };
    ASSERT_FALSE(controller.mActive);
    manager.SetCurrentPreset(named("Idle A"), L"", 0);
    // Two presets are needed to show that nothing is counted: a single one would report nothing in
    // an active run either, as its report comes with the next preset.
    manager.SetCurrentPreset(named("Idle B"), L"", 0);
    EXPECT_EQ(events(), 0u);

    controller.mActive = true;
    manager.SetCurrentPreset(named("First"), L"", 0);
    EXPECT_EQ(events(), 0u) << "an inactive time is not counted";
    // The event describes the preset that is being left, hence "First" in the checks below,
    // although "Second" is the one being set.
    manager.SetCurrentPreset(named("Second"), L"", 0);
    ASSERT_EQ(events(), 1u);
    const nlohmann::json& event = manager.GetUsageData()["Events"][0];
    EXPECT_EQ(event["Category"], "Preset");
    EXPECT_EQ(event["Event"], "Loaded");
    EXPECT_EQ(event["preset_name"], "First");
    // The time is stored as text with six decimals. The two calls follow each other directly, so
    // it is expected to be zero.
    EXPECT_EQ(event["time_used_s"], "0.000000");

    controller.mActive = false;
    // "Second" was set in the active run, but the controller is inactive when it is replaced, so
    // its time is not reported and the count stays at 1.
    manager.SetCurrentPreset(named("Third"), L"", 0);
    EXPECT_EQ(events(), 1u);
}

// A sysex bank of fixed items.
class FixedSysexBank : public ISysexBankSource
{
public:
    explicit FixedSysexBank(std::vector<std::wstring> names) : mNames(std::move(names)) {}
    // The path is noted but no file is opened, so the tests can name banks that do not exist. The
    // returned count is the bound for the item indices of the getters.
    std::size_t Load(const std::string& path) override
    {
        loaded = path;
        return mNames.size();
    }
    std::wstring GetItemName(std::size_t item) const override { return mNames[item]; }
    std::vector<std::pair<std::string, float>> GetItemFloatParams(std::size_t item) const override
    {
        // The value depends on the item, so a mix-up of items would show: item 2 gives 0.5 here
        // and "bank2" as its text.
        return {{"Cutoff", 0.25f * static_cast<float>(item)}};
    }
    std::vector<std::pair<std::string, std::string>> GetItemTextParams(std::size_t item) const override
    {
        return {{"Sample", "bank" + std::to_string(item)}};
    }
    std::string loaded;

private:
    std::vector<std::wstring> mNames;
};

class SysexBankController : public TestController
{
public:
    std::unique_ptr<ISysexBankSource> GetSysexBankSource(const std::string&, std::vector<PresetData>&,
                                                         const std::string&) override
    {
        // An empty name list stands for a bank that no reader accepts. Each call copies the names
        // as they are then, so a test changes the next import by changing the list.
        if (names.empty())
            return nullptr;
        return std::make_unique<FixedSysexBank>(names);
    }
    std::vector<std::wstring> names;
};

// The items of a sysex bank become user presets of "<bank>_Sysex": numbered
// when the bank holds several, their names cleaned, the file's name for an
// item that keeps none.
TEST(PresetManagerSysexImport, TheItemsOfABankBecomeNumberedPresetsOfTheSysexBank)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    const fs::path root = TestSupport::MakeTempFolder("qv-sysex-bank");
    SysexBankController controller;
    PresetManager manager(&controller);
    // Importing also saves the presets, so the save root must point into the temporary folder
    // before the first import.
    manager.SetSaveRoot(root / "preset");

    std::vector<PresetData> presets;
    EXPECT_FALSE(manager.CanImportSysexBank("/banks/Bank A.syx", presets, "Bank A"));
    manager.ImportSysexBank("/banks/Bank A.syx", presets, "Bank A");
    EXPECT_TRUE(presets.empty()) << "no reader: nothing imported";

    // The colon and the question mark are dropped and the outer blanks trimmed, which leaves
    // "Brass Lead".
    controller.names.emplace_back(L"  Brass: Lead?  ");
    // Each character of this name is one that gets removed. Nothing is left, so the item takes the
    // name of the file, "Bank A".
    controller.names.emplace_back(L"\\/*?<>|\"");
    // Eight more names make ten items, enough to show the two-digit numbering change from "09" to
    // "10".
    for (int i = 3; i <= 10; ++i)
        controller.names.push_back(L"Pad " + std::to_wstring(i));
    EXPECT_TRUE(manager.CanImportSysexBank("/banks/Bank A.syx", presets, "Bank A"));
    manager.ImportSysexBank("/banks/Bank A.syx", presets, "Bank A");
    ASSERT_EQ(presets.size(), 10u);
    EXPECT_EQ(presets[0].mId.mName, "01 Brass Lead");
    EXPECT_EQ(presets[1].mId.mName, "02 Bank A");
    EXPECT_EQ(presets[8].mId.mName, "09 Pad 9");
    EXPECT_EQ(presets[9].mId.mName, "10 Pad 10");
    for (const PresetData& p : presets)
    {
        EXPECT_EQ(p.mId.mPack, "Bank A_Sysex");
        EXPECT_EQ(p.mId.mType, "Keys");
        EXPECT_EQ(p.mId.mSoundDesigner, "SysEx");
        EXPECT_EQ(p.mId.mInstrumentId, 66);
        EXPECT_FALSE(p.mId.mIsFactory);
    }
    // Names are numbered from 1 but items are read from 0: presets[2] carries the number 03 and
    // the values of item 2, that is 2 * 0.25 = 0.5.
    EXPECT_EQ(presets[2].mParameters.at("Cutoff"), 0.5f);
    EXPECT_EQ(presets[2].mDataParameters.at("Sample"), "bank2");
    // Saved as the user's presets.
    int files = 0;
    // The search goes through all subfolders and compares the name without its extension, so it
    // does not depend on how the save folder is laid out below its root.
    for (const auto& entry : fs::recursive_directory_iterator(root / "preset"))
        if (entry.is_regular_file() && entry.path().stem() == "01 Brass Lead")
            ++files;
    EXPECT_EQ(files, 1);

    // A bank of one item keeps the plain name.
    controller.names = {L"Solo"};
    std::vector<PresetData> single;
    manager.ImportSysexBank("/banks/One.syx", single, "One");
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].mId.mName, "Solo");
    EXPECT_EQ(single[0].mId.mPack, "One_Sysex");
}

} // namespace
} // namespace Korvane::WrapperLib
