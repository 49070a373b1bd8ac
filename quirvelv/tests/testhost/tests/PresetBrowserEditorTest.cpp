// The preset browser of the plug-in's editor end to end, as a DAW built on
// JUCE opens it: a copy of the real bundle whose GUI file shows a preset
// browser (search bar, banks and types lists, result list), over a user bank
// of the product's presets folder (in the test's own program-data folder)
// that the instance's database takes in when it starts. The pointer and the
// keys of the X server's test extension pick a type and type a search;
// the result list must then show the rows of the browser's query, and a
// click on a row must load that preset: the instance then plays at the
// preset's pitch. A GUI file whose browser lacks the banks or the types list
// fails the editor's build with the missing list's name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ConsoleDriveSupport.h"
#include "EditorDriveSupport.h"
#include "RuntimeFolder.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "testhost/Signal.h"
#include "testsupport/Artefacts.h"

namespace {

namespace fs = std::filesystem;
using testhost::EditorWindow;

const auto* const displayEnvironment = Korvane::TestSupport::AddDisplayEnvironment(
    Korvane::TestSupport::DisplayOptions().PrivateServer().BeforeStop(testhost::ShutdownJuce));

constexpr int kWidth = 600;
constexpr int kHeight = 300;
// The search bar's middle.
constexpr int kSearchX = 100;
constexpr int kSearchY = 13;
// The types list: one item a row from y = 80, 24 high with 2 between.
constexpr int kTypesX = 90;
constexpr int kTypesY = 80;
constexpr int kTypeStep = 26;
// The result list at (200, 40), 400 wide, rows 22 high.
constexpr int kRowsX = 200;
constexpr int kRowsY = 40;
constexpr int kRowsWidth = 400;
constexpr int kRowHeight = 22;

constexpr const char* kListLook =
    R"(title-color="FFFFD060" header-color="FF909090" bar-color="FF3070C0" font="&lt;Sans-Serif&gt;" )"
    R"(fontsize-title="14" fontsize="13" scrollbar-width="6" row-height="22" padding-x="0.01" )"
    R"(bg-hover-color="FF101418" bg-active-color="FF101418" text-hover-color="FFFFFFFF" )"
    R"(text-active-color="FFFFFFFF" text-color-grey="FFFFFFFF" bg-color="FF101418" text-color="FFFFFFFF")";
constexpr const char* kFilterLook =
    R"(item-h="24" padding="2" elem-by-row="1" not-matching="show" fontsize="13" text-color="FFFFFFFF" )"
    R"(text-color-active="FFFFFFFF" item-bg-color="FF203060" item-active-color="FF00A000" item-hover-color="FF203060")";

// A filter list of the browser, or a plain component of its name (which
// counts as no list).
std::string FilterList(bool list, const char* title, int y, int h)
{
    std::ostringstream element;
    element << (list ? "<smartfilledcomponent" : "<smartcomponent") << " title=\"" << title << "\" x=\"0\" y=\"" << y
            << "\" w=\"180\" h=\"" << h << "\" " << (list ? kFilterLook : "") << "/>";
    return element.str();
}

// The browser's layout, with or without its banks and types lists.
std::string Gui(bool packs, bool types)
{
    std::ostringstream gui;
    gui << R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <resolutions>
    <resolution name="100%" w="600" h="300"/>
  </resolutions>
  <components x="0" y="0" w="600" h="300" bg-color="FF000000">
    <presetbrowser title="Preset Browser" x="0" y="0" w="600" h="300">
      <smartsearchbar title="searchbar" x="0" y="0" w="200" h="26" editable="1" text-color="FFFFFFFF"/>
      )" << FilterList(packs, "List Packs Filter", 40, 26) << R"(
      )" << FilterList(types, "List Types Filter", kTypesY, 80) << R"(
      <presetbrowserresultlist title="PRL Body" x="200" y="40" w="400" h="220" )" << kListLook << R"(/>
    </presetbrowser>
    <message-popup title="MessagePopup" x="150" y="100" w="300" h="100" visible="0">
      <smartcomponent title="MessagePopup Title" x="0" y="0" w="300" h="20"/>
      <smartcomponent title="MessagePopup Message" x="0" y="20" w="300" h="80"/>
    </message-popup>
  </components>
  <actions>
    <connect src="searchbar" signal="SearchChanged" dest="Preset Browser" slot="UpdateSearchBar"/>
  </actions>
</rootnode>
)";
    return gui.str();
}

constexpr double kRate = 48000.0;
constexpr int kNote = 60;  // C4

// The user bank the presets go into, and the one preset of it that plays
// two octaves up (its coarse tune at +24 semitones).
constexpr const char* kBank = "Tests";
constexpr const char* kHigh = "Warm Pad";
struct Preset {
    const char* name;
    const char* type;
    float coarseTune;
};
const Preset kPresets[] = {
    {"Warm Pad", "Pad", 0.75f}, {"Warm Bass", "Bass", 0.5f}, {"Cold Pad", "Pad", 0.5f}, {"Bright Keys", "Keys", 0.5f}};

fs::path PresetsFolder()
{
    return fs::path(testhost::UseTempProgramData()) / "Korvane" / "Presets";
}

void WritePresets()
{
    std::error_code ec;
    fs::remove_all(PresetsFolder(), ec);
    for (const Preset& p : kPresets) {
        Korvane::JuceKorvaneLib::PresetData data;
        data.mId.mName = p.name;
        data.mId.mPack = kBank;
        data.mId.mInstrumentId = 66;
        data.mId.mInstrumentVersion = "1.0.0";
        data.mId.mSoundDesigner = "Me";
        data.mId.mType = p.type;
        data.mParameters["Osc1_CoarseTune"] = p.coarseTune;
        ASSERT_TRUE(Korvane::JuceKorvaneLib::PresetData::WritePresetFile(
            PresetsFolder() / "Quirvel V" / "User" / kBank / p.name, data))
            << p.name;
    }
}

// The copy's resources: no presets of its own (the instance takes the
// program-data folder's) and a log of the GUI's lines in `log`.
void Prepare(const fs::path& resources, const fs::path& log)
{
    std::error_code ec;
    fs::remove_all(resources / "preset", ec);
    std::ofstream(resources / "log.conf", std::ios::trunc)
        << "OutputFile " << log.string() << "\nExtendedFilename 0\ngui debug\npreset info\n";
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pitch of a held C4.
double PitchHeard(juce::AudioPluginInstance& instance)
{
    const int frames = static_cast<int>(kRate * 0.4);
    const testhost::Channels out =
        testhost::RenderJuce(instance, frames, 256, {{0, true, kNote, 1.0f}, {frames - 1, false, kNote, 0.0f}});
    testhost::RenderJuce(instance, static_cast<int>(kRate * 0.5), 256);  // the release
    const auto from = static_cast<std::size_t>(frames / 4);
    const auto to = static_cast<std::size_t>(frames - 256);
    if (testhost::Rms(out, from) < 1e-4)
        return 0.0;
    return testhost::Frequency(out[0], from, to, kRate);
}

// The log of the main fixture's copy, one for the program.
const fs::path& BrowserLog()
{
    static const fs::path log = fs::path(testhost::MakeTempFolder("presetbrowser-log")) / "gui.log";
    return log;
}

class PresetBrowserEditor : public testhost::EditorDrive {
protected:
    PresetBrowserEditor()
        : EditorDrive({"presetbrowser", Layout().c_str(), "Osc1 CoarseTune", {kWidth / 2, kHeight / 2}, QV_TEST_BUNDLE_DIR,
                       [](const fs::path& resources) { Prepare(resources, BrowserLog()); }})
    {
    }

    void SetUp() override
    {
        WritePresets();
        EditorDrive::SetUp();
    }
    void TearDown() override
    {
        EditorDrive::TearDown();
        if (HasFailure())
            std::cout << "The GUI's log:\n" << ReadText(BrowserLog());
    }

    // The rows of the result list that show a name (its white text).
    int RowsShown()
    {
        const juce::Image shot = x.Snapshot(window->GetWindow(), kWidth, kHeight);
        if (!shot.isValid())
            return -1;
        int rows = 0;
        for (int row = 0; (row + 1) * kRowHeight <= 220; ++row) {
            int light = 0;
            for (int py = kRowsY + row * kRowHeight + 3; py < kRowsY + (row + 1) * kRowHeight - 3; ++py)
                for (int px = kRowsX + 4; px < kRowsX + kRowsWidth / 2; ++px)
                    if (shot.getPixelAt(px, py).getBrightness() > 0.7f)
                        ++light;
            if (light > 8)
                ++rows;
        }
        return rows;
    }
    // Clicks a point of the editor, again until `done` holds.
    bool ClickUntil(int px, int py, const std::function<bool()>& done)
    {
        const juce::Point<int> at = x.ToScreen(window->GetWindow(), px, py);
        for (int attempt = 0; attempt < 5; ++attempt) {
            x.MoveTo(at);
            testhost::PumpMessages(50);
            x.Button(true);
            testhost::PumpMessages(50);
            x.Button(false);
            if (PumpUntil(done, 3000))
                return true;
        }
        return false;
    }

    static const std::string& Layout()
    {
        static const std::string layout = Gui(true, true);
        return layout;
    }
    remotetests::RuntimeFolder runtime;
    Korvane::IPC::IPCClient client{"presetbrowser-test", nullptr};
};

TEST_F(PresetBrowserEditor, ATypedSearchAndATypeGiveTheQuerysRowsAndAClickedRowLoadsItsPreset)
{
    // The init sound plays C4 at its own pitch.
    const double before = PitchHeard(*instance);
    EXPECT_NEAR(before, 261.6, 261.6 * 0.03);

    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();
    // The database's first scan lists the bank's four presets.
    ASSERT_TRUE(PumpUntil([&] { return RowsShown() == 4; }, 20000)) << RowsShown() << " rows";

    // The type "Pad" (the lists sort Bass, Keys, Pad) picked with the
    // pointer: its two presets.
    EXPECT_TRUE(ClickUntil(kTypesX, kTypesY + 2 * kTypeStep + kTypeStep / 2,
                           [&] { return RowsShown() == 2; }))
        << RowsShown() << " rows";

    // "warm" typed into the search bar: one row left once the search ran.
    // The first click activates the editor's window, the second puts the
    // bar in its edit mode.
    for (int click = 0; click < 2; ++click) {
        ASSERT_TRUE(ClickUntil(kSearchX, kSearchY, [] { return true; }));
        testhost::PumpMessages(600);
    }
    ASSERT_TRUE(x.TypeText("warm")) << "the X server types no such key";
    EXPECT_TRUE(PumpUntil([&] { return RowsShown() == 1; })) << RowsShown() << " rows";
    Korvane::TestSupport::SaveArtefactPng(x.Snapshot(window->GetWindow(), kWidth, kHeight),
                                          "screens/testhost_presetbrowser_filtered.png");

    // A click on that row loads it: the instance names it and plays it two
    // octaves up.
    ASSERT_EQ(testhost::OpenConsole(*instance), Steinberg::kResultOk);
    const std::string expected = std::string(kHigh) + "\n" + kBank;
    EXPECT_TRUE(ClickUntil(kRowsX + 100, kRowsY + kRowHeight / 2,
                           [&] { return testhost::AskConsole(client, "get_preset") == expected; }))
        << testhost::AskConsole(client, "get_preset");
    double after = 0.0;
    for (int attempt = 0; attempt < 20 && std::abs(after - before * 4.0) > before * 0.1; ++attempt) {
        testhost::PumpMessages(100);
        after = PitchHeard(*instance);
    }
    EXPECT_NEAR(after, before * 4.0, before * 4.0 * 0.03);
}

// A browser without the banks list, or without the types list: the editor's
// build fails with the missing list's name (the banks' when both are missing).
struct MissingList {
    const char* name;
    bool packs;
    bool types;
    const char* message;
};
void PrintTo(const MissingList& c, std::ostream* os)
{
    *os << c.name;
}

class PresetBrowserMissingList : public testhost::EditorDrive, public ::testing::WithParamInterface<MissingList> {
protected:
    PresetBrowserMissingList()
        : EditorDrive({GetParam().name, Layout().c_str(), "Osc1 CoarseTune", {kWidth / 2, kHeight / 2}, QV_TEST_BUNDLE_DIR,
                       [this](const fs::path& resources) { Prepare(resources, log); }})
    {
    }
    void SetUp() override
    {
        WritePresets();
        EditorDrive::SetUp();
    }

    // One layout per case, kept for the program's life (the bundle's copy
    // is made from it once).
    static const std::string& Layout()
    {
        static std::map<std::string, std::string> layouts;
        const MissingList& c = GetParam();
        return layouts.try_emplace(c.name, Gui(c.packs, c.types)).first->second;
    }
    const fs::path log = fs::path(testhost::MakeTempFolder(std::string(GetParam().name) + "-log")) / "gui.log";
};

TEST_P(PresetBrowserMissingList, FailsTheEditorsBuildWithTheListsName)
{
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();
    const std::string message = GetParam().message;
    EXPECT_TRUE(PumpUntil([&] { return ReadText(log).find(message) != std::string::npos; }))
        << "the log says:\n"
        << ReadText(log);
    testhost::PumpMessages(300);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PresetBrowserMissingList,
    ::testing::Values(
        MissingList{"nopacks", false, true,
                    "SmartFilledComponent named \"List Packs Filter\" or \"Grid Packs Filter\" not found"},
        MissingList{"notypes", true, false,
                    "SmartFilledComponent named \"List Types Filter\" or \"Grid Types Filter\" not found"},
        MissingList{"nolists", false, false,
                    "SmartFilledComponent named \"List Packs Filter\" or \"Grid Packs Filter\" not found"}),
    [](const ::testing::TestParamInfo<MissingList>& info) { return std::string(info.param.name); });

}  // namespace
