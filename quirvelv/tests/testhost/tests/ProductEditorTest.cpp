// The product's own editor, from the GUI files the real bundle installs, as a
// DAW built on JUCE opens it (under a private Xvfb large enough for the
// largest size): every page shown by a click on its tab, the build's log
// free of errors and of components built as plain stand-ins, the skins' own
// colours, the stored skin brought back by the host's state, the output
// meters gone with their instance, the on-screen keyboard played, notes
// drawn in the sequencer's steps played and dragged out as a MIDI file, and
// pictures of the pages for reviewers in the build tree's
// "artefacts/screens/", the unit strip's Sync switch linking a simulated unit
// and letting it go. Besides, a host's automation with the editor open
// leaves the factory bank as it was, and the GUI files bind every parameter a host sees and every setting of the
// unit, save those listed with the reason they have no widget.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PluginTestSupport.h"
#include "QV_SampleManager/Packed12Bit.h"
#include "RuntimeFolder.h"
#include "XTestClient.h"
#include "jucekorvanelib/PresetBrowser/Database.h"
#include "platform/LocalIpc.h"
#include "platform/PathConversion.h"
#include "platform/VectorKit.h"
#include "testhost/EditorWindow.h"
#include "testhost/JuceHost.h"
#include "testhost/SoundFiles.h"
#include "testhost/TestEnv.h"
#include "testhost/WindowPixels.h"
#include "testsupport/Artefacts.h"
#include "testsupport/DisplayEnvironment.h"
#include "unitsim/testsupport/UnitSimProcess.h"
#include "unitsim/usb/VirtualUsbWire.h"

namespace {

namespace fs = std::filesystem;
using Korvane::IPC::IPCClient;
using Korvane::IPC::IPCErrorCode;
using testhost::EditorWindow;
using testhost::WindowPixels;

using Clock = std::chrono::steady_clock;

// Every wait of these tests is for something the test reads (a console reply,
// the host's side of a parameter, the window's pixels), measured in wall
// time: on a busy machine the editor paints seconds late, and a passing run
// ends each wait as soon as what it waits for holds.
constexpr Clock::duration kWaitLimit = std::chrono::seconds(30);
// A picture has settled once it stayed the same for this long, over at least
// this many reads (on a busy machine a frame can be late by more than a read).
constexpr Clock::duration kSettleTime = std::chrono::milliseconds(600);
constexpr int kSettleReads = 3;
// A click whose effect (a tab's page, a popup) has not shown for this long is
// made again, where clicking twice does what clicking once does.
constexpr Clock::duration kClickAgain = std::chrono::seconds(5);

std::string Seconds(Clock::duration d)
{
    std::ostringstream text;
    text << std::chrono::duration_cast<std::chrono::milliseconds>(d).count() / 1000.0 << " s";
    return text.str();
}

// The pages in the order of their tabs, by the name their files and
// screenshots carry.
constexpr const char* kPages[] = {"oscillators", "filter",   "modulation", "sequencer", "effects",
                                  "settings",    "browser",  "hardware",   "store"};
constexpr int kPageCount = 9;

// The element names that the editor still builds as plain components while
// their widgets are made elsewhere; the build of the editor may log these,
// and no other.
const std::set<std::string> kStandInsAllowed = {};

struct Size {
    const char* name;
    int index;  // the item of "GUI Size"
    int w;
    int h;
};
constexpr Size kSizes[] = {{"75", 0, 900, 600}, {"100", 1, 1200, 800}, {"125", 2, 1500, 1000}, {"150", 3, 1800, 1200}};

// Where the GUI file puts a tab's middle and the pages, at 100 %.
juce::Point<int> TabAt(int page) { return {8 + page * 132 + 64, 85}; }
const juce::Rectangle<int> kPageArea{0, 102, 1200, 478};
// Oscillator 1's wavetable and sample views (one place, the type shows one).
const juce::Rectangle<int> kOsc1View{490, kPageArea.getY() + 118, 102, 100};
// The first file row of the toolkit's file dialog, from the dialog's corner.
const juce::Point<int> kDialogFirstRow{100, 95};

// A server of the program's own, whose screen holds the largest size: the
// tests read the editor's pixels, which windows of other programs on a shared
// display would cover.
const auto* const displayEnvironment = Korvane::TestSupport::AddDisplayEnvironment(
    Korvane::TestSupport::DisplayOptions().PrivateServer().Screen("1920x1280x24").BeforeStop(testhost::ShutdownJuce));

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ProductEditor : public ::testing::Test {
protected:
    // One copy of the real bundle for the whole program, whose log writes
    // the GUI's lines from the info level on into a file of the test's.
    static void SetUpTestSuite()
    {
        testhost::UseTempProgramData();
        runtime = new remotetests::RuntimeFolder();
        const std::string folder = testhost::MakeTempFolder("producteditor");
        bundle = testhost::CopyBundle(plugintests::RealBundle(), folder);
        logFile = (fs::path(folder) / "gui.log").string();
        std::ofstream(fs::path(bundle) / "Contents" / "Resources" / "log.conf")
            << "OutputFile " << logFile << "\nExtendedFilename 0\ngui info\ntiming info\ninternal error\n";
    }
    static void TearDownTestSuite()
    {
        delete runtime;
        runtime = nullptr;
    }

    // The instance's parameters by their full names.
    std::map<std::string, juce::AudioProcessorParameter*> ParametersByName() const
    {
        std::map<std::string, juce::AudioProcessorParameter*> byName;
        for (auto* p : instance->getParameters())
            byName[p->getName(100).toStdString()] = p;
        return byName;
    }

    void SetUp() override
    {
        ASSERT_TRUE(Korvane::TestSupport::DisplayEnvironment::Ready()) << "no X display and no Xvfb";
        ASSERT_TRUE(x.Valid()) << "no X test extension";
        std::string error;
        instance = host.Create(bundle, 48000.0, 256, error);
        ASSERT_NE(instance, nullptr) << error;
    }
    void TearDown() override
    {
        x.KeepGoingOnErrors();
        window.reset();
        instance.reset();
        testhost::PumpMessages(100);
    }

    void Open()
    {
        testhost::KeepGoingOnXErrors();
        window = std::make_unique<EditorWindow>(*instance);
        ASSERT_TRUE(window->IsOpen());
    }

    void OpenConsole()
    {
        struct ComponentOf : juce::ExtensionsVisitor {
            void visitVST3Client(const VST3Client& client) override
            {
                component = static_cast<Steinberg::FUnknown*>(client.getIComponentPtr());
            }
            Steinberg::FUnknown* component = nullptr;
        } visitor;
        instance->getExtensions(visitor);
        ASSERT_NE(visitor.component, nullptr);
        ASSERT_EQ(plugintests::SendHostData(visitor.component, 2), Steinberg::kResultOk);
    }

    // The plain and normalized values of a console "get" reply,
    // "<name>: <plain>(<normalized>)"; -1 when the reply has none.
    static double plain(const std::string& reply)
    {
        const std::size_t colon = reply.find(": ");
        return colon == std::string::npos ? -1.0 : std::atof(reply.c_str() + colon + 2);
    }
    static double normalized(const std::string& reply)
    {
        const std::size_t open = reply.find('(');
        return open == std::string::npos ? -1.0 : std::atof(reply.c_str() + open + 1);
    }

    // The first assignable matrix column reaches destination index
    // `destination` in the editor's chooser, and the engine's column follows:
    // it then holds a destination code, (code + 32768) / 65535, above "none".
    // Each is waited for as the console reads it, for kWaitLimit at most.
    void ExpectFirstColumnDestination(double destination, const std::string& what)
    {
        std::string gui;
        PumpUntil([&] {
            gui = Ask("get GUI_Mx_ColId_0");
            return plain(gui) == destination;
        });
        EXPECT_EQ(plain(gui), destination) << what << " (waited " << Seconds(kWaitLimit)
                                           << " for the console's \"get GUI_Mx_ColId_0\"): " << gui;
        std::string engine;
        PumpUntil([&] {
            testhost::RenderJuce(*instance, 2048, 256);
            engine = Ask("get Mx_ColId_0");
            return std::lround(normalized(engine) * 65535.0) > 32768;
        });
        EXPECT_GT(std::lround(normalized(engine) * 65535.0), 32768)
            << "the engine's column did not follow (waited " << Seconds(kWaitLimit)
            << " for the console's \"get Mx_ColId_0\"): " << engine;
    }

    // A console line and its reply, the host's messages pumped meanwhile
    // (the console runs its lines on this thread).
    std::string Ask(const std::string& line)
    {
        auto reply = std::async(std::launch::async, [this, line] {
            std::string text;
            if (client.SendRequest(line, true).code != IPCErrorCode::Ok)
                return std::string("(not sent)");
            if (client.GetReply(text).code != IPCErrorCode::Ok)
                return std::string("(no reply)");
            return text;
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (reply.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
               std::chrono::steady_clock::now() < end) {
            testhost::KeepGoingOnXErrors();
            testhost::PumpMessages(10);
        }
        return reply.get();
    }

    // Selects a size through the size parameter and waits for the host's
    // editor and its window to take it.
    void SelectSize(const Size& size)
    {
        const std::string reply = Ask("set \"GUI Size\" " + std::to_string(size.index));
        ASSERT_EQ(reply.rfind("\"GUI Size\" -> ", 0), 0u) << reply;
        const bool taken = PumpUntil([&] {
            return window->GetEditor()->getWidth() == size.w && window->GetEditor()->getHeight() == size.h &&
                   window->GetWindow().getWidth() == size.w && window->GetWindow().getHeight() == size.h;
        });
        ASSERT_TRUE(taken) << "waited " << Seconds(kWaitLimit) << " for the editor and its window to take "
                           << size.w << " x " << size.h << " (size " << size.name << "): the editor is "
                           << window->GetEditor()->getWidth() << " x " << window->GetEditor()->getHeight()
                           << ", the window " << window->GetWindow().getWidth() << " x "
                           << window->GetWindow().getHeight();
    }

    // Gives the windows of both toolkits under `at` (the middle of the host
    // window when not given) a property change: events that a toolkit's
    // connection took in while it waited for an answer are then read (see
    // XClient::WakeWindowsAt).
    void Wake(std::optional<juce::Point<int>> at = std::nullopt)
    {
        if (window == nullptr)
            return;
        juce::Component& w = window->GetWindow();
        x.WakeWindowsAt(w, at.value_or(juce::Point<int>(w.getWidth() / 2, w.getHeight() / 2)));
    }

    // Runs the host's message loop until `done` holds or `limit` of wall time
    // has passed, waking the editor's windows (at `wakeAt`) every half second;
    // answers whether it holds. A passing run ends the wait as soon as it does.
    bool PumpUntil(const std::function<bool()>& done, Clock::duration limit = kWaitLimit,
                   std::optional<juce::Point<int>> wakeAt = std::nullopt)
    {
        const auto end = Clock::now() + limit;
        auto nextWake = Clock::now() + std::chrono::milliseconds(500);
        while (!done()) {
            const auto now = Clock::now();
            if (now >= end)
                return false;
            if (now >= nextWake) {
                Wake(wakeAt);
                nextWake = now + std::chrono::milliseconds(500);
            }
            testhost::KeepGoingOnXErrors();
            testhost::PumpMessages(30);
        }
        return true;
    }

    // The host window's pixels as the X server shows them now.
    juce::Image Shot()
    {
        testhost::KeepGoingOnXErrors();
        return x.Snapshot(window->GetWindow(), window->GetWindow().getWidth(), window->GetWindow().getHeight());
    }

    // The window's pixels once the editor has painted and `area` has stayed
    // the same for kSettleTime of wall time over at least kSettleReads reads
    // (the frames after a change have come), within kWaitLimit; the last
    // pixels read, and a failure, when it does not settle in that time.
    juce::Image Settled(const juce::Rectangle<int>& area)
    {
        juce::Image stable;
        juce::Image now;
        Clock::time_point since;
        int reads = 0;
        const bool settled = PumpUntil([&] {
            now = Shot();
            // A window or an area of one colour is not painted yet, however
            // long it stays so (save a spot too small for more than one
            // colour of a control's face, which the rest of the window
            // shows painted).
            if (!now.isValid() || !Painted(now, area)) {
                stable = {};
                return false;
            }
            if (stable.isValid() && Same(now, stable, area))
                return ++reads >= kSettleReads && Clock::now() - since >= kSettleTime;
            stable = now;
            since = Clock::now();
            reads = 1;
            return false;
        });
        if (!settled)
            ADD_FAILURE() << "waited " << Seconds(kWaitLimit) << " for the window's pixels over " << Text(area)
                          << " to stay the same for " << Seconds(kSettleTime) << " ("
                          << (now.isValid() ? (Painted(now, area) ? "they kept changing" : "the editor painted nothing there")
                                            : "the window could not be read")
                          << ")";
        return now;
    }

    // The window's pixels once `shows` holds for them, read until kWaitLimit
    // has passed (the last pixels read then). Nothing is clicked again.
    juce::Image ShotWhen(const std::function<bool(const juce::Image&)>& shows, bool* held = nullptr,
                         Clock::duration limit = kWaitLimit)
    {
        juce::Image now;
        const bool ok = PumpUntil(
            [&] {
                now = Shot();
                return now.isValid() && shows(now);
            },
            limit);
        if (held != nullptr)
            *held = ok;
        return now;
    }

    // Drags with the pointer from `from` to `to` in ten moves.
    void Drag(juce::Point<int> from, juce::Point<int> to)
    {
        x.MoveTo(x.ToScreen(window->GetWindow(), from.x, from.y));
        testhost::PumpMessages(100);
        x.Button(true);
        testhost::PumpMessages(100);
        for (int i = 1; i <= 10; ++i) {
            const juce::Point<int> at = from + (to - from) * i / 10;
            x.MoveTo(x.ToScreen(window->GetWindow(), at.x, at.y));
            x.WakeWindowsAt(window->GetWindow(), from);
            testhost::PumpMessages(40);
        }
        x.Button(false);
        x.WakeWindowsAt(window->GetWindow(), to);
        testhost::PumpMessages(100);
    }

    // The windows mapped on the screen wider than 20 pixels: the host's
    // window and the menus open over it.
    std::size_t OpenMenus()
    {
        std::size_t count = 0;
        for (const auto& w : x.TopWindows())
            if (w.mapped && w.area.getWidth() > 20)
                ++count;
        return count;
    }

    // A click of the pointer's left button at a point of the host window.
    void ClickAt(juce::Point<int> at, bool moveFirst = true)
    {
        x.MoveTo(x.ToScreen(window->GetWindow(), at.x, at.y));
        if (moveFirst)
            testhost::PumpMessages(60);
        x.Button(true);
        testhost::PumpMessages(60);
        x.Button(false);
        x.WakeWindowsAt(window->GetWindow(), at);
    }

    // Clicks at `at` until the window's pixels show what `shows` asks for: a
    // click is made again only when nothing came of it for `again` of wall
    // time (a busy machine may lose one), within kWaitLimit in all. The
    // pixels that showed it, settled over `area`; an invalid image when they
    // never did.
    juce::Image ClickUntil(juce::Point<int> at, const std::function<bool(const juce::Image&)>& shows,
                           const juce::Rectangle<int>& area, Clock::duration again)
    {
        const auto end = Clock::now() + kWaitLimit;
        while (Clock::now() < end) {
            ClickAt(at);
            bool held = false;
            ShotWhen(shows, &held, std::min<Clock::duration>(again, end - Clock::now()));
            if (held)
                return Settled(area);
        }
        return {};
    }

    // Clicks the pointer at `button` until the area `popup` shows something
    // other than `page` (a busy machine may lose a click); the window's
    // pixels then, settled over `settle` (the popup unless given: a popup
    // whose text field takes the keyboard focus has a blinking caret), or an
    // invalid image when nothing showed within kWaitLimit.
    juce::Image ClickUntilShown(juce::Point<int> button, const juce::Rectangle<int>& popup, const juce::Image& page,
                                std::optional<juce::Rectangle<int>> settle = std::nullopt)
    {
        return ClickUntil(
            button, [&](const juce::Image& now) { return !Same(now, page, popup); }, settle.value_or(popup),
            kClickAgain);
    }
    // The editor open at 100 % on one page, settled there.
    void OpenOnPage(int index, juce::Image& page)
    {
        ASSERT_NO_FATAL_FAILURE(Open());
        ASSERT_NO_FATAL_FAILURE(OpenConsole());
        ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
        page = ShowPage(index, kSizes[1], Settled(kPageArea));
        ASSERT_TRUE(page.isValid());
    }
    // Clicks `button` until a popup shows over `popup` (see ClickUntilShown)
    // and checks that it is drawn; the window's pixels then.
    void OpenPopup(juce::Point<int> button, const juce::Rectangle<int>& popup, const juce::Image& page,
                   std::optional<juce::Rectangle<int>> settle, juce::Image& shown)
    {
        shown = ClickUntilShown(button, popup, page, settle);
        ASSERT_TRUE(shown.isValid()) << "no popup over the page (waited " << Seconds(kWaitLimit)
                                     << " for the middle of the editor to change)";
        EXPECT_GT(Colours(shown, popup), 4u);
    }
    static bool Same(const juce::Image& a, const juce::Image& b, const juce::Rectangle<int>& area)
    {
        for (int py = area.getY(); py < area.getBottom(); py += 3)
            for (int px = area.getX(); px < area.getRight(); px += 3)
                if (a.getPixelAt(px, py) != b.getPixelAt(px, py))
                    return false;
        return true;
    }
    // Whether the window shows more than one colour (sampled on a coarse
    // grid), and the area too unless it is smaller than 16 pixels a side: a
    // window not painted yet shows its background alone.
    static bool Painted(const juce::Image& image, const juce::Rectangle<int>& area)
    {
        const auto manyColours = [&](const juce::Rectangle<int>& r, int step) {
            const juce::Colour first = image.getPixelAt(r.getX(), r.getY());
            for (int py = r.getY(); py < r.getBottom(); py += step)
                for (int px = r.getX(); px < r.getRight(); px += step)
                    if (image.getPixelAt(px, py) != first)
                        return true;
            return false;
        };
        if (!manyColours(image.getBounds(), 16))
            return false;
        return area.getWidth() < 16 || area.getHeight() < 16 || manyColours(area, 2);
    }
    // How many distinct colours the area shows (sampled on a grid).
    static std::size_t Colours(const juce::Image& image, const juce::Rectangle<int>& area)
    {
        std::set<uint32_t> seen;
        for (int py = area.getY(); py < area.getBottom(); py += 2)
            for (int px = area.getX(); px < area.getRight(); px += 2)
                seen.insert(image.getPixelAt(px, py).getARGB());
        return seen.size();
    }
    static juce::Rectangle<int> Scaled(const juce::Rectangle<int>& r, const Size& size)
    {
        return {r.getX() * size.w / 1200, r.getY() * size.w / 1200, r.getWidth() * size.w / 1200,
                r.getHeight() * size.w / 1200};
    }
    static std::string Text(const juce::Rectangle<int>& r) { return r.toString().toStdString(); }

    // Clicks a tab with the pointer and waits for its page: the page area
    // differs from `before` (when given), then has settled. The tab is
    // clicked again when the page stays for kClickAgain (a click that came
    // while the editor was still being laid out at a new size, or lost on a
    // busy machine; a tab clicked twice shows its page all the same).
    juce::Image ShowPage(int page, const Size& size, const juce::Image& before = {})
    {
        const juce::Rectangle<int> area = Scaled(kPageArea, size);
        const juce::Point<int> at = TabAt(page) * size.w / 1200;
        if (!before.isValid()) {
            ClickAt(at, false);
            return Settled(area);
        }
        const juce::Image shown =
            ClickUntil(at, [&](const juce::Image& now) { return !Same(now, before, area); }, area, kClickAgain);
        if (!shown.isValid())
            ADD_FAILURE() << "waited " << Seconds(kWaitLimit) << " for the page area " << Text(area)
                          << " to change after clicks on the tab of \"" << kPages[page] << "\" at "
                          << at.toString() << " (size " << size.name << ")";
        return shown.isValid() ? shown : Settled(area);
    }

    static void Save(const juce::Image& image, const std::string& skin, const Size& size, int page)
    {
        const juce::File file = Korvane::TestSupport::SaveArtefactPng(
            image, "screens/" + skin + "-" + size.name + "-" + kPages[page] + ".png");
        if (file != juce::File())
            std::cout << "screenshot " << file.getFullPathName() << std::endl;
    }

    // The selected tab is drawn in its skin's dark accent (C_ACCENT_DARK of
    // the bundle's skin file); 0 when the file names none.
    static uint32_t AccentOf(const std::string& skin)
    {
        const juce::File file(
            (fs::path(bundle) / "Contents" / "Resources" / "gui_xml" / "skins" / (skin + ".xml")).string());
        const std::unique_ptr<juce::XmlElement> xml = juce::XmlDocument::parse(file);
        const juce::XmlElement* constants = xml != nullptr ? xml->getChildByName("constants") : nullptr;
        if (constants != nullptr)
            for (const juce::XmlElement* e : constants->getChildWithTagNameIterator("color"))
                if (e->getStringAttribute("name") == "C_ACCENT_DARK")
                    return static_cast<uint32_t>(e->getStringAttribute("value").getHexValue64());
        return 0u;
    }
    // The whole editor at 100 % once it shows its first page with that tab
    // selected in the default skin, settled: while an editor builds on a
    // busy machine it can hold a picture for a while before its tab is lit.
    juce::Image SettledOnTheFirstPage()
    {
        const juce::Point<int> tab{20, 76};
        const uint32_t accent = AccentOf("qv-37");
        EXPECT_NE(accent, 0u) << "no C_ACCENT_DARK in the skin qv-37";
        bool lit = false;
        ShotWhen([&](const juce::Image& now) { return now.getPixelAt(tab.x, tab.y).getARGB() == accent; }, &lit);
        EXPECT_TRUE(lit) << "the first tab was not lit within " << Seconds(kWaitLimit);
        return Settled({0, 0, 1200, 800});
    }

    // The log's lines that hold `text`.
    static std::vector<std::string> LogLines(const std::string& text)
    {
        std::vector<std::string> found;
        std::istringstream lines(ReadText(logFile));
        for (std::string line; std::getline(lines, line);)
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        return found;
    }
    // The log's error lines, but for the init preset that this suite's
    // instances, started without the factory bank, cannot find.
    static std::vector<std::string> ErrorLines()
    {
        std::vector<std::string> found;
        for (std::string& line : LogLines("| error   |"))
            if (line.find("init preset path empty") == std::string::npos)
                found.push_back(std::move(line));
        return found;
    }

    testhost::XClient x;
    testhost::JuceHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<EditorWindow> window;
    IPCClient client{"product-editor-test", nullptr};
    static inline remotetests::RuntimeFolder* runtime = nullptr;
    static inline std::string bundle;
    static inline std::string logFile;
};

// Each tab shows its own page, which carries controls (many colours), and
// the build of the editor logged no error and built no stand-in but the
// ones still allowed. The pages are saved at 100 % in the default skin.
TEST_F(ProductEditor, EachTabShowsItsPageAndTheBuildLogsNoError)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    const juce::Rectangle<int> area = kPageArea;
    std::vector<juce::Image> shown;
    std::vector<int> shownPages;
    // Shown from the last tab to the first, so that the first click is a change.
    for (int page = kPageCount - 1; page >= 0; --page) {
        SCOPED_TRACE(kPages[page]);
        juce::Image image = ShowPage(page, kSizes[1], shown.empty() ? Settled(area) : shown.back());
        ASSERT_TRUE(image.isValid());
        EXPECT_GT(Colours(image, area), 12u) << "an empty page";
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_FALSE(Same(image, shown[i], area))
                << "the page looks like another one: \"" << kPages[shownPages[i]] << "\"";
        shown.push_back(image);
        shownPages.push_back(page);
        Save(image, "qv-37", kSizes[1], page);
    }

    const std::string log = ReadText(logFile);
    ASSERT_FALSE(log.empty()) << "the log wrote nothing to " << logFile;
    EXPECT_FALSE(LogLines("[XML] Parse file OK.").empty()) << log;
    for (const std::string& line : ErrorLines())
        ADD_FAILURE() << line;
    const std::regex standIn(R"(\[QuirvelUIBuilder\] (\S+) is shown as a plain component)");
    for (const std::string& line : LogLines("is shown as a plain component")) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(line, m, standIn)) << line;
        EXPECT_EQ(kStandInsAllowed.count(m[1].str()), 1u) << line;
    }
}

// The smallest and the largest size show the first page scaled: the tabs
// still switch the page, and both are saved.
TEST_F(ProductEditor, TheSmallestAndLargestSizesShowThePages)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    for (const Size& size : {kSizes[0], kSizes[3]}) {
        SCOPED_TRACE(size.name);
        ASSERT_NO_FATAL_FAILURE(SelectSize(size));
        const juce::Image second = ShowPage(1, size, Settled(Scaled(kPageArea, size)));
        const juce::Image first = ShowPage(0, size, second);
        ASSERT_TRUE(first.isValid() && second.isValid());
        EXPECT_FALSE(Same(first, second, Scaled(kPageArea, size)));
        EXPECT_GT(Colours(first, Scaled(kPageArea, size)), 12u);
        Save(first, "qv-37", size, 0);
    }
}

// What the host writes, the first page shows: a knob moves with its
// parameter's automation, and the three labels of oscillator 1's type
// parameters change with its type and come back with it, as does the
// wavetable view that "Wavetable" shows.
TEST_F(ProductEditor, TheFirstPageFollowsTheHostsAutomation)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    std::map<std::string, juce::AudioProcessorParameter*> byName = ParametersByName();
    ASSERT_EQ(byName.count("Osc1 Volume"), 1u);
    ASSERT_EQ(byName.count("Osc1 Type"), 1u);
    // At 100 %: oscillator 1's second row of controls, its volume knob first.
    const juce::Rectangle<int> volumeKnob{21, 234, 44, 44};
    const juce::Rectangle<int> typeLabels{78, 218, 200, 14};
    const juce::Rectangle<int> wavetableView{490, 102 + 118, 102, 100};

    juce::Image before = Settled(kPageArea);
    byName["Osc1 Volume"]->setValueNotifyingHost(0.1f);
    // Each change is waited for where the test reads it, then settled.
    ShotWhen([&](const juce::Image& now) { return !Same(before, now, volumeKnob); });
    juce::Image after = Settled(kPageArea);
    EXPECT_FALSE(Same(before, after, volumeKnob)) << "the volume knob did not follow its automation (waited "
                                                  << Seconds(kWaitLimit) << " for it to change)";

    // Basic Waves, then Wavetable (index 15 of 24), then back.
    auto* type = byName["Osc1 Type"];
    type->setValueNotifyingHost(0.5f / 24.0f);
    const juce::Image basic = Settled(kPageArea);
    type->setValueNotifyingHost(15.5f / 24.0f);
    ShotWhen([&](const juce::Image& now) {
        return !Same(basic, now, typeLabels) && !Same(basic, now, wavetableView);
    });
    const juce::Image wavetable = Settled(kPageArea);
    EXPECT_FALSE(Same(basic, wavetable, typeLabels)) << "the labels did not change with the type (waited "
                                                     << Seconds(kWaitLimit) << ")";
    EXPECT_FALSE(Same(basic, wavetable, wavetableView)) << "\"Wavetable\" did not show the wavetable view (waited "
                                                        << Seconds(kWaitLimit) << ")";
    type->setValueNotifyingHost(0.5f / 24.0f);
    ShotWhen([&](const juce::Image& now) {
        return Same(basic, now, typeLabels) && Same(basic, now, wavetableView);
    });
    const juce::Image again = Settled(kPageArea);
    EXPECT_TRUE(Same(basic, again, typeLabels)) << "the labels did not come back with the type (waited "
                                                << Seconds(kWaitLimit) << ")";
    EXPECT_TRUE(Same(basic, again, wavetableView)) << "the wavetable view stayed (waited " << Seconds(kWaitLimit)
                                                   << ")";
}

// An effect slot's Opt1 shows the type it chooses where the effect takes it
// as one (Delay: twelve types over its range, 0.00 and 0.04 both the first,
// 0.10 the second; Chorus: five, 0.10 still the first, 0.25 the second), and
// its percentage where the effect has no types (Bit Crusher).
TEST_F(ProductEditor, AnEffectsOpt1ShowsTheTypeItChooses)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    std::map<std::string, juce::AudioProcessorParameter*> byName = ParametersByName();
    ASSERT_EQ(byName.count("FX1 Type"), 1u);
    ASSERT_EQ(byName.count("FX1 Opt1"), 1u);
    // At 100 %: slot 1's Opt1 value line.
    const juce::Rectangle<int> value{10, 102 + 223, 66, 16};
    ShowPage(4, kSizes[1], Settled(kPageArea));
    const struct {
        int type;  // of the 13 effect types
        float a, b;
        bool same;
    } cases[] = {
        {4, 0.0f, 0.04f, true},   {4, 0.0f, 0.10f, false}, {0, 0.0f, 0.10f, true},
        {0, 0.10f, 0.25f, false}, {6, 0.0f, 0.04f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        SCOPED_TRACE(c.b);
        byName["FX1 Type"]->setValueNotifyingHost((static_cast<float>(c.type) + 0.5f) / 13.0f);
        byName["FX1 Opt1"]->setValueNotifyingHost(c.a);
        const juce::Image first = Settled(kPageArea);
        byName["FX1 Opt1"]->setValueNotifyingHost(c.b);
        // A value line that changes is waited for; one that stays is read
        // once the page has settled.
        if (!c.same)
            ShotWhen([&](const juce::Image& now) { return !Same(first, now, value); });
        const juce::Image second = Settled(kPageArea);
        EXPECT_EQ(Same(first, second, value), c.same)
            << (c.same ? "the value line changed" : "the value line did not change (waited " + Seconds(kWaitLimit) + ")");
    }
}

// The cycling envelope's editor beside its knobs draws the rise and the fall
// the host sets: each moves the shape, and the shape comes back with them.
TEST_F(ProductEditor, TheCyclingEnvelopesEditorFollowsItsRiseAndFall)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    std::map<std::string, juce::AudioProcessorParameter*> byName = ParametersByName();
    // At 100 %: the editor right of the cycling envelope's knobs.
    const juce::Rectangle<int> editor{952, 102 + 72, 236, 84};
    ShowPage(1, kSizes[1], Settled(kPageArea));
    for (const char* name : {"CycEnv Rise", "CycEnv Fall"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(byName.count(name), 1u);
        auto* p = byName[name];
        const float was = p->getValue();
        const juce::Image before = Settled(kPageArea);
        p->setValueNotifyingHost(0.6f);
        ShotWhen([&](const juce::Image& now) { return !Same(before, now, editor); });
        const juce::Image moved = Settled(kPageArea);
        EXPECT_GT(Colours(moved, editor), 2u) << "no shape drawn";
        EXPECT_FALSE(Same(before, moved, editor)) << "the shape did not follow (waited " << Seconds(kWaitLimit) << ")";
        p->setValueNotifyingHost(was);
        ShotWhen([&](const juce::Image& now) { return Same(before, now, editor); });
        EXPECT_TRUE(Same(before, Settled(kPageArea), editor)) << "the shape did not come back (waited "
                                                              << Seconds(kWaitLimit) << ")";
    }
}

// The brightness of a pixel, 0 to 255 (Rec. 709 weights).
double Luma(juce::Colour c)
{
    return 0.2126 * c.getRed() + 0.7152 * c.getGreen() + 0.0722 * c.getBlue();
}

// The colour most pixels of the area show: a screen's background.
juce::Colour CommonColour(const juce::Image& image, const juce::Rectangle<int>& area)
{
    std::map<uint32_t, int> counts;
    for (int py = area.getY(); py < area.getBottom(); ++py)
        for (int px = area.getX(); px < area.getRight(); ++px)
            ++counts[image.getPixelAt(px, py).getARGB()];
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == counts.end() ? juce::Colour() : juce::Colour(most->first);
}

// The OpenGL screens (the LFOs' shapes, the filter's response) draw their
// curves in the accent colour as bright as it is: the brightest pixel of each
// screen stands far above its background (no veil painted over them).
TEST_F(ProductEditor, TheLfoAndFilterScreensDrawTheirCurvesBright)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    struct Screen {
        const char* name;
        int page;
        juce::Rectangle<int> area;  // at 100 %, in the window
    };
    const Screen screens[] = {{"LFO 1 Shape", 2, {12, 102 + 206, 280, 44}},
                              {"LFO 2 Shape", 2, {312, 102 + 206, 280, 44}},
                              {"Filter Response", 1, {360, 102 + 28, 232, 130}}};
    juce::Image shown = Settled(kPageArea);
    int page = -1;
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        if (screen.page != page) {
            shown = ShowPage(screen.page, kSizes[1], shown);
            page = screen.page;
        }
        ASSERT_TRUE(shown.isValid());
        const double background = Luma(CommonColour(shown, screen.area));
        double brightest = 0.0;
        for (int py = screen.area.getY(); py < screen.area.getBottom(); ++py)
            for (int px = screen.area.getX(); px < screen.area.getRight(); ++px)
                brightest = std::max(brightest, Luma(shown.getPixelAt(px, py)));
        EXPECT_GT(brightest - background, 100.0)
            << "the curve is hardly brighter than the screen: brightest " << brightest << ", background "
            << background << " (of 255)";
    }
}

// The curve an LFO screen shows in a picture of the window: how many of its
// pixels stand far above the screen's background, and the rows between its
// highest and lowest such pixel.
struct LfoCurve {
    int pixels = 0;
    int rows = 0;
};
LfoCurve CurveOf(const juce::Image& image, const juce::Rectangle<int>& area)
{
    const double background = Luma(CommonColour(image, area));
    LfoCurve curve;
    int top = area.getBottom(), bottom = area.getY() - 1;
    for (int py = area.getY(); py < area.getBottom(); ++py)
        for (int px = area.getX(); px < area.getRight(); ++px)
            if (Luma(image.getPixelAt(px, py)) - background > 100.0) {
                ++curve.pixels;
                top = std::min(top, py);
                bottom = std::max(bottom, py);
            }
    curve.rows = std::max(0, bottom - top + 1);
    return curve;
}

// Each LFO screen of the modulation page draws its wave at the LFO's
// amplitude ("LFO1 Amp" / "LFO2 Amp" beside the shapers): full height at
// 100 %, a quarter of it at 25 %. A vertical drag on the screen raises that
// amplitude (600 pixels span its range) and leaves the wave as it was; the
// user shape, which the step shaper draws, shows no other wave's curve.
TEST_F(ProductEditor, EachLfoScreenDrawsAtItsAmplitudeWhichAVerticalDragChanges)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    std::map<std::string, juce::AudioProcessorParameter*> byName = ParametersByName();
    ASSERT_TRUE(ShowPage(2, kSizes[1], Settled(kPageArea)).isValid());
    for (const int n : {1, 2}) {
        SCOPED_TRACE(n);
        const std::string lfo = "LFO" + std::to_string(n);
        ASSERT_EQ(byName.count(lfo + " Wave"), 1u);
        ASSERT_EQ(byName.count("MxDst " + lfo + " Amp"), 1u);
        juce::AudioProcessorParameter* wave = byName[lfo + " Wave"];
        juce::AudioProcessorParameter* amp = byName["MxDst " + lfo + " Amp"];
        // The screen, at 100 %, in the window; its section around it for the pictures.
        const juce::Rectangle<int> screen{12 + (n - 1) * 300, 102 + 206, 280, 44};
        const juce::Rectangle<int> section{4 + (n - 1) * 300, 102 + 4, 296, 250};
        const auto save = [&](const juce::Image& image, const std::string& what) {
            Korvane::TestSupport::SaveArtefactPng(image.getClippedImage(section).createCopy(),
                                                  "screens/qv-37-100-modulation-lfo" + std::to_string(n) + "-" +
                                                      what + ".png");
        };
        // The sine (the first of nine waves) at two amplitudes.
        wave->setValueNotifyingHost(0.0f);
        amp->setValueNotifyingHost(1.0f);
        ShotWhen([&](const juce::Image& now) { return CurveOf(now, screen).rows > 28; });
        const juce::Image full = Settled(kPageArea);
        const LfoCurve atFull = CurveOf(full, screen);
        EXPECT_GT(atFull.rows, 28) << "a full-height sine spans most of the 44-pixel screen";
        save(full, "amp-100");
        amp->setValueNotifyingHost(0.25f);
        ShotWhen([&](const juce::Image& now) { return CurveOf(now, screen).rows < 16; });
        const juce::Image quarter = Settled(kPageArea);
        const LfoCurve atQuarter = CurveOf(quarter, screen);
        EXPECT_LT(atQuarter.rows, 16) << "waited " << Seconds(kWaitLimit) << " for the sine to shrink";
        EXPECT_GT(atQuarter.pixels, 200) << "the sine is still drawn across the screen";
        save(quarter, "amp-25");

        // A drag upwards from the screen's foot, 200 pixels in ten moves: the
        // first move leaves the 15-pixel dead zone, the nine others raise the
        // amplitude by 180 / 600. A press the editor lost changes nothing
        // and is made again.
        const float waveBefore = wave->getValue();
        const juce::Point<int> from{screen.getCentreX(), screen.getBottom() - 2};
        for (int attempt = 0; attempt < 3 && std::abs(amp->getValue() - 0.25f) < 1e-4f; ++attempt) {
            Drag(from, from - juce::Point<int>(0, 200));
            PumpUntil([&] { return std::abs(amp->getValue() - 0.25f) >= 1e-4f; }, std::chrono::seconds(5), from);
        }
        EXPECT_NEAR(amp->getValue(), 0.25f + 180.0f / 600.0f, 0.04f) << "the drag moves the amplitude";
        EXPECT_EQ(wave->getValue(), waveBefore) << "and leaves the wave alone";
        ShotWhen([&](const juce::Image& now) {
            const int rows = CurveOf(now, screen).rows;
            return rows > atQuarter.rows + 4 && rows < atFull.rows - 4;
        });
        const juce::Image dragged = Settled(kPageArea);
        const LfoCurve afterDrag = CurveOf(dragged, screen);
        EXPECT_GT(afterDrag.rows, atQuarter.rows + 4) << "the picture follows the dragged amplitude";
        EXPECT_LT(afterDrag.rows, atFull.rows - 4);
        save(dragged, "dragged");

        // The exponential ramp (the eighth wave) draws its curve; the user
        // shape (the ninth) none.
        amp->setValueNotifyingHost(1.0f);
        wave->setValueNotifyingHost(7.0f / 8.0f);
        ShotWhen([&](const juce::Image& now) { return CurveOf(now, screen).rows > 28; });
        const juce::Image ramp = Settled(kPageArea);
        EXPECT_GT(CurveOf(ramp, screen).pixels, 200) << "the exponential ramp is drawn";
        save(ramp, "exp-ramp");
        wave->setValueNotifyingHost(1.0f);
        ShotWhen([&](const juce::Image& now) { return !Same(ramp, now, screen); });
        const juce::Image user = Settled(kPageArea);
        EXPECT_LT(CurveOf(user, screen).pixels, 40) << "the user shape shows no other wave's curve";
        save(user, "user-shape");
        wave->setValueNotifyingHost(0.0f);
        amp->setValueNotifyingHost(0.0f);
    }
}

// The envelope's graph fits an envelope of a few hundred milliseconds per
// stage to its width: attack 317 ms, decay 932 ms and release 711 ms draw a
// shape over most of the graph, not a spike at its left edge.
TEST_F(ProductEditor, TheEnvelopeGraphSpreadsAnEnvelopeOfShortStagesOverItsWidth)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    for (const char* line : {"set Env_Attack 317", "set Env_Decay 932", "set Env_Sustain 0.5n", "set Env_Release 711"})
        ASSERT_EQ(Ask(line).find("Error"), std::string::npos) << line;
    // At 100 %: the graph under "ENVELOPE SHAPE".
    const juce::Rectangle<int> graph{612, 102 + 194, 574, 270};
    const juce::Image shown = ShowPage(1, kSizes[1], Settled(kPageArea));
    ASSERT_TRUE(shown.isValid());
    Korvane::TestSupport::SaveArtefactPng(shown, "screens/qv-37-100-filter-envelope.png");
    // The columns that show the accent colour (the curve or its fill).
    const juce::Colour background = CommonColour(shown, graph);
    int first = -1, last = -1;
    for (int px = graph.getX(); px < graph.getRight(); ++px)
        for (int py = graph.getY(); py < graph.getBottom(); ++py) {
            const juce::Colour c = shown.getPixelAt(px, py);
            if (c.getRed() > background.getRed() + 40 && c.getRed() > c.getBlue() + 40) {
                if (first < 0)
                    first = px;
                last = px;
                break;
            }
        }
    ASSERT_GE(first, 0) << "no shape drawn";
    EXPECT_GT(last - first, graph.getWidth() / 2)
        << "the shape spans " << last - first << " of the graph's " << graph.getWidth() << " pixels";
}

// The editor of an instance that finds the factory bank where the install
// command puts it (beside the user's presets in the program-data folder).
class ProductEditorWithBank : public ProductEditor {
protected:
    static void SetUpTestSuite()
    {
        ProductEditor::SetUpTestSuite();
        const fs::path built = fs::path(QV_TEST_FACTORY_DIR);
        ASSERT_TRUE(fs::exists(built / "Quirvel V" / "presets.featured.xml")) << "no factory bank in " << built;
        const fs::path presets = fs::path(testhost::UseTempProgramData()) / "Korvane" / "Presets";
        const std::string command = "bash \"" QV_TEST_SOURCE_DIR "/scripts/install-factory-presets.sh\" \"" +
                                    built.string() + "\" \"" + presets.string() + "\" >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // A presets folder in the bundle's resources would be read in place
        // of the installed one.
        fs::remove_all(fs::path(bundle) / "Contents" / "Resources" / "preset");
    }

    // The names of the factory bank's presets, as the console lists them
    // ("\"<name>\" \"<bank>\" \"<instrument>\"" a line).
    std::vector<std::string> FactoryNames()
    {
        std::vector<std::string> names;
        PumpUntil([&] {
            names.clear();
            std::istringstream lines(Ask("list_presets factory"));
            for (std::string line; std::getline(lines, line);)
                if (line.size() > 2 && line[0] == '"')
                    names.push_back(line.substr(1, line.find('"', 1) - 1));
            return !names.empty();
        });
        return names;
    }
};

// The WCAG contrast ratio of two colours (1 to 21).
double ContrastRatio(juce::Colour a, juce::Colour b)
{
    const auto luminance = [](juce::Colour c) {
        const auto linear = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.getRed()) + 0.7152 * linear(c.getGreen()) + 0.0722 * linear(c.getBlue());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A fresh instance opens on the factory bank's init preset, and the
// toolbar's name field says so: it shows a name centred in the field, as
// short as "Init" (the other factory names have eight letters or more, and
// the next preset's name shows wider).
TEST_F(ProductEditorWithBank, AFreshInstancesPresetFieldShowsTheInitPreset)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    const std::vector<std::string> names = FactoryNames();
    ASSERT_NE(std::find(names.begin(), names.end(), "Init"), names.end());
    // At 100 %: the name field between the previous and next buttons.
    const juce::Rectangle<int> field{332, 8, 296, 20};
    // The first and last columns of the field where its text shows.
    const auto textSpan = [&](const juce::Image& image) {
        const juce::Colour background = CommonColour(image, field);
        std::pair<int, int> span{-1, -1};
        for (int px = field.getX(); px < field.getRight(); ++px)
            for (int py = field.getY(); py < field.getBottom(); ++py) {
                const juce::Colour c = image.getPixelAt(px, py);
                if (std::abs(c.getRed() - background.getRed()) + std::abs(c.getGreen() - background.getGreen()) +
                        std::abs(c.getBlue() - background.getBlue()) > 60) {
                    if (span.first < 0)
                        span.first = px;
                    span.second = px;
                    break;
                }
            }
        return span;
    };
    bool shown = false;
    ShotWhen([&](const juce::Image& now) { return textSpan(now).first >= 0; }, &shown);
    ASSERT_TRUE(shown) << "the preset field stayed empty (waited " << Seconds(kWaitLimit) << ")";
    const juce::Image first = Settled(field);
    Korvane::TestSupport::SaveArtefactPng(first, "screens/qv-37-100-fresh-instance.png");
    const auto [left, right] = textSpan(first);
    EXPECT_NEAR((left + right) / 2, field.getCentreX(), 4) << "the name is not centred in the field";
    ASSERT_EQ(Ask("next").find("Error"), std::string::npos);
    ShotWhen([&](const juce::Image& now) { return !Same(now, first, field); });
    const auto [nextLeft, nextRight] = textSpan(Settled(field));
    ASSERT_GE(nextLeft, 0) << "the next preset's name did not show";
    EXPECT_LT(right - left, (nextRight - nextLeft) * 2 / 3)
        << "the fresh instance's name is as wide as another preset's: not \"Init\"";
}

// The editor of a fresh instance on the factory bank beside a simulated unit
// of the product on the virtual USB link: a DAW links no unit by itself.
class ProductEditorWithUnit : public ProductEditorWithBank {
protected:
    static void SetUpTestSuite()
    {
        ProductEditorWithBank::SetUpTestSuite();
        ::setenv(Korvane::UnitSim::VirtualUsb::kFolderVariable, testhost::MakeTempFolder("producteditor-usb").c_str(),
                 1);
    }
    void SetUp() override
    {
        Korvane::UnitSim::Testing::UnitSimProcess::Options options;
        options.productId = 0x0602;
        options.serialNumber = "QVEDITSYNC";
        options.extraArguments = {"--firmware", "5.0.7"};
        unit = std::make_unique<Korvane::UnitSim::Testing::UnitSimProcess>(options);
        ASSERT_TRUE(unit->Start());
        ProductEditorWithBank::SetUp();
    }
    void TearDown() override
    {
        ProductEditorWithBank::TearDown();
        if (unit)
            unit->Stop();
    }

    // The link's state as the console reads it: 0 unit chosen, 0.5
    // synchronised, 1 no unit.
    double LinkState() { return normalized(Ask("get \"Instance State\"")); }

    std::unique_ptr<Korvane::UnitSim::Testing::UnitSimProcess> unit;
};

// The unit strip's Sync switch, clicked with the pointer, synchronises the
// instance with the unit and, clicked again, lets the unit go; the link's
// state beside it follows. The fresh instance's own sound goes to the unit:
// every value the host sees stays as it was, and the preset's name shows no
// mark of a change, also once the unit has answered with its own settings.
TEST_F(ProductEditorWithUnit, TheUnitStripsSyncSwitchLinksTheUnitKeepingTheSoundAndLetsItGo)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    ASSERT_TRUE(PumpUntil([&] { return Ask("ld").find("1538-QVEDITSYNC-USB") != std::string::npos; })) << Ask("ld");
    ASSERT_TRUE(PumpUntil([&] { return Ask("get_preset").rfind("Init\n", 0) == 0; })) << Ask("get_preset");
    // Chosen, not linked: nothing links a unit by itself in a DAW.
    ASSERT_TRUE(PumpUntil([&] { return LinkState() == 0.0; })) << Ask("get \"Instance State\"");
    // At 100 %: the preset's name in the toolbar, and the unit strip.
    const juce::Rectangle<int> name{332, 8, 296, 20};
    const juce::Rectangle<int> strip{0, 36, 1200, 32};
    const juce::Image chosen = Settled(name.getUnion(strip));
    std::vector<float> before;
    for (auto* p : instance->getParameters())
        before.push_back(p->getValue());

    const juce::Point<int> syncSwitch{388 + 28, 41 + 11};
    ClickAt(syncSwitch);
    EXPECT_TRUE(PumpUntil([&] { return std::abs(LinkState() - 0.5) < 1e-6; })) << Ask("get \"Instance State\"");
    // The unit answers the settings asked for after the synchronisation in
    // their order; each starts at its own index there, the last at 111.
    EXPECT_TRUE(PumpUntil([&] { return std::abs(normalized(Ask("get Favorite_Slot_Last")) - 111.0 / 32767.0) < 1e-6; }))
        << Ask("get Favorite_Slot_Last");
    std::size_t i = 0;
    for (auto* p : instance->getParameters()) {
        EXPECT_FLOAT_EQ(p->getValue(), before[i]) << p->getName(100);
        ++i;
    }
    EXPECT_EQ(Ask("get_preset").rfind("Init\n", 0), 0u) << Ask("get_preset");
    // The editor reads the unit's slots meanwhile, under a popup that dims it
    // and with the command named in the strip; once that is over, the name
    // shows as it did, unmarked.
    const juce::Rectangle<int> command{822, 40, 164, 24};
    ShotWhen([&](const juce::Image& now) { return !Same(now, chosen, command); }, nullptr, std::chrono::seconds(10));
    bool unmarked = false;
    ShotWhen([&](const juce::Image& now) { return Same(now, chosen, command) && Same(now, chosen, name); }, &unmarked);
    EXPECT_TRUE(unmarked) << "the preset's name did not show as before the synchronisation (marked as changed?) "
                          << "within " << Seconds(kWaitLimit);
    const juce::Image synchronised = Settled(name.getUnion(strip));
    EXPECT_TRUE(Same(synchronised, chosen, name)) << "the preset's name changed (a mark of a change?)";
    EXPECT_FALSE(Same(synchronised, chosen, strip)) << "the unit strip still shows the unit chosen";
    Korvane::TestSupport::SaveArtefactPng(synchronised.getClippedImage(name.getUnion(strip)),
                                          "screens/qv-37-100-unit-strip-synchronised.png");

    // A click the busy editor lost is made again.
    const auto end = Clock::now() + kWaitLimit;
    while (LinkState() != 0.0 && Clock::now() < end) {
        ClickAt(syncSwitch);
        PumpUntil([&] { return LinkState() == 0.0; }, kClickAgain);
    }
    EXPECT_EQ(LinkState(), 0.0) << Ask("get \"Instance State\"");
    const juce::Image released = Settled(strip);
    Korvane::TestSupport::SaveArtefactPng(released.getClippedImage(name.getUnion(strip)),
                                          "screens/qv-37-100-unit-strip-released.png");
}

// A factory preset's characteristics under its comment ("Bright", "Synth"
// for the init preset) are shown, not edited, and read clearly: the text of
// the first stands out from its background (WCAG contrast 4.5 at least).
TEST_F(ProductEditorWithBank, AFactoryPresetsCharacteristicsReadClearly)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    ASSERT_FALSE(FactoryNames().empty());
    // At 100 %: inside the first item of the list under "Comment".
    const juce::Rectangle<int> item{678, 102 + 200, 40, 14};
    const juce::Image shown = ShowPage(6, kSizes[1], Settled(kPageArea));
    ASSERT_TRUE(shown.isValid());
    ASSERT_GT(Colours(shown, item), 3u) << "no characteristic shown under the comment";
    const juce::Colour background = CommonColour(shown, item);
    double best = 1.0;
    for (int py = item.getY(); py < item.getBottom(); ++py)
        for (int px = item.getX(); px < item.getRight(); ++px)
            best = std::max(best, ContrastRatio(shown.getPixelAt(px, py), background));
    EXPECT_GE(best, 4.5) << "the characteristic's text against its background " << background.toString();
}

// At the editor's default size the preset list's name column holds the whole
// name of every factory preset: none is drawn cut short with an ellipsis.
// The column is laid out as the list lays it out from its element (width,
// padding, column mode) and the names measured in the list's font.
TEST_F(ProductEditorWithBank, NoFactoryPresetNameIsCutShortInTheList)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    const std::vector<std::string> names = FactoryNames();
    ASSERT_EQ(names.size(), 65u);
    const fs::path page = fs::path(bundle) / "Contents" / "Resources" / "gui_xml" / "page-browser.xml";
    std::unique_ptr<juce::XmlElement> root = juce::parseXML(juce::File(page.string()));
    ASSERT_NE(root, nullptr) << page;
    const juce::XmlElement* list = nullptr;
    std::function<void(const juce::XmlElement&)> find = [&](const juce::XmlElement& e) {
        if (e.hasTagName("presetbrowserresultlist") && e.getStringAttribute("title") == "PRL Body")
            list = &e;
        for (const auto* child : e.getChildIterator())
            find(*child);
    };
    find(*root);
    ASSERT_NE(list, nullptr) << "no list \"PRL Body\" in " << page;
    const int width = list->getIntAttribute("w");
    const bool two = list->getBoolAttribute("display-only-two-columns", false);
    const bool one = list->getBoolAttribute("display-only-preset-name", false);
    // The name column's share of the inner width and its leading icon's.
    const float share = one ? 1.0f : two ? 0.64f : 0.36f;
    const float icon = one ? 0.0f : two ? 0.11f : 0.07f;
    const int padding = static_cast<int>(static_cast<float>(width) * static_cast<float>(list->getDoubleAttribute("padding-x")));
    const int inner = width - 2 * padding;
    const int column = static_cast<int>(static_cast<float>(inner) * share) -
                       static_cast<int>(static_cast<float>(inner) * icon);
    const juce::String fontName = list->getStringAttribute("font");
    ASSERT_EQ(fontName, "<Sans-Serif>") << "the list's font is measured as the system's sans-serif face";
    const juce::Font font = juce::Font().withPointHeight(static_cast<float>(list->getDoubleAttribute("fontsize")));
    for (const std::string& name : names)
        EXPECT_LE(font.getStringWidthFloat(juce::String::fromUTF8(name.c_str())), static_cast<float>(column))
            << "\"" << name << "\" is cut short in a name column of " << column << " pixels";
}

// The Types heading's "Subtypes" button opens the panel of the types over
// the banks, the results and the information: each factory type is a row
// with its name above and its subtypes in a band below it, which scrolls
// when they need more room than the band shows. The panel's "Close" button
// puts the page back as it was.
TEST_F(ProductEditorWithBank, TheTypesPanelShowsEachTypeWithItsSubtypes)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    ASSERT_FALSE(FactoryNames().empty());
    const juce::Image page = ShowPage(6, kSizes[1], Settled(kPageArea));
    ASSERT_TRUE(page.isValid());
    // At 100 %: the panel, its button in the Types heading and its own
    // "Close"; the first type's name and the band of its subtypes below it.
    const juce::Rectangle<int> panel{4, 102 + 4, 988, 470};
    const juce::Rectangle<int> button{150, 102 + 179, 78, 20};
    const juce::Rectangle<int> close{4 + 904, 102 + 4 + 2, 76, 20};
    const juce::Rectangle<int> firstName{4 + 8 + 12, 102 + 4 + 26 + 6, 300, 26};
    const juce::Rectangle<int> firstSubtypes{4 + 8 + 12, 102 + 4 + 26 + 60 + 2, 700, 40};
    const juce::Image before = Settled(panel);
    const juce::Image opened = ClickUntil(
        button.getCentre(), [&](const juce::Image& now) { return !Same(now, before, panel); }, panel, kClickAgain);
    ASSERT_TRUE(opened.isValid()) << "the Subtypes button opened nothing (waited " << Seconds(kWaitLimit) << ")";
    bool shown = false;
    ShotWhen([&](const juce::Image& now) { return Colours(now, firstName) > 3 && Colours(now, firstSubtypes) > 3; },
             &shown);
    const juce::Image types = Settled(panel);
    Korvane::TestSupport::SaveArtefactPng(types.getClippedImage(panel), "screens/qv-37-113-types-panel.png");
    EXPECT_TRUE(shown) << "the first type shows no name, or no subtype below it";
    const juce::Image back = ClickUntil(
        close.getCentre(), [&](const juce::Image& now) { return Same(now, before, panel); }, panel, kClickAgain);
    EXPECT_TRUE(back.isValid()) << "\"Close\" leaves the types panel over the page";
}

// The Presets page's result list holds more presets than its frame shows
// (22-pixel rows in 352 pixels): the wheel over the rows scrolls them to the
// later presets and back to the first ones, as they showed before.
TEST_F(ProductEditorWithBank, TheWheelScrollsThePresetListPastItsFrame)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    ASSERT_GT(FactoryNames().size(), 352u / 22u) << "the bank fits the frame: nothing to scroll";
    const juce::Image page = ShowPage(6, kSizes[1], Settled(kPageArea));
    ASSERT_TRUE(page.isValid());
    // At 100 %: the rows left of the view's bar, and the last row's strip.
    const juce::Rectangle<int> rows{248, 102 + 116, 396, 352};
    const juce::Rectangle<int> lastRow{248, 102 + 116 + 15 * 22, 396, 22};
    bool filled = false;
    ShotWhen([&](const juce::Image& now) { return Colours(now, lastRow) > 3; }, &filled);
    ASSERT_TRUE(filled) << "the list's last visible row shows no preset (waited " << Seconds(kWaitLimit) << ")";
    // The pointer rests on the rows first: the row under it is highlighted
    // in every picture compared.
    x.MoveTo(x.ToScreen(window->GetWindow(), rows.getCentreX(), rows.getCentreY()));
    x.WakeWindowsAt(window->GetWindow(), rows.getCentre());
    const juce::Image first = Settled(rows);
    bool moved = false;
    for (auto end = Clock::now() + kWaitLimit; !moved && Clock::now() < end;) {
        x.Wheel(5);
        ShotWhen([&](const juce::Image& now) { return !Same(now, first, rows); }, &moved, kClickAgain);
    }
    ASSERT_TRUE(moved) << "the wheel over the rows left them where they were";
    Korvane::TestSupport::SaveArtefactPng(Settled(rows).getClippedImage(rows), "screens/qv-37-100-browser-scrolled.png");
    bool back = false;
    for (auto end = Clock::now() + kWaitLimit; !back && Clock::now() < end;) {
        x.Wheel(-20);
        ShotWhen([&](const juce::Image& now) { return Same(now, first, rows); }, &back, kClickAgain);
    }
    EXPECT_TRUE(back) << "the wheel up does not bring the first presets back as they showed";
}

// What a host's automation may not touch: the bank's files, each by name
// and content, below the product's presets folder, and the rows the preset
// database keeps of them.
struct BankSnapshot {
    std::map<std::string, std::string> files;
    std::vector<std::string> rows;
    bool operator==(const BankSnapshot& other) const { return files == other.files && rows == other.rows; }
};

BankSnapshot SnapshotOfBank(const fs::path& presets)
{
    BankSnapshot snapshot;
    for (const auto& entry : fs::recursive_directory_iterator(presets / "Quirvel V"))
        if (entry.is_regular_file())
            snapshot.files[fs::relative(entry.path(), presets).string()] = ReadText(entry.path());
    Korvane::JuceKorvaneLib::Database db((presets / "db.db3").string());
    // Every column but the time a load stamps on the row it opens.
    const std::pair<const char*, const char*> tables[] = {
        {"Preset_Id", "key_id, name, type, type_v2, subtype_v2, instrument_key, sound_designer, rating, pack, "
                      "comment, file_path, time_last_save, favorite, featured_idx, hide_in_browser, artist"},
        {"Preset_Characteristics", "*"},
        {"Packs", "*"}};
    for (const auto& [table, columns] : tables) {
        db.Execute(std::string("SELECT ") + columns + " FROM " + table + " ORDER BY key_id", {},
                   [&](const Korvane::JuceKorvaneLib::Database::Row& row) {
                       std::string line = table;
                       for (int c = 0; c < row.ColumnCount(); ++c)
                           line += "|" + row.GetText(c);
                       snapshot.rows.push_back(line);
                       return true;
                   });
    }
    return snapshot;
}

// What differs between two snapshots, a line each (the first few).
std::string Differences(const BankSnapshot& before, const BankSnapshot& after)
{
    std::ostringstream text;
    int shown = 0;
    for (const auto& [name, bytes] : before.files) {
        const auto found = after.files.find(name);
        if (found == after.files.end())
            text << "deleted: " << name << "\n";
        else if (found->second != bytes)
            text << "rewritten: " << name << "\n";
        else
            continue;
        if (++shown > 20)
            return text.str();
    }
    for (const auto& [name, bytes] : after.files)
        if (before.files.count(name) == 0) {
            text << "new: " << name << "\n";
            if (++shown > 20)
                return text.str();
        }
    const std::set<std::string> was(before.rows.begin(), before.rows.end());
    const std::set<std::string> is(after.rows.begin(), after.rows.end());
    for (const std::string& row : was)
        if (is.count(row) == 0 && ++shown <= 30)
            text << "row gone or changed: " << row << "\n";
    for (const std::string& row : is)
        if (was.count(row) == 0 && ++shown <= 40)
            text << "row new or changed: " << row << "\n";
    return text.str();
}

// A host's editor test as validators run it: the editor open while the host
// writes every parameter (the program changes of the sixteen channels among
// them) with random values, round after round, for a few seconds, then
// closes the editor and the instance. The factory bank's files and the
// database's rows of them are what they were: no preset switch a host makes,
// nor the panels' refresh after it, saves, renames or deletes a preset. The
// browser page is shown in one case and not in the other.
TEST_F(ProductEditorWithBank, HostAutomationWithTheEditorOpenLeavesTheBankAndItsRowsAsTheyWere)
{
    for (const bool browserShown : {false, true}) {
        SCOPED_TRACE(browserShown ? "browser page shown" : "first page");
        if (window == nullptr) {
            std::string error;
            instance = host.Create(bundle, 48000.0, 256, error);
            ASSERT_NE(instance, nullptr) << error;
        }
        ASSERT_NO_FATAL_FAILURE(Open());
        ASSERT_NO_FATAL_FAILURE(OpenConsole());
        ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
        ASSERT_EQ(FactoryNames().size(), 65u);
        if (browserShown) {
            ASSERT_TRUE(ShowPage(6, kSizes[1], Settled(kPageArea)).isValid());
        }
        const fs::path presets = fs::path(testhost::UseTempProgramData()) / "Korvane" / "Presets";
        // The database is taken in once the instance has listed its bank; it
        // is read until two readings agree.
        BankSnapshot before;
        ASSERT_TRUE(PumpUntil([&] {
            BankSnapshot now = SnapshotOfBank(presets);
            const bool same = now == before && !now.rows.empty();
            before = std::move(now);
            return same;
        }));
        ASSERT_GE(before.files.size(), 65u);

        // Every parameter, as validators write them, the program changes of
        // the sixteen channels among them.
        const auto parameters = instance->getParameters();
        int programChanges = 0;
        for (auto* p : parameters)
            programChanges += p->getName(100).startsWith("VST_ProgramChange_") ? 1 : 0;
        ASSERT_EQ(programChanges, 16);

        // The host's thread writes a round of values and renders a block,
        // then lets the editor's message loop (this thread) run once.
        std::atomic<bool> done{false};
        std::atomic<int> pumped{0};
        int blocks = 0;
        const juce::int64 seed = browserShown ? 132002 : 132001;
        std::thread hostThread([&] {
            juce::Random random(seed);
            const auto end = Clock::now() + std::chrono::seconds(4);
            while (Clock::now() < end) {
                for (auto* p : parameters)
                    p->setValue(random.nextFloat());
                const int note = 36 + random.nextInt(48);
                testhost::RenderJuce(*instance, 512, 512, {{0, true, note, 0.8f}, {400, false, note, 0.0f}});
                ++blocks;
                const int seen = pumped.load();
                while (pumped.load() == seen && Clock::now() < end)
                    std::this_thread::yield();
            }
            done = true;
        });
        PumpUntil([&] {
            ++pumped;
            return done.load();
        }, std::chrono::seconds(60));
        hostThread.join();
        ASSERT_GT(blocks, 10);
        // What the automation posted to the message thread runs before the
        // console's next line.
        const std::string reply = Ask("get \"Vcf Cutoff\"");
        EXPECT_EQ(reply.find("(no"), std::string::npos) << reply;
        // Closing the editor and the instance ends what they have pending.
        window.reset();
        instance.reset();

        const BankSnapshot after = SnapshotOfBank(presets);
        EXPECT_TRUE(after == before) << blocks << " rounds of automation (seed " << seed << ") changed the bank:\n"
                                     << Differences(before, after);
    }
}

// The editor whose log also writes where the resources' files are found.
class ProductEditorFonts : public ProductEditor {
protected:
    static void SetUpTestSuite()
    {
        ProductEditor::SetUpTestSuite();
        std::ofstream(fs::path(bundle) / "Contents" / "Resources" / "log.conf", std::ios::app) << "description info\n";
    }
};

// A fresh instance's editor finds every font it asks for in the bundle's
// "fonts" folder (the log names no font missing, none looked for in vain),
// and its labels' text is drawn in the bundle's typeface: the font the label
// styles name is a file of that folder, read from there.
TEST_F(ProductEditorFonts, TheEditorsFontsComeFromTheBundle)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    ASSERT_TRUE(Settled(kPageArea).isValid());
    for (const char* missing : {"not existing on folder fonts/", "could not be loaded"})
        for (const std::string& line : LogLines(missing))
            ADD_FAILURE() << line;
    for (const std::string& line : LogLines("File not found on"))
        EXPECT_EQ(line.find("fonts/"), std::string::npos) << line;
    // The label styles' font.
    const fs::path resources = fs::path(bundle) / "Contents" / "Resources";
    std::unique_ptr<juce::XmlElement> styles = juce::parseXML(juce::File((resources / "gui_xml" / "styles.xml").string()));
    ASSERT_NE(styles, nullptr);
    std::string font;
    if (const auto* all = styles->getChildByName("predefined-styles"))
        for (const auto* style : all->getChildIterator())
            if (style->getStringAttribute("title") == "control-label")
                font = style->getStringAttribute("text-font").toStdString();
    ASSERT_FALSE(font.empty()) << "the label style names no font";
    EXPECT_TRUE(fs::exists(resources / "fonts" / font)) << font;
    const std::vector<std::string> read = LogLines("fonts/" + font);
    ASSERT_FALSE(read.empty()) << "the log names no file read for " << font;
    const std::string found = "File found on ";
    const std::size_t at = read.front().find(found);
    ASSERT_NE(at, std::string::npos) << read.front();
    // The search list keeps the folders in the form it was given them (a
    // separator of its own appended); the file opened is the native path.
    const fs::path file = fs::path(Korvane::Platform::ToNativePath(read.front().substr(at + found.size())));
    EXPECT_EQ(file.lexically_normal(), (resources / "fonts" / font).lexically_normal())
        << "the label font was read from elsewhere: " << read.front();
}

// Each effect slot shows the screen of the type chosen beside its knobs:
// every type that has one draws its own picture (no two alike), and it moves
// with the type's first parameter; a type without one leaves the panel plain.
TEST_F(ProductEditor, AnEffectSlotShowsTheScreenOfItsType)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    std::map<std::string, juce::AudioProcessorParameter*> byName = ParametersByName();
    ASSERT_EQ(byName.count("FX2 Type"), 1u);
    ASSERT_EQ(byName.count("FX2 Param1"), 1u);
    ASSERT_EQ(byName.count("FX2 Param2"), 1u);
    ASSERT_EQ(byName.count("FX2 Param3"), 1u);
    // At 100 %: slot 2's screen, right of its knobs.
    const juce::Rectangle<int> screen{402 + 232 + 4, 102 + 30 + 4, 148, 208};
    ShowPage(4, kSizes[1], Settled(kPageArea));
    auto* type = byName["FX2 Type"];
    // Shows a type and its first parameter; where the screen should move
    // away from `from`, that is waited for before the page settles.
    const auto show = [&](int index, float param1, const juce::Image* from = nullptr) {
        type->setValueNotifyingHost((static_cast<float>(index) + 0.5f) / 13.0f);
        byName["FX2 Param1"]->setValueNotifyingHost(param1);
        byName["FX2 Param2"]->setValueNotifyingHost(0.5f);
        byName["FX2 Param3"]->setValueNotifyingHost(0.6f);
        if (from != nullptr)
            ShotWhen([&](const juce::Image& now) { return !Same(*from, now, screen); });
        return Settled(kPageArea);
    };
    const struct {
        int type;  // of the 13 effect types
        const char* name;
        bool drawn;
    } cases[] = {{0, "Chorus", true},       {2, "Flanger", true},     {3, "Reverb", true},
                 {4, "Delay", true},        {5, "Distortion", true},  {6, "Bit Crusher", true},
                 {7, "3 Band EQ", false},   {8, "Peak EQ", true},     {10, "Super Unison", false}};
    std::vector<std::pair<std::string, juce::Image>> pictures;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const juce::Image low = show(c.type, 0.2f);
        ASSERT_TRUE(low.isValid());
        if (!c.drawn) {
            EXPECT_LE(Colours(low, screen), 2u) << "a type without a screen shows a picture";
            continue;
        }
        EXPECT_GT(Colours(low, screen), 2u) << "no screen drawn";
        const juce::Image high = show(c.type, 0.8f, &low);
        EXPECT_FALSE(Same(low, high, screen)) << "the screen did not follow its parameter (waited "
                                              << Seconds(kWaitLimit) << ")";
        for (const auto& [other, picture] : pictures)
            EXPECT_FALSE(Same(low, picture, screen)) << "looks like the screen of " << other;
        pictures.emplace_back(c.name, low);
        if (c.type == 4)
            Korvane::TestSupport::SaveArtefactPng(low, "screens/qv-37-100-effects-delay.png");
    }
}

// The editor opens and closes three times in a row, and shows its first
// page each time.
// The tour the product ships: started from the list under the wheels, its
// first screen shades the editor but for the page tabs and shows the step
// box; Next moves to the macros, Close ends it. At 100 % in the default skin.
TEST_F(ProductEditor, TheEditorTourShadesTheEditorAroundWhatItShows)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    const juce::Image before = SettledOnTheFirstPage();
    ASSERT_TRUE(before.isValid());
    const juce::Point<int> wheels{12, 700}, tab = TabAt(0) + juce::Point<int>(40, 8), macros{850, 640};
    const juce::Rectangle<int> stepBox{770, 360, 420, 210};
    const auto brightness = [](const juce::Image& image, juce::Point<int> p) {
        return image.getPixelAt(p.x, p.y).getBrightness();
    };
    // Clicks at a point until the screen shows what `shows` asks for; a
    // click is made again only when nothing came of it for ten seconds (a
    // slow step that came late is not stepped past), three clicks at most.
    const auto clickUntil = [&](juce::Point<int> at, const std::function<bool(const juce::Image&)>& shows) {
        juce::Image now;
        for (int click = 0; click < 3; ++click) {
            ClickAt(at, false);
            bool held = false;
            now = ShotWhen(shows, &held, std::chrono::seconds(10));
            if (held)
                return now;
        }
        return now;
    };

    // The list's first tutorial (the list stands at the right of the unit
    // strip), under its title: the tabs stay lit, the rest of the editor is
    // shaded and the step box shows.
    juce::Image shot = clickUntil({970, 60}, [&](const juce::Image& s) {
        return brightness(s, wheels) < brightness(before, wheels) && !Same(s, before, stepBox);
    });
    Korvane::TestSupport::SaveArtefactPng(shot, "screens/product_tutorial_step_1.png");
    ASSERT_LT(brightness(shot, wheels), brightness(before, wheels))
        << "the tour did not start (waited 10 s after each of three clicks for the wheels to darken and the step box)";
    EXPECT_EQ(shot.getPixelAt(tab.x, tab.y), before.getPixelAt(tab.x, tab.y)) << "a tab is shaded";
    EXPECT_FALSE(Same(shot, before, stepBox)) << "no step box";

    // Next (the step box's right button): the macros are lit, the tabs shaded.
    const juce::Image second = clickUntil({1200 - 430 + 358, 360 + 184}, [&](const juce::Image& s) {
        return brightness(s, tab) < brightness(before, tab);
    });
    Korvane::TestSupport::SaveArtefactPng(second, "screens/product_tutorial_step_2.png");
    EXPECT_LT(brightness(second, tab), brightness(before, tab))
        << "the tabs are still lit (waited 10 s after each of three clicks on Next for the tabs to darken)";
    EXPECT_EQ(second.getPixelAt(macros.x, macros.y), before.getPixelAt(macros.x, macros.y)) << "the macros are shaded";

    // Close (the middle button): the editor as it was.
    const juce::Image after = clickUntil({1200 - 430 + 210, 360 + 184}, [&](const juce::Image& s) {
        return s.getPixelAt(wheels.x, wheels.y) == before.getPixelAt(wheels.x, wheels.y);
    });
    EXPECT_EQ(after.getPixelAt(wheels.x, wheels.y), before.getPixelAt(wheels.x, wheels.y))
        << "the shade stayed (waited 10 s after each of three clicks on Close for the wheels to show as before)";
    EXPECT_TRUE(Same(after, before, stepBox)) << "the step box stayed";
}

// The presets page's filter lists, as the console finds them in the open
// editor (a fresh program-data folder: no preset, so no item yet).
// The Presets page's "Stage View" button shows the stage view over the pages;
// its "Close Stage View" button brings the Presets page back.
TEST_F(ProductEditor, TheStageViewOpensFromThePresetsPageAndCloses)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    const juce::Rectangle<int> area = kPageArea;
    const juce::Image presets = ShowPage(6, kSizes[1], Settled(area));
    ASSERT_TRUE(presets.isValid());
    // A click whose view has not shown for ten seconds is made again (each
    // button sits where the other view has none).
    const auto clickAt = [&](juce::Point<int> at, const juce::Image& before) {
        return ClickUntil(
            at, [&](const juce::Image& now) { return !Same(now, before, area); }, area, std::chrono::seconds(10));
    };
    // The button at the foot of the playlists column.
    const juce::Image stage = clickAt({1068, 102 + 453}, presets);
    ASSERT_TRUE(stage.isValid()) << "no stage view (waited " << Seconds(kWaitLimit) << " for the page area to change)";
    EXPECT_GT(Colours(stage, area), 12u);
    Korvane::TestSupport::SaveArtefactPng(stage, "screens/qv-37-100-stage.png");
    const juce::Image back = clickAt({1078, 102 + 446}, stage);
    ASSERT_TRUE(back.isValid()) << "the stage view stays (waited " << Seconds(kWaitLimit)
                                << " for the page area to change)";
    // The Presets page again, left of its playlists column (the pointer
    // rests on that column's button).
    EXPECT_TRUE(Same(back, presets, {0, 102, 936, 478}));
}

// The Presets page's tags: "Edit" lists every tag with its show-in-menu
// switch and turns into "Done"; "Done" gives the menu's tags back.
TEST_F(ProductEditor, TheTagsEditButtonShowsEveryTagWithItsMenuSwitch)
{
    juce::Image page;
    ASSERT_NO_FATAL_FAILURE(OpenOnPage(6, page));
    const juce::Rectangle<int> tags{12, 102 + 356, 216, 112};
    const juce::Rectangle<int> button{176, 102 + 333, 52, 20};
    const juce::Rectangle<int> both = tags.getUnion(button);
    // The menu's tags are listed once the instance's first scan has written them.
    bool listed = false;
    ShotWhen([&](const juce::Image& now) { return Colours(now, tags) > 3; }, &listed);
    ASSERT_TRUE(listed) << "no tag in the list";
    const juce::Image menu = Settled(both);
    const juce::Image editing = ClickUntil(
        button.getCentre(), [&](const juce::Image& now) { return !Same(now, menu, tags) && !Same(now, menu, button); },
        both, kClickAgain);
    ASSERT_TRUE(editing.isValid()) << "the tags list stays as it was (waited " << Seconds(kWaitLimit) << ")";
    Korvane::TestSupport::SaveArtefactPng(editing.getClippedImage(both.expanded(8)), "screens/qv-38-151-tags-edit.png");
    // Each of the seven rows shows its switch near its right end: down the
    // switches' column, seven runs of pixels unlike the rows' ground.
    int switches = 0;
    bool inSwitch = false;
    const int column = tags.getX() + 216 * 86 / 100;
    for (int py = tags.getY(); py < tags.getBottom(); ++py) {
        const bool drawn = editing.getPixelAt(column, py) != editing.getPixelAt(tags.getX() + 216 * 97 / 100, py);
        if (drawn && !inSwitch)
            ++switches;
        inSwitch = drawn;
    }
    EXPECT_EQ(switches, 7);
    const juce::Image back = ClickUntil(
        button.getCentre(), [&](const juce::Image& now) { return Same(now, menu, tags); }, both, kClickAgain);
    EXPECT_TRUE(back.isValid()) << "\"Done\" leaves the edit list";
}

TEST_F(ProductEditor, TheConsoleFindsTheFilterListsOfThePresetsPage)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    const std::pair<const char*, const char*> cases[] = {
        {"click smartfilled \"List Types Filter\" 0", "Error: Component doesn't exists "},
        {"click smartfilledchild \"List Packs Filter\" 0", "Error: Component not found"},
        {"click smartfilled \"List Types Filter\" x", "Error: Wrong indexx"},
        {"click smartfilledchild \"List Types Filter\" x", "Error: Wrong index x"},
        // The row of active filters and a tab are no filter lists.
        {"click smartfilled \"Active Filters\" 0", "Error: Component Active Filters doesn't exists"},
        {"click smartfilled \"Tab Browser\" 0", "Error: Component Tab Browser doesn't exists"},
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ(Ask(line), reply) << line;
}

// The Unit page's "New backup" opens the shared text input popup on a
// proposed name, over the page.
TEST_F(ProductEditor, TheUnitPagesNewBackupAsksForTheBackupsName)
{
    constexpr int kHardwarePage = 7;
    juce::Image page;
    ASSERT_NO_FATAL_FAILURE(OpenOnPage(kHardwarePage, page));
    // The popup sits in the middle of the editor.
    const juce::Rectangle<int> popup{1200 / 2 - 200, 800 / 2 - 90, 400, 180};
    const juce::Point<int> button{12 + 142, kPageArea.getY() + 392 + 15};
    // The name field, under the title, has the keyboard focus and its caret
    // blinks: the popup is settled where its buttons are.
    juce::Image shown;
    ASSERT_NO_FATAL_FAILURE(OpenPopup(button, popup, page, popup.withTrimmedTop(100), shown));
    Korvane::TestSupport::SaveArtefactPng(shown, "screens/qv-37-100-hardware-new-backup.png");
    for (const std::string& line : LogLines("no TextInputPopup"))
        ADD_FAILURE() << line;
}

// The Unit page's "Reload factory content" asks before it erases anything:
// the shared message popup over the editor; "No" closes it.
TEST_F(ProductEditor, TheUnitPagesFactoryReloadAsksFirst)
{
    constexpr int kHardwarePage = 7;
    juce::Image page;
    ASSERT_NO_FATAL_FAILURE(OpenOnPage(kHardwarePage, page));
    const juce::Rectangle<int> popup{1200 / 2 - 200, 800 / 2 - 110, 400, 210};
    const juce::Point<int> reload{908 + 140, kPageArea.getY() + 146 + 15};
    juce::Image shown;
    ASSERT_NO_FATAL_FAILURE(OpenPopup(reload, popup, page, std::nullopt, shown));
    Korvane::TestSupport::SaveArtefactPng(shown, "screens/qv-37-100-hardware-reload-factory.png");
    // "No", the popup's second button: its title goes (the row under the
    // pointer may light up in the list it uncovers). The popup fits its one
    // line of question, 144 high in the middle of the editor.
    const juce::Rectangle<int> title{400 + 16, 400 - 72 + 10, 368, 30};
    const juce::Point<int> no{400 + 275, 400 - 72 + 110};
    const juce::Image closed =
        ClickUntil(no, [&](const juce::Image& now) { return !Same(now, shown, title); }, title, kClickAgain);
    EXPECT_TRUE(closed.isValid()) << "the popup stayed after clicks on No (waited " << Seconds(kWaitLimit) << ")";
}

// Oscillator 1's "Import..." shows while a sample type is chosen and opens
// the file dialog; the sound file chosen there is converted into the unit's
// format in the samples folder's imported folder.
TEST_F(ProductEditor, OscillatorOnesImportConvertsTheChosenSoundFile)
{
    // The dialog starts in the host's working folder, here one of the test's
    // own that holds one sound file.
    const fs::path folder = testhost::MakeTempFolder("producteditor-sounds");
    ASSERT_TRUE(testhost::WriteSineWav((folder / "kick.wav").string(), 44100.0, 22050));
    struct WorkingFolder
    {
        fs::path was = fs::current_path();
        ~WorkingFolder() { fs::current_path(was); }
    } restore;
    fs::current_path(folder);
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    const juce::Rectangle<int> import{524, kPageArea.getY() + 40, 66, 26};
    const juce::Image basic = Settled(kPageArea);
    // "Sample", index 16 of 24.
    ParametersByName()["Osc1 Type"]->setValueNotifyingHost(16.5f / 24.0f);
    const juce::Image sample = ShotWhen([&](const juce::Image& now) { return !Same(basic, now, import); });
    ASSERT_FALSE(Same(basic, sample, import)) << "no Import button with a sample type (waited "
                                               << Seconds(kWaitLimit) << ")";

    std::set<Window> before;
    for (const auto& w : x.TopWindows())
        if (w.mapped)
            before.insert(w.id);
    juce::Rectangle<int> dialog;
    const auto opened = [&] {
        for (const auto& w : x.TopWindows())
            if (w.mapped && w.area.getWidth() > 300 && before.count(w.id) == 0)
                dialog = w.area;
        return !dialog.isEmpty();
    };
    for (int attempt = 0; attempt < 3 && !opened(); ++attempt) {
        ClickAt(import.getCentre());
        PumpUntil(opened, std::chrono::seconds(10));
    }
    ASSERT_FALSE(dialog.isEmpty()) << "no file dialog after clicks on Import";
    testhost::PumpMessages(1500);
    Korvane::TestSupport::SaveArtefactPng(x.ScreenSnapshot(dialog), "screens/qv-37-100-oscillators-import-dialog.png");
    // The folder's one file, the first row of the dialog's list, chosen with
    // a double-click.
    const auto origin = x.ToScreen(window->GetWindow(), 0, 0);
    const juce::Point<int> firstRow{dialog.getX() - origin.x + kDialogFirstRow.x,
                                    dialog.getY() - origin.y + kDialogFirstRow.y};
    x.MoveTo(x.ToScreen(window->GetWindow(), firstRow.x, firstRow.y));
    testhost::PumpMessages(100);
    x.DoubleClick();
    const fs::path converted = fs::path(testhost::UseTempProgramData()) / "Korvane" / "Samples" / "Quirvel V" /
                               "User" / "Samples" / "Imported" / "USR kick.raw12b";
    EXPECT_TRUE(PumpUntil([&] { return fs::exists(converted); })) << "waited " << Seconds(kWaitLimit) << " for "
                                                                     << converted;
    // The converted file becomes oscillator 1's sample: the sample view's
    // memory reads it (half a second at 32 kHz), and no failure pops up over
    // the editor, whose middle stays as it was before the import.
    const std::regex held(R"(\[MultiSampleMemory\] Osc1 Sample Memory: slot 1 holds (\d+) frames at 32000 Hz of .*USR kick\.raw12b)");
    std::smatch frames;
    std::string line;
    EXPECT_TRUE(PumpUntil([&] {
        for (const std::string& l : LogLines("[MultiSampleMemory] Osc1 Sample Memory: slot 1 holds"))
            if (std::regex_search(l, frames, held)) {
                line = l;
                return true;
            }
        return false;
    })) << "waited " << Seconds(kWaitLimit) << " for the sample view's memory to hold the imported sample";
    if (!line.empty()) {
        EXPECT_NEAR(std::stod(frames[1].str()), 16000.0, 400.0) << line;
    }
    const juce::Rectangle<int> middle{400, 330, 400, 150};
    Settled(middle);
    // The sample view draws the waveform, normalised to its peak: a light
    // curve over most of the view's height.
    const juce::Rectangle<int> view = kOsc1View;
    const auto curveRows = [&](const juce::Image& image) {
        int rows = 0;
        for (int py = view.getY(); py < view.getBottom(); ++py)
            for (int px = view.getX(); px < view.getRight(); ++px)
                if (image.getPixelAt(px, py).getPerceivedBrightness() > 0.6f) {
                    ++rows;
                    break;
                }
        return rows;
    };
    bool drawn = false;
    const juce::Image imported =
        ShotWhen([&](const juce::Image& now) { return curveRows(now) >= view.getHeight() * 6 / 10; }, &drawn);
    Korvane::TestSupport::SaveArtefactPng(imported, "screens/qv-37-100-oscillators-imported.png");
    EXPECT_TRUE(drawn) << "the sample view draws " << curveRows(imported) << " rows of its " << view.getHeight()
                       << " (waited " << Seconds(kWaitLimit) << ")";
    EXPECT_LT(curveRows(sample), 10) << "the sample view drew a curve before the import";
    EXPECT_TRUE(Same(imported, sample, middle)) << "a popup over the editor after the import";
    // Half a second at 32 kHz, twelve bits a sample.
    std::error_code ec;
    EXPECT_NEAR(static_cast<double>(fs::file_size(converted, ec)), 16000 * 1.5, 600.0);
    // Decoded as the engine decodes it, the sample has the level of the
    // sound file (a sine of peak 0.5).
    std::ifstream in(converted, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<int16_t> decoded(Korvane::Quirvel::SampleCountFor12BitFile(bytes.size()));
    Korvane::Quirvel::Decode12BitSamples(bytes.data(), bytes.size(), decoded.data(), decoded.size());
    ASSERT_FALSE(decoded.empty());
    double sum = 0.0;
    for (const int16_t s : decoded)
        sum += (s / 32768.0) * (s / 32768.0);
    EXPECT_NEAR(10.0 * std::log10(sum / static_cast<double>(decoded.size())), 20.0 * std::log10(0.5 / std::sqrt(2.0)),
                0.5);

    // Dragged sideways, the sample view moves the sample's start (the
    // oscillator's first option): 80 pixels to the right over the whole
    // sample, 80 / 600 of its range.
    juce::AudioProcessorParameter* start = ParametersByName()["Osc1 Param1"];
    ASSERT_NE(start, nullptr);
    const float startBefore = start->getValue();
    Drag({view.getX() + 10, view.getCentreY()}, {view.getX() + 90, view.getCentreY()});
    EXPECT_TRUE(PumpUntil([&] { return start->getValue() > startBefore + 0.1f; }))
        << "the drag moved the start from " << startBefore << " to " << start->getValue();
    EXPECT_LT(start->getValue(), startBefore + 0.2f);
}

// Dragged upwards, the wavetable view moves the wavetable's position (the
// oscillator's first option): 70 pixels, 70 / 600 of its range.
TEST_F(ProductEditor, OscillatorOnesWavetableViewDraggedUpMovesThePosition)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    const juce::Rectangle<int> view = kOsc1View;
    const juce::Image basic = Settled(kPageArea);
    // "Wavetable", index 15 of 24.
    ParametersByName()["Osc1 Type"]->setValueNotifyingHost(15.5f / 24.0f);
    // The page shows the type (its menu's text, the view in place of the
    // options it hides).
    ShotWhen([&](const juce::Image& now) { return !Same(basic, now, kPageArea); });
    testhost::PumpMessages(300);
    juce::AudioProcessorParameter* position = ParametersByName()["Osc1 Param1"];
    ASSERT_NE(position, nullptr);
    const float before = position->getValue();
    Drag({view.getCentreX(), view.getY() + 90}, {view.getCentreX(), view.getY() + 20});
    EXPECT_TRUE(PumpUntil([&] { return position->getValue() > before + 0.08f; }))
        << "the drag moved the position from " << before << " to " << position->getValue();
    EXPECT_LT(position->getValue(), before + 0.2f);
}

// The Settings page's "Firmware update..." opens the firmware panel's popup
// over the page; in a plug-in host the panel says where updates run.
TEST_F(ProductEditor, TheSettingsPagesFirmwareButtonOpensTheFirmwarePopup)
{
    constexpr int kSettingsPage = 5;
    juce::Image page;
    ASSERT_NO_FATAL_FAILURE(OpenOnPage(kSettingsPage, page));
    // The popup comes up in the middle of the page.
    const juce::Rectangle<int> popup{200, kPageArea.getY() + 180, 800, 110};
    const juce::Point<int> button{420 + 105, kPageArea.getY() + 406 + 13};
    juce::Image shown;
    ASSERT_NO_FATAL_FAILURE(OpenPopup(button, popup, page, std::nullopt, shown));
    const juce::Image open = x.Snapshot(window->GetWindow(), 1200, 800);
    Korvane::TestSupport::SaveArtefactPng(open, "screens/qv-37-100-settings-firmware-popup.png");
    // No update runs: the panel's progress bar is an empty track in the
    // popup's dark colours, not a light block whatever look the host's
    // toolkit has (a row of the popup is never mostly light).
    int lightest = 0;
    for (int py = popup.getY(); py < popup.getBottom(); ++py) {
        int light = 0;
        for (int px = popup.getX() + 20; px < popup.getRight() - 20; ++px)
            light += open.getPixelAt(px, py).getPerceivedBrightness() > 0.7f ? 1 : 0;
        lightest = std::max(lightest, light);
    }
    EXPECT_LT(lightest, 200) << "a light band across the popup";
}

// The MIDI-learn configurations in the editor: the toolbar's MIDI button and
// the current configuration's name beside it, the Settings page's controller
// choice and its list of assignments under its header, none of them missing
// a part the build looks for.
TEST_F(ProductEditor, TheToolbarsMidiMenuAndTheSettingsPagesAssignmentsAreShown)
{
    constexpr int kSettingsPage = 5;
    juce::Image page;
    ASSERT_NO_FATAL_FAILURE(OpenOnPage(kSettingsPage, page));
    const juce::Rectangle<int> button{872, 7, 50, 22};
    const juce::Rectangle<int> name{928, 7, 180, 22};
    const juce::Rectangle<int> controller{480, kPageArea.getY() + 122, 316, 22};
    const juce::Rectangle<int> header{414, kPageArea.getY() + 174, 382, 20};
    const std::pair<const char*, juce::Rectangle<int>> shown[] = {
        {"the MIDI button", button}, {"the configuration's name", name},
        {"the controller choice", controller}, {"the assignments' header", header}};
    for (const auto& [what, area] : shown)
        EXPECT_GT(Colours(page, area), 2u) << what << " shows no text over " << Text(area);
    Korvane::TestSupport::SaveArtefactPng(page, "screens/qv-37-100-settings-midi.png");
    // The assignments' first row (the factory configuration's mod wheel) is
    // written in the page's type: its CC and parameter name are no taller
    // than the label "Controller" (the name's "_" reaches 2 pixels lower).
    // Its range is written at half the row height, taller than the cells
    // beside it and never taller than that font. A text's height: the lines
    // of the area with a pixel well brighter than the area's most common
    // colour.
    const auto textHeight = [&](const juce::Rectangle<int>& area) {
        const auto brightness = [](juce::Colour c) { return std::max({c.getRed(), c.getGreen(), c.getBlue()}); };
        const int background = brightness(CommonColour(page, area));
        int top = -1;
        int bottom = -1;
        for (int py = area.getY(); py < area.getBottom(); ++py)
            for (int px = area.getX(); px < area.getRight(); ++px)
                if (brightness(page.getPixelAt(px, py)) > background + 40) {
                    top = top < 0 ? py : top;
                    bottom = py;
                }
        return top < 0 ? 0 : bottom - top + 1;
    };
    const int labelHeight = textHeight({414, kPageArea.getY() + 122, 64, 22});
    ASSERT_GT(labelHeight, 0) << "no label \"Controller\"";
    const int rowY = kPageArea.getY() + 194;
    const juce::Rectangle<int> cc{455, rowY, 56, 21};
    const std::pair<const char*, juce::Rectangle<int>> cells[] = {
        {"the CC", cc}, {"the parameter's name", {511, rowY, 131, 21}}};
    for (const auto& [what, area] : cells) {
        const int height = textHeight(area);
        EXPECT_GT(height, 0) << what << " shows no text over " << Text(area);
        EXPECT_LE(height, labelHeight + 2) << what << " is written taller than the page's labels (" << labelHeight
                                           << " pixels) over " << Text(area);
    }
    // The list's row height at this size (its "row-height").
    constexpr int kRowHeight = 22;
    const juce::Rectangle<int> minimum{642, rowY, 60, 21};
    const int rangeHeight = textHeight(minimum);
    EXPECT_GT(rangeHeight, textHeight(cc)) << "the minimum is written in the row's type over " << Text(minimum);
    EXPECT_LE(rangeHeight, kRowHeight / 2) << "the minimum is written taller than half the row over " << Text(minimum);
    // Without a connected controller the generic one is chosen.
    const std::string controllerName = Ask("get \"MidiControllerName\"");
    EXPECT_NE(controllerName.find("Generic MIDI Controller"), std::string::npos) << controllerName;
    for (const std::string& line : LogLines("KorvaneToolbarMidiConfig"))
        ADD_FAILURE() << line;
}

// The toolbar's MIDI button opens the configuration menu; its first item
// opens the save dialog on the current configuration's name, and a name typed
// there and confirmed with Return is saved into the user's MIDI preference
// file and shown beside the button.
TEST_F(ProductEditor, TheMidiMenuSavesTheConfigurationUnderATypedName)
{
    constexpr int kSettingsPage = 5;
    constexpr const char* kSaved = "My Knobs";
    juce::Image page;
    ASSERT_NO_FATAL_FAILURE(OpenOnPage(kSettingsPage, page));
    const auto menus = [&] { return OpenMenus(); };
    const std::size_t before = menus();
    ClickAt({897, 18});
    ASSERT_TRUE(PumpUntil([&] { return menus() > before; })) << "no menu under the MIDI button";
    const auto origin = x.ToScreen(window->GetWindow(), 0, 0);
    Korvane::TestSupport::SaveArtefactPng(x.ScreenSnapshot({origin.x, origin.y, 1200, 800}),
                                          "screens/qv-37-100-midi-menu.png");
    // The first item that can be chosen: "Save Current Config As... ".
    ASSERT_TRUE(x.PressKey("Down", nullptr));
    testhost::PumpMessages(100);
    ASSERT_TRUE(x.PressKey("Return", nullptr));
    const juce::Rectangle<int> dialog{1200 / 2 - 200, 800 / 2 - 90, 400, 180};
    ASSERT_TRUE(PumpUntil([&] { return !Same(Shot(), page, dialog); })) << "no save dialog";
    // The dialog's editor takes the keyboard and selects its text half a
    // second after it opens; the typed name replaces it.
    const juce::Image dialogShown = Settled(dialog);
    Korvane::TestSupport::SaveArtefactPng(dialogShown, "screens/qv-37-100-midi-save-dialog.png");
    ASSERT_TRUE(x.TypeText(kSaved));
    testhost::PumpMessages(100);
    ASSERT_TRUE(x.PressKey("Return", nullptr));
    const fs::path data = testhost::UseTempProgramData();
    const auto savedFile = [&] {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(data, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->path().filename() == "plugin.prefmidi.xml" &&
                ReadText(it->path()).find(std::string("name=\"") + kSaved + "\"") != std::string::npos)
                return it->path();
        return fs::path();
    };
    ASSERT_TRUE(PumpUntil([&] { return !savedFile().empty(); }))
        << "no user MIDI preference file under " << data << " holds the configuration " << kSaved;
    const juce::Rectangle<int> name{928, 7, 180, 22};
    EXPECT_TRUE(PumpUntil([&] { return !Same(Shot(), page, name); })) << "the name beside the button stayed";
    EXPECT_TRUE(Same(Settled(dialog), page, dialog)) << "the save dialog stayed open";
    Korvane::TestSupport::SaveArtefactPng(Shot(), "screens/qv-37-100-midi-saved.png");
    std::error_code ec;
    fs::remove(savedFile(), ec);
}

// The Settings page's controller choice offers every controller of the
// bundle's controllers file, each once: the k-th item of its menu, chosen
// with the keyboard, becomes the instance's controller (the name its state
// keeps). A state written with a chosen controller and set again is given
// back as it was written.
// The Presets page opened for the first time lights "All Sounds", the page
// it shows, and leaves "Liked" unlit.
TEST_F(ProductEditor, ThePresetsPageFirstOpensWithAllSoundsLit)
{
    constexpr int kPresetsPage = 6;
    juce::Image page;
    ASSERT_NO_FATAL_FAILURE(OpenOnPage(kPresetsPage, page));
    const uint32_t accent = AccentOf("qv-37");
    ASSERT_NE(accent, 0u) << "no C_ACCENT_DARK in the skin qv-37";
    // Inside each button's face, clear of its rounded corners and its text.
    const juce::Point<int> all{452 + 8, kPageArea.getY() + 28 + 4};
    const juce::Point<int> liked{556 + 8, kPageArea.getY() + 28 + 4};
    bool lit = false;
    const juce::Image shown =
        ShotWhen([&](const juce::Image& now) { return now.getPixelAt(all.x, all.y).getARGB() == accent; }, &lit);
    Korvane::TestSupport::SaveArtefactPng(shown, "screens/qv-37-100-presets-first-open.png");
    EXPECT_TRUE(lit) << "\"All Sounds\" was not lit within " << Seconds(kWaitLimit);
    EXPECT_NE(shown.getPixelAt(liked.x, liked.y).getARGB(), accent) << "\"Liked\" is lit too";
}

// A menu of a page opens under the name a musician reads: the popup of the
// first LFO's wave, for the reviewers' picture.
TEST_F(ProductEditor, TheLfoWaveMenuOpensOverThePage)
{
    constexpr int kModulationPage = 2;
    juce::Image page;
    ASSERT_NO_FATAL_FAILURE(OpenOnPage(kModulationPage, page));
    const juce::Rectangle<int> menuButton{10, kPageArea.getY() + 44, 132, 22};
    const std::size_t before = OpenMenus();
    ClickAt(menuButton.getCentre());
    ASSERT_TRUE(PumpUntil([&] { return OpenMenus() > before; })) << "no menu under the LFO 1 wave";
    testhost::PumpMessages(300);
    const auto origin = x.ToScreen(window->GetWindow(), 0, 0);
    Korvane::TestSupport::SaveArtefactPng(x.ScreenSnapshot({origin.x, origin.y, 600, 600}),
                                          "screens/qv-37-100-lfo1-wave-menu.png");
    ASSERT_TRUE(x.PressKey("Escape", nullptr));
    EXPECT_TRUE(PumpUntil([&] { return OpenMenus() == before; })) << "the menu stayed open";
}

TEST_F(ProductEditor, TheSettingsPagesControllerChoiceOffersAndPicksEachControllerOfTheControllersFile)
{
    constexpr int kSettingsPage = 5;
    juce::Image page;
    ASSERT_NO_FATAL_FAILURE(OpenOnPage(kSettingsPage, page));
    std::set<std::string> expected;
    const auto file = juce::XmlDocument::parse(juce::File(
        (fs::path(bundle) / "Contents" / "Resources" / "controllers" / "controllers.prefmidi.xml").string()));
    ASSERT_NE(file, nullptr);
    for (const juce::XmlElement* c : file->getChildWithTagNameIterator("controller"))
        expected.insert(c->getStringAttribute("name").toStdString());
    ASSERT_GE(expected.size(), 2u);
    const auto chosen = [&] {
        const std::string reply = Ask("get \"MidiControllerName\"");
        const std::size_t colon = reply.find(": ");
        if (colon == std::string::npos)
            return reply;
        const std::string rest = reply.substr(colon + 2);
        return rest.substr(0, std::min(rest.find('\0'), rest.find('\n')));
    };
    const auto menus = [&] { return OpenMenus(); };
    const juce::Rectangle<int> choice{480, kPageArea.getY() + 122, 316, 22};
    const juce::Rectangle<int> configName{928, 7, 180, 22};
    // The factory configuration a controller comes with.
    const auto family = [](const std::string& name) {
        for (const char* f : {"Pocklet 3", "Tastrel"})
            if (name.find(f) != std::string::npos)
                return std::string(f);
        return std::string("Generic");
    };
    std::vector<juce::Image> labels;
    std::vector<std::string> picked;
    for (std::size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(k);
        const std::size_t before = menus();
        ClickAt(choice.getCentre());
        ASSERT_TRUE(PumpUntil([&] { return menus() > before; })) << "no menu under the controller choice";
        if (k == 0) {
            testhost::PumpMessages(300);
            const auto origin = x.ToScreen(window->GetWindow(), 0, 0);
            Korvane::TestSupport::SaveArtefactPng(x.ScreenSnapshot({origin.x, origin.y, 1200, 800}),
                                                  "screens/qv-37-100-settings-controller-menu.png");
        }
        for (std::size_t down = 0; down <= k; ++down) {
            ASSERT_TRUE(x.PressKey("Down", nullptr));
            testhost::PumpMessages(100);
        }
        ASSERT_TRUE(x.PressKey("Return", nullptr));
        ASSERT_TRUE(PumpUntil([&] { return menus() == before; })) << "the menu stayed open";
        std::string name;
        EXPECT_TRUE(PumpUntil([&] {
            name = chosen();
            return expected.count(name) == 1 && std::find(picked.begin(), picked.end(), name) == picked.end();
        })) << "item " << k << " chose \"" << name << "\"";
        picked.push_back(name);
        // The toolbar shows the configuration of the controller chosen: the
        // same name as for the first item exactly when the family is the
        // same.
        const juce::Image shown = Settled(kPageArea);
        labels.push_back(shown.getClippedImage(configName).createCopy());
        EXPECT_EQ(Same(labels.front(), labels.back(), labels.back().getBounds()),
                  family(name) == family(picked.front()))
            << name << " after " << picked.front();
    }
    EXPECT_EQ(std::set<std::string>(picked.begin(), picked.end()), expected);
    ASSERT_NE(picked.back(), "Generic MIDI Controller");
    Korvane::TestSupport::SaveArtefactPng(Settled(kPageArea), "screens/qv-37-100-settings-controller-chosen.png");

    // The state keeps the chosen controller, and setting it leaves the
    // values and mapping it restored as they were.
    std::mt19937 random(138);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (auto* p : instance->getParameters())
        if (p->isAutomatable())
            p->setValue(unit(random));
    const auto state = testhost::GetJuceState(*instance);
    instance->setStateInformation(state.data(), static_cast<int>(state.size()));
    EXPECT_EQ(testhost::GetJuceState(*instance), state) << "the state set is not the state written";
    EXPECT_EQ(chosen(), picked.back());
}

// With the Tastrel Essential mk3 chosen as the instance's controller, a
// control change that the current MIDI configuration assigns moves its
// parameter, and the keyboard integration's status text (the parameter's
// name and value) shows on the editor's status line beside the keyboard
// heading, then goes away when the keyboard's display goes back.
TEST_F(ProductEditor, AControlOfTheChosenKeyboardShowsItsParameterOnTheStatusLine)
{
    constexpr int kSettingsPage = 5;
    juce::Image page;
    ASSERT_NO_FATAL_FAILURE(OpenOnPage(kSettingsPage, page));
    const auto chosen = [&] {
        const std::string reply = Ask("get \"MidiControllerName\"");
        const std::size_t colon = reply.find(": ");
        if (colon == std::string::npos)
            return reply;
        const std::string rest = reply.substr(colon + 2);
        return rest.substr(0, std::min(rest.find('\0'), rest.find('\n')));
    };
    const juce::Rectangle<int> choice{480, kPageArea.getY() + 122, 316, 22};
    const std::string keyboard = "Tastrel Essential mk3";
    for (int k = 0; k < 8 && chosen() != keyboard; ++k) {
        const std::size_t before = OpenMenus();
        ClickAt(choice.getCentre());
        ASSERT_TRUE(PumpUntil([&] { return OpenMenus() > before; })) << "no menu under the controller choice";
        for (int down = 0; down <= k; ++down) {
            ASSERT_TRUE(x.PressKey("Down", nullptr));
            testhost::PumpMessages(100);
        }
        ASSERT_TRUE(x.PressKey("Return", nullptr));
        ASSERT_TRUE(PumpUntil([&] { return OpenMenus() == before; })) << "the menu stayed open";
        PumpUntil([&] { return chosen() != ""; });
    }
    ASSERT_EQ(chosen(), keyboard);

    // The status line, empty before any control moves.
    const juce::Rectangle<int> status{330, 586, 474, 18};
    const juce::Image quiet = Shot();
    int value = 20;
    juce::Image shown;
    const bool appeared = PumpUntil([&] {
        // The resonance's control (71 in the factory configuration), as a
        // host hands it over.
        juce::AudioBuffer<float> audio(std::max(instance->getTotalNumInputChannels(),
                                                instance->getTotalNumOutputChannels()), 256);
        audio.clear();
        juce::MidiBuffer midi;
        value = value == 20 ? 100 : 20;
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 71, value), 0);
        instance->processBlock(audio, midi);
        testhost::PumpMessages(60);
        shown = Shot();
        return shown.isValid() && !Same(quiet, shown, status);
    });
    ASSERT_TRUE(appeared) << "the status line stayed empty (waited " << Seconds(kWaitLimit) << ")";
    Korvane::TestSupport::SaveArtefactPng(shown, "screens/qv-37-100-keyboard-status-line.png");
    Korvane::TestSupport::SaveArtefactPng(shown.getClippedImage(status).createCopy(),
                                          "screens/qv-37-100-keyboard-status-line-text.png");
    // Two seconds after the last move the keyboard goes back, and the line
    // is cleared.
    EXPECT_TRUE(PumpUntil([&] { return Same(quiet, Shot(), status); })) << "the status line was not cleared";
}

TEST_F(ProductEditor, OpensAndClosesThreeTimes)
{
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_NO_FATAL_FAILURE(Open());
        const Size* size = nullptr;
        for (const Size& s : kSizes)
            if (s.w == window->GetEditor()->getWidth())
                size = &s;
        ASSERT_NE(size, nullptr) << window->GetEditor()->getWidth();
        const juce::Image image = Settled(Scaled(kPageArea, *size));
        ASSERT_TRUE(image.isValid());
        EXPECT_GT(Colours(image, Scaled(kPageArea, *size)), 12u);
        window.reset();
        testhost::PumpMessages(200);
    }
}

// The host destroys its window, and the window the editor's frames draw
// into with it, between two frames: the editor goes on asking for frames
// (a knob follows the host's automation), which meet a window that is gone,
// and the host's close of the editor returns.
TEST_F(ProductEditor, AnEditorWhoseWindowTheHostDestroyedBetweenTwoFramesCloses)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    std::map<std::string, juce::AudioProcessorParameter*> byName = ParametersByName();
    ASSERT_EQ(byName.count("Osc1 Volume"), 1u);
    testhost::OpenGLWindow frames(window->GetWindow());
    ASSERT_TRUE(frames.Found()) << "no window of the editor's OpenGL context";
    // A frame has reached the window once a colour painted over it is gone.
    constexpr uint32_t kPainted = 0x12ab34;
    frames.PaintOver(kPainted);
    frames.AskToRedraw();
    ASSERT_TRUE(PumpUntil([&] { return frames.At(4, 4) != kPainted; })) << "no frame reached the window";

    {
        const testhost::XErrorsAbout errors(frames.Id());
        frames.Destroy();
        // The editor meets the gone window: its frames, and the toolkit's
        // steps around them, name it to the server.
        const auto end = Clock::now() + kWaitLimit;
        float volume = 0.1f;
        while (errors.Errors() == 0 && Clock::now() < end) {
            byName["Osc1 Volume"]->setValueNotifyingHost(volume);
            volume = volume < 0.5f ? 0.9f : 0.1f;
            testhost::PumpMessages(30);
        }
        EXPECT_GT(errors.Errors(), 0) << "the editor never met its gone window (waited " << Seconds(kWaitLimit)
                                      << ")";
    }
    // The close returns (a hang here is the fault).
    window.reset();
    testhost::PumpMessages(100);
}

// The output meters read their levels from their own timers while a note
// plays, through the editor built again at the other sizes; the instance
// then goes while the plug-in's message thread runs on, three times over: no
// meter reads a parameter its controller no longer has (the host would end).
TEST_F(ProductEditor, TheOutputMetersGoWithTheirInstance)
{
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        if (instance == nullptr) {
            std::string error;
            instance = host.Create(bundle, 48000.0, 256, error);
            ASSERT_NE(instance, nullptr) << error;
        }
        ASSERT_NO_FATAL_FAILURE(Open());
        ASSERT_NO_FATAL_FAILURE(OpenConsole());
        ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
        ShowPage(4, kSizes[1], Settled(kPageArea));
        testhost::RenderJuce(*instance, 4800, 256, {{0, true, 60, 0.9f}});
        for (const Size& size : {kSizes[0], kSizes[3], kSizes[1]}) {
            ASSERT_NO_FATAL_FAILURE(SelectSize(size));
            testhost::RenderJuce(*instance, 4800, 256);
            testhost::PumpMessages(200);
        }
        window.reset();
        testhost::PumpMessages(100);
        instance.reset();
        testhost::PumpMessages(300);
    }
    for (const std::string& line : LogLines("paraminterface is null"))
        ADD_FAILURE() << line;
}

// Notes played reach the effects page's oscilloscope: the editor holds the
// frequency the engine reports for oscillator 1 (halved while above 220 Hz,
// so that the trace shows a few periods: A4 gives 220 Hz, E4 164.8 Hz), and
// the trace moves off its centre line.
TEST_F(ProductEditor, NotesPlayedGiveTheOscilloscopeTheirFrequencyAndTrace)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    const juce::Rectangle<int> scope{700, 102 + 282, 488, 184};
    const juce::Image quiet = ShowPage(4, kSizes[1], Settled(kPageArea));
    const auto frequency = [&] {
        // "OscopeFreqOSC1: " then the float's four bytes.
        const std::string reply = Ask("get OscopeFreqOSC1");
        const std::size_t at = reply.find(": ");
        float f = 0.0f;
        if (at != std::string::npos && reply.size() >= at + 2 + sizeof f)
            std::memcpy(&f, reply.data() + at + 2, sizeof f);
        return f;
    };
    const struct {
        int note;
        float hz;
    } notes[] = {{69, 220.0f}, {64, 164.81f}};
    int previous = -1;
    for (const auto& n : notes) {
        SCOPED_TRACE(n.note);
        std::vector<testhost::NoteEvent> events = {{0, true, n.note, 0.9f}};
        if (previous != -1)
            events.insert(events.begin(), {0, false, previous, 0.0f});
        previous = n.note;
        testhost::RenderJuce(*instance, 256, 256, events);
        float f = 0.0f;
        juce::Image playing;
        // The note plays on while the console and the window are read.
        PumpUntil([&] {
            testhost::RenderJuce(*instance, 4800, 256);
            testhost::PumpMessages(100);
            f = frequency();
            playing = x.Snapshot(window->GetWindow(), 1200, 800);
            return std::abs(f - n.hz) <= 1.0f && playing.isValid() && !Same(quiet, playing, scope);
        });
        EXPECT_NEAR(f, n.hz, 1.0f) << "the editor did not get the note's frequency (waited " << Seconds(kWaitLimit)
                                   << " for the console's \"get OscopeFreqOSC1\")";
        ASSERT_TRUE(playing.isValid());
        EXPECT_FALSE(Same(quiet, playing, scope)) << "the oscilloscope did not move (waited " << Seconds(kWaitLimit)
                                                  << ")";
        if (n.note == 69)
            Korvane::TestSupport::SaveArtefactPng(playing, "screens/qv-37-100-effects-playing.png");
    }
}

// A key of the on-screen keyboard held with the pointer lights and sounds,
// and falls dark and silent once let go.
TEST_F(ProductEditor, AKeyOfTheOnScreenKeyboardHeldLightsAndSounds)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    // The lowest C at 100 %, low on its white key, below the black keys.
    const juce::Point<int> key{124 + 10, 622 + 130};
    const juce::Rectangle<int> spot = juce::Rectangle<int>(6, 6).withCentre(key);
    const juce::Image up = Settled(spot);
    const auto level = [&] {
        const testhost::Channels out = testhost::RenderJuce(*instance, 9600, 256);
        return testhost::Peak(out, 4800);
    };
    const float quiet = level();
    x.MoveTo(x.ToScreen(window->GetWindow(), key.x, key.y));
    testhost::PumpMessages(100);
    x.Button(true);
    x.WakeWindowsAt(window->GetWindow(), key);
    PumpUntil([&] { const juce::Image now = Shot(); return now.isValid() && !Same(up, now, spot); }, kWaitLimit, key);
    const juce::Image down = Settled(spot);
    const float held = level();
    x.Button(false);
    x.WakeWindowsAt(window->GetWindow(), key);
    testhost::PumpMessages(200);
    PumpUntil([&] { const juce::Image now = Shot(); return now.isValid() && Same(up, now, spot); }, kWaitLimit, key);
    const juce::Image released = Settled(spot);
    EXPECT_FALSE(Same(up, down, spot)) << "the key did not light (waited " << Seconds(kWaitLimit) << ")";
    EXPECT_TRUE(Same(up, released, spot)) << "the key stayed lit (waited " << Seconds(kWaitLimit) << ")";
    EXPECT_GT(held, quiet + 1e-3f) << "the key did not sound";
}

// A knob dragged with the pointer writes its parameter in one gesture: the
// host hears one begin, values that rise, and one end.
TEST_F(ProductEditor, AKnobDraggedWithThePointerWritesItsParameterInOneGesture)
{
    struct Journal : juce::AudioProcessorParameter::Listener {
        void parameterValueChanged(int, float v) override { values.push_back(v); }
        void parameterGestureChanged(int, bool starting) override { (starting ? begins : ends) += 1; }
        std::vector<float> values;
        int begins = 0;
        int ends = 0;
    } journal;
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    juce::AudioProcessorParameter* volume = nullptr;
    for (auto* p : instance->getParameters())
        if (p->getName(100) == "Osc2 Volume")
            volume = p;
    ASSERT_NE(volume, nullptr);
    volume->addListener(&journal);
    // Oscillator 2's volume knob at 100 %, dragged upwards from its middle.
    const juce::Point<int> middle{608 + 11 + 22, 102 + 132 + 22};
    Settled(kPageArea);
    // A press that brought no begin within six seconds is released and
    // made again (its late gesture waited for and forgotten).
    for (int attempt = 0; attempt < 5 && journal.begins == 0; ++attempt) {
        x.MoveTo(x.ToScreen(window->GetWindow(), middle.x, middle.y));
        testhost::PumpMessages(100);
        x.Button(true);
        x.WakeWindowsAt(window->GetWindow(), middle);
        if (!PumpUntil([&] { return journal.begins != 0; }, std::chrono::seconds(6), middle)) {
            x.Button(false);
            testhost::PumpMessages(1000);
            journal = {};
        }
    }
    ASSERT_EQ(journal.begins, 1) << "the press began no edit (waited 6 s for the host to hear a begin, five presses)";
    for (int step = 1; step <= 10; ++step) {
        x.MoveTo(x.ToScreen(window->GetWindow(), middle.x, middle.y - 6 * step));
        x.WakeWindowsAt(window->GetWindow(), middle);
        testhost::PumpMessages(40);
    }
    x.Button(false);
    x.WakeWindowsAt(window->GetWindow(), middle);
    PumpUntil([&] { return journal.ends != 0; }, kWaitLimit, middle);
    volume->removeListener(&journal);
    EXPECT_EQ(journal.begins, 1);
    EXPECT_EQ(journal.ends, 1) << "waited " << Seconds(kWaitLimit) << " for the host to hear the gesture's end";
    ASSERT_FALSE(journal.values.empty());
    EXPECT_GT(journal.values.back(), 0.0f);
    EXPECT_TRUE(std::is_sorted(journal.values.begin(), journal.values.end()));
}

// On every other page, a knob dragged with the pointer writes its parameter
// in one gesture, and the host's automation of that parameter moves the knob.
TEST_F(ProductEditor, OnEachPageAKnobWritesItsParameterInOneGestureAndFollowsTheHost)
{
    struct Journal : juce::AudioProcessorParameter::Listener {
        void parameterValueChanged(int, float v) override { values.push_back(v); }
        void parameterGestureChanged(int, bool starting) override { (starting ? begins : ends) += 1; }
        std::vector<float> values;
        int begins = 0;
        int ends = 0;
    };
    // The page, the parameter as the host names it, the knob's middle at 100 %.
    const struct {
        int page;
        const char* name;
        juce::Point<int> middle;
    } cases[] = {
        {1, "Vcf Resonance", {78 + 33, 102 + 72 + 38}},
        {2, "LFO1 Rate", {10 + 33, 102 + 72 + 38}},
        {3, "Seq Swing", {146 + 33, 102 + 72 + 38}},
        {4, "FX1 Param1", {10 + 33, 102 + 72 + 38}},
        {5, "Gen UnisonSpread", {222 + 33, 102 + 72 + 38}},
    };
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    std::map<std::string, juce::AudioProcessorParameter*> byName = ParametersByName();
    juce::Image shown = Settled(kPageArea);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(byName.count(c.name), 1u);
        juce::AudioProcessorParameter* parameter = byName[c.name];
        parameter->setValueNotifyingHost(0.0f);
        shown = ShowPage(c.page, kSizes[1], shown);
        const juce::Rectangle<int> knob = juce::Rectangle<int>(44, 44).withCentre(c.middle);

        Journal journal;
        parameter->addListener(&journal);
        // A press that brought no begin within six seconds is released and
        // made again (its late gesture waited for and forgotten).
        for (int attempt = 0; attempt < 5 && journal.begins == 0; ++attempt) {
            x.MoveTo(x.ToScreen(window->GetWindow(), c.middle.x, c.middle.y));
            testhost::PumpMessages(100);
            x.Button(true);
            x.WakeWindowsAt(window->GetWindow(), c.middle);
            if (!PumpUntil([&] { return journal.begins != 0; }, std::chrono::seconds(6), c.middle)) {
                x.Button(false);
                testhost::PumpMessages(1000);
                journal.values.clear();
                journal.begins = journal.ends = 0;
            }
        }
        ASSERT_EQ(journal.begins, 1) << "the press began no edit (waited 6 s for the host to hear a begin, five presses)";
        for (int step = 1; step <= 10; ++step) {
            x.MoveTo(x.ToScreen(window->GetWindow(), c.middle.x, c.middle.y - 6 * step));
            x.WakeWindowsAt(window->GetWindow(), c.middle);
            testhost::PumpMessages(40);
        }
        x.Button(false);
        x.WakeWindowsAt(window->GetWindow(), c.middle);
        PumpUntil([&] { return journal.ends != 0; }, kWaitLimit, c.middle);
        parameter->removeListener(&journal);
        EXPECT_EQ(journal.begins, 1);
        EXPECT_EQ(journal.ends, 1) << "waited " << Seconds(kWaitLimit) << " for the host to hear the gesture's end";
        ASSERT_FALSE(journal.values.empty());
        EXPECT_GT(journal.values.back(), 0.0f);
        EXPECT_TRUE(std::is_sorted(journal.values.begin(), journal.values.end()));

        // The host takes it back to its lowest value, then to its highest.
        parameter->setValueNotifyingHost(0.0f);
        const juce::Image low = Settled(kPageArea);
        parameter->setValueNotifyingHost(1.0f);
        ShotWhen([&](const juce::Image& now) { return !Same(low, now, knob); });
        const juce::Image high = Settled(kPageArea);
        EXPECT_FALSE(Same(low, high, knob)) << "the knob did not follow its automation (waited " << Seconds(kWaitLimit)
                                            << ")";
        shown = high;
    }
}

// Each LFO's rate type and its free/sync switch and sync filter on the
// modulation page follow each other, whichever the host moves, and one LFO's
// change leaves the other's alone. The page is saved with LFO 2 synced to
// triplets.
TEST_F(ProductEditor, EachLfosRateTypeAndItsSyncSwitchAndFilterFollowEachOther)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    std::map<std::string, juce::AudioProcessorParameter*> byName = ParametersByName();
    const auto param = [&](int lfo, const char* name) {
        const std::string full = "LFO" + std::to_string(lfo) + " " + name;
        EXPECT_EQ(byName.count(full), 1u) << full;
        return byName.count(full) != 0 ? byName[full] : nullptr;
    };
    for (int lfo : {1, 2})
        for (const char* name : {"RateType", "SyncEn", "SyncFilter"})
            ASSERT_NE(param(lfo, name), nullptr);
    // Waits for the parameter to hold `expected`, then for the page to settle
    // (the editor hears its own writes back before the host's next change,
    // as it does when a person moves one control after another); answers
    // whether it holds.
    const auto reaches = [&](juce::AudioProcessorParameter* p, float expected) {
        const bool held = PumpUntil([&] { return std::abs(p->getValue() - expected) < 1e-4f; });
        Settled(kPageArea);
        return held;
    };
    ShowPage(2, kSizes[1], Settled(kPageArea));
    const juce::Image freeRunning = Settled(kPageArea);
    for (int lfo : {2, 1}) {
        SCOPED_TRACE(lfo);
        const int other = 3 - lfo;
        const float otherRateType = param(other, "RateType")->getValue();
        // "Sync Triplet": the switch on, the filter on "Triplet" (of four).
        param(lfo, "RateType")->setValueNotifyingHost(0.75f);
        EXPECT_TRUE(reaches(param(lfo, "SyncEn"), 1.0f))
            << "waited " << Seconds(kWaitLimit) << ": " << param(lfo, "SyncEn")->getValue();
        EXPECT_TRUE(reaches(param(lfo, "SyncFilter"), 2.0f / 3.0f))
            << "waited " << Seconds(kWaitLimit) << ": " << param(lfo, "SyncFilter")->getValue();
        EXPECT_FLOAT_EQ(param(other, "RateType")->getValue(), otherRateType);
        if (lfo == 2) {
            // At 100 %: LFO 2's section.
            const juce::Rectangle<int> section{304, 102 + 4, 296, 250};
            ShotWhen([&](const juce::Image& now) { return !Same(freeRunning, now, section); });
            const juce::Image synced = Settled(kPageArea);
            EXPECT_FALSE(Same(freeRunning, synced, section))
                << "LFO 2's section did not change (waited " << Seconds(kWaitLimit) << ")";
            Korvane::TestSupport::SaveArtefactPng(synced, "screens/qv-37-100-modulation-lfo2-synced.png");
        }
        // The switch off runs the LFO free; on again, it syncs through the
        // filter still chosen.
        param(lfo, "SyncEn")->setValueNotifyingHost(0.0f);
        EXPECT_TRUE(reaches(param(lfo, "RateType"), 0.0f))
            << "waited " << Seconds(kWaitLimit) << ": " << param(lfo, "RateType")->getValue();
        param(lfo, "SyncEn")->setValueNotifyingHost(1.0f);
        EXPECT_TRUE(reaches(param(lfo, "RateType"), 0.75f))
            << "waited " << Seconds(kWaitLimit) << ": " << param(lfo, "RateType")->getValue();
        // The filter moved to "Straight": "Sync Straight".
        param(lfo, "SyncFilter")->setValueNotifyingHost(1.0f / 3.0f);
        EXPECT_TRUE(reaches(param(lfo, "RateType"), 0.5f))
            << "waited " << Seconds(kWaitLimit) << ": " << param(lfo, "RateType")->getValue();
        EXPECT_FLOAT_EQ(param(other, "RateType")->getValue(), otherRateType);
    }
}

// A host that writes each parameter and sets a state straight after, as
// pluginval's state restoration check does: JUCE hands the pending write to
// the controller right before the state, and reads the values back when
// setState returns. The state's values are what the host reads then, what
// the controller reports and what the next state holds, whatever was written
// before it, with the product's editor never opened, open, or opened once and
// closed (its converters stay with the instance). The state holds the LFOs'
// rate types, switches and filters at random, not in step with each other.
TEST_F(ProductEditor, AStateSetRightAfterAWriteOfEachParameterHoldsItsOwnValues)
{
    enum class Editor { kNever, kOpen, kOpenedOnce };
    for (const Editor mode : {Editor::kNever, Editor::kOpenedOnce, Editor::kOpen}) {
        SCOPED_TRACE(mode == Editor::kNever ? "editor never opened"
                                            : (mode == Editor::kOpen ? "editor open" : "editor opened once"));
        window.reset();
        instance.reset();
        std::string error;
        instance = host.Create(bundle, 48000.0, 256, error);
        ASSERT_NE(instance, nullptr) << error;
        if (mode != Editor::kNever) {
            ASSERT_NO_FATAL_FAILURE(Open());
            const Size* size = nullptr;
            for (const Size& s : kSizes)
                if (s.w == window->GetEditor()->getWidth())
                    size = &s;
            ASSERT_NE(size, nullptr) << window->GetEditor()->getWidth();
            Settled(Scaled(kPageArea, *size));
            if (mode == Editor::kOpenedOnce) {
                window.reset();
                testhost::PumpMessages(100);
            }
        }
        struct ComponentOf : juce::ExtensionsVisitor {
            void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        } visitor;
        instance->getExtensions(visitor);
        ASSERT_NE(visitor.component, nullptr);
        Steinberg::Vst::IEditController* controller = nullptr;
        ASSERT_EQ(visitor.component->queryInterface(Steinberg::Vst::IEditController::iid,
                                                    reinterpret_cast<void**>(&controller)),
                  Steinberg::kResultOk);
        const std::unique_ptr<Steinberg::Vst::IEditController, void (*)(Steinberg::Vst::IEditController*)> owned(
            controller, [](Steinberg::Vst::IEditController* c) { c->release(); });
        std::vector<juce::AudioProcessorParameter*> automatable;
        for (auto* p : instance->getParameters())
            if (p->isAutomatable())
                automatable.push_back(p);
        ASSERT_FALSE(automatable.empty());
        const auto idOf = [](juce::AudioProcessorParameter* p) {
            auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(p);
            return static_cast<Steinberg::Vst::ParamID>(hosted->getParameterID().getLargeIntValue());
        };
        const auto setState = [&](const std::vector<std::uint8_t>& bytes) {
            instance->setStateInformation(bytes.data(), static_cast<int>(bytes.size()));
        };
        std::mt19937 random(132);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (auto* p : automatable)
            p->setValue(unit(random));
        const auto state = testhost::GetJuceState(*instance);
        // JUCE keeps the component's chunk and the controller's: taken one
        // after the other, they hold the same values.
        {
            const auto xml = juce::AudioProcessor::getXmlFromBinary(state.data(), static_cast<int>(state.size()));
            ASSERT_NE(xml, nullptr);
            ASSERT_NE(xml->getChildByName("IComponent"), nullptr);
            ASSERT_NE(xml->getChildByName("IEditController"), nullptr);
            EXPECT_EQ(xml->getChildByName("IComponent")->getAllSubText(),
                      xml->getChildByName("IEditController")->getAllSubText())
                << "the state's two chunks differ";
        }
        // The values the state holds, as the controller reports them.
        std::vector<double> held;
        for (auto* p : automatable)
            held.push_back(controller->getParamNormalized(idOf(p)));
        // The parameters whose value the controller reports is not the one
        // the state holds.
        const auto moved = [&] {
            std::string text;
            for (std::size_t i = 0; i < automatable.size(); ++i) {
                const double own = controller->getParamNormalized(idOf(automatable[i]));
                if (std::abs(own - held[i]) > 1e-4)
                    text += "\n  " + automatable[i]->getName(100).toStdString() + ": " + std::to_string(held[i]) +
                            " -> " + std::to_string(own);
            }
            return text;
        };
        setState(state);
        EXPECT_EQ(moved(), "") << "the state set once";
        EXPECT_EQ(testhost::GetJuceState(*instance), state) << "the state set is not the state written";
        EXPECT_EQ(moved(), "") << "the state set once, then written";
        std::string wrong;
        int wrongCount = 0;
        for (std::size_t i = 0; i < automatable.size(); ++i) {
            juce::AudioProcessorParameter* p = automatable[i];
            p->setValue(unit(random));
            setState(state);
            const float host = p->getValue();
            const double own = controller->getParamNormalized(idOf(p));
            if (std::abs(host - held[i]) > 1e-4 || std::abs(own - held[i]) > 1e-4) {
                if (++wrongCount <= 12)
                    wrong += "\n  " + p->getName(100).toStdString() + ": the state holds " +
                             std::to_string(held[i]) + ", the host reads " + std::to_string(host) +
                             ", the controller " + std::to_string(own);
            }
        }
        EXPECT_EQ(wrongCount, 0) << "parameters not restored by the state:" << wrong;
        // Once the plug-in's messages are through, nothing has moved since.
        EXPECT_EQ(testhost::GetJuceState(*instance), state) << "the next state is not the state set";
        EXPECT_EQ(moved(), "") << "after the states";
    }
}

// Every tab, clicked once from every other page, shows its page within
// kShownLimit (the editor draws while it takes the click: a click whose page
// never reached the screen is not made again); then on each page with knobs,
// one drag of a knob with the pointer, made once, reaches its parameter in
// one gesture. Each page's look is taken first; a page counts as shown once
// nine in ten of the pixels sampled over the page area are that look.
TEST_F(ProductEditor, EveryTabShowsItsPageFromEveryOtherAndOneKnobDragPerPageReachesItsParameter)
{
    constexpr Clock::duration kShownLimit = std::chrono::seconds(10);
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    const juce::Rectangle<int> area = kPageArea;
    const auto samePart = [&](const juce::Image& a, const juce::Image& b) {
        int same = 0;
        int all = 0;
        for (int py = area.getY(); py < area.getBottom(); py += 3)
            for (int px = area.getX(); px < area.getRight(); px += 3, ++all)
                same += a.getPixelAt(px, py) == b.getPixelAt(px, py) ? 1 : 0;
        return static_cast<double>(same) / static_cast<double>(all);
    };
    std::vector<juce::Image> looks(kPageCount);
    for (int page = kPageCount - 1; page >= 0; --page) {
        SCOPED_TRACE(kPages[page]);
        looks[page] = ShowPage(page, kSizes[1], page == kPageCount - 1 ? Settled(area) : looks[page + 1]);
        ASSERT_TRUE(looks[page].isValid());
    }
    // From page 0: each pair (from, to) of pages in both directions, going
    // on to the next `from` through its tab.
    int at = 0;
    const auto clickOnce = [&](int to) {
        SCOPED_TRACE(std::string(kPages[at]) + " -> " + kPages[to]);
        const auto start = Clock::now();
        ClickAt(TabAt(to), false);
        double part = 0.0;
        const juce::Image last = ShotWhen(
            [&](const juce::Image& now) {
                part = samePart(now, looks[to]);
                return part >= 0.9;
            },
            nullptr, kShownLimit);
        EXPECT_GE(part, 0.9) << "waited " << Seconds(kShownLimit) << " after one click on the tab of \""
                             << kPages[to] << "\" for its page, " << Seconds(Clock::now() - start)
                             << "; the page area shows " << part * 100.0 << " % of its look";
        if (part < 0.9) {
            Korvane::TestSupport::SaveArtefactPng(looks[to], std::string("screens/unshown-") + kPages[to] + "-look.png");
            Korvane::TestSupport::SaveArtefactPng(last, std::string("screens/unshown-") + kPages[at] + "-to-" +
                                                            kPages[to] + ".png");
        }
        at = to;
    };
    for (int from = 0; from < kPageCount; ++from) {
        if (at != from)
            clickOnce(from);
        for (int to = from + 1; to < kPageCount; ++to) {
            clickOnce(to);
            clickOnce(from);
        }
    }

    struct Journal : juce::AudioProcessorParameter::Listener {
        void parameterValueChanged(int, float v) override { values.push_back(v); }
        void parameterGestureChanged(int, bool starting) override { (starting ? begins : ends) += 1; }
        std::vector<float> values;
        int begins = 0;
        int ends = 0;
    };
    // The page, the parameter as the host names it, the knob's middle at 100 %.
    const struct {
        int page;
        const char* name;
        juce::Point<int> middle;
    } knobs[] = {
        {0, "Osc2 Volume", {608 + 11 + 22, 102 + 132 + 22}},
        {1, "Vcf Resonance", {78 + 33, 102 + 72 + 38}},
        {2, "LFO1 Rate", {10 + 33, 102 + 72 + 38}},
        {3, "Seq Swing", {146 + 33, 102 + 72 + 38}},
        {4, "FX1 Param1", {10 + 33, 102 + 72 + 38}},
        {5, "Gen UnisonSpread", {222 + 33, 102 + 72 + 38}},
    };
    std::map<std::string, juce::AudioProcessorParameter*> byName = ParametersByName();
    for (const auto& k : knobs) {
        SCOPED_TRACE(k.name);
        ASSERT_EQ(byName.count(k.name), 1u);
        juce::AudioProcessorParameter* parameter = byName[k.name];
        parameter->setValueNotifyingHost(0.0f);
        if (at != k.page)
            clickOnce(k.page);
        Settled(area);
        Journal journal;
        parameter->addListener(&journal);
        x.MoveTo(x.ToScreen(window->GetWindow(), k.middle.x, k.middle.y));
        testhost::PumpMessages(100);
        x.Button(true);
        x.WakeWindowsAt(window->GetWindow(), k.middle);
        PumpUntil([&] { return journal.begins != 0; }, kWaitLimit, k.middle);
        for (int step = 1; step <= 10; ++step) {
            x.MoveTo(x.ToScreen(window->GetWindow(), k.middle.x, k.middle.y - 6 * step));
            x.WakeWindowsAt(window->GetWindow(), k.middle);
            testhost::PumpMessages(40);
        }
        x.Button(false);
        x.WakeWindowsAt(window->GetWindow(), k.middle);
        PumpUntil([&] { return journal.ends != 0; }, kWaitLimit, k.middle);
        parameter->removeListener(&journal);
        EXPECT_EQ(journal.begins, 1) << "waited " << Seconds(kWaitLimit) << " for the press to begin an edit";
        EXPECT_EQ(journal.ends, 1) << "waited " << Seconds(kWaitLimit) << " for the host to hear the gesture's end";
        ASSERT_FALSE(journal.values.empty()) << "the drag wrote nothing";
        EXPECT_GT(journal.values.back(), 0.0f);
        EXPECT_TRUE(std::is_sorted(journal.values.begin(), journal.values.end()));
    }
}

// A left click on the first assignable matrix column puts it in its
// assigning mode: every page shows a button over each control the matrix can
// modulate. The button over oscillator 1's first type parameter assigns that
// destination to the column ("GUI_Mx_ColId_0"), the engine's own column
// ("Mx_ColId_0") follows once it has run, and the buttons go. The column's
// second click, after the first ended, shows them again; a third hides them.
TEST_F(ProductEditor, TheMatrixColumnsAssigningModeAssignsAControlOfAnotherPage)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    // At 100 %: the column's chooser, a fixed column's first dot on the
    // modulation page, oscillator 1's first type parameter on the first.
    const juce::Point<int> chooser{818 + 16, 102 + 34 + 15};
    const juce::Rectangle<int> dot{684, 102 + 68, 24, 24};
    const juce::Rectangle<int> param1{85, 102 + 128, 52, 52};
    const auto click = [&](juce::Point<int> at) {
        ClickAt(at);
        // Away again, so that no hover colours what is read next.
        x.MoveTo(x.ToScreen(window->GetWindow(), 600, 700));
        x.WakeWindowsAt(window->GetWindow(), {600, 700});
    };
    // Each click toggles the mode, so none is made again: what it shows is
    // waited for (kWaitLimit at most), then settled over the area it reads.
    const auto waitUntil = [&](const juce::Rectangle<int>& area,
                               const std::function<bool(const juce::Image&)>& shows) {
        bool held = false;
        const juce::Image now = ShotWhen(shows, &held);
        return held ? Settled(area) : now;
    };
    const std::string waited = " (waited " + Seconds(kWaitLimit) + ")";
    ASSERT_EQ(plain(Ask("get GUI_Mx_ColId_0")), 0.0) << "the column holds a destination already";

    const juce::Image first = Settled(kPageArea);
    const juce::Image modulation = ShowPage(2, kSizes[1], first);
    click(chooser);
    const juce::Image assigning = waitUntil(dot, [&](const juce::Image& s) { return !Same(s, modulation, dot); });
    ASSERT_FALSE(Same(assigning, modulation, dot)) << "no destination button over the matrix's dots" << waited;

    // On the first page, the button over the knob, which assigns.
    const juce::Image shown = ShowPage(0, kSizes[1], assigning);
    EXPECT_FALSE(Same(shown, first, param1)) << "no destination button over oscillator 1's first parameter";
    Korvane::TestSupport::SaveArtefactPng(shown, "screens/qv-37-100-oscillators-assigning.png");
    click(param1.getCentre());
    const juce::Image assigned = waitUntil(param1, [&](const juce::Image& s) { return Same(s, first, param1); });
    EXPECT_TRUE(Same(assigned, first, param1)) << "the destination buttons stayed" << waited;

    ExpectFirstColumnDestination(2.0, "\"Osc1 Param1\" is the third destination");

    // Back on the modulation page: a click shows the buttons, the next one
    // hides them without assigning.
    const juce::Image again = ShowPage(2, kSizes[1], assigned);
    click(chooser);
    const juce::Image second = waitUntil(dot, [&](const juce::Image& s) { return !Same(s, again, dot); });
    EXPECT_FALSE(Same(second, again, dot)) << "the second click showed no buttons" << waited;
    click(chooser);
    const juce::Image third = waitUntil(dot, [&](const juce::Image& s) { return Same(s, again, dot); });
    EXPECT_TRUE(Same(third, again, dot)) << "the third click left the buttons" << waited;
    EXPECT_EQ(plain(Ask("get GUI_Mx_ColId_0")), 2.0) << "leaving the assigning mode changed the destination";
}

// A matrix source dragged from its row onto a knob of the modulation page
// modulates the knob's parameter: while the source hovers the knob the
// quick edit shows beside it, a knob it only passes over keeps nothing, and
// the drop leaves the new modulation's
// amount (+25 %) in the free assignable column that it takes: the host reads
// the amount ("Mx_AssignDot_18": LFO 1 on the first column) and the
// column's destination ("GUI_Mx_ColId_0" on "LFO2 Rate"), and the engine's
// own column follows. The routes panel shows the first source's routes
// from the start (the envelope on the cutoff, set before the editor opened)
// and then lists LFO 1's new destination.
TEST_F(ProductEditor, ASourceDroppedOnAKnobModulatesItsParameter)
{
    std::map<std::string, juce::AudioProcessorParameter*> byName = ParametersByName();
    ASSERT_EQ(byName.count("Mx AssignDot 18"), 1u);
    ASSERT_EQ(byName.count("Mx Dot 3"), 1u);
    byName["Mx Dot 3"]->setValueNotifyingHost(0.9f);
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    juce::AudioProcessorParameter* amount = byName["Mx AssignDot 18"];
    ASSERT_NEAR(amount->getValue(), 0.5f, 1e-4f) << "LFO 1 modulates the first column already";
    ASSERT_EQ(plain(Ask("get GUI_Mx_ColId_0")), 0.0) << "the column holds a destination already";

    // At 100 %: LFO 1's row name in the matrix, LFO 2's rate knob, the
    // routes panel right of the matrix.
    const juce::Point<int> source{640, 102 + 132 + 12};
    const juce::Point<int> knob{310 + 33, 102 + 72 + 38};
    const juce::Rectangle<int> routeName{1114, 102 + 50, 60, 14}, routeAmount{1114, 102 + 64, 24, 24};
    const juce::Image modulation = ShowPage(2, kSizes[1], Settled(kPageArea));
    EXPECT_GT(Colours(modulation, routeAmount), 2u) << "the envelope's route to the cutoff is not shown";
    const auto moveTo = [&](juce::Point<int> at) {
        x.MoveTo(x.ToScreen(window->GetWindow(), at.x, at.y));
        x.WakeWindowsAt(window->GetWindow(), at);
        testhost::PumpMessages(40);
    };
    moveTo(source);
    x.Button(true);
    testhost::PumpMessages(60);
    // A drag starts once the pointer has dragged a moment; then it travels
    // to the knob in steps and rests there.
    for (int step = 1; step <= 8; ++step)
        moveTo({source.x + step * 2, source.y});
    testhost::PumpMessages(300);
    // On its way it rests on LFO 1's rate knob, which it leaves again: the
    // column it took there for the moment is free again for the drop.
    const juce::Point<int> passed{10 + 33, 102 + 72 + 38};
    for (int step = 1; step <= 12; ++step)
        moveTo(source + (passed - source) * step / 12);
    for (int attempt = 0; attempt < 6; ++attempt)
        moveTo(passed + juce::Point<int>(attempt % 2, 0));
    for (int step = 1; step <= 12; ++step)
        moveTo(passed + (knob - passed) * step / 12);
    juce::Image hovering;
    for (int attempt = 0; attempt < 20; ++attempt) {
        moveTo(knob + juce::Point<int>(attempt % 2, 0));
        testhost::PumpMessages(100);
        hovering = x.Snapshot(window->GetWindow(), 1200, 800);
    }
    Korvane::TestSupport::SaveArtefactPng(hovering, "screens/qv-37-100-modulation-dragging.png");
    x.Button(false);
    x.WakeWindowsAt(window->GetWindow(), knob);
    // As a hand does: a little further over the knob, then away.
    moveTo(knob + juce::Point<int>(3, 3));
    moveTo({600, 700});

    PumpUntil([&] { return std::abs(amount->getValue() - 0.625f) <= 1e-3f; });
    EXPECT_NEAR(amount->getValue(), 0.625f, 1e-3f) << "the host reads no new amount of LFO 1 on the column (waited "
                                                   << Seconds(kWaitLimit) << ")";
    ExpectFirstColumnDestination(27.0, "\"LFO2 Rate\" is the column's 28th destination");
    EXPECT_EQ(plain(Ask("get GUI_Mx_ColId_1")), 0.0) << "a knob the source only passed over kept a column";

    ShotWhen([&](const juce::Image& now) {
        return !Same(now, modulation, routeName) && !Same(now, modulation, routeAmount);
    });
    const juce::Image dropped = Settled(kPageArea);
    Korvane::TestSupport::SaveArtefactPng(dropped, "screens/qv-37-100-modulation-dropped.png");
    EXPECT_FALSE(Same(dropped, modulation, routeName)) << "the routes panel names no destination of LFO 1 (waited "
                                                       << Seconds(kWaitLimit) << ")";
    EXPECT_FALSE(Same(dropped, modulation, routeAmount)) << "the routes panel shows no amount of LFO 1 (waited "
                                                         << Seconds(kWaitLimit) << ")";
}

// The chord editor's octave buttons: a chord note an octave up lights the
// "+1" button while octave 0 is shown; a click on "+1" shows that octave,
// where the note's key (C) is filled in place of the root, and "0" brings
// the root back.
TEST_F(ProductEditor, TheChordEditorsOctaveButtonsShowTheOctavesOfItsNotes)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    // At 100 %: the chord editor's keys, the buttons of octaves 0 and +1.
    const juce::Rectangle<int> keys{740, 102 + 320, 160, 44};
    const juce::Rectangle<int> octaveZero{1034, 102 + 430, 24, 22};
    const juce::Rectangle<int> octaveUp{1060, 102 + 430, 24, 22};
    const auto shownOctave = [&] {
        const std::string reply = Ask("get Chord_Octave_Selected");
        const std::size_t colon = reply.find(": ");
        return colon == std::string::npos ? -100 : static_cast<int>(std::lround(std::atof(reply.c_str() + colon + 2))) - 5;
    };
    const auto click = [&](juce::Point<int> at) {
        ClickAt(at);
        x.MoveTo(x.ToScreen(window->GetWindow(), 600, 700));
        x.WakeWindowsAt(window->GetWindow(), {600, 700});
    };
    const juce::Image page = ShowPage(3, kSizes[1], Settled(kPageArea));
    ASSERT_EQ(shownOctave(), 0);

    // The chord's second note 12 semitones up (item 139 of -127 to 127).
    ASSERT_EQ(Ask("set Kbd_Chord_Offset_0 139").rfind("\"Kbd_Chord_Offset_0\" -> ", 0), 0u);
    ShotWhen([&](const juce::Image& now) { return !Same(page, now, octaveUp); });
    const juce::Image lit = Settled(kPageArea);
    EXPECT_FALSE(Same(page, lit, octaveUp)) << "\"+1\" does not show the note an octave up (waited "
                                            << Seconds(kWaitLimit) << ")";
    EXPECT_TRUE(Same(page, lit, keys)) << "the root changed";

    const struct {
        juce::Rectangle<int> button;
        int octave;
        bool rootShown;
    } steps[] = {{octaveUp, 1, false}, {octaveZero, 0, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.octave);
        // The console's "get Chord_Octave_Selected" is read until it shows
        // the octave; an octave button clicked twice shows its octave all
        // the same, so a click with no effect for kClickAgain is made again.
        int octave = -100;
        const auto end = Clock::now() + kWaitLimit;
        while (octave != step.octave && Clock::now() < end) {
            click(step.button.getCentre());
            PumpUntil([&] { return (octave = shownOctave()) == step.octave; },
                      std::min<Clock::duration>(kClickAgain, end - Clock::now()));
        }
        ASSERT_EQ(octave, step.octave) << "waited " << Seconds(kWaitLimit)
                                       << " for the console's \"get Chord_Octave_Selected\"";
        // The keys follow the octave shown.
        ShotWhen([&](const juce::Image& now) { return Same(lit, now, keys) == step.rootShown; });
        const juce::Image now = Settled(kPageArea);
        EXPECT_EQ(Same(lit, now, keys), step.rootShown) << "the C key does not show octave " << step.octave
                                                        << " (waited " << Seconds(kWaitLimit) << ")";
    }
}

// The pitch of a render from its spectrum: the frequency from 80 Hz to 1 kHz
// whose first six harmonics hold the most power, averaged over Hann windows
// of both channels from `from` on.
double SpectralPitch(const testhost::Channels& audio, std::size_t from, double rate)
{
    constexpr int kOrder = 14;
    const Korvane::Platform::RealFft fft(kOrder);
    const std::size_t n = fft.Size();
    std::vector<float> frame(n), spectrum(fft.OutputSize());
    std::vector<double> power(n / 2 + 1, 0.0);
    for (std::size_t start = from; start + n <= audio[0].size(); start += n / 2) {
        for (std::size_t i = 0; i < n; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n));
            frame[i] = static_cast<float>(w * 0.5 * (audio[0][start + i] + audio[1][start + i]));
        }
        fft.Forward(frame.data(), spectrum.data());
        for (std::size_t k = 0; k <= n / 2; ++k)
            power[k] += static_cast<double>(spectrum[2 * k]) * spectrum[2 * k] +
                        static_cast<double>(spectrum[2 * k + 1]) * spectrum[2 * k + 1];
    }
    const double binHz = rate / static_cast<double>(n);
    double best = 0.0, bestScore = 0.0;
    for (double f = 80.0; f <= 1000.0; f += 0.25) {
        double score = 0.0;
        for (int h = 1; h <= 6; ++h) {
            const auto k = static_cast<std::size_t>(std::lround(h * f / binHz));
            score += std::max({power[k - 1], power[k], power[k + 1]});
        }
        if (score > bestScore) {
            bestScore = score;
            best = f;
        }
    }
    return best;
}

// The sequencer page's steps view, at 100 %: its button, and in its roll,
// which shows G4 in its top row at first, 8 pixels a row and 16 a step.
const juce::Point<int> kStepsTab{476 + 57, 102 + 174 + 12};
const juce::Rectangle<int> kStepsRoll{52, 102 + 230, 1024, 170};
juce::Point<int> StepCell(int step, int note)
{
    return {52 + step * 16 + 8, 102 + 230 + (79 - note) * 8 + 4};
}
// The velocity lane under the roll: its top, and its height.
constexpr int kVelocityLaneTop = 102 + 406;
constexpr int kVelocityLaneHeight = 62;
// The sequence export, held to drag the sequence out.
const juce::Point<int> kSequenceExport{1090 + 51, 102 + 246 + 20};

class ProductEditorSteps : public ProductEditor {
protected:
    void Click(juce::Point<int> at)
    {
        x.MoveTo(x.ToScreen(window->GetWindow(), at.x, at.y));
        testhost::PumpMessages(100);
        x.Button(true);
        testhost::PumpMessages(60);
        x.Button(false);
        x.WakeWindowsAt(window->GetWindow(), at);
    }
    // Shows the sequencer page's steps view; the build logged no error. The
    // view's button, clicked twice, shows the view all the same: a click
    // whose view has not shown for kClickAgain is made again.
    void ShowSteps()
    {
        const juce::Image chord = ShowPage(3, kSizes[1], Settled(kPageArea));
        juce::Image steps = ClickUntil(
            kStepsTab, [&](const juce::Image& now) { return !Same(now, chord, kStepsRoll); }, kPageArea, kClickAgain);
        if (!steps.isValid())
            steps = Shot();
        Korvane::TestSupport::SaveArtefactPng(steps, "screens/qv-37-100-sequencer-steps.png");
        for (const std::string& line : ErrorLines())
            ADD_FAILURE() << line;
        ASSERT_FALSE(Same(steps, chord, kStepsRoll)) << "the steps view did not show (waited " << Seconds(kWaitLimit)
                                                     << " for its roll to change)";
    }
    // A stepped parameter's value index, as the console gives it.
    int Value(const std::string& name)
    {
        const std::string reply = Ask("get " + name);
        const std::size_t colon = reply.find(": ");
        return colon == std::string::npos ? -1 : static_cast<int>(std::lround(std::atof(reply.c_str() + colon + 2)));
    }
    // Draws a note with a click on its cell: the step is on afterwards.
    void Draw(int step, int note)
    {
        const std::string on = "StepState_S" + std::to_string(step);
        ASSERT_EQ(Value(on), 0);
        // The console's step state is read until it is on; a click is made
        // again only when nothing came of it for ten seconds (a second click
        // on a drawn note would take it away), three clicks at most.
        for (int attempt = 0; attempt < 3 && Value(on) != 1; ++attempt) {
            Click(StepCell(step, note));
            PumpUntil([&] { return Value(on) == 1; }, std::chrono::seconds(10), StepCell(step, note));
        }
        ASSERT_EQ(Value(on), 1) << "the click drew no note (waited 10 s after each of three clicks for the console's \""
                                << on << "\")";
        x.MoveTo(x.ToScreen(window->GetWindow(), 600, 700));
    }
    // Runs the message loop, the export held, until `file` exists
    // (kWaitLimit at most).
    void PumpUntilWritten(const fs::path& file)
    {
        x.WakeWindowsAt(window->GetWindow(), kSequenceExport);
        PumpUntil([&] { return fs::exists(file); }, kWaitLimit, kSequenceExport);
    }
};

// A note drawn with the pointer in the sequencer's steps roll is the step's
// first note, by its pitch, and plays once the sequencer runs: silent before,
// then sounding at the drawn note's pitch.
TEST_F(ProductEditorSteps, ANoteDrawnInTheStepsRollPlaysWhenTheSequencerRuns)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    // The sequencer on, one step long (its first length), so that its step
    // repeats.
    ASSERT_EQ(Ask("set Seq_Mode 2").rfind("\"Seq_Mode\" -> ", 0), 0u);
    ASSERT_EQ(Ask("set Seq_Length 0").rfind("\"Seq_Length\" -> ", 0), 0u);
    ASSERT_NO_FATAL_FAILURE(ShowSteps());
    ASSERT_NO_FATAL_FAILURE(Draw(0, 69));
    EXPECT_EQ(Value("Pitch_S0_I0"), 69);
    EXPECT_EQ(Value("Pitch_S0_I1"), 128) << "a second note in the step";
    // Lengths count half steps from one: the second of their values.
    EXPECT_EQ(Value("Length_S0_I0"), 1) << "not one step long";
    EXPECT_GT(Value("Velo_S0_I0"), 0);
    Korvane::TestSupport::SaveArtefactPng(Settled(kPageArea), "screens/qv-37-100-sequencer-steps-note.png");

    const testhost::Channels stopped = testhost::RenderJuce(*instance, 24000, 256);
    EXPECT_LT(testhost::Peak(stopped, 4800), 1e-3f) << "the note sounds while the sequencer stands";
    ASSERT_EQ(Ask("set Seq_IsRunning 1n").rfind("\"Seq_IsRunning\" -> ", 0), 0u);
    const testhost::Channels running = testhost::RenderJuce(*instance, 96000, 256);
    EXPECT_GT(testhost::Rms(running, 9600), 1e-3) << "the sequencer played nothing";
    EXPECT_NEAR(SpectralPitch(running, 9600, 48000.0), 440.0, 440.0 * 0.01) << "not the drawn note";
}

// The sequence export held with the pointer writes the MIDI file it offers
// to drag out: read back, it holds the drawn notes, each from its step to the
// next (960 ticks a quarter note, 1/16 steps), with the velocity of its note
// (one lowered in the velocity lane), and nothing of the steps past the
// sequence's length.
TEST_F(ProductEditorSteps, TheSequenceDraggedOutIsAMidiFileOfTheDrawnNotes)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    // Four steps of a sixteenth.
    ASSERT_EQ(Ask("set Seq_Length 3").rfind("\"Seq_Length\" -> ", 0), 0u);
    ASSERT_EQ(Ask("set Seq_TimeDiv 10").rfind("\"Seq_TimeDiv\" -> ", 0), 0u);
    ASSERT_NO_FATAL_FAILURE(ShowSteps());
    ASSERT_NO_FATAL_FAILURE(Draw(0, 69));
    ASSERT_NO_FATAL_FAILURE(Draw(2, 64));
    ASSERT_NO_FATAL_FAILURE(Draw(3, 76));
    // Past the sequence's four steps: drawn, never played nor exported.
    ASSERT_NO_FATAL_FAILURE(Draw(5, 72));
    const int velocity = Value("Velo_S2_I0");
    // The first note's fader in the velocity lane, dragged down from its
    // thumb, lowers its velocity alone.
    const int thumb = kVelocityLaneTop + kVelocityLaneHeight * (127 - velocity) / 127;
    int lowered = Value("Velo_S0_I0");
    // The console's velocity is read until it is lower; a drag is made
    // again only when nothing came of it for ten seconds.
    for (int attempt = 0; attempt < 3 && lowered >= velocity; ++attempt) {
        Drag({52 + 8, thumb}, {52 + 8, thumb + 30});
        PumpUntil([&] { return (lowered = Value("Velo_S0_I0")) < velocity; }, std::chrono::seconds(10),
                  juce::Point<int>(52 + 8, thumb + 30));
    }
    EXPECT_LT(lowered, velocity) << "the velocity lane did not lower the note's velocity (waited 10 s after each of "
                                    "three drags for the console's \"Velo_S0_I0\")";
    // The drag's last moves may still be on their way: the velocity is read
    // until it has stayed the same for a second.
    auto since = Clock::now();
    PumpUntil([&] {
        const int now = Value("Velo_S0_I0");
        if (now != lowered) {
            lowered = now;
            since = Clock::now();
        }
        return Clock::now() - since >= std::chrono::seconds(1);
    });
    EXPECT_EQ(Value("Velo_S3_I0"), velocity);
    x.MoveTo(x.ToScreen(window->GetWindow(), 600, 700));
    Korvane::TestSupport::SaveArtefactPng(Settled(kPageArea), "screens/qv-37-100-sequencer-steps-notes.png");

    // The file is handed out from the product's folder under the program-data
    // folder: the bundle is only read.
    const fs::path file = fs::path(testhost::UseTempProgramData()) / "Korvane" / "Quirvel V" / "tmp" / "ExportMidi" /
                          "QuirvelSequence.mid";
    std::error_code ec;
    fs::remove(file, ec);
    x.MoveTo(x.ToScreen(window->GetWindow(), kSequenceExport.x, kSequenceExport.y));
    testhost::PumpMessages(100);
    x.Button(true);
    PumpUntilWritten(file);
    x.Button(false);
    x.WakeWindowsAt(window->GetWindow(), kSequenceExport);
    testhost::PumpMessages(200);
    ASSERT_TRUE(fs::exists(file)) << "no file written at " << file << " (waited " << Seconds(kWaitLimit) << ")";
    EXPECT_FALSE(fs::exists(fs::path(bundle) / "Contents" / "Resources" / "tmp" / "ExportMidi"));

    juce::MidiFile midi;
    juce::FileInputStream in(juce::File(file.string()));
    ASSERT_TRUE(in.openedOk());
    ASSERT_TRUE(midi.readFrom(in));
    EXPECT_EQ(midi.getTimeFormat(), 960);
    ASSERT_EQ(midi.getNumTracks(), 1);
    struct Note {
        int note, velocity;
        double on, off;
    };
    std::vector<Note> notes;
    juce::MidiMessageSequence track(*midi.getTrack(0));
    track.updateMatchedPairs();
    for (int i = 0; i < track.getNumEvents(); ++i) {
        const juce::MidiMessageSequence::MidiEventHolder* e = track.getEventPointer(i);
        if (e->message.isNoteOn())
            notes.push_back({e->message.getNoteNumber(), e->message.getVelocity(), e->message.getTimeStamp(),
                             e->noteOffObject != nullptr ? e->noteOffObject->message.getTimeStamp() : -1.0});
    }
    const std::vector<Note> expected = {
        {69, lowered, 0.0, 240.0}, {64, velocity, 480.0, 720.0}, {76, velocity, 720.0, 960.0}};
    ASSERT_EQ(notes.size(), expected.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(notes[i].note, expected[i].note);
        EXPECT_EQ(notes[i].velocity, expected[i].velocity);
        EXPECT_EQ(notes[i].on, expected[i].on);
        EXPECT_EQ(notes[i].off, expected[i].off);
    }
}

// The main menu's "Mode" switches the editor between the two units' skins:
// "Quirvel 49" shows the colours of "qv-49", which the host's state keeps for
// a new instance, and "Quirvel" those of "qv-37" again.
// The menus are found on the screen as what their opening changed.
TEST_F(ProductEditor, TheMainMenusModeSwitchesBetweenTheUnitsSkins)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    const juce::Point<int> tab{20, 76};
    const juce::Point<int> menuButton{1200 - 84 + 38, 18};
    // The screen below the menu button at the top strip's right end, where
    // the main menu and the menus beside it open (also right of the window).
    const juce::Point<int> origin = x.ToScreen(window->GetWindow(), 600, 30);
    const juce::Rectangle<int> below{origin.x, origin.y, 1000, 320};
    // The bounds (in `below`) of what differs between two pictures of it,
    // outside `skip`.
    const auto changed = [&](const juce::Image& a, const juce::Image& b, const juce::Rectangle<int>& skip) {
        juce::Rectangle<int> box;
        for (int py = 0; py < a.getHeight(); ++py)
            for (int px = 0; px < a.getWidth(); ++px)
                if (!skip.contains(px, py) && a.getPixelAt(px, py) != b.getPixelAt(px, py))
                    box = box.isEmpty() ? juce::Rectangle<int>(px, py, 1, 1)
                                        : box.getUnion(juce::Rectangle<int>(px, py, 1, 1));
        return box;
    };
    // The bounds of what opened below the toolbar, once it has settled (the
    // same bounds for kSettleTime); empty when nothing opened within
    // kWaitLimit.
    const auto waitFor = [&](const juce::Image& before, const juce::Rectangle<int>& skip) {
        juce::Rectangle<int> box;
        auto since = Clock::now();
        const bool opened = PumpUntil([&] {
            const juce::Image now = x.ScreenSnapshot(below);
            const juce::Rectangle<int> seen = now.isValid() ? changed(before, now, skip) : juce::Rectangle<int>();
            if (seen.getWidth() <= 20 || seen.getHeight() <= 10) {
                box = {};
                return false;
            }
            if (seen != box) {
                box = seen;
                since = Clock::now();
                return false;
            }
            return Clock::now() - since >= kSettleTime;
        });
        return opened ? box : juce::Rectangle<int>();
    };
    const auto choose = [&](int item) {
        Settled(kPageArea);
        const juce::Image closed = x.ScreenSnapshot(below);
        ASSERT_TRUE(closed.isValid());
        x.MoveTo(x.ToScreen(window->GetWindow(), menuButton.x, menuButton.y));
        testhost::PumpMessages(60);
        x.Button(true);
        testhost::PumpMessages(60);
        x.Button(false);
        x.WakeWindowsAt(window->GetWindow(), menuButton);
        const juce::Rectangle<int> menu = waitFor(closed, {});
        ASSERT_FALSE(menu.isEmpty()) << "no menu opened (waited " << Seconds(kWaitLimit)
                                     << " for the screen below the toolbar to change)";
        // Its entries that open a menu beside it come as "Export", "Resize
        // Window", "Mode" and "Help": the pointer goes down the menu's middle
        // until the third of them opens its menu.
        const juce::Image open = x.ScreenSnapshot(below);
        int opened = 0;
        int modeY = 0;
        juce::Rectangle<int> beside;
        for (int y = menu.getY() + 3; y < menu.getBottom() - 3 && opened < 3; y += 5) {
            x.MoveTo(below.getPosition() + juce::Point<int>(menu.getCentreX(), y));
            testhost::PumpMessages(250);
            const juce::Image now = x.ScreenSnapshot(below);
            const juce::Rectangle<int> seen = now.isValid() ? changed(open, now, menu) : juce::Rectangle<int>();
            const bool shown = seen.getWidth() > 20 && seen.getHeight() > 10;
            // A menu that opens at another height is the next entry's.
            if (shown && (beside.isEmpty() || std::abs(seen.getY() - beside.getY()) > 8)) {
                ++opened;
                modeY = y;
            }
            beside = shown ? seen : juce::Rectangle<int>();
        }
        ASSERT_EQ(opened, 3) << "the main menu " << menu.toString() << " holds fewer than three entries with a menu";
        const juce::Rectangle<int> models = waitFor(open, menu);
        ASSERT_FALSE(models.isEmpty()) << "\"Mode\" opened no menu (waited " << Seconds(kWaitLimit)
                                       << " for the screen beside it to change)";
        // The top strip's right end with the main menu and "Mode" open.
        const juce::Point<int> strip = x.ToScreen(window->GetWindow(), 600, 0);
        const juce::Image shown = x.ScreenSnapshot({strip.x, strip.y, 1000, 350});
        if (shown.isValid())
            Korvane::TestSupport::SaveArtefactPng(shown, "screens/qv-main-menu-mode.png");
        // Two items: the first half of the menu is "Quirvel", the second "Quirvel 49".
        const juce::Point<int> at{models.getCentreX(), models.getY() + models.getHeight() * (1 + 2 * item) / 4};
        // Into the models' menu level with "Mode", on the side it opened.
        const int into = models.getCentreX() < menu.getCentreX() ? models.getRight() - 6 : models.getX() + 6;
        x.MoveTo(below.getPosition() + juce::Point<int>(into, modeY));
        testhost::PumpMessages(200);
        x.MoveTo(below.getPosition() + at);
        testhost::PumpMessages(300);
        x.Button(true);
        testhost::PumpMessages(60);
        x.Button(false);
        testhost::PumpMessages(300);
        // Away from the tabs, so that no hover colours the one read.
        x.MoveTo(x.ToScreen(window->GetWindow(), 600, 700));
        x.WakeWindowsAt(window->GetWindow(), {600, 700});
    };
    const auto tabColour = [&] {
        const juce::Image image = Settled(kPageArea);
        return image.getPixelAt(tab.x, tab.y).getARGB();
    };
    // The tab's colour read (from settled pixels) until `done` holds for it
    // or kWaitLimit has passed.
    const auto tabColourUntil = [&](const std::function<bool(uint32_t)>& done) {
        uint32_t colour = tabColour();
        const auto end = Clock::now() + kWaitLimit;
        while (!done(colour) && Clock::now() < end)
            colour = tabColour();
        return colour;
    };
    // The selected tab is drawn in its skin's dark accent. While the editor
    // changes skins it may show the tab in other colours for a moment (the
    // unselected button's), so each skin's own colour is waited for.
    const uint32_t accent37 = AccentOf("qv-37");
    const uint32_t accent49 = AccentOf("qv-49");
    ASSERT_NE(accent37, 0u) << "no C_ACCENT_DARK in the skin qv-37";
    ASSERT_NE(accent49, 0u) << "no C_ACCENT_DARK in the skin qv-49";
    ASSERT_NE(accent37, accent49);
    const std::string waited = " (waited " + Seconds(kWaitLimit) + " for the first tab's colour)";
    const uint32_t first = tabColourUntil([&](uint32_t c) { return c == accent37; });
    ASSERT_EQ(first, accent37) << "a new instance does not open in \"qv-37\"" << waited;
    ASSERT_NO_FATAL_FAILURE(choose(1));
    const uint32_t second = tabColourUntil([&](uint32_t c) { return c == accent49; });
    EXPECT_EQ(second, accent49) << "\"Quirvel 49\" did not show the colours of \"qv-49\"" << waited;

    // The host keeps the skin chosen in its state: a new instance given that
    // state opens in it, and "Mode" goes on from there.
    juce::MemoryBlock state;
    instance->getStateInformation(state);
    window.reset();
    instance.reset();
    testhost::PumpMessages(200);
    std::string error;
    instance = host.Create(bundle, 48000.0, 256, error);
    ASSERT_NE(instance, nullptr) << error;
    instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    const uint32_t restored = tabColourUntil([&](uint32_t c) { return c == second; });
    EXPECT_EQ(restored, second) << "the host's state did not bring \"qv-49\" back" << waited;
    ASSERT_NO_FATAL_FAILURE(choose(0));
    const uint32_t again = tabColourUntil([&](uint32_t c) { return c == first; });
    EXPECT_EQ(again, first) << "\"Quirvel\" did not bring the first skin back" << waited;
}

// Each skin shows the same layout in its own colours: the selected tab and a
// section's panel differ from skin to skin. A new instance opens in the
// default skin, so each skin is shown from a copy of the bundle whose default
// skin file holds that skin's colours; the first page is saved in each.
TEST_F(ProductEditor, EachSkinShowsItsOwnColours)
{
    const std::vector<std::string> skins = {"qv-37", "qv-49", "Light", "Classic"};
    const juce::Point<int> tab{20, 76};
    const juce::Point<int> panel{560, 300};
    std::map<std::string, std::pair<uint32_t, uint32_t>> seen;
    for (const std::string& skin : skins) {
        SCOPED_TRACE(skin);
        std::string copy = bundle;
        if (skin != "qv-37") {
            copy = testhost::CopyBundle(bundle, testhost::MakeTempFolder(("producteditor-" + skin).c_str()));
            const fs::path skinsFolder = fs::path(copy) / "Contents" / "Resources" / "gui_xml" / "skins";
            fs::copy_file(skinsFolder / (skin + ".xml"), skinsFolder / "qv-37.xml", fs::copy_options::overwrite_existing);
        }
        window.reset();
        instance.reset();
        std::string error;
        instance = host.Create(copy, 48000.0, 256, error);
        ASSERT_NE(instance, nullptr) << error;
        ASSERT_NO_FATAL_FAILURE(Open());
        // At the size it opens at (the largest that fits the screen).
        const Size* size = nullptr;
        for (const Size& s : kSizes)
            if (s.w == window->GetEditor()->getWidth())
                size = &s;
        ASSERT_NE(size, nullptr) << window->GetEditor()->getWidth();
        const juce::Image image = Settled(Scaled(kPageArea, *size));
        ASSERT_TRUE(image.isValid());
        EXPECT_GT(Colours(image, Scaled(kPageArea, *size)), 12u);
        Save(image, skin, *size, 0);
        const juce::Point<int> t = tab * size->w / 1200;
        const juce::Point<int> p = panel * size->w / 1200;
        seen[skin] = {image.getPixelAt(t.x, t.y).getARGB(), image.getPixelAt(p.x, p.y).getARGB()};
    }
    for (const std::string& a : skins)
        for (const std::string& b : skins)
            if (a < b) {
                EXPECT_NE(seen[a].first, seen[b].first) << a << " and " << b << " show the same selected tab";
                EXPECT_NE(seen[a].second, seen[b].second) << a << " and " << b << " show the same panel";
            }
}

// The GUI files bind every parameter a host sees and every setting of the
// unit to a widget of some page, save the listed ones.
TEST(ProductGuiFiles, BindEveryHostParameterAndUnitSetting)
{
    const fs::path resources = fs::path(plugintests::RealBundle()) / "Contents" / "Resources";
    ASSERT_TRUE(fs::exists(resources / "Quirvel V_gui.xml"));

    // What the GUI files bind: a widget's "param" and a template's "QP".
    std::set<std::string> bound;
    const std::regex binding(R"re((?:\sparam|\sQP)="([^"]+)")re");
    std::vector<fs::path> files = {resources / "Quirvel V_gui.xml"};
    for (const auto& entry : fs::directory_iterator(resources / "gui_xml"))
        if (entry.path().extension() == ".xml")
            files.push_back(entry.path());
    for (const fs::path& file : files) {
        const std::string text = ReadText(file);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), binding); it != std::sregex_iterator(); ++it)
            bound.insert((*it)[1].str());
    }

    // The parameters hosts see, from the instrument description (blocks
    // expanded as "<block><n>_<name>"), and the unit's settings.
    std::vector<std::string> expected;
    std::function<void(const juce::XmlElement&, bool)> walk = [&](const juce::XmlElement& section, bool take) {
        for (auto* e : section.getChildIterator()) {
            if (e->hasTagName("param")) {
                if (take)
                    expected.push_back(e->getStringAttribute("name").toStdString());
            } else if (e->hasTagName("xmlfile_parameters")) {
                auto sub = juce::parseXML(juce::File((resources / e->getStringAttribute("filename").toStdString()).string()));
                ASSERT_NE(sub, nullptr);
                walk(*sub, take);
            } else if (e->hasTagName("block")) {
                for (int n = 1; n <= e->getIntAttribute("nbblock"); ++n)
                    for (auto* p : e->getChildWithTagNameIterator("param"))
                        expected.push_back(e->getStringAttribute("name").toStdString() + std::to_string(n) + "_" +
                                           p->getStringAttribute("name").toStdString());
            }
        }
    };
    auto description = juce::parseXML(juce::File((resources / "Quirvel V.xml").string()));
    ASSERT_NE(description, nullptr);
    ASSERT_NE(description->getChildByName("vst"), nullptr);
    walk(*description->getChildByName("vst"), true);
    for (const char* setting :
         {"Midi_Chan_In", "Midi_Chan_Out", "Midi_Src", "Midi_Dest", "ArpSeq_Out", "Local_Control", "Knob_Sends_CC",
          "MidiDinThru", "Program_Change", "Clock_Source", "Clock_In_Type", "Clock_Out_Type", "Clocks_Send",
          "Transport_Send", "Transport_Receive", "Master_Tune", "Kbd_Global_Scale", "Kbd_Global_Root",
          "VelocityCurve", "AftCurve", "AftertouchStartSens", "AftertouchEndSens", "Sustain_Polarity",
          "Stereo_To_Mono", "AudioInput_Type", "AudioInput_Gain", "PotMode", "Panel_Mode", "Led_Intensity",
          "TouchButton_Sensitivity", "Metronome_Level", "Metro_PreCount", "Click_To_Load", "SDNamePreserve",
          "GUI Size", "Sync Mode"})
        expected.push_back(setting);
    ASSERT_GT(expected.size(), 200u);

    // Parameters with no widget of their own, each with its reason.
    const std::map<std::string, const char*> exceptions = {
        {"VST3_CtrlAllSoundsOff", "a MIDI helper of the host"},
        {"VST3_PitchBend", "a MIDI helper of the host; the pitch wheel plays Pitch_Wheel"},
        {"VST3_CtrlModWheel", "a MIDI helper of the host; the mod wheel plays Mod_Wheel"},
        {"VST3_CtrlSustainOnOff", "a MIDI helper of the host"},
        {"VST3_CtrlAllNotesOff", "a MIDI helper of the host"},
        {"VST3_AfterTouch", "a MIDI helper of the host"},
    };
    for (const std::string& name : expected) {
        if (exceptions.count(name) != 0) {
            EXPECT_EQ(bound.count(name), 0u) << name << " is bound: take it off the exceptions";
            continue;
        }
        EXPECT_EQ(bound.count(name), 1u) << name << " has no widget";
    }
}

// The flows of the Presets page that join widgets of their own: the
// "+ New Playlist" items of the toolbar's and the result list's menus reach
// the new-playlist button, the end of a drag of result rows ends the drop
// look of the playlists, and the tags' Edit button switches the list's edit
// mode and shows its text. (That each connection finds its widgets and slot
// is the build log's business, read by the page test.)
TEST(ProductGuiFiles, ThePresetsPageConnectsItsPlaylistAndTagFlows)
{
    const fs::path resources = fs::path(plugintests::RealBundle()) / "Contents" / "Resources";
    const std::string text = ReadText(resources / "Quirvel V_gui.xml") + ReadText(resources / "gui_xml" / "page-browser.xml");
    const char* const connections[][4] = {
        {"ToolbarPreset", "CreateNewPlaylist", "New Playlist Button", "NewPlaylistFromToolbar"},
        {"PRL Body", "CreateNewPlaylist", "New Playlist Button", "NewPlaylistFromToolbar"},
        {"PRL Body", "PresetDropped", "Playlist Titles", "DragEnded"},
        {"PRL Body", "PresetDropped", "New Playlist Button", "DragEnded"},
        {"Tags Edit Button", "MouseUpVoid", "Tags List", "ToggleEditMode"},
        {"Tags List", "SetEditButtonText", "Tags Edit Button", "SetText"},
    };
    for (const auto& c : connections) {
        const std::string line = std::string("<connect src=\"") + c[0] + "\" signal=\"" + c[1] + "\" dest=\"" + c[2] +
                                 "\" slot=\"" + c[3] + "\"/>";
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

// A page offers each parameter through one control, and no two controls of
// one effect slot, oscillator or section bear the same name: not the names of
// the page's templates, nor the names the page gives its labels by the type
// chosen (an effect's Opt1 is never a second "Type" beside its Type menu).
TEST(ProductGuiFiles, NoPageHoldsTwoControlsOfOneParameterOrTwoOfOneName)
{
    const fs::path resources = fs::path(plugintests::RealBundle()) / "Contents" / "Resources";
    const std::regex control(R"re(<template:[\w-]+ QP="([^"]+)" QL="([^"]*)")re");
    const std::regex renamed(
        R"re(<discrete_param_converter [^>]*dest="([^"]+) Label" slot="SetText">(.*?)</discrete_param_converter>)re");
    const std::regex child(R"re(<child string="([^"]*)"/>)re");
    // The group of a parameter: its name up to the first "_" ("FX1", "Osc2").
    auto group = [](const std::string& name) { return name.substr(0, name.find('_')); };
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(resources / "gui_xml")) {
        const std::string file = entry.path().filename().string();
        if (file.rfind("page-", 0) != 0)
            continue;
        ++pages;
        SCOPED_TRACE(file);
        const std::string text = ReadText(entry.path());
        std::map<std::string, int> count;
        std::map<std::string, std::string> label;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), control); it != std::sregex_iterator(); ++it) {
            ++count[(*it)[1].str()];
            label[(*it)[1].str()] = (*it)[2].str();
        }
        for (const auto& [name, n] : count)
            EXPECT_EQ(n, 1) << name << " has " << n << " controls";
        for (auto it = std::sregex_iterator(text.begin(), text.end(), renamed); it != std::sregex_iterator(); ++it) {
            const std::string renamedParam = (*it)[1].str();
            const std::string children = (*it)[2].str();
            std::set<std::string> names;
            for (auto c = std::sregex_iterator(children.begin(), children.end(), child); c != std::sregex_iterator(); ++c)
                names.insert((*c)[1].str());
            for (const auto& [name, shown] : label) {
                if (name != renamedParam && group(name) == group(renamedParam)) {
                    EXPECT_EQ(names.count(shown), 0u)
                        << renamedParam << " can read \"" << shown << "\" as " << name << " does";
                }
            }
        }
    }
    EXPECT_GE(pages, 8);
}

// No effect type takes an effect slot's Opt2 or Opt3 (the engine keeps them
// with the preset only): the effects page keeps them bound but shows no
// control of them, and every other control of the slots shows.
TEST(ProductGuiFiles, TheEffectSlotsShowNoControlOfTheirUnusedOptions)
{
    const fs::path page = fs::path(plugintests::RealBundle()) / "Contents" / "Resources" / "gui_xml" / "page-effects.xml";
    auto xml = juce::parseXML(juce::File(page.string()));
    ASSERT_NE(xml, nullptr);
    std::map<std::string, std::vector<std::string>> shown;  // visible controls by parameter
    std::set<std::string> bound;
    std::function<void(const juce::XmlElement&)> walk = [&](const juce::XmlElement& e) {
        for (auto* c : e.getChildIterator()) {
            const std::string param = (c->hasAttribute("QP") ? c->getStringAttribute("QP") : c->getStringAttribute("param"))
                                          .toStdString();
            if (!param.empty()) {
                bound.insert(param);
                if (c->getIntAttribute("hide", 0) == 0)
                    shown[param].push_back(c->getTagName().toStdString());
            }
            walk(*c);
        }
    };
    walk(*xml);
    for (int n = 1; n <= 3; ++n)
        for (const char* option : {"Opt1", "Opt2", "Opt3", "Param1"}) {
            const std::string name = "FX" + std::to_string(n) + "_" + option;
            SCOPED_TRACE(name);
            EXPECT_EQ(bound.count(name), 1u) << "not bound";
            const bool used = std::string(option) == "Opt1" || std::string(option) == "Param1";
            EXPECT_EQ(shown.count(name) != 0, used)
                << (used ? "no control shows" : "a control shows: " + shown[name].front());
        }
}

}  // namespace

// Typing into the presets page's search field: after one click into the
// field, the keys of the X server reach it and their letters show there (the
// field's light pixels: the caret alone is a thin line).
TEST_F(ProductEditor, ASearchTypedAfterOneClickShowsInTheSearchField)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    ShowPage(6, kSizes[1], Settled(kPageArea));
    const juce::Rectangle<int> field{248, kPageArea.getY() + 28, 200, 26};
    const auto lightPixels = [&](const juce::Image& image) {
        int count = 0;
        for (int py = field.getY() + 2; py < field.getBottom() - 2; ++py)
            for (int px = field.getX() + 2; px < field.getRight() - 2; ++px)
                count += image.getPixelAt(px, py).getBrightness() > 0.6f ? 1 : 0;
        return count;
    };
    const int empty = lightPixels(Shot());
    // The keys are typed once the field shows it has the focus (its caret,
    // read pixel by pixel as it is one pixel wide), against the field as it
    // looks under the pointer before the click.
    x.MoveTo(x.ToScreen(window->GetWindow(), field.getCentreX(), field.getCentreY()));
    const juce::Image hovered = Settled(kPageArea);
    const auto changed = [&](const juce::Image& now) {
        for (int py = field.getY() + 2; py < field.getBottom() - 2; ++py)
            for (int px = field.getX() + 2; px < field.getRight() - 2; ++px)
                if (now.getPixelAt(px, py) != hovered.getPixelAt(px, py))
                    return true;
        return false;
    };
    ClickAt(field.getCentre(), false);
    ShotWhen(changed);
    ASSERT_TRUE(x.TypeText("moss")) << "the X server types no such key";
    bool shown = false;
    const juce::Image after =
        ShotWhen([&](const juce::Image& now) { return lightPixels(now) >= empty + 40; }, &shown);
    Korvane::TestSupport::SaveArtefactPng(after, "screens/qv-37-100-browser-search-typed.png");
    EXPECT_TRUE(shown) << "no typed letters showed in the search field within " << Seconds(kWaitLimit)
                       << " (light pixels " << empty << " before, " << lightPixels(after) << " after)";
}

// Typing into the presets page's search field after clicks that a window
// manager which focuses on click lets through: each click first gives the X
// input focus to the host's top-level window (and WM_TAKE_FOCUS), which then
// hands the keyboard to a window of its own. The keys typed after the first
// click, and after a second click into the field once the host has given the
// editor the keyboard, must show in the field.
TEST_F(ProductEditor, ASearchTypedAfterAWindowManagersClickToFocusShowsInTheSearchField)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
    ShowPage(6, kSizes[1], Settled(kPageArea));
    const juce::Rectangle<int> field{248, kPageArea.getY() + 28, 200, 26};
    // How far right the field's text reaches (its light pixels), from the
    // field's left: -1 for none. A selection of the text already there
    // reaches no further than that text.
    const auto textReach = [&](const juce::Image& image) {
        int reach = -1;
        for (int py = field.getY() + 2; py < field.getBottom() - 2; ++py)
            for (int px = field.getX() + 2; px < field.getRight() - 2; ++px)
                if (image.getPixelAt(px, py).getBrightness() > 0.6f)
                    reach = std::max(reach, px - field.getX());
        return reach;
    };
    x.MoveTo(x.ToScreen(window->GetWindow(), field.getCentreX(), field.getCentreY()));
    int reachBefore = textReach(Settled(kPageArea));
    struct Typing {
        const char* text;
        const char* shot;
    };
    // The second text is longer than the first by far, whether it replaces
    // the first or follows it.
    for (const Typing& typing : {Typing{"moss", "first"}, Typing{"moss fern bark", "second"}}) {
        SCOPED_TRACE(typing.text);
        ASSERT_TRUE(x.ClickToFocus(window->GetWindow())) << "no X calls to focus a window";
        // The keys are typed once the host has handed the keyboard on from
        // its top-level window.
        ASSERT_TRUE(PumpUntil([&] { return !x.FocusIsOn(window->GetWindow()); }))
            << "the host's top-level window kept the input focus for " << Seconds(kWaitLimit);
        ASSERT_TRUE(x.TypeText(typing.text)) << "the X server types no such key";
        bool shown = false;
        const juce::Image after =
            ShotWhen([&](const juce::Image& now) { return textReach(now) >= reachBefore + 20; }, &shown);
        Korvane::TestSupport::SaveArtefactPng(
            after, std::string("screens/qv-37-100-browser-search-wm-") + typing.shot + ".png");
        ASSERT_TRUE(shown) << "no typed letters showed in the search field within " << Seconds(kWaitLimit)
                           << " (its text reached " << reachBefore << " pixels before, " << textReach(after)
                           << " after)";
        reachBefore = textReach(after);
    }
}

namespace {

// The editor's preset-browser shortcuts, typed into the editor's window
// while the oscillator page shows, over the factory bank: each brings the
// Presets page up and does its part there. At 100 %, in the editor's
// coordinates: the banks section (shown on the Presets page alone), the
// result list, the tags list, the search field and the save popup.
const juce::Rectangle<int> kShortcutBanks{4, 106, 232, 170};
const juce::Rectangle<int> kShortcutResults{248, 218, 408, 352};
const juce::Rectangle<int> kShortcutTags{12, 458, 216, 112};
const juce::Rectangle<int> kShortcutSearch{248, 130, 200, 26};
const juce::Rectangle<int> kShortcutSavePopup{400, 225, 400, 350};
// The page buttons "All Sounds" and "Liked" above the result list.
const juce::Rectangle<int> kShortcutAllSounds{452, 130, 100, 26};
const juce::Rectangle<int> kShortcutLiked{556, 130, 100, 26};
// A button's background beside its text (left of the centred label).
juce::Colour ShortcutButtonBackground(const juce::Image& image, const juce::Rectangle<int>& button)
{
    return image.getPixelAt(button.getX() + 6, button.getCentreY());
}

enum class ShortcutShows {
    kSearchTakesTheKeys,  // the letters typed next show in the search field
    kLikedPresets,        // the result list loses the factory rows, no tag selected
    kFirstTag,            // the first tag is selected and the list shows its presets
    kSavePopup,           // the init preset cannot be overwritten: the save popup opens
};

struct BrowserShortcutCase {
    const char* name;
    const char* key;  // its X name
    bool alt;
    bool shift;
    ShortcutShows shows;
};
void PrintTo(const BrowserShortcutCase& c, std::ostream* os) { *os << c.name; }

class ProductEditorShortcuts : public ProductEditorWithBank {
protected:
    // A key with Ctrl held, and Alt and Shift when asked.
    bool PressWithCtrl(const char* key, bool alt, bool shift)
    {
        bool ok = x.HoldKey("Control_L", true) && (!alt || x.HoldKey("Alt_L", true)) &&
                  (!shift || x.HoldKey("Shift_L", true)) && x.PressKey(key, nullptr);
        if (shift)
            x.HoldKey("Shift_L", false);
        if (alt)
            x.HoldKey("Alt_L", false);
        x.HoldKey("Control_L", false);
        Wake();
        return ok;
    }

    // The editor at 100 % on the oscillator page, with the Presets page's
    // look over the factory bank kept in `browser`.
    void OpenOnOscillators(juce::Image& browser, juce::Image& oscillators)
    {
        ASSERT_NO_FATAL_FAILURE(Open());
        ASSERT_NO_FATAL_FAILURE(OpenConsole());
        ASSERT_NO_FATAL_FAILURE(SelectSize(kSizes[1]));
        ASSERT_FALSE(FactoryNames().empty());
        const juce::Image first = Settled(kPageArea);
        browser = ShowPage(6, kSizes[1], first);
        ASSERT_TRUE(browser.isValid());
        oscillators = ShowPage(0, kSizes[1], browser);
        ASSERT_TRUE(oscillators.isValid());
        ASSERT_FALSE(Same(oscillators, browser, kShortcutBanks));
    }

    // Light pixels of the search field (its text).
    static int SearchText(const juce::Image& image)
    {
        int count = 0;
        for (int py = kShortcutSearch.getY() + 2; py < kShortcutSearch.getBottom() - 2; ++py)
            for (int px = kShortcutSearch.getX() + 2; px < kShortcutSearch.getRight() - 2; ++px)
                count += image.getPixelAt(px, py).getBrightness() > 0.6f ? 1 : 0;
        return count;
    }
};

class ProductEditorShortcutTable : public ProductEditorShortcuts,
                                   public ::testing::WithParamInterface<BrowserShortcutCase> {};

TEST_P(ProductEditorShortcutTable, TheShortcutBringsThePresetsPageUpAndDoesItsPart)
{
    const BrowserShortcutCase& c = GetParam();
    juce::Image browser, oscillators;
    ASSERT_NO_FATAL_FAILURE(OpenOnOscillators(browser, oscillators));
    ASSERT_TRUE(PressWithCtrl(c.key, c.alt, c.shift)) << "the X server types no such key";
    const auto pageUp = [&](const juce::Image& now) { return Same(now, browser, kShortcutBanks); };
    bool held = false;
    juce::Image shown;
    switch (c.shows) {
    case ShortcutShows::kSearchTakesTheKeys: {
        shown = ShotWhen(pageUp, &held);
        ASSERT_TRUE(held) << "the Presets page did not come up within " << Seconds(kWaitLimit);
        // The field's caret blinks once it has the keyboard: the page is
        // read settled beside it, and the field's own light pixels are those
        // of a read while the caret is off (the caret is about as many light
        // pixels as two letters, and a read with it shown would ask the
        // letters for that much more).
        const int shownSettled = SearchText(Settled(kShortcutBanks));
        int before = shownSettled;
        const bool blinked = PumpUntil([&] {
            const juce::Image now = Shot();
            if (!now.isValid())
                return false;
            const int count = SearchText(now);
            before = std::min(before, count);
            return count != shownSettled;
        });
        ASSERT_TRUE(blinked) << "no caret blinked in the search field within " << Seconds(kWaitLimit)
                             << ": it did not take the keyboard";
        ASSERT_TRUE(x.TypeText("moss"));
        shown = ShotWhen([&](const juce::Image& now) { return SearchText(now) >= before + 40; }, &held);
        EXPECT_TRUE(held) << "the letters typed after the shortcut did not show in the search field (light pixels "
                          << before << " before, " << SearchText(shown) << " after)";
        break;
    }
    case ShortcutShows::kLikedPresets:
        shown = ShotWhen([&](const juce::Image& now) { return pageUp(now) && !Same(now, browser, kShortcutResults); },
                         &held);
        EXPECT_TRUE(held) << "the Presets page did not come up with other rows than all the factory presets";
        shown = Settled(kPageArea);
        EXPECT_TRUE(Same(shown, browser, kShortcutTags)) << "a tag shows selected";
        // The page buttons light the page shown: "All Sounds" before the
        // shortcut, "Liked" after it, each with the other's former background.
        ASSERT_NE(ShortcutButtonBackground(browser, kShortcutLiked),
                  ShortcutButtonBackground(browser, kShortcutAllSounds));
        EXPECT_EQ(ShortcutButtonBackground(shown, kShortcutLiked), ShortcutButtonBackground(browser, kShortcutAllSounds))
            << "the Liked button does not show pressed";
        EXPECT_EQ(ShortcutButtonBackground(shown, kShortcutAllSounds),
                  ShortcutButtonBackground(browser, kShortcutLiked))
            << "the All Sounds button still shows pressed";
        break;
    case ShortcutShows::kFirstTag:
        shown = ShotWhen([&](const juce::Image& now) {
            return pageUp(now) && !Same(now, browser, kShortcutTags) && !Same(now, browser, kShortcutResults);
        }, &held);
        EXPECT_TRUE(held) << "the Presets page did not come up with a tag selected and its presets listed";
        break;
    case ShortcutShows::kSavePopup:
        shown = ShotWhen([&](const juce::Image& now) { return !Same(now, oscillators, kShortcutSavePopup); }, &held);
        EXPECT_TRUE(held) << "no save popup over the editor within " << Seconds(kWaitLimit);
        // The name field takes the keyboard once the popup is up, so its
        // caret blinks: the popup is read painted, not settled.
        EXPECT_TRUE(PumpUntil([&] {
            const juce::Image now = Shot();
            if (!now.isValid() || Colours(now, kShortcutSavePopup) <= 4u)
                return false;
            shown = now;
            return true;
        })) << "the save popup did not paint its controls within " << Seconds(kWaitLimit);
        break;
    }
    Korvane::TestSupport::SaveArtefactPng(shown, std::string("screens/qv-37-100-shortcut-") + c.name + ".png");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ProductEditorShortcutTable,
    ::testing::Values(BrowserShortcutCase{"CtrlF", "f", false, false, ShortcutShows::kSearchTakesTheKeys},
                      BrowserShortcutCase{"CtrlAltL", "l", true, false, ShortcutShows::kLikedPresets},
                      BrowserShortcutCase{"CtrlAlt1", "1", true, false, ShortcutShows::kFirstTag},
                      BrowserShortcutCase{"CtrlAltS", "s", true, false, ShortcutShows::kSavePopup},
                      BrowserShortcutCase{"CtrlAltShiftS", "s", true, true, ShortcutShows::kSavePopup}),
    [](const ::testing::TestParamInfo<BrowserShortcutCase>& info) { return info.param.name; });

// The tag shortcut typed again clears its tag: the tags list looks as
// before (no tag selected).
TEST_F(ProductEditorShortcuts, TheTagShortcutTypedAgainClearsTheTag)
{
    juce::Image browser, oscillators;
    ASSERT_NO_FATAL_FAILURE(OpenOnOscillators(browser, oscillators));
    ASSERT_TRUE(PressWithCtrl("1", true, false));
    bool held = false;
    ShotWhen([&](const juce::Image& now) { return !Same(now, browser, kShortcutTags); }, &held);
    ASSERT_TRUE(held) << "the first tag did not show selected";
    ASSERT_TRUE(PressWithCtrl("1", true, false));
    ShotWhen([&](const juce::Image& now) { return Same(now, browser, kShortcutTags); }, &held);
    EXPECT_TRUE(held) << "the first tag stayed selected";
}

// Over a user preset, the save shortcut writes its file in place (no popup),
// and with Shift opens the save popup for a new preset.
TEST_F(ProductEditorShortcuts, TheSaveShortcutOverwritesAUserPresetAndWithShiftSavesAsNew)
{
    juce::Image browser, oscillators;
    ASSERT_NO_FATAL_FAILURE(OpenOnOscillators(browser, oscillators));
    ASSERT_EQ(Ask("saveas \"Shortcut Bank\" \"Shortcut Preset\""), "saved");
    const fs::path data = testhost::UseTempProgramData();
    fs::path file;
    PumpUntil([&] {
        std::error_code error;
        for (fs::recursive_directory_iterator it(data, error), end; !error && it != end; it.increment(error))
            if (it->path().stem() == "Shortcut Preset")
                file = it->path();
        return !file.empty();
    });
    ASSERT_FALSE(file.empty()) << "no file of the preset saved under " << data;
    Ask("load \"Shortcut Preset\" \"Shortcut Bank\"");
    PumpUntil([&] { return Ask("is_loading_preset").find("false") != std::string::npos; });
    // The file is written again at a later time.
    const auto written = fs::last_write_time(file);
    fs::last_write_time(file, written - std::chrono::hours(1));
    const auto aged = fs::last_write_time(file);
    ASSERT_TRUE(PressWithCtrl("s", true, false));
    EXPECT_TRUE(PumpUntil([&] {
        std::error_code error;
        return fs::last_write_time(file, error) != aged && !error;
    })) << "the save shortcut did not write " << file;
    EXPECT_TRUE(Same(Settled(kShortcutSavePopup), oscillators, kShortcutSavePopup)) << "a popup opened";

    ASSERT_TRUE(PressWithCtrl("s", true, true));
    bool held = false;
    ShotWhen([&](const juce::Image& now) { return !Same(now, oscillators, kShortcutSavePopup); }, &held);
    EXPECT_TRUE(held) << "Shift with the save shortcut opened no save popup";
}

// A key the browser does not use still reaches the editor after one that it
// does: Ctrl with the keypad's plus zooms the editor in (125 %).
TEST_F(ProductEditorShortcuts, AZoomKeyAfterABrowserShortcutStillZoomsTheEditor)
{
    juce::Image browser, oscillators;
    ASSERT_NO_FATAL_FAILURE(OpenOnOscillators(browser, oscillators));
    ASSERT_TRUE(PressWithCtrl("l", true, false));
    bool held = false;
    ShotWhen([&](const juce::Image& now) { return Same(now, browser, kShortcutBanks); }, &held);
    ASSERT_TRUE(held) << "the Presets page did not come up";
    ASSERT_TRUE(PressWithCtrl("KP_Add", false, false));
    EXPECT_TRUE(PumpUntil([&] { return window->GetEditor()->getWidth() == kSizes[2].w; }))
        << "the editor is " << window->GetEditor()->getWidth() << " wide, not " << kSizes[2].w;
}

}  // namespace
