// Mini presets: the file format, the value coding of every parameter kind,
// error codes and popups, loads as undo steps, the smoother handshake and
// the fixed-parameters variant.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "ABTestSupport.h"
#include "wrapperlib/Params/UndoSystem.h"
#include "jucekorvanelib/Preset/PresetLoaderWidgets.h"
#include "../../Preset/tests/RecordingMessagePopup.h"
#include "jucekorvanelib/actions/FixedParamsMiniPresetManager.h"
#include "jucekorvanelib/actions/MiniPresetManager.h"

namespace ABTest {
namespace {

using Manager = Korvane::JuceKorvaneLib::MiniPresetManager;

// Binary mode keeps line ends as they are on disk, which the byte-for-byte comparison needs. A
// file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text in a block of that size, zero bytes after it.
std::string Padded(const std::string& text, std::size_t size)
{
    // Longer text is cut, because the same limited count is taken from the text and replaced in
    // the block. The result therefore has exactly the given size: "ab" in 4 bytes is two letters
    // and two zeros, "abcdef" is "abcd".
    std::string block(size, '\0');
    block.replace(0, std::min(text.size(), size), text, 0, std::min(text.size(), size));
    return block;
}

// Offers one parameter of each kind the presets handle, with ids from 50 up: a mapped number,
// lists, plain data and sample paths, plus those that start a load, announce it or take part in
// the smoother handshake. The undo system is created here but not handed to the builder, so a test
// that wants undo steps sets mUndoSystem before it builds the manager.
class MiniPresetTest : public ABFixture
{
protected:
    void SetUp() override
    {
        ABFixture::SetUp();
        FakeParam& freq = model.Add(50, "Freq");
        // Maps 0 to 1000 straight onto 0 to 1, so 440 is stored as 0.44.
        freq.mapping.emplace(0.0f, 1000.0f, 1u, 1.0f);
        freq.value = freq.mapping->ToNormalized(440.0f);
        // A resettable parameter goes back to its default before the entries of a file are
        // applied. A bad entry for Freq therefore leaves 0.1 and not the value from before the
        // load.
        freq.resettable = true;
        freq.defaultValue = 0.1f;
        FakeParam& shape = model.Add(51, "Shape");
        shape.items = {"Sine", "Saw", "Square"};
        // Three items lie at 0, 0.5 and 1, so this is "Saw".
        shape.value = 0.5f;
        FakeParam& table = model.Add(52, "Table");
        table.data = true;
        table.dataSize = 8;
        // The length is given because the text holds zero bytes, at which a plain literal would
        // end.
        table.bytes = std::string("\x01\x02\x03\xff\0\0\0\0", 8);
        FakeParam& sample = model.Add(53, "Sample");
        sample.data = true;
        sample.samplePath = true;
        sample.dataSize = 256;
        model.Add(54, "Mode").items = {"Mono", "Poly", "Legato"};
        FakeParam& amount = model.Add(55, "Amount");
        // Value and default are equal here, so this parameter stays out of a saved file until a
        // test moves it.
        amount.skipsDefault = true;
        amount.defaultValue = 0.5f;
        amount.value = 0.5f;
        FakeParam& load = model.Add(56, "LoadPath");
        load.data = true;
        load.samplePath = true;
        load.dataSize = 256;
        model.Add(57, "Loading");
        // Four items lie at 0, 1/3, 2/3 and 1. The smoother tests name "Smooth" in the description
        // and reach this parameter through it.
        model.Add(58, "Smooth_State").items = {"Idle", "Waiting", "Ready", "Done"};
        // Ends with a slash, as relative paths are appended to it directly.
        sampleFolder = folder->Path("samples") + "/";
        std::filesystem::create_directories(sampleFolder);
        model.Get(53).bytes = Padded(sampleFolder + "kits/kick.wav", 256);
        builder->GetShared().mSampleFolderSource = [this] { return sampleFolder; };
        // This clock stands still until a test moves it, so a test that wants actions apart in
        // time adds to it between them.
        clock = 1'000'000'000'000;
        undo = std::make_unique<Korvane::WrapperLib::UndoSystem>(Korvane::WrapperLib::UndoSystem::TaskPoster{},
                                                                 [this] { return clock; });
    }
    // The builder's shared data may point to the undo system, so the base tears its side down
    // first and the undo system goes last.
    void TearDown() override
    {
        ABFixture::TearDown();
        undo.reset();
    }
    // The keys differ from the parameter names in their capitals, so a mix-up of the two would
    // show.
    static constexpr const char* kParams = R"(<param key="freq" name="Freq"/><param key="shape" name="Shape"/>
        <param key="table" name="Table"/><param key="sample" name="Sample"/>)";
    // Answers null when the build fails, which the tests for wrong descriptions check for. Others
    // print Message() to show why.
    Manager* BuildManager(const std::string& attributes = {}, const std::string& children = kParams,
                          const std::string& components = {})
    {
        if (!BuildWith(components, "<mini_preset_manager title=\"mpm\" " + attributes + ">" + children +
                                       "</mini_preset_manager>"))
            return nullptr;
        return Action<Manager>("mpm");
    }
    // Saves through the slot and hands back the text. Several tests call it just to have
    // "out/preset.xml" on disk and load that file later; a further call writes to the same path.
    std::string SavedText(Manager& m)
    {
        const std::string path = folder->Path("out/preset.xml");
        EXPECT_TRUE(Invoke<void(const std::string&)>(m, "SavePreset", path));
        return ReadFile(path);
    }
    // Gives a usable popup in tests that place a component titled "MessagePopup"; the others must
    // not follow this pointer.
    RecordingMessagePopup* Popup() const { return dynamic_cast<RecordingMessagePopup*>(Comp("MessagePopup")); }

    std::string sampleFolder;
    int64_t clock = 0;
    std::unique_ptr<Korvane::WrapperLib::UndoSystem> undo;
};

TEST_F(MiniPresetTest, SavedFileHoldsEveryKindByteForByteAndLoadsBack)
{
    Manager* m = BuildManager();
    ASSERT_NE(nullptr, m) << Message();
    const std::string path = folder->Path("out/preset.xml");
    const std::string text = SavedText(*m);
    // Numbers and list entries carry a readable value and their normalized one, data goes out as
    // base64 and a sample path relative to the sample folder. The 8 bytes 1, 2, 3, 255 and four
    // zeros become "AQID/wAAAAA=". The entries follow the order of the description.
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<rootnode>\n"
              "\t<instrument_version value=\"5.0.0.6875\"/>\n"
              "\t<param key=\"freq\" value=\"440.000000\" normalized=\"0.440000\"/>\n"
              "\t<param key=\"shape\" value=\"Saw\" normalized=\"0.500000\"/>\n"
              "\t<param key=\"table\" value=\"AQID/wAAAAA=\"/>\n"
              "\t<param key=\"sample\" value=\"kits/kick.wav\"/>\n"
              "</rootnode>\n\n",
              text);

    // Moves all four parameters away from what was saved, so the checks after the load cannot pass
    // on leftovers.
    model.Set(50, 0.9f);
    model.Set(51, 1.0f);
    model.SetBytes(52, "zzzzzzzz");
    model.SetBytes(53, "/elsewhere/snare.wav");
    ASSERT_TRUE(Invoke<void(const std::string&)>(*m, "LoadPreset", path));
    EXPECT_FLOAT_EQ(0.44f, model.Get(50).value);
    EXPECT_EQ(0.5f, model.Get(51).value);
    EXPECT_EQ(std::string("\x01\x02\x03\xff\0\0\0\0", 8), model.Get(52).bytes);
    EXPECT_EQ(Padded(sampleFolder + "kits/kick.wav", 256), model.Get(53).bytes);
}

TEST_F(MiniPresetTest, SamplePathsInsideAndOutsideTheSampleFolderComeBack)
{
    struct Case
    {
        std::string path;
        std::string stored;
    };
    // A path below the sample folder loses that part and gets it back on load. Others are stored
    // whole, and one with a drive letter counts as a full path on each platform, so no folder is
    // put in front of it.
    const Case cases[] = {
        {sampleFolder + "a/b.wav", "a/b.wav"},
        {"/data/other/c.wav", "/data/other/c.wav"},
        {"C:/Samples/d.wav", "C:/Samples/d.wav"},
    };
    Manager* m = BuildManager({}, R"(<param key="sample" name="Sample"/>)");
    ASSERT_NE(nullptr, m) << Message();
    for (const Case& c : cases) {
        model.SetBytes(53, c.path);
        EXPECT_NE(std::string::npos, SavedText(*m).find("value=\"" + c.stored + "\"")) << c.path;
        // Emptied between save and load, so that the path has to come from the file.
        model.SetBytes(53, "");
        EXPECT_EQ(0, m->LoadFile(folder->Path("out/preset.xml")));
        EXPECT_EQ(Padded(c.path, 256), model.Get(53).bytes) << c.path;
    }
    // Backslashes of a stored path become forward slashes.
    EXPECT_EQ(0, m->ReadAndNotifyValue("sample", "x\\y.wav"));
    EXPECT_EQ(Padded(sampleFolder + "x/y.wav", 256), model.Get(53).bytes);
}

TEST_F(MiniPresetTest, PathLongerThanTheParameterHoldsFailsAndKeepsTheParameter)
{
    Manager* m = BuildManager({}, R"(<param key="sample" name="Sample"/>)");
    ASSERT_NE(nullptr, m) << Message();
    const std::string before = model.Get(53).bytes;
    std::string longPath = "/s/";
    // Starts at 3 bytes and grows by 2, so the text ends at 301 bytes, well over the 256 the
    // parameter holds.
    while (longPath.size() < 300)
        longPath += "\xc3\xa9";  // two-byte characters: a cut at 256 would split one
    // A path that does not fit is refused as a whole with code 3. A shortened path would name
    // another file, so the old bytes have to stay.
    EXPECT_EQ(3, m->ReadAndNotifyValue("sample", longPath));
    EXPECT_EQ(before, model.Get(53).bytes);
}

// A number too small for a float is still a number: the entry is read, not
// thrown out of the load; one too large is no number and is refused.
TEST_F(MiniPresetTest, ANumberBeyondTheFloatRangeIsReadOrRefusedNeverThrown)
{
    Manager* m = BuildManager({}, kParams);
    ASSERT_NE(nullptr, m) << Message();
    // The smallest float above zero is about 1.4e-45, so 1e-50 falls below it, while 1e-40 can
    // just be held with reduced precision. The largest is about 3.4e38, which 1e50 exceeds.
    // std::stof may throw for both ends, and the test asks for a code in its place.
    for (const char* text : {"1e-50", "1e-40"})
        EXPECT_EQ(0, m->ReadAndNotifyValue("freq", text)) << text;
    for (const char* text : {"1e50", "-1e50"})
        EXPECT_EQ(3, m->ReadAndNotifyValue("freq", text)) << text;
}

TEST_F(MiniPresetTest, CorruptedSecondEntryAppliesTheOthersAndShowsTheError)
{
    Manager* m = BuildManager({}, kParams, Placed(R"(<testpopup title="MessagePopup"/>)"));
    ASSERT_NE(nullptr, m) << Message();
    const std::string path = folder->Write("bad.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode><param key="shape" value="Square"/><param key="freq" value="loud"/><param key="table" value="AAAAAAAAAAA="/>
<param key="unknown" value="1"/></rootnode>)");
    const float freqBefore = model.Get(50).value;
    WidgetTest::LogCapture log({"MiniPresetManager"});
    // One bad entry makes the whole load answer 3, yet it does not stop it: Shape stands before
    // the bad entry and Table after it, and both are applied.
    EXPECT_EQ(3, m->LoadFile(path));
    // Said where the manager reads the entry.
    EXPECT_TRUE(log.Contains("MiniPresetManager.cpp:")) << (log.lines.empty() ? "" : log.lines[0]);
    EXPECT_TRUE(log.Contains("[ReadAndNotifyValue]  cannot decode float value for key freq"));
    EXPECT_EQ(1.0f, model.Get(51).value);
    EXPECT_EQ(std::string(8, '\0'), model.Get(52).bytes);
    // Freq is resettable: the reset before the entries applied its default.
    EXPECT_EQ(0.1f, model.Get(50).value);
    EXPECT_NE(freqBefore, model.Get(50).value);

    // The same file goes through the slot this time, which turns the code into the popup the user
    // sees, with the full path in its text.
    ASSERT_TRUE(Invoke<void(const std::string&)>(*m, "LoadPreset", path));
    ASSERT_NE(nullptr, Popup());
    EXPECT_EQ("Error", Popup()->GetPopupTitle());
    EXPECT_EQ("An error occured when loading file " + path + ". File content is corrupted.", Popup()->GetPopupMessage());
    EXPECT_TRUE(Popup()->isVisible());
}

// "key" and "value" are read as the builder reads a required text: a
// "Tr{...}" text is taken through the run-time translation, which gives the
// text inside the braces when nothing translates it; a missing one fails the
// entry with its reader's message and the entries after it still load.
TEST_F(MiniPresetTest, EntriesAreReadAsRequiredTextAttributes)
{
    Manager* m = BuildManager();
    ASSERT_NE(nullptr, m) << Message();
    const std::string path = folder->Write("required.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode><param key="shape" value="Tr{Square}"/><param key="freq"/><param key="table" value="AAAAAAAAAAA="/></rootnode>)");
    // Set away from "Square", so the 1.0 checked below proves that the text in braces was read.
    model.Set(51, 0.0f);
    WidgetTest::LogCapture log({"MiniPresetManager"});
    EXPECT_EQ(3, m->LoadFile(path));
    EXPECT_EQ(1.0f, model.Get(51).value);
    EXPECT_EQ(std::string(8, '\0'), model.Get(52).bytes);
    EXPECT_TRUE(log.Contains("Attribute (value) required not defined")) << (log.lines.empty() ? "" : log.lines[0]);
}

TEST_F(MiniPresetTest, LoadErrorsGiveTheirCodesAndTexts)
{
    struct Case
    {
        std::string file;
        const char* content;  // null: no file
        int code;
        const char* ending;
    };
    // Code 1 stands for a file that is not there, 2 for one that cannot be parsed or has another
    // root, and 3 for an entry without its key or value. A root without entries is a successful
    // load of nothing.
    const Case cases[] = {
        {"missing.xml", nullptr, 1, ". File not found."},
        {"broken.xml", "<rootnode><param", 2, ". File could not be opened."},
        {"noroot.xml", "<other/>", 2, ". File could not be opened."},
        {"nokey.xml", R"(<rootnode><param value="1"/></rootnode>)", 3, ". File content is corrupted."},
        {"novalue.xml", R"(<rootnode><param key="shape"/></rootnode>)", 3, ". File content is corrupted."},
        {"empty.xml", "<rootnode/>", 0, ""},
    };
    Manager* m = BuildManager({}, kParams, Placed(R"(<testpopup title="MessagePopup"/>)"));
    ASSERT_NE(nullptr, m) << Message();
    for (const Case& c : cases) {
        const std::string path = c.content != nullptr ? folder->Write(c.file, c.content) : folder->Path(c.file);
        EXPECT_EQ(c.code, m->LoadFile(path)) << c.file;
        // Cleared before each report, so that the row with code 0 shows that success leaves the
        // message empty and no text from the row before is mistaken for a new one.
        Popup()->SetPopupMessage("");
        m->ReportError(c.code, path);
        EXPECT_EQ(c.code == 0 ? std::string() : "An error occured when loading file " + path + c.ending,
                  Popup()->GetPopupMessage())
            << c.file;
    }
}

TEST_F(MiniPresetTest, WithoutMessagePopupErrorsAreSilentAndEmptyRequestsDoNothing)
{
    Manager* m = BuildManager();
    ASSERT_NE(nullptr, m) << Message();
    // Counts writes and not values, so even writing the same value again would be noticed. Neither
    // the empty path nor the missing file may touch the parameter.
    const int writes = model.Get(51).writes;
    ASSERT_TRUE(Invoke<void(const std::string&)>(*m, "LoadPreset", std::string()));
    ASSERT_TRUE(Invoke<void(const std::string&)>(*m, "LoadPreset", folder->Path("none.xml")));
    EXPECT_EQ(writes, model.Get(51).writes);
}

TEST_F(MiniPresetTest, LoadIsOneUndoStepFramedByThePresetLoadingParameter)
{
    builder->GetShared().mUndoSystem = undo.get();
    Manager* m = BuildManager(R"(undo-redo-transaction="1" preset-loading="Loading")");
    ASSERT_NE(nullptr, m) << Message();
    SavedText(*m);
    model.Set(50, 0.7f);
    model.Set(51, 1.0f);
    model.SetBytes(53, sampleFolder + "other.wav");
    clock += 1'000'000'000;
    // Taken before the load so that the two writes, one at the start and one at the end, can be
    // told from earlier ones. The parameter has to end at 0, or the load would seem to go on.
    const int loadingWrites = model.Get(57).writes;
    // The path is taken from the sample folder, so "../out/preset.xml" leads out of "samples/" and
    // back to the file saved above.
    ASSERT_TRUE(Invoke<void(const std::string&)>(*m, "LoadPresetFromSampleFolder", std::string("../out/preset.xml")));
    EXPECT_EQ(loadingWrites + 2, model.Get(57).writes);
    EXPECT_EQ(0.0f, model.Get(57).value);
    EXPECT_EQ(0.5f, model.Get(51).value);
    // Number, list and sample path changed, but the history holds a single step. Its name is asked
    // for with index 1, since the steps count from one here.
    ASSERT_EQ(1, undo->GetTransactionCount());
    EXPECT_EQ("Load preset", undo->GetTransactionName(1));
    // A load must leave the undo system switched on, or later edits would not be recorded.
    EXPECT_TRUE(undo->IsEnabled());

    clock += 1'000'000'000;
    undo->Undo();
    EXPECT_FLOAT_EQ(0.7f, model.Get(50).value);
    EXPECT_EQ(1.0f, model.Get(51).value);
    EXPECT_EQ(Padded(sampleFolder + "other.wav", 256), model.Get(53).bytes);
    clock += 1'000'000'000;
    undo->Redo();
    EXPECT_EQ(0.5f, model.Get(51).value);
}

TEST_F(MiniPresetTest, DontReloadIgnoresTheCurrentFileWhateverItsSeparators)
{
    builder->GetShared().mUndoSystem = undo.get();
    Manager* m = BuildManager(R"(dont-reload="1" undo-redo-transaction="true")");
    ASSERT_NE(nullptr, m) << Message();
    SavedText(*m);
    const std::string path = folder->Path("out/preset.xml");
    // The same file written with the other kind of slash. The manager has to compare the paths
    // after bringing the separators in line, or it would load the file a second time and add a
    // second step.
    std::string backslashed = path;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    m->RequestLoad(path, Manager::LoadLocation::AsGiven);
    clock += 1'000'000'000;
    m->RequestLoad(backslashed, Manager::LoadLocation::AsGiven);
    EXPECT_EQ(1, undo->GetTransactionCount());
    EXPECT_EQ(path, m->GetCurrentFile());
}

TEST_F(MiniPresetTest, LoadParameterLoadsItsFileUnlessAPresetIsLoading)
{
    Manager* m = BuildManager(R"(load="LoadPath")");
    ASSERT_NE(nullptr, m) << Message();
    SavedText(*m);
    const std::string path = folder->Path("out/preset.xml");
    model.Set(51, 0.0f);
    // While the state is changing, a new path is noted as the current file but its values are not
    // applied, so Shape stays at 0.
    model.stateChanging = true;
    model.SetBytes(56, path);
    EXPECT_EQ(0.0f, model.Get(51).value);
    EXPECT_EQ(path, m->GetCurrentFile());
    model.stateChanging = false;
    // Writes the same path once more. Without the dont-reload attribute an unchanged path still
    // loads.
    model.SetBytes(56, path);
    EXPECT_EQ(0.5f, model.Get(51).value);
}

// The handshake runs through one list parameter. The manager sets "Waiting" (1/3) and holds the
// load back, the smoother answers "Ready" (2/3), and the manager then applies the values and sets
// "Done" (1). The test plays the smoother by writing the parameter itself.
TEST_F(MiniPresetTest, SmootherStateDecidesWhenTheValuesChange)
{
    builder->GetShared().mUndoSystem = undo.get();
    Manager* m = BuildManager(R"(preset-smoother="Smooth" undo-redo-transaction="1")");
    ASSERT_NE(nullptr, m) << Message();
    SavedText(*m);
    const std::string path = folder->Path("out/preset.xml");
    model.Set(51, 1.0f);
    clock += 1'000'000'000;
    m->RequestLoad(path, Manager::LoadLocation::AsGiven);
    EXPECT_EQ(1.0f / 3.0f, model.Get(58).value);
    EXPECT_EQ(1.0f, model.Get(51).value) << "nothing changes before the smoother is ready";
    EXPECT_TRUE(m->HasPendingLoad());

    model.Set(58, 2.0f / 3.0f);
    // Both happen inside the write above: the values change first-hand in answer to "Ready" and
    // the state has already moved on to "Done" when the write returns.
    EXPECT_EQ(0.5f, model.Get(51).value);
    EXPECT_EQ(1.0f, model.Get(58).value);
    ASSERT_EQ(1, undo->GetTransactionCount());

    // Undo asks the smoother again and changes the values when it is ready.
    clock += 1'000'000'000;
    undo->Undo();
    EXPECT_EQ(1.0f / 3.0f, model.Get(58).value);
    // Undo has been asked for but the old value is not back yet. It arrives with the next "Ready"
    // and not with the call to Undo.
    EXPECT_EQ(0.5f, model.Get(51).value);
    model.Set(58, 2.0f / 3.0f);
    EXPECT_EQ(1.0f, model.Get(51).value);

    // An idle smoother loads a pending file at once.
    m->RequestLoad(path, Manager::LoadLocation::AsGiven);
    // State 0 is "Idle". A smoother that is not running will not send "Ready", so a load that
    // waited for it would hang; the pending file is applied and no longer pending.
    model.Set(58, 0.0f);
    EXPECT_EQ(0.5f, model.Get(51).value);
    EXPECT_FALSE(m->HasPendingLoad());
}

TEST_F(MiniPresetTest, ConditionsDecideWhichEntriesAreWritten)
{
    Manager* m = BuildManager({}, R"(<param key="shape" name="Shape"/>
        <condition param="Mode" value="Poly" value1="Mono" value2="Legato">
          <param key="freq" name="Freq"/>
          <condition param="Shape" value1="Saw"><param key="amount" name="Amount"/></condition>
        </condition>)");
    ASSERT_NE(nullptr, m) << Message();
    // Moved off its default of 0.5, as otherwise Amount would be left out for that reason and the
    // conditions would not be tested.
    model.Set(55, 0.75f);
    struct Case
    {
        float mode;
        float shape;
        std::vector<std::string> keys;
    };
    // The inner condition counts only when the outer one holds, so Amount needs Poly or Legato
    // together with Saw. The conditions are decided by the values at the time of the capture,
    // which is why the loop can change them without a new build.
    const Case cases[] = {
        {0.0f, 0.5f, {"shape"}},                     // Mono: "value1" is not read after "value"
        {0.5f, 0.5f, {"shape", "freq", "amount"}},   // Poly and Saw
        {0.5f, 0.0f, {"shape", "freq"}},             // Poly, Sine
        {1.0f, 0.5f, {"shape", "freq", "amount"}},   // Legato through "value2"
    };
    for (const Case& c : cases) {
        model.Set(54, c.mode);
        model.Set(51, c.shape);
        std::vector<std::string> keys;
        for (const auto& [key, text] : m->CaptureValues())
            keys.push_back(key);
        std::reverse(keys.begin(), keys.end());  // captured for undo: reversed
        EXPECT_EQ(c.keys, keys) << c.mode << " " << c.shape;
    }
    // The last row left Mode at Legato and Shape at Saw, so both conditions hold and the default
    // value is the one reason left for leaving Amount out.
    model.Set(55, 0.5f);  // at its default: left out
    EXPECT_EQ(std::string::npos, SavedText(*m).find("amount"));
}

TEST_F(MiniPresetTest, ParameterFilesAddPrefixedKeysAndMissingFilesAreSkipped)
{
    folder->Write("osc_params.xml", R"(<rootnode><param key="shape" name="Shape"/></rootnode>)");
    Manager* m = BuildManager({}, R"(<param key="shape" name="Shape"/>
        <xmlfile_parameters filename="osc_params.xml" keys-prefix="osc1_"/>
        <xmlfile_parameters filename="osc_params.xml" keys-prefix="osc2_"/>
        <xmlfile_parameters filename="not_there.xml"/>)");
    ASSERT_NE(nullptr, m) << Message();
    std::vector<std::string> keys;
    for (const auto& p : m->GetParams())
        keys.push_back(p.key);
    // One file is used twice, and the prefixes keep its key apart from the plain "shape" and from
    // itself; a repeated key would make the build fail. The file that is not there adds nothing
    // and is no error.
    EXPECT_EQ((std::vector<std::string>{"shape", "osc1_shape", "osc2_shape"}), keys);
}

TEST_F(MiniPresetTest, DescriptionErrors)
{
    struct Case
    {
        std::string attributes;
        std::string children;
        std::string message;
    };
    // The rows stand for a repeated key, a condition without values, one on a parameter that is no
    // list, one with a value its list lacks, and a load parameter that holds no data. The whole
    // message is compared, including the manager's title where it is given.
    const Case cases[] = {
        {"", R"(<param key="a" name="Shape"/><param key="a" name="Freq"/>)",
         "[MiniPresetManager] Key: a already found. [mpm]"},
        {"", R"(<condition param="Mode"><param key="a" name="Shape"/></condition>)",
         "[MiniPresetManager] Condition values are undefined. Make sure to define them as value=\"MyFirstValue\" (or "
         "value1=\"MyFirstValue\") value2=\"MySecondValue\" etc."},
        {"", R"(<condition param="Freq" value="1"/>)",
         "[MiniPresetManager] Condition parameter must be discrete: Freq [mpm]"},
        {"", R"(<condition param="Mode" value="Stereo"/>)",
         "[MiniPresetManager] Condition value Stereo not valid for parameter Mode [mpm]"},
        {R"(load="Freq")", "", "[MiniPresetManager] Param 'Freq' must be a data and not an audio sample object.[mpm]"},
    };
    for (const Case& c : cases) {
        // A failed build must not leave its message for the next row, so each one gets a new
        // builder.
        NewABBuilder();
        EXPECT_EQ(nullptr, BuildManager(c.attributes, c.children));
        EXPECT_EQ(c.message, Message());
    }
    // A required attribute missing in the description is the walk's error.
    for (const char* children : {R"(<param name="Shape"/>)", R"(<param key="a"/>)", R"(<condition value="1"/>)",
                                 R"(<xmlfile_parameters keys-prefix="x_"/>)"}) {
        NewABBuilder();
        EXPECT_EQ(nullptr, BuildManager({}, children));
        EXPECT_NE(std::string::npos, Message().find(") required not defined")) << children << ": " << Message();
        EXPECT_NE(std::string::npos, Error().find("MiniPresetManager::CreateImpl")) << children << ": " << Error();
    }
    NewABBuilder();
    // This file exists but has the wrong root, which stops the build. A file that is missing
    // altogether is skipped.
    folder->Write("no_root.xml", "<other/>");
    EXPECT_EQ(nullptr, BuildManager({}, R"(<xmlfile_parameters filename="no_root.xml"/>)"));
    EXPECT_NE(std::string::npos, Message().find("Node (rootnode in file "));
}

TEST_F(MiniPresetTest, FixedParametersCollectBoundParametersOfComponentTrees)
{
    // The tree repeats two parameters: Freq is bound again by k3 in the inner panel and Shape by
    // k5 outside. Both must appear once, at the place where they were first met.
    const std::string components = Placed(R"(<smartcomponent title="panel">
          <testcombo title="k1" param="Freq"/><testcombo title="k2" param="Shape,Mode"/>
          <smartcomponent title="inner"><testcombo title="k3" param="Freq"/><testcombo title="k4" param="Amount"/></smartcomponent>
        </smartcomponent><testcombo title="k5" param="Shape"/>)");
    ASSERT_TRUE(BuildWith(components, R"(<fixed_params_mini_preset_manager title="fixed">
          <component title="panel"/><component title="k5"/><component title="misspelt"/>
        </fixed_params_mini_preset_manager>)"))
        << Message();
    auto* fixed = Action<Korvane::JuceKorvaneLib::FixedParamsMiniPresetManager>("fixed");
    ASSERT_NE(nullptr, fixed);
    std::vector<std::string> keys;
    for (const auto& p : fixed->GetParams())
        keys.push_back(p.key);
    // Keys follow the walk through the panel: k1, both names of k2, then k4 from the inner
    // component. The title "misspelt" leads to no component and is passed over without failing the
    // build.
    EXPECT_EQ((std::vector<std::string>{"Freq", "Shape", "Mode", "Amount"}), keys);

    // Its files load into a manager whose keys are the parameter names.
    const std::string path = folder->Path("fixed.xml");
    ASSERT_TRUE(Invoke<void(const std::string&)>(*fixed, "SavePreset", path));
    // Moved away from the saved 0.5, so the load has to bring it back by the key "Shape".
    model.Set(51, 0.0f);
    EXPECT_EQ(0, fixed->LoadFile(path));
    EXPECT_EQ(0.5f, model.Get(51).value);
}

}  // namespace
}  // namespace ABTest
