// The sample loader built by the real builder over a recording samples
// manager: the duration check over WAV files written by libsndfile, the
// message popup, the load signals and status, the short names, and the
// clearing slots.
#include "SampleTestSupport.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"
#include "jucekorvanelib/widgets/samples/SampleLoader.h"

namespace SampleTest {
namespace {

using Korvane::JuceKorvaneLib::ISamplesManager;
using Korvane::JuceKorvaneLib::SampleLoader;

// Records the loads and answers with a chosen code (9 for an empty path).
class RecordingManager : public ISamplesManager
{
public:
    bool AddSamplesFolder(const std::string&, int32_t&) override { return false; }
    int32_t GetSampleFullPath(const AudioSample& sample, std::string& path) override
    {
        path = sample.GetPath();
        return checkCode;
    }
    bool SetSamplesFolder(int32_t, const std::string&) override { return false; }
    int32_t ApplySample(const AudioSample&, uint32_t, bool, std::string&) override { return 0; }
    int32_t SetSampleFromPath(const std::string& path, uint32_t id, bool) override
    {
        loads.emplace_back(path, id);
        samples[id].SetPath(path);
        return path.empty() ? 9 : loadCode;
    }
    int32_t SetProcessorPath(const std::string&, uint32_t) override { return 0; }
    std::string GetRootFolder() override { return {}; }
    AudioSample GetAudioSample(uint32_t id) override { return samples[id]; }
    const std::vector<uint32_t>& GetSampleParamIds() override { return ids; }
    const std::vector<std::string>& GetExtensions() override { return extensions; }
    std::string GetResultText(int32_t code) const override { return "text of " + std::to_string(code); }
    void Notify(uint32_t id, int32_t code, const std::string& path) { NotifySampleResult(id, code, path); }

    std::vector<std::pair<std::string, uint32_t>> loads;
    std::map<uint32_t, AudioSample> samples;
    std::vector<uint32_t> ids{30, 32};
    std::vector<std::string> extensions{".wav"};
    int32_t loadCode = 0;
    int32_t checkCode = 0;
};

constexpr int kObject = 30, kShort = 31, kOther = 32;

const char* kPopup = "<message-popup title=\"MessagePopup\" x=\"0\" y=\"0\" w=\"200\" h=\"100\">"
                     "<smartcomponent title=\"MessagePopup Title\" x=\"0\" y=\"0\" w=\"200\" h=\"20\"/>"
                     "<smartcomponent title=\"MessagePopup Message\" x=\"0\" y=\"20\" w=\"200\" h=\"40\"/>"
                     "</message-popup>";

class LoaderTest : public SampleBuilderFixture
{
protected:
    void SetUp() override
    {
        SampleBuilderFixture::SetUp();
        Prepare();
    }
    void Prepare()
    {
        manager = std::make_unique<RecordingManager>();
        builder->GetShared().mSamplesManager = manager.get();
        builder->AddParam(kObject, "obj", {}, 0.0f);
        builder->AddParam(kShort, "short", {}, 0.0f);
        builder->params[kShort].dataSize = 8;
        builder->AddParam(kOther, "other", {}, 0.0f);
    }
    void TearDown() override
    {
        SampleBuilderFixture::TearDown();
        manager.reset();
    }
    bool MakeLoader(const std::string& attributes, bool popup = true, bool shortName = true)
    {
        const std::string gui =
            std::string("<rootnode><components>") + (popup ? kPopup : "") +
            "<sampleloader title=\"l\" x=\"0\" y=\"0\" w=\"40\" h=\"20\" " + attributes + ">"
            "<multiple_params param=\"obj\" title=\"sample-object\"/>" +
            (shortName ? "<multiple_params param=\"short\" title=\"sample-short-name\"/>" : "") +
            "</sampleloader></components></rootnode>";
        if (!Build(gui))
            return false;
        loader = As<SampleLoader>("l");
        if (loader == nullptr)
            return false;
        signals.Listen(*loader, "SampleLoaded");
        for (const char* name : {"SampleNameLoaded", "SampleNameLoadedNoExt"}) {
            SignalSlotEntry entry;
            if (!loader->GetSignal(name, entry))
                return false;
            const std::string signal = name;
            boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.mValue)
                ->connect([this, signal](const std::string& text) { signals.Add(signal + "(" + text + ")"); });
        }
        return true;
    }
    void Call(const std::string& slot, const std::string& text)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(loader->GetSlot(slot, entry)) << slot;
        boost::any_cast<std::function<void(const std::string&)>>(entry.mValue)(text);
    }
    std::string PopupText() const { return Comp("MessagePopup Message")->GetText(); }
    bool PopupShown() const { return Comp("MessagePopup")->isVisible(); }
    std::string ShortName() const { return builder->params.at(kShort).bytes; }

    std::unique_ptr<RecordingManager> manager;
    SampleLoader* loader = nullptr;
    SignalLog signals;
};

// The duration check: files out of range are refused with their text in
// the popup and nothing is loaded; "FileSelected" loads without a check.
TEST_F(LoaderTest, TheDurationCheck)
{
    ASSERT_TRUE(MakeLoader("min-duration=\"500\" max-duration=\"10000\"")) << Error();
    const std::string shortFile = WriteWav(File("short.wav"), 2400, 8000, 1);   // 0.3 s
    const std::string longFile = WriteWav(File("long.wav"), 96000, 8000, 1);    // 12 s
    const std::string good = WriteWav(File("good.wav"), 8000, 8000, 2);         // 1 s
    const std::string empty = WriteWav(File("empty.wav"), 0, 8000, 1);
    struct Case
    {
        std::string path, popup;
        bool loaded;
    };
    const Case cases[] = {
        {shortFile, "Sample is shorter than 0.5 seconds ", false},
        {longFile, "Sample is longer than 10 seconds ", false},
        {empty, "An error happened while opening the sample. ", false},
        {File("missing.wav"), "An error happened while opening the sample. ", false},
        {good, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        manager->loads.clear();
        Comp("MessagePopup")->setVisible(false);
        EXPECT_EQ(loader->TryLoadSample(c.path), c.loaded);
        EXPECT_EQ(manager->loads.size(), c.loaded ? 1u : 0u);
        EXPECT_EQ(PopupShown(), !c.loaded);
        if (!c.loaded) {
            EXPECT_EQ(PopupText().substr(0, c.popup.size()), c.popup);
        }
    }
    // The 48 / 49 and 44 / 45 edges of a 1 ms minimum at 48 and 44.1 kHz.
    loader->mMinDurationMs = 1;
    EXPECT_FALSE(loader->TryLoadSample(WriteWav(File("f47.wav"), 47, 48000, 1)));
    EXPECT_TRUE(loader->TryLoadSample(WriteWav(File("f48.wav"), 48, 48000, 1)));
    EXPECT_FALSE(loader->TryLoadSample(WriteWav(File("f44.wav"), 44, 44100, 1)));
    EXPECT_TRUE(loader->TryLoadSample(WriteWav(File("f45.wav"), 45, 44100, 1)));
    manager->loads.clear();
    Call("FileSelected", shortFile);
    ASSERT_EQ(manager->loads.size(), 1u);
    EXPECT_EQ(manager->loads[0], std::make_pair(shortFile, static_cast<uint32_t>(kObject)));
}

TEST(SampleLoaderTexts, SecondsWithoutTrailingZeros)
{
    using Korvane::JuceKorvaneLib::ISampleLoader;
    EXPECT_EQ(ISampleLoader::ShorterText(500), "Sample is shorter than 0.5 seconds ");
    EXPECT_EQ(ISampleLoader::ShorterText(2000), "Sample is shorter than 2 seconds ");
    EXPECT_EQ(ISampleLoader::ShorterText(1250), "Sample is shorter than 1.25 seconds ");
    EXPECT_EQ(ISampleLoader::LongerText(10000), "Sample is longer than 10 seconds ");
    EXPECT_EQ(ISampleLoader::LongerText(10999), "Sample is longer than 10 seconds ");
}

// Without the popup a refusal is logged with its text; the refusal and the
// false result stay.
TEST_F(LoaderTest, ARefusalWithoutThePopupIsLogged)
{
    ASSERT_TRUE(MakeLoader("min-duration=\"500\" show-message-popup=\"false\"", false)) << Error();
    WidgetTest::LogCapture log({"gui"});
    EXPECT_FALSE(loader->TryLoadSample(WriteWav(File("short.wav"), 2400, 8000, 1)));
    EXPECT_TRUE(manager->loads.empty());
    EXPECT_EQ(log.Count("[SAMPLE LOADER] l: Sample is shorter than 0.5 seconds "), 1);
    // With the popup on, a missing popup fails the build.
    NewSampleBuilder();
    Prepare();
    EXPECT_FALSE(MakeLoader("", false));
    EXPECT_NE(Error().find("MessagePopup"), std::string::npos) << Error();
}

// A load emits the names and "SampleLoaded" whatever its result; an error
// code marks the status and writes no short name; an empty path clears
// (code 9 is no error).
TEST_F(LoaderTest, LoadsSignalsAndStatus)
{
    ASSERT_TRUE(MakeLoader("")) << Error();
    Call("FileSelected", "C:\\Samples\\Kick Drum.wav");
    EXPECT_EQ(signals.lines, (std::vector<std::string>{"SampleNameLoaded(Kick Drum.wav)",
                                                       "SampleNameLoadedNoExt(Kick Drum)", "SampleLoaded()"}));
    EXPECT_EQ(loader->GetLastError(), "");
    EXPECT_EQ(ShortName(), std::string("Kick Dru"));

    signals.lines.clear();
    manager->loadCode = 6;
    WidgetTest::LogCapture log({"internal"});
    Call("FileSelected", "/s/snare.wav");
    EXPECT_EQ(loader->GetLastError(), "Error");
    EXPECT_EQ(log.Count("[SAMPLE LOADER] Error loading sample: text of 6"), 1);
    EXPECT_EQ(ShortName(), std::string("Kick Dru"));  // not written
    EXPECT_EQ(signals.lines.size(), 3u);

    signals.lines.clear();
    SignalSlotEntry entry;
    ASSERT_TRUE(loader->GetSlot("FileDeleted", entry));
    boost::any_cast<std::function<void()>>(entry.mValue)();
    EXPECT_EQ(manager->loads.back(), std::make_pair(std::string(), static_cast<uint32_t>(kObject)));
    EXPECT_EQ(signals.lines, (std::vector<std::string>{"SampleNameLoaded()", "SampleNameLoadedNoExt()", "SampleLoaded()"}));
    EXPECT_EQ(loader->GetLastError(), "");
}

// Short names: the file name without its extension, cut or padded with
// zeros to the parameter's 8 bytes; a manager notification writes it even
// with an error code, for the loader's own parameter only.
TEST_F(LoaderTest, ShortNames)
{
    ASSERT_TRUE(MakeLoader("")) << Error();
    struct Case
    {
        std::string path, name;
    };
    const Case cases[] = {
        {"/a/b/kick.wav", std::string("kick\0\0\0\0", 8)},
        {"/a/b/LongSampleName.wav", "LongSamp"},
        {"C:\\x\\y.z\\bass", std::string("bass\0\0\0\0", 8)},
        {"/a/dir/", std::string("dir\0\0\0\0\0", 8)},
        {"plain.aiff", std::string("plain\0\0\0", 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        loader->SetShortName(c.path);
        EXPECT_EQ(ShortName(), c.name);
    }
    manager->Notify(kObject, 4, "/x/pad.wav");
    EXPECT_EQ(ShortName(), std::string("pad\0\0\0\0\0", 8));
    EXPECT_EQ(loader->GetLastError(), "Error");
    manager->Notify(kOther, 0, "/x/other.wav");
    EXPECT_EQ(ShortName(), std::string("pad\0\0\0\0\0", 8));
    EXPECT_EQ(loader->GetLastError(), "Error");
}

// Clearing: the folder mode clears a sample whose folder holds the path;
// the file mode only when one path contains the other; "Any" looks at
// every sample parameter of the manager.
TEST_F(LoaderTest, ClearIfMatch)
{
    ASSERT_TRUE(MakeLoader("")) << Error();
    struct Case
    {
        std::string slot, path;
        bool cleared;
    };
    const Case cases[] = {
        {"ClearIfMatchCurrentFolder", "/s/a/snare.wav", true},
        {"ClearIfMatchCurrent", "/s/a/snare.wav", false},
        {"ClearIfMatchCurrent", "/s/a/kick.wav", true},
        {"ClearIfMatchCurrent", "/s/a", true},
        {"ClearIfMatchCurrentFolder", "/t/b/snare.wav", false},
        {"ClearIfMatchCurrent", "\\s\\a\\kick.wav", true},
        {"ClearIfMatchCurrent", "/S/A/kick.wav", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot + " " + c.path);
        manager->samples[kObject].SetPath("/s/a/kick.wav");
        manager->loads.clear();
        Call(c.slot, c.path);
        EXPECT_EQ(manager->loads.size(), c.cleared ? 1u : 0u);
    }
    manager->samples[kObject].SetPath("/s/a/kick.wav");
    manager->samples[kOther].SetPath("/s/b/bass.wav");
    manager->loads.clear();
    Call("ClearIfMatchAnyFolder", "/s/b/x.wav");
    ASSERT_EQ(manager->loads.size(), 1u);
    EXPECT_EQ(manager->loads[0].second, static_cast<uint32_t>(kOther));
}

// The stored sample is checked when the editor is built: a path that no
// longer resolves marks the status.
TEST_F(LoaderTest, TheStoredSampleIsCheckedAtBuild)
{
    manager->samples[kObject].SetPath("/gone.wav");
    manager->checkCode = 6;
    ASSERT_TRUE(MakeLoader("")) << Error();
    EXPECT_EQ(loader->GetLastError(), "Error");
    // Without a samples manager the loader is refused.
    NewSampleBuilder();
    Prepare();
    builder->GetShared().mSamplesManager = nullptr;
    EXPECT_FALSE(MakeLoader(""));
    EXPECT_NE(Error().find("[SAMPLE LOADER] Unable to find samples manager"), std::string::npos) << Error();
    // A manager going away leaves a loader that ignores loads.
    NewSampleBuilder();
    Prepare();
    ASSERT_TRUE(MakeLoader("")) << Error();
    manager.reset();
    EXPECT_EQ(loader->GetSamplesManager(), nullptr);
    Call("FileSelected", "/x.wav");
}

}  // namespace
}  // namespace SampleTest
