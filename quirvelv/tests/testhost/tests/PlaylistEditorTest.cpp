// The playlists of the plug-in's editor end to end, on a copy of the real
// bundle whose GUI file shows the preset browser's result list, the
// playlists menu and the stage view, over a user bank of the product's
// presets folder and a playlist "Gig" (one song "Opener" holding one
// preset) in its older folder form, which the instance's first population
// turns into a playlist file. The pointer of the X server's test extension
// selects three result rows, drags them onto the menu's "Gig" row: they join
// the playlist's file and its rows; the stage view then shows the song's
// four presets, and a click on each loads it into the instance. A result
// row dragged onto a tag of the tags list is tagged; the keyboard walks the
// tags and Return lists the chosen tag's presets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ConsoleDriveSupport.h"
#include "EditorDriveSupport.h"
#include "RuntimeFolder.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "testsupport/Artefacts.h"

namespace {

namespace fs = std::filesystem;
using testhost::EditorWindow;

const auto* const displayEnvironment = Korvane::TestSupport::AddDisplayEnvironment(
    Korvane::TestSupport::DisplayOptions().PrivateServer().BeforeStop(testhost::ShutdownJuce));

constexpr int kWidth = 800;
constexpr int kHeight = 400;
// The result list at (200, 40), 400 wide, rows 22 high.
constexpr int kRowsX = 200;
constexpr int kRowsY = 40;
constexpr int kRowsWidth = 400;
constexpr int kRowHeight = 22;
// The playlists menu at (620, 40), rows 30 high.
constexpr int kMenuX = 705;
constexpr int kMenuY = 55;
// The tags list at (0, 180), rows 24 high: Red, Orange, Yellow.
constexpr int kTagsX = 40;
constexpr int kTagsY = 180;
constexpr int kTagRow = 24;
// The stage view's preset buttons at (620, 220), 30 high.
constexpr int kStageX = 705;
constexpr int kStageY = 220;
constexpr int kStageRow = 30;

constexpr const char* kListLook =
    R"(title-color="FFFFD060" header-color="FF909090" bar-color="FF3070C0" font="&lt;Sans-Serif&gt;" )"
    R"(fontsize-title="14" fontsize="13" scrollbar-width="6" row-height="22" padding-x="0.01" )"
    R"(bg-hover-color="FF101418" bg-active-color="FF304060" text-hover-color="FFFFFFFF" )"
    R"(text-active-color="FFFFFFFF" text-color-grey="FFFFFFFF" bg-color="FF101418" text-color="FFFFFFFF")";
constexpr const char* kFilterLook =
    R"(item-h="24" padding="2" elem-by-row="1" not-matching="show" fontsize="13" text-color="FFFFFFFF" )"
    R"(text-color-active="FFFFFFFF" item-bg-color="FF203060" item-active-color="FF00A000" item-hover-color="FF203060")";
constexpr const char* kPlaylistLook =
    R"(item-h="30" text-color="FFFFFFFF" text-color-active="FFFFFFFF" item-active-color="FF2A5080" )"
    R"(item-hover-color="FF303840" bg-color="FF15191E" fontsize="14")";
constexpr const char* kLiveLook =
    R"(item-height="30" item-text-color-active="FF101418" item-text-color-inactive="FFE8E8E8" )"
    R"(item-bg-color-active="FFFFB040" item-hover-color="FF303840" bg-color="FF1C2128" fontsize="14")";

std::string Gui()
{
    std::ostringstream gui;
    gui << R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <resolutions>
    <resolution name="100%" w="800" h="400"/>
  </resolutions>
  <components x="0" y="0" w="800" h="400" bg-color="FF000000">
    <presetbrowser title="Preset Browser" x="0" y="0" w="600" h="400">
      <smartsearchbar title="searchbar" x="0" y="0" w="200" h="26" editable="1" text-color="FFFFFFFF"/>
      <smartfilledcomponent title="List Packs Filter" x="0" y="40" w="180" h="26" )" << kFilterLook << R"(/>
      <smartfilledcomponent title="List Types Filter" x="0" y="80" w="180" h="80" )" << kFilterLook << R"(/>
      <presetbrowserresultlist title="PRL Body" x="200" y="40" w="400" h="220" )" << kListLook << R"(/>
      <tagslistcomponent title="Tags List" x="0" y="180" w="180" h="72" item-h="24" tag-icon-x="4"
                         text-color="FFFFFFFF" font="&lt;Sans-Serif&gt;" fontsize="13" item-hover-color="FF303840"
                         item-active-color="FF2A5080"/>
      <button title="Liked Sounds Button" x="0" y="260" w="180" h="24" text="Liked"/>
    </presetbrowser>
    <playlistsmenu title="Playlist Titles" x="620" y="40" w="170" h="30" )" << kPlaylistLook << R"(/>
    <button title="Stage Choose Playlist Menu Button" x="620" y="90" w="170" h="26" text="Playlists"/>
    <zoomablecomponent title="Playlist Live Viewport" x="620" y="120" w="170" h="90" attached_comp="Live Songs"
                       zooming="0">
      <liveplaylistpanel title="Live Songs" x="0" y="0" w="170" h="10" )" << kLiveLook << R"(/>
    </zoomablecomponent>
    <zoomablecomponent title="Playlist Content Viewport" x="620" y="220" w="170" h="170"
                       attached_comp="Live Playlist Component" zooming="0">
      <liveplaylistcomponent title="Live Playlist Component" x="0" y="0" w="170" h="10" )" << kLiveLook << R"(/>
    </zoomablecomponent>
    <message-popup title="MessagePopup" x="150" y="100" w="300" h="100" visible="0">
      <smartcomponent title="MessagePopup Title" x="0" y="0" w="300" h="20"/>
      <smartcomponent title="MessagePopup Message" x="0" y="20" w="300" h="80"/>
    </message-popup>
  </components>
</rootnode>
)";
    return gui.str();
}

constexpr const char* kBank = "Tests";
// Sorted by name in the result list: Bright Keys, Cold Pad, Warm Bass, Warm Pad.
const char* const kPresets[] = {"Warm Pad", "Warm Bass", "Cold Pad", "Bright Keys"};
// The first three rows, dragged.
const char* const kDragged[] = {"Bright Keys", "Cold Pad", "Warm Bass"};

fs::path PresetsFolder()
{
    return fs::path(testhost::UseTempProgramData()) / "Korvane" / "Presets";
}

void WritePreset(const fs::path& file, const std::string& name)
{
    Korvane::JuceKorvaneLib::PresetData data;
    data.mId.mName = name;
    data.mId.mPack = kBank;
    data.mId.mInstrumentId = 66;
    data.mId.mInstrumentVersion = "1.0.0";
    data.mId.mSoundDesigner = "Me";
    data.mId.mType = "Pad";
    data.mParameters["Osc1_CoarseTune"] = 0.5f;
    ASSERT_TRUE(Korvane::JuceKorvaneLib::PresetData::WritePresetFile(file, data)) << file;
}

void WriteLibrary()
{
    std::error_code ec;
    fs::remove_all(PresetsFolder(), ec);
    for (const char* name : kPresets)
        WritePreset(PresetsFolder() / "Quirvel V" / "User" / kBank / name, name);
    // "Gig" in the older folder form: Gig / Opener / item / preset.
    WritePreset(PresetsFolder() / "Quirvel V" / "Playlists" / "Gig" / "Opener" / "item-1" / "Warm Pad", "Warm Pad");
}

// The tag's file under the library's shared folder (empty path when none).
fs::path TagFile(const std::string& tag)
{
    std::error_code ec;
    for (fs::recursive_directory_iterator it(PresetsFolder(), ec), end; it != end; it.increment(ec))
        if (it->path().filename() == tag + ".json" && it->path().parent_path().filename() == "Tags")
            return it->path();
    return {};
}

fs::path GigFile()
{
    return PresetsFolder() / "Quirvel V" / "Playlists" / "Gig" / "Gig.json";
}

void Prepare(const fs::path& resources, const fs::path& log)
{
    std::error_code ec;
    fs::remove_all(resources / "preset", ec);
    std::ofstream(resources / "log.conf", std::ios::trunc)
        << "OutputFile " << log.string() << "\nExtendedFilename 0\ngui debug\nplaylists info\n";
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const fs::path& PlaylistLog()
{
    static const fs::path log = fs::path(testhost::MakeTempFolder("playlists-log")) / "gui.log";
    return log;
}

class PlaylistEditor : public testhost::EditorDrive {
protected:
    PlaylistEditor()
        : EditorDrive({"playlists", Layout().c_str(), "Osc1 CoarseTune", {kWidth / 2, kHeight / 2}, QV_TEST_BUNDLE_DIR,
                       [](const fs::path& resources) { Prepare(resources, PlaylistLog()); }})
    {
    }
    void SetUp() override
    {
        WriteLibrary();
        EditorDrive::SetUp();
    }
    void TearDown() override
    {
        EditorDrive::TearDown();
        if (HasFailure())
            std::cout << "The GUI's log:\n" << ReadText(PlaylistLog());
    }
    static const std::string& Layout()
    {
        static const std::string layout = Gui();
        return layout;
    }
    // Rows of a list at (x, y) of `rowH` high rows that show light text.
    int LightRows(int x0, int y0, int width, int rowH, int maxRows)
    {
        const juce::Image shot = x.Snapshot(window->GetWindow(), kWidth, kHeight);
        if (!shot.isValid())
            return -1;
        int rows = 0;
        for (int row = 0; row < maxRows; ++row) {
            int light = 0;
            for (int py = y0 + row * rowH + 3; py < y0 + (row + 1) * rowH - 3; ++py)
                for (int px = x0 + 4; px < x0 + width / 2; ++px)
                    if (shot.getPixelAt(px, py).getBrightness() > 0.7f)
                        ++light;
            if (light > 8)
                ++rows;
        }
        return rows;
    }
    void Click(int px, int py, const char* modifier = nullptr)
    {
        x.MoveTo(x.ToScreen(window->GetWindow(), px, py));
        testhost::PumpMessages(60);
        if (modifier != nullptr)
            x.HoldKey(modifier, true);
        x.Button(true);
        testhost::PumpMessages(60);
        x.Button(false);
        testhost::PumpMessages(60);
        if (modifier != nullptr)
            x.HoldKey(modifier, false);
        testhost::PumpMessages(100);
    }
    // Presses at `from`, moves in steps to `to`, stays and releases there.
    void Drag(juce::Point<int> from, juce::Point<int> to, int stayMs)
    {
        x.MoveTo(x.ToScreen(window->GetWindow(), from.x, from.y));
        testhost::PumpMessages(80);
        x.Button(true);
        testhost::PumpMessages(80);
        constexpr int kSteps = 20;
        for (int i = 1; i <= kSteps; ++i) {
            const juce::Point<int> p = from + (to - from) * i / kSteps;
            x.MoveTo(x.ToScreen(window->GetWindow(), p.x, p.y));
            testhost::PumpMessages(30);
        }
        testhost::PumpMessages(stayMs);
        x.Button(false);
        testhost::PumpMessages(200);
    }
    remotetests::RuntimeFolder runtime;
    Korvane::IPC::IPCClient client{"playlists-test", nullptr};
};

TEST_F(PlaylistEditor, ResultRowsDroppedOnAPlaylistJoinItAndTheStageViewLoadsEachOfThem)
{
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();
    // The first population lists the bank's presets and files the folder
    // playlist: "Gig" is the menu's one row.
    ASSERT_TRUE(PumpUntil([&] { return LightRows(kRowsX, kRowsY, kRowsWidth, kRowHeight, 10) == 4; }, 20000))
        << LightRows(kRowsX, kRowsY, kRowsWidth, kRowHeight, 10) << " rows";
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(GigFile()); }, 10000));
    ASSERT_TRUE(PumpUntil([&] { return LightRows(620, 40, 170, 30, 3) == 1; }, 10000))
        << LightRows(620, 40, 170, 30, 3) << " playlists";
    const std::string before = ReadText(GigFile());
    for (const char* name : kDragged)
        ASSERT_EQ(before.find(name), std::string::npos) << name;

    // Rows 0 to 2 selected (a click, then a shift-click), dragged onto "Gig".
    Click(kRowsX + 100, kRowsY + kRowHeight / 2);
    Click(kRowsX + 100, kRowsY + 2 * kRowHeight + kRowHeight / 2, "Shift_L");
    Drag({kRowsX + 100, kRowsY + kRowHeight + kRowHeight / 2}, {kMenuX, kMenuY}, 600);
    EXPECT_TRUE(PumpUntil(
        [&] {
            const std::string text = ReadText(GigFile());
            for (const char* name : kDragged)
                if (text.find(name) == std::string::npos)
                    return false;
            return true;
        },
        10000))
        << ReadText(GigFile());

    // "Gig" opened (held 400 ms under the drag, else by a click): the stage
    // view shows its song's four presets.
    Click(kMenuX, kMenuY);
    EXPECT_TRUE(PumpUntil([&] { return LightRows(620, kStageY, 170, kStageRow, 5) >= 3; }, 10000))
        << LightRows(620, kStageY, 170, kStageRow, 5) << " stage rows";
    Korvane::TestSupport::SaveArtefactPng(x.Snapshot(window->GetWindow(), kWidth, kHeight),
                                          "screens/testhost_playlists_stage.png");

    // Each stage button loads its preset into the instance, in the song's order.
    ASSERT_EQ(testhost::OpenConsole(*instance), Steinberg::kResultOk);
    const std::vector<std::string> order = {"Warm Pad", "Bright Keys", "Cold Pad", "Warm Bass"};
    for (size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(order[i]);
        Click(kStageX, kStageY + static_cast<int>(i) * kStageRow + kStageRow / 2);
        EXPECT_TRUE(PumpUntil(
            [&] { return testhost::AskConsole(client, "get_preset").rfind(order[i] + "\n", 0) == 0; }, 5000))
            << testhost::AskConsole(client, "get_preset");
    }
}

TEST_F(PlaylistEditor, AResultRowDroppedOnATagIsTaggedAndTheKeyboardChoosesThatTag)
{
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();
    ASSERT_TRUE(PumpUntil([&] { return LightRows(kRowsX, kRowsY, kRowsWidth, kRowHeight, 10) == 4; }, 20000))
        << LightRows(kRowsX, kRowsY, kRowsWidth, kRowHeight, 10) << " rows";
    // The menu's three tags.
    ASSERT_TRUE(PumpUntil([&] { return LightRows(0, kTagsY, 180, kTagRow, 4) == 3; }, 10000))
        << LightRows(0, kTagsY, 180, kTagRow, 4) << " tags";
    ASSERT_FALSE(TagFile("Orange").empty());

    // "Bright Keys" (row 0) dragged onto "Orange" (tag 1).
    Click(kRowsX + 100, kRowsY + kRowHeight / 2);
    Drag({kRowsX + 100, kRowsY + kRowHeight / 2}, {kTagsX, kTagsY + kTagRow + kTagRow / 2}, 300);
    EXPECT_TRUE(PumpUntil([&] { return ReadText(TagFile("Orange")).find("Bright Keys") != std::string::npos; },
                          10000))
        << ReadText(TagFile("Orange"));
    EXPECT_EQ(ReadText(TagFile("Red")).find("Bright Keys"), std::string::npos);

    // Pressed on "Red" and slid off: nothing is chosen, the keyboard is in
    // the tags list (the list itself or "Red"; Up goes to the Liked button
    // from either).
    Drag({kTagsX, kTagsY + kTagRow / 2}, {kTagsX, 340}, 100);
    EXPECT_EQ(LightRows(kRowsX, kRowsY, kRowsWidth, kRowHeight, 10), 4);
    // Up: the Liked button; Down three times: "Yellow"; Up: "Orange"; Return
    // lists its one preset. Each key wakes the window, so that the toolkit
    // reads it at once.
    for (const char* key : {"Up", "Down", "Down", "Down", "Up", "Return"}) {
        ASSERT_TRUE(x.PressKey(key, nullptr)) << "the X server types no such key";
        x.WakeWindowsAt(window->GetWindow(), {kTagsX, kTagsY});
        testhost::PumpMessages(80);
    }
    EXPECT_TRUE(PumpUntil([&] { return LightRows(kRowsX, kRowsY, kRowsWidth, kRowHeight, 10) == 1; }, 5000))
        << LightRows(kRowsX, kRowsY, kRowsWidth, kRowHeight, 10) << " rows";
    Korvane::TestSupport::SaveArtefactPng(x.Snapshot(window->GetWindow(), kWidth, kHeight),
                                          "screens/testhost_tags_list.png");
}

}  // namespace
