// The authors' windows of the product's editor end to end, as a DAW built on
// JUCE opens the real bundle with a mode's marker file in the program data,
// driven with the pointer and the keyboard of the X server's test extension.
//
// The tutorial editor: the preset toolbar's settings menu opens the
// "Tutorial Editor" window; the author names a new tutorial, picks a knob of
// the editor for its step, draws a zone over the editor, adds a second step
// and saves; the file holds both steps as the tour player reads them, and
// "Run Tuto" shows the tour's step box in the editor.
//
// The sound-design manager in validator mode: the same menu opens the
// "Sound Design Manager" window; choosing the bank of a preset in the user
// library validates it on the worker thread and lists its issues.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "ConsoleDriveSupport.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "PluginTestSupport.h"
#include "RuntimeFolder.h"
#include "XTestClient.h"
#include "testhost/EditorWindow.h"
#include "testhost/JuceHost.h"
#include "testhost/TestEnv.h"
#include "testhost/WindowPixels.h"
#include "testsupport/Artefacts.h"
#include "testsupport/DisplayEnvironment.h"

namespace {

namespace fs = std::filesystem;
using testhost::EditorWindow;

const auto* const displayEnvironment = Korvane::TestSupport::AddDisplayEnvironment(
    Korvane::TestSupport::DisplayOptions().PrivateServer().BeforeStop(testhost::ShutdownJuce));

// The product's editor at 100 %: the toolbar's menu button (at the top
// strip's right end), the first oscillator's volume knob, an area of the
// oscillators page for the zone, and the step box of the tour.
const juce::Point<int> kSettingsButton{300 + 816 + 38, 4 + 3 + 11};
const juce::Point<int> kVolumeKnob{10 + 11 + 22, 102 + 116 + 16 + 22};
const juce::Point<int> kZoneFrom{120, 140};
const juce::Point<int> kZoneTo{300, 330};
const juce::Rectangle<int> kStepBox{1200 - 430, 360, 420, 210};
// The tutorial editor's window (three quarters of the 1,920 x 1,080 screen's
// width and four fifths of its height, no window manager to decorate it),
// moved to the screen's lower right corner so that the editor's upper left
// part stays visible: its toolbar's menu, name field, naming Ok and Save
// (the toolbar is a third of the window wide, its buttons a fifth of the
// toolbar); the step list's New Step; the step editor's Component Selection
// and Zones Editor (the step editor fills the right two thirds, its buttons
// a sixth of it).
constexpr int kTutoW = 1920 * 3 / 4;
constexpr int kTutoH = 1080 * 4 / 5;
constexpr int kTutoBar = kTutoW / 3;
constexpr int kTutoBarButton = kTutoBar / 5;
constexpr int kStepEditorX = kTutoW / 3;
constexpr int kStepEditorButton = 2 * kTutoW / 3 / 6;
const juce::Point<int> kTutoWindowAt{1920 - kTutoW, 1080 - kTutoH};
const juce::Point<int> kTutoMenu{kTutoBarButton / 2, 15};
const juce::Point<int> kTutoNameField{200, 15};
const juce::Point<int> kTutoNamingOk{kTutoBar - 2 * kTutoBarButton + kTutoBarButton / 2, 15};
const juce::Point<int> kTutoSave{kTutoBar - kTutoBarButton / 2, 15};
const juce::Point<int> kNewStep{20 + (kTutoW / 9 - 20) / 2, kTutoH - 15};
const juce::Point<int> kComponentSelection{kTutoW - 2 * kStepEditorButton + kStepEditorButton / 2, kTutoH - 15};
const juce::Point<int> kZonesEditor{kTutoW - kStepEditorButton + kStepEditorButton / 2, kTutoH - 15};

class AuthoringWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Korvane::TestSupport::DisplayEnvironment::Ready()) << "no X display and no Xvfb";
        ASSERT_TRUE(x.Valid()) << "no X test extension";
    }
    // An instance of a copy of the real bundle whose program data holds the
    // mode's marker file, its editor open at 100 % and the console open.
    void Start(const char* marker)
    {
        programData = testhost::UseTempProgramData();
        fs::create_directories(fs::path(programData) / "Korvane");
        std::ofstream(fs::path(programData) / "Korvane" / marker) << "";
        bundle = testhost::CopyBundle(plugintests::RealBundle(), testhost::MakeTempFolder("authoring"));
        // Without presets of its own the instance takes the program data's.
        std::error_code ec;
        fs::remove_all(fs::path(bundle) / "Contents" / "Resources" / "preset", ec);
        std::string error;
        instance = host.Create(bundle, 48000.0, 256, error);
        ASSERT_NE(instance, nullptr) << error;
        testhost::KeepGoingOnXErrors();
        window = std::make_unique<EditorWindow>(*instance);
        ASSERT_TRUE(window->IsOpen());
        x.KeepGoingOnErrors();
        ASSERT_EQ(testhost::OpenConsole(*instance), Steinberg::kResultOk);
        ASSERT_EQ(testhost::AskConsole(client, "set \"GUI Size\" 1").rfind("\"GUI Size\" -> ", 0), 0u);
        ASSERT_TRUE(PumpUntil([&] { return window->GetWindow().getWidth() == 1200; })) << "not at 100 %";
        Pump(500);
    }
    void TearDown() override
    {
        x.KeepGoingOnErrors();
        window.reset();
        instance.reset();
        testhost::PumpMessages(100);
    }

    void Pump(int ms)
    {
        testhost::KeepGoingOnXErrors();
        testhost::PumpMessages(ms);
    }
    // Runs the host's message loop until `done` holds or `limitMs` of wall
    // time have passed (generous: a loaded machine opens a window or repaints
    // in seconds, and a passing run ends as soon as it holds). Every half
    // second the editor's windows are woken (see XClient::WakeWindowsAt).
    bool PumpUntil(const std::function<bool()>& done, int limitMs = 30000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        auto nextWake = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (!done()) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= end)
                return false;
            if (now >= nextWake && window != nullptr) {
                x.WakeWindowsAt(window->GetWindow(), {600, 30});
                nextWake = now + std::chrono::milliseconds(500);
            }
            Pump(10);
        }
        return true;
    }
    // A press and release of the first button at a point of the screen, in
    // one batch (a click, not a long press, however late this process runs);
    // the windows under it are woken after each step so that their toolkit
    // reads the events.
    void ClickScreen(juce::Point<int> at)
    {
        x.MoveTo(at);
        WakeAt(at, 80);
        x.Click();
        WakeAt(at, 150);
    }
    // Clicks at a point of the screen and runs the message loop until an area
    // of the screen shows the click's repaint (30 s of wall time at most).
    // The area is read with the pointer already there, so that a hover's
    // repaint is not taken for the click's.
    bool ClickAndSee(juce::Point<int> at, const juce::Rectangle<int>& area)
    {
        x.MoveTo(at);
        WakeAt(at, 80);
        const juce::Image before = Settled(area);
        x.Click();
        WakeAt(at, 150);
        return PumpUntil([&] { return Differing(x.ScreenSnapshot(area), before) > 0; });
    }
    // An area of the screen once two reads 300 ms apart agree (the repaints
    // after a change have come), or the last read after 20 s of wall time.
    // Brings the pointer onto a button from a point off it and runs the
    // message loop until the button's area shows its hover look (30 s of wall
    // time at most), nudging the pointer a pixel each turn; `inPlace` tells
    // whether the button's window is where the area is (and may move it back
    // there), and only a look read while it holds counts. The toolkit takes a
    // press and release as a click only where it finds the live pointer over
    // the button by the window's bounds as it last read them: until it has
    // read a move of the window, clicks at the new place are lost, and so is
    // the hover look, which shows once it has.
    bool HoverSeen(juce::Point<int> from, juce::Point<int> at, const juce::Rectangle<int>& area,
                   const std::function<bool()>& inPlace)
    {
        juce::Image off;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int turn = 0; std::chrono::steady_clock::now() < end; ++turn) {
            if (!inPlace()) {
                off = {};
                Pump(100);
                continue;
            }
            if (!off.isValid()) {
                x.MoveTo(from);
                WakeAt(from, 80);
                off = Settled(area);
                if (!inPlace())
                    off = {};
                continue;
            }
            x.MoveTo(at + juce::Point<int>(turn % 2, 0));
            WakeAt(at, 150);
            const juce::Image seen = x.ScreenSnapshot(area);
            if (inPlace() && Differing(seen, off) > 0)
                return true;
        }
        return false;
    }
    juce::Image Settled(const juce::Rectangle<int>& area)
    {
        juce::Image last = x.ScreenSnapshot(area);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            Pump(300);
            juce::Image now = x.ScreenSnapshot(area);
            if (now.isValid() && last.isValid() && Differing(now, last) == 0)
                return now;
            last = now;
        }
        return last;
    }
    void WakeAt(juce::Point<int> at, int ms)
    {
        const auto windows = x.TopWindows();
        for (auto w = windows.rbegin(); w != windows.rend(); ++w)
            if (w->mapped && w->area.contains(at)) {
                x.WakeWindowsAt(w->id, at - w->area.getPosition());
                break;
            }
        Pump(ms);
    }
    juce::Point<int> InEditor(juce::Point<int> at) { return x.ToScreen(window->GetWindow(), at.x, at.y); }
    juce::Point<int> InTuto(juce::Point<int> at) const { return kTutoWindowAt + at; }

    std::set<Window> Mapped() const
    {
        std::set<Window> ids;
        for (const auto& w : x.TopWindows())
            if (w.mapped)
                ids.insert(w.id);
        return ids;
    }
    // The window a click opened (a popup menu): the topmost mapped window
    // that was not mapped before, waited for 10 s of wall time at most (a
    // second click on the opener before then would close the menu again);
    // an empty one when none came.
    testhost::XClient::TopWindow NewWindowSince(const std::set<Window>& before)
    {
        testhost::XClient::TopWindow opened;
        PumpUntil(
            [&] {
                for (const auto& w : x.TopWindows())
                    if (w.mapped && before.count(w.id) == 0 && w.area.getWidth() > 20)
                        opened = w;
                return opened.id != 0;
            },
            10000);
        return opened;
    }
    // The mapped top window of that name, or null. The plug-in's windows
    // live on its own thread: a window seen by one call may be gone at the
    // next, so every use of the answer checks it.
    const testhost::XClient::TopWindow* Named(const std::string& name)
    {
        for (const auto& w : x.TopWindows())
            if (w.mapped && w.name == name) {
                found = w;
                return &found;
            }
        return nullptr;
    }
    const testhost::XClient::TopWindow* TutoWindow() { return Named("Tutorial Editor"); }
    // The mapped top window of that name once it is there (30 s of wall time
    // at most); an empty one when it did not come.
    testhost::XClient::TopWindow Shown(const std::string& name)
    {
        testhost::XClient::TopWindow shown;
        PumpUntil([&] {
            if (const auto* w = Named(name))
                shown = *w;
            return shown.id != 0;
        });
        return shown;
    }
    // Opens a menu with a click and clicks its first or last item; true once
    // the menu has gone (30 s of wall time at most for each). The toolkit
    // reads the pointer of an open menu on a 20 Hz timer and takes a release
    // only 250 ms after the menu opened, so the button is held for several
    // of its ticks, and pressed again when a busy machine made the toolkit
    // miss it.
    bool ChooseFromMenu(juce::Point<int> opener, bool lastItem)
    {
        const std::set<Window> before = Mapped();
        testhost::XClient::TopWindow menu;
        const auto openBy = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (menu.id == 0 && std::chrono::steady_clock::now() < openBy) {
            ClickScreen(opener);
            menu = NewWindowSince(before);
        }
        if (menu.id == 0)
            return false;
        lastMenu = Settled(menu.area);
        const juce::Point<int> item{menu.area.getCentreX(),
                                    lastItem ? menu.area.getBottom() - 12 : menu.area.getY() + 12};
        const auto chosenBy = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < chosenBy) {
            x.MoveTo(item);
            WakeAt(item, 150);
            x.Button(true);
            WakeAt(item, 600);
            x.Button(false);
            WakeAt(item, 150);
            if (PumpUntil([&] { return Mapped().count(menu.id) == 0; }, 5000))
                return true;
        }
        return false;
    }
    void Type(const std::string& text)
    {
        ASSERT_TRUE(x.PressKey("a", "Control_L")) << "no key events";
        Pump(80);
        ASSERT_TRUE(x.TypeText(text));
        Pump(200);
    }
    fs::path FindTutorial(const std::string& file) const
    {
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(bundle, error); !error && it != fs::recursive_directory_iterator();
             it.increment(error))
            if (it->path().filename() == file && fs::is_regular_file(it->path()))
                return it->path();
        return {};
    }
    // The files of the bundle's tutorial folder, for a failure's message.
    std::string Tutorials() const
    {
        std::string names;
        const fs::path example = FindTutorial("01_Editor_Tour.xml");
        std::error_code error;
        if (!example.empty())
            for (const auto& entry : fs::directory_iterator(example.parent_path(), error))
                names += "\"" + entry.path().filename().string() + "\" ";
        return names;
    }
    static int Differing(const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int py = 0; py < a.getHeight(); py += 3)
            for (int px = 0; px < a.getWidth(); px += 3)
                count += a.getPixelAt(px, py) != b.getPixelAt(px, py) ? 1 : 0;
        return count;
    }

    testhost::XClient x;
    testhost::JuceHost host;
    std::string programData;
    std::string bundle;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<EditorWindow> window;
    juce::Image lastMenu;
    testhost::XClient::TopWindow found;
    remotetests::RuntimeFolder runtime;
    Korvane::IPC::IPCClient client{"tutoeditor-test", nullptr};
};

TEST_F(AuthoringWindows, ATutorialAuthoredFromTheSettingsMenuIsSavedAndRun)
{
    ASSERT_NO_FATAL_FAILURE(Start("tutoeditormode.txt"));

    // The settings menu's last entry, there while the marker file is.
    ASSERT_TRUE(ChooseFromMenu(InEditor(kSettingsButton), true)) << "no settings menu";
    Korvane::TestSupport::SaveArtefactPng(lastMenu, "screens/testhost_tutoeditor_settings_menu.png");
    // The window shows small and then takes its size (on a busy machine
    // seconds later): it is waited for at its size.
    ASSERT_TRUE(PumpUntil([&] {
        const auto* window = TutoWindow();
        return window != nullptr && window->area.getWidth() == kTutoW && window->area.getHeight() == kTutoH;
    })) << "waited 30 s for the \"Tutorial Editor\" window at " << kTutoW << " x " << kTutoH;
    // The window may still place itself after it shows (on a busy machine
    // after the move): it is moved again every two seconds until it is there.
    // The first look moves it.
    auto lastMove = std::chrono::steady_clock::now() - std::chrono::seconds(3);
    const auto tutoInPlace = [&] {
        const auto* window = TutoWindow();
        if (window != nullptr && window->area.getPosition() == kTutoWindowAt)
            return true;
        if (window != nullptr && std::chrono::steady_clock::now() - lastMove > std::chrono::seconds(2)) {
            x.Move(window->id, kTutoWindowAt);
            lastMove = std::chrono::steady_clock::now();
        }
        return false;
    };
    ASSERT_TRUE(PumpUntil(tutoInPlace)) << "waited 30 s for the tutorial window to move";
    const testhost::XClient::TopWindow placed = Shown("Tutorial Editor");
    ASSERT_NE(placed.id, 0u) << "the \"Tutorial Editor\" window went away";
    EXPECT_EQ(placed.area.getWidth(), kTutoW);
    EXPECT_EQ(placed.area.getHeight(), kTutoH);
    // Its picture at the new place settled: a click before it has painted
    // there is not taken by its menu button.
    Settled({kTutoWindowAt.x, kTutoWindowAt.y, kTutoW, kTutoH});

    // Its menu button lit under the pointer: the plug-in has taken the
    // window's new place, so that a click there reaches the button. Until it
    // has, the window may go back to where it was shown (a late resize of its
    // own keeps the place it knew): it is moved there again.
    ASSERT_TRUE(HoverSeen(InTuto(kTutoMenu + juce::Point<int>(0, 40)), InTuto(kTutoMenu),
                          {kTutoWindowAt.x + 4, kTutoWindowAt.y + 4, 80, 22}, tutoInPlace))
        << "waited 30 s for the tutorial window's menu button to show the pointer over it";

    // A new tutorial "tour": its first step takes the knob and a zone.
    ASSERT_TRUE(ChooseFromMenu(InTuto(kTutoMenu), false)) << "no tutorial menu";
    const testhost::XClient::TopWindow naming = Shown("Tutorial Editor");
    ASSERT_NE(naming.id, 0u) << "the \"Tutorial Editor\" window went away";
    x.Focus(naming.id);
    ClickScreen(InTuto(kTutoNameField));
    ASSERT_NO_FATAL_FAILURE(Type("tour"));
    Korvane::TestSupport::SaveArtefactPng(x.ScreenSnapshot({0, 0, 1920, 1080}), "screens/testhost_tutoeditor_typed.png");
    // Each click waits for its repaint: the naming's Ok for the step editor
    // and its bottom bar, each mode button for its own look, the knob for
    // its selection outline, the drag for the zone drawn, New Step for the
    // step list's second row.
    const juce::Rectangle<int> tutoArea(kTutoWindowAt.x, kTutoWindowAt.y, kTutoW, kTutoH);
    const auto inTutoArea = [](int left, int top, int width, int height) {
        return juce::Rectangle<int>(kTutoWindowAt.x + left, kTutoWindowAt.y + top, width, height);
    };
    const juce::Rectangle<int> bottomBar = inTutoArea(kStepEditorX, kTutoH - 28, kTutoW - kStepEditorX, 26);
    const juce::Rectangle<int> stepList = inTutoArea(0, 30, kTutoBar, 600);
    ASSERT_TRUE(ClickAndSee(InTuto(kTutoNamingOk), bottomBar)) << "waited 30 s for the step editor after the naming";
    const juce::Image named = x.ScreenSnapshot(tutoArea);
    Korvane::TestSupport::SaveArtefactPng(named, "screens/testhost_tutoeditor_named.png");
    ASSERT_TRUE(ClickAndSee(InTuto(kComponentSelection), inTutoArea(kComponentSelection.x - kStepEditorButton / 2 + 5, kTutoH - 28, kStepEditorButton - 10, 26)))
        << "waited 30 s for Component Selection to show it is on";
    const juce::Rectangle<int> knobArea(InEditor(kVolumeKnob - juce::Point<int>(40, 40)),
                                        InEditor(kVolumeKnob + juce::Point<int>(40, 40)));
    ASSERT_TRUE(ClickAndSee(InEditor(kVolumeKnob), knobArea)) << "waited 30 s for the knob's selection outline";
    ASSERT_TRUE(ClickAndSee(InTuto(kZonesEditor), inTutoArea(kZonesEditor.x - kStepEditorButton / 2 + 5, kTutoH - 28, kStepEditorButton - 10, 26)))
        << "waited 30 s for the Zones Editor to show it is on";
    const juce::Rectangle<int> zoneArea(InEditor(kZoneFrom - juce::Point<int>(4, 4)),
                                        InEditor(kZoneTo + juce::Point<int>(4, 4)));
    const juce::Image noZone = Settled(zoneArea);
    x.MoveTo(InEditor(kZoneFrom));
    WakeAt(InEditor(kZoneFrom), 80);
    x.Button(true);
    WakeAt(InEditor(kZoneFrom), 80);
    for (int step = 1; step <= 10; ++step) {
        x.MoveTo(InEditor(kZoneFrom + (kZoneTo - kZoneFrom) * step / 10));
        WakeAt(InEditor(kZoneFrom + (kZoneTo - kZoneFrom) * step / 10), 30);
    }
    x.Button(false);
    WakeAt(InEditor(kZoneTo), 200);
    ASSERT_TRUE(PumpUntil([&] { return Differing(x.ScreenSnapshot(zoneArea), noZone) > 0; }))
        << "waited 30 s for the zone drawn over the editor";
    Korvane::TestSupport::SaveArtefactPng(x.ScreenSnapshot({0, 0, 1920, 1080}), "screens/testhost_tutoeditor_zone.png");
    ASSERT_TRUE(ClickAndSee(InTuto(kZonesEditor), inTutoArea(kZonesEditor.x - kStepEditorButton / 2 + 5, kTutoH - 28, kStepEditorButton - 10, 26)))
        << "waited 30 s for the Zones Editor to show it is off";
    ASSERT_TRUE(ClickAndSee(InTuto(kNewStep), stepList)) << "waited 30 s for the second step in the step list";
    Korvane::TestSupport::SaveArtefactPng(x.ScreenSnapshot(tutoArea), "screens/testhost_tutoeditor_two_steps.png");
    // The naming wrote the file with one empty step, and the plug-in takes
    // the click on its own thread: the file is read until it holds more
    // (Save is clicked again every 5 s, in case a busy machine's toolkit
    // missed the click).
    ClickScreen(InTuto(kTutoSave));
    auto lastSave = std::chrono::steady_clock::now();
    fs::path saved;
    std::unique_ptr<juce::XmlElement> document;
    const auto stepsSaved = [&] {
        saved = FindTutorial("tour.xml");
        document = saved.empty() ? nullptr : juce::parseXML(juce::File(saved.string()));
        if (document != nullptr && document->getNumChildElements() > 1)
            return true;
        if (std::chrono::steady_clock::now() - lastSave > std::chrono::seconds(5)) {
            ClickScreen(InTuto(kTutoSave));
            lastSave = std::chrono::steady_clock::now();
        }
        return false;
    };
    // The file the tour player reads: two steps, the first with the knob and
    // one zone of the drawn size, written at the editor's largest size (150 %).
    ASSERT_TRUE(PumpUntil(stepsSaved) || document != nullptr)
        << "no tour.xml in the bundle; its tutorials: " << Tutorials();
    ASSERT_NE(document, nullptr) << saved;
    std::vector<juce::XmlElement*> screens;
    for (auto* screen : document->getChildWithTagNameIterator("screen"))
        screens.push_back(screen);
    ASSERT_EQ(screens.size(), 2u) << document->toString();
    EXPECT_EQ(screens[0]->getStringAttribute("components"), "Osc1_Volume Knob") << document->toString();
    const auto* zone = screens[0]->getChildByName("zone");
    ASSERT_NE(zone, nullptr) << document->toString();
    const juce::Point<int> drawn = kZoneTo - kZoneFrom;
    EXPECT_NEAR(zone->getIntAttribute("w"), drawn.x * 3 / 2, 12) << document->toString();
    EXPECT_NEAR(zone->getIntAttribute("h"), drawn.y * 3 / 2, 12) << document->toString();

    // "Run Tuto", the menu's last entry, plays it: the step box appears over
    // the editor once the tutorial window is out of its way.
    const testhost::XClient::TopWindow saving = Shown("Tutorial Editor");
    ASSERT_NE(saving.id, 0u) << "the \"Tutorial Editor\" window went away";
    x.Move(saving.id, {kTutoWindowAt.x, 1080 - 40});
    ASSERT_TRUE(PumpUntil([&] {
        const auto* window = TutoWindow();
        return window != nullptr && window->area.getY() == 1080 - 40;
    }))
        << "waited 30 s for the tutorial window to move down";
    // The editor repaints what the window uncovered before the box is read.
    const juce::Rectangle<int> box(InEditor(kStepBox.getPosition()), InEditor(kStepBox.getBottomRight()));
    const juce::Image before = Settled(box);
    ASSERT_TRUE(ChooseFromMenu(InTuto({kTutoMenu.x, kTutoMenu.y}) + juce::Point<int>(0, 1080 - 40 - kTutoWindowAt.y),
                               true));
    EXPECT_TRUE(PumpUntil([&] { return Differing(x.ScreenSnapshot(box), before) > 200; }))
        << "waited 30 s for the tour's step box";
    Korvane::TestSupport::SaveArtefactPng(x.ScreenSnapshot({0, 0, 1920, 1080}), "screens/testhost_tutoeditor_run.png");
}

// Validator mode: the menu's window validates the bank of a user preset, on
// its worker thread, and lists what it found.
TEST_F(AuthoringWindows, TheSoundDesignManagerFromTheSettingsMenuValidatesASavedBank)
{
    // A user preset without a designer, as a pack in the making has them.
    Korvane::JuceKorvaneLib::PresetData lead;
    lead.mId.mName = "Lead One";
    lead.mId.mPack = "Alpha Bank";
    lead.mId.mInstrumentId = 66;
    lead.mId.mInstrumentVersion = "1.0.0";
    lead.mId.mType = "Lead";
    ASSERT_TRUE(Korvane::JuceKorvaneLib::PresetData::WritePresetFile(
        fs::path(testhost::UseTempProgramData()) / "Korvane" / "Presets" / "Quirvel V" / "User" / "Alpha Bank" /
            "Lead One",
        lead));
    ASSERT_NO_FATAL_FAILURE(Start("validatormode.txt"));

    ASSERT_TRUE(ChooseFromMenu(InEditor(kSettingsButton), true)) << "no settings menu";
    const testhost::XClient::TopWindow manager = Shown("Sound Design Manager");
    ASSERT_NE(manager.id, 0u) << "waited 30 s for the \"Sound Design Manager\" window";
    const juce::Rectangle<int> area = manager.area;
    EXPECT_EQ(area.getWidth(), 720);
    Pump(500);
    // The content fills the window (its title bar is the window manager's,
    // and none runs): the toolbar's bank selector on its left half, the
    // tab's lists below it (read below the selector's drop-down), the
    // status bar of 37 pixels at the bottom.
    const juce::Point<int> content = area.getPosition();
    const juce::Rectangle<int> tabs(content.x + 40, content.y + 120, 680, 600);
    const juce::Image empty = x.ScreenSnapshot(area);
    Korvane::TestSupport::SaveArtefactPng(empty, "screens/testhost_sounddesign_opened.png");
    const juce::Image emptyTabs = x.ScreenSnapshot(tabs);

    // The bank is the selector's first entry (banks come before the lists);
    // choosing it starts the validation.
    ASSERT_TRUE(ChooseFromMenu(content + juce::Point<int>(180, 14), false)) << "no bank list";
    EXPECT_TRUE(PumpUntil([&] { return Differing(x.ScreenSnapshot(tabs), emptyTabs) > 100; }))
        << "waited 30 s for the validation to list its issues";
    Pump(500);
    Korvane::TestSupport::SaveArtefactPng(x.ScreenSnapshot(area), "screens/testhost_sounddesign_validated.png");
}

}  // namespace
