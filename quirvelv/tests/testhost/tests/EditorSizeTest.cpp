// The editor's size and skin as a DAW built on JUCE sees them, on a copy of
// the stub bundle whose GUI file shows coloured panels at four sizes, one of
// them in the colour of the current skin (under a private Xvfb when there is
// no display). The size is switched through the instrument's "GUI Size"
// parameter, here written through the instance's remote console as the
// editor's size menu writes it: the plug-in asks the host frame for the new
// size, the host's editor and window follow, the panels sit where the GUI
// file puts them scaled to that size, and the size is kept when the editor
// is closed and opened again, in a new instance (a preference of the
// plug-in) and when the host restores a saved state. A
// simulated unit of the other hardware model, linked through the console,
// switches the skin: the open editor is rebuilt in it at the size it had.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

#include "PluginTestSupport.h"
#include "RuntimeFolder.h"
#include "platform/LocalIpc.h"
#include "testhost/EditorWindow.h"
#include "testhost/JuceHost.h"
#include "testhost/TestEnv.h"
#include "testhost/WindowPixels.h"
#include "testsupport/DisplayEnvironment.h"
#ifdef QV_UNITSIM_EXECUTABLE
#include <unistd.h>

#include "testsupport/WaitFor.h"
#include "unitsim/testsupport/UnitSimProcess.h"
#include "unitsim/usb/VirtualUsbWire.h"
#endif

namespace {

using Korvane::IPC::IPCClient;
using Korvane::IPC::IPCErrorCode;
using testhost::EditorWindow;
using testhost::JuceHost;
using testhost::WindowPixels;

// The GUI file describes the editor at 100 % (400 x 300); each resolution
// is an exact multiple of it, so every scaled edge falls on a whole pixel.
constexpr const char* kGui = R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <constants>
    <string name="__SIZE__" param="GUI Size"/>
    <color name="qv-37" value="FF00FF00"/>
    <color name="qv-49" value="FFFFFF00"/>
  </constants>
  <resolutions>
    <resolution name="75%" w="300" h="225"/>
    <resolution name="100%" w="400" h="300"/>
    <resolution name="125%" w="500" h="375"/>
    <resolution name="150%" w="600" h="450"/>
  </resolutions>
  <components x="0" y="0" w="400" h="300" bg-color="FF000000">
    <component title="Left Panel" x="40" y="20" w="120" h="200" bg-color="FFFF0000"/>
    <component title="Right Panel" x="PXE + 40" y="60" w="160" h="100" bg-color="FF0000FF"/>
    <component title="Skin Panel" x="200" y="200" w="160" h="60" bg-color="${__SKIN__}"/>
  </components>
</rootnode>
)";

// The two skins of the product's hardware models; the skin panel takes the
// colour named after the current skin.
constexpr const char* kSkinFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <skin display-name="Model"/>
</rootnode>
)";
constexpr const char* kSkins[] = {"qv-37", "qv-49"};
constexpr uint32_t kSkinColours[] = {0x00FF00, 0xFFFF00};

constexpr uint32_t kBackground = 0x000000;

struct Rect {
    int x;
    int y;
    int w;
    int h;
};

struct Panel {
    const char* name;
    Rect at100;  // where the GUI file puts it
    uint32_t colour;
};
constexpr Panel kPanels[] = {{"Left Panel", {40, 20, 120, 200}, 0xFF0000},
                             {"Right Panel", {200, 60, 160, 100}, 0x0000FF}};
constexpr Rect kSkinPanel = {200, 200, 160, 60};

struct Size {
    const char* name;
    int index;  // the item of "GUI Size"
    int w;
    int h;
};
constexpr Size kSizes[] = {{"75%", 0, 300, 225}, {"100%", 1, 400, 300}, {"125%", 2, 500, 375}, {"150%", 3, 600, 450}};

Rect Scaled(const Rect& r, const Size& size)
{
    return {r.x * size.w / 400, r.y * size.w / 400, r.w * size.w / 400, r.h * size.w / 400};
}

// The test's own X server: the pixels are read from the host's window,
// and on a display shared with other test programs (CTest runs this
// program's tests side by side too) their windows open over it and the
// server answers with theirs.
const auto* const displayEnvironment = Korvane::TestSupport::AddDisplayEnvironment(
    Korvane::TestSupport::DisplayOptions().PrivateServer().BeforeStop(testhost::ShutdownJuce));

class EditorSize : public ::testing::Test {
protected:
    // One copy of the bundle for the whole program, with the test's GUI file
    // and skins: the plug-in code of a copy stays loaded once opened, so a
    // copy for every test would copy the bundle and load the plug-in once
    // more each time.
    static void SetUpTestSuite()
    {
        testhost::UseTempProgramData();
        runtime = new remotetests::RuntimeFolder();
#ifdef QV_UNITSIM_EXECUTABLE
        // The simulated units' side of the virtual USB link.
        ::setenv(Korvane::UnitSim::VirtualUsb::kFolderVariable, testhost::MakeTempFolder("editorsize-usb").c_str(),
                 1);
#endif
        bundle = testhost::CopyBundle(plugintests::StubBundle(), testhost::MakeTempFolder("editorsize"));
        const auto gui = std::filesystem::path(bundle) / "Contents" / "Resources" / "Quirvel V_gui.xml";
        guiReplaced = std::filesystem::exists(gui);
        if (guiReplaced)
            std::ofstream(gui, std::ios::trunc) << kGui;
        const auto skins = gui.parent_path() / "gui_xml" / "skins";
        std::filesystem::create_directories(skins);
        for (const char* skin : kSkins)
            std::ofstream(skins / (std::string(skin) + ".xml")) << kSkinFile;
    }
    static void TearDownTestSuite()
    {
        delete runtime;
        runtime = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(Korvane::TestSupport::DisplayEnvironment::Ready()) << "no X display and no Xvfb";
        ASSERT_TRUE(guiReplaced);
        std::string error;
        instance = host.Create(bundle, 48000.0, 256, error);
        ASSERT_NE(instance, nullptr) << error;
    }
    void TearDown() override
    {
        window.reset();
        instance.reset();
        testhost::PumpMessages(100);
#ifdef QV_UNITSIM_EXECUTABLE
        for (auto& unit : units)
            unit->Stop();
        units.clear();
#endif
    }

#ifdef QV_UNITSIM_EXECUTABLE
    // A unit of a hardware model (its USB product id) on the virtual USB
    // link, with a firmware of that model that the plug-in supports; the console links it as
    // "<product id>-<serial>-USB" once it is listed.
    std::string StartUnit(uint16_t productId, const std::string& serial, const std::string& firmware)
    {
        Korvane::UnitSim::Testing::UnitSimProcess::Options options;
        options.productId = productId;
        options.serialNumber = serial;
        options.extraArguments = {"--firmware", firmware};
        units.push_back(std::make_unique<Korvane::UnitSim::Testing::UnitSimProcess>(options));
        EXPECT_TRUE(units.back()->Start()) << serial;
        const std::string key = std::to_string(productId) + "-" + serial + "-USB";
        const bool listed = Korvane::TestSupport::WaitFor(
            [&] { return Ask("ld").find("ConnectionKey: " + key + " {") != std::string::npos; },
            std::chrono::milliseconds(10000), std::chrono::milliseconds(50));
        EXPECT_TRUE(listed) << Ask("ld");
        return key;
    }
    std::vector<std::unique_ptr<Korvane::UnitSim::Testing::UnitSimProcess>> units;
#endif

    void Open()
    {
        testhost::KeepGoingOnXErrors();
        window = std::make_unique<EditorWindow>(*instance);
        ASSERT_TRUE(window->IsOpen());
    }

    // Opens the instance's remote console, as the maker's tools ask for it.
    void OpenConsole()
    {
        // The instrument is a single component: its controller answers
        // the connection-point messages of the component JUCE holds.
        struct ComponentOf : juce::ExtensionsVisitor {
            void visitVST3Client(const VST3Client& client) override
            {
                component = static_cast<Steinberg::FUnknown*>(client.getIComponentPtr());
            }
            Steinberg::FUnknown* component = nullptr;
        } visitor;
        instance->getExtensions(visitor);
        Steinberg::FUnknown* component = visitor.component;
        ASSERT_NE(component, nullptr);
        ASSERT_EQ(plugintests::SendHostData(component, 2), Steinberg::kResultOk);
    }

    // A console line and its reply. The console runs its lines on the
    // plug-in's message thread, which is this thread here: the host's
    // messages are pumped while the reply is on its way.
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

    // Selects a size through the size parameter.
    void SelectSize(const Size& size)
    {
        const std::string reply = Ask("set \"GUI Size\" " + std::to_string(size.index));
        EXPECT_EQ(reply.rfind("\"GUI Size\" -> ", 0), 0u) << reply;
    }

    // Pumps the host's messages until the host's editor and window have that
    // size (20 s of wall time at most); true when they have.
    bool WaitForEditorSize(int w, int h)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            testhost::KeepGoingOnXErrors();
            const auto* editor = window->GetEditor();
            if (editor->getWidth() == w && editor->getHeight() == h && window->GetWindow().getWidth() == w &&
                window->GetWindow().getHeight() == h)
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            testhost::PumpMessages(20);
        }
    }

    // What the window shows wrong at `size` in one read of its pixels, a
    // line each; empty when the plug-in's pixels cover it, the bottom right
    // corner is the plug-in's background, and each panel fills its scaled
    // rectangle with its colour (the skin panel with the skin's colour) and
    // nothing beyond its edges.
    std::string Mismatches(const Size& size, uint32_t skinColour)
    {
        WindowPixels pixels(window->GetWindow());
        if (!pixels.Valid())
            return "the window's pixels cannot be read";
        if (pixels.Width() < size.w || pixels.Height() < size.h)
            return "the window's pixels are " + std::to_string(pixels.Width()) + " x " +
                   std::to_string(pixels.Height());
        std::ostringstream out;
        const auto expect = [&](const std::string& what, int px, int py, uint32_t colour) {
            const uint32_t seen = pixels.At(px, py);
            if (seen != colour)
                out << what << " (" << px << ", " << py << ") is " << std::hex << seen << ", not " << colour
                    << std::dec << "\n";
        };
        expect("the background at the bottom right corner", size.w - 2, size.h - 2, kBackground);
        const Panel skinPanel{"Skin Panel", kSkinPanel, skinColour};
        for (const Panel& panel : {kPanels[0], kPanels[1], skinPanel}) {
            const Rect r = Scaled(panel.at100, size);
            const std::string name = panel.name;
            // Inside its four corners.
            expect(name + " top left", r.x, r.y, panel.colour);
            expect(name + " top right", r.x + r.w - 1, r.y, panel.colour);
            expect(name + " bottom left", r.x, r.y + r.h - 1, panel.colour);
            expect(name + " bottom right", r.x + r.w - 1, r.y + r.h - 1, panel.colour);
            // Just outside its four edges.
            expect("left of " + name, r.x - 1, r.y + r.h / 2, kBackground);
            expect("right of " + name, r.x + r.w, r.y + r.h / 2, kBackground);
            expect("above " + name, r.x + r.w / 2, r.y - 1, kBackground);
            expect("below " + name, r.x + r.w / 2, r.y + r.h, kBackground);
        }
        return out.str();
    }

    // Checks what the host shows at `size`: its editor and window have that
    // size, and once the plug-in painted at it (20 s of wall time at most)
    // the picture Mismatches describes.
    void ExpectShownAt(const Size& size, uint32_t skinColour = kSkinColours[0])
    {
        SCOPED_TRACE(size.name);
        ASSERT_TRUE(WaitForEditorSize(size.w, size.h))
            << "waited 20 s for the size; host editor " << window->GetEditor()->getWidth() << " x "
            << window->GetEditor()->getHeight() << ", window " << window->GetWindow().getWidth() << " x "
            << window->GetWindow().getHeight();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::string wrong = Mismatches(size, skinColour);
        while (!wrong.empty() && std::chrono::steady_clock::now() < end) {
            testhost::KeepGoingOnXErrors();
            testhost::PumpMessages(50);
            wrong = Mismatches(size, skinColour);
        }
        EXPECT_EQ(wrong, "") << "waited 20 s for the panels at " << size.name;
    }

    JuceHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<EditorWindow> window;
    IPCClient client{"editor-size-test", nullptr};
    static inline remotetests::RuntimeFolder* runtime = nullptr;
    static inline std::string bundle;
    static inline bool guiReplaced = false;
};

// Every size of the GUI file, in an order that grows and shrinks the editor:
// the host's editor and window take the size, and the panels are where the
// GUI file puts them, scaled.
TEST_F(EditorSize, EachSizeOfTheSizeParameterResizesTheHostsEditor)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    for (const int i : {0, 3, 1, 2, 0}) {
        SelectSize(kSizes[i]);
        ExpectShownAt(kSizes[i]);
        // The parameter holds the item of that size.
        const std::string value = Ask("get \"GUI Size\"");
        EXPECT_EQ(value.rfind("GUI Size: " + std::to_string(kSizes[i].index) + ".000000(", 0), 0u) << value;
    }
}

// The size chosen last is the size the editor opens at next time.
TEST_F(EditorSize, TheSizeIsKeptWhenTheEditorIsClosedAndOpenedAgain)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    for (const Size& size : {kSizes[0], kSizes[2]}) {
        SelectSize(size);
        ExpectShownAt(size);
        window.reset();
        testhost::PumpMessages(200);
        ASSERT_NO_FATAL_FAILURE(Open());
        EXPECT_EQ(window->GetEditor()->getWidth(), size.w) << size.name;
        EXPECT_EQ(window->GetEditor()->getHeight(), size.h) << size.name;
        ExpectShownAt(size);
    }
}

// The size is a preference of the plug-in: a new instance's editor opens at
// the size chosen last in another one, not at the size that fits the display
// (the largest here).
TEST_F(EditorSize, ANewInstanceOpensAtTheSizeChosenLast)
{
    for (const Size& size : {kSizes[0], kSizes[1]}) {
        SCOPED_TRACE(size.name);
        ASSERT_NO_FATAL_FAILURE(Open());
        ASSERT_NO_FATAL_FAILURE(OpenConsole());
        SelectSize(size);
        ExpectShownAt(size);
        window.reset();
        instance.reset();
        testhost::PumpMessages(200);

        std::string error;
        instance = host.Create(bundle, 48000.0, 256, error);
        ASSERT_NE(instance, nullptr) << error;
        ASSERT_NO_FATAL_FAILURE(Open());
        EXPECT_EQ(window->GetEditor()->getWidth(), size.w);
        EXPECT_EQ(window->GetEditor()->getHeight(), size.h);
        ExpectShownAt(size);
        window.reset();
    }
}

// A saved state carries the size: restored while the editor is open at
// another size, it brings the editor back to the saved size.
TEST_F(EditorSize, ARestoredStateBringsBackItsSize)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    SelectSize(kSizes[1]);
    ExpectShownAt(kSizes[1]);
    juce::MemoryBlock saved;
    instance->getStateInformation(saved);

    SelectSize(kSizes[3]);
    ExpectShownAt(kSizes[3]);
    instance->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    ExpectShownAt(kSizes[1]);
}

#ifdef QV_UNITSIM_EXECUTABLE
// The skin follows the linked unit's model: linking a unit of the 49-key
// model rebuilds the open editor in that model's skin, at the size it had,
// and the rebuilt editor goes on switching sizes.
TEST_F(EditorSize, LinkingAUnitOfTheOtherModelRebuildsTheEditorInItsSkin)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenConsole());
    SelectSize(kSizes[2]);
    ExpectShownAt(kSizes[2], kSkinColours[0]);

    const std::string key = StartUnit(0x0605, "QVSKIN49", "1.1.0");
    ASSERT_EQ(Ask("link " + key), "Link with connection: " + key + " Status: OK\n");
    // The rebuild follows the unit's synchronisation.
    const Rect panel = Scaled(kSkinPanel, kSizes[2]);
    EXPECT_EQ(testhost::WaitForColour(window->GetWindow(), panel.x + 1, panel.y + 1, kSkinColours[1], 30000),
              kSkinColours[1])
        << "the skin panel did not turn to the linked unit's skin within 30 s";
    ExpectShownAt(kSizes[2], kSkinColours[1]);
    for (const int i : {0, 3}) {
        SelectSize(kSizes[i]);
        ExpectShownAt(kSizes[i], kSkinColours[1]);
    }
    // Closed and opened again: the new skin at the last size.
    window.reset();
    testhost::PumpMessages(200);
    ASSERT_NO_FATAL_FAILURE(Open());
    ExpectShownAt(kSizes[3], kSkinColours[1]);

    // Back to a unit of the first model: the editor returns to its skin. The
    // link refuses a new unit while the previous one is still being released
    // ("Previous connection not closed"), so the request is repeated until
    // the release is over.
    EXPECT_EQ(Ask("unlink"), "Unklink with connection: QVSKIN49-USB");
    const std::string first = StartUnit(0x0602, "QVSKIN37", "5.0.7");
    std::string reply;
    const bool linked = Korvane::TestSupport::WaitFor(
        [&] {
            reply = Ask("link " + first);
            return reply.find("Status: OK") != std::string::npos;
        },
        std::chrono::milliseconds(20000), std::chrono::milliseconds(200));
    ASSERT_TRUE(linked) << reply;
    EXPECT_EQ(reply, "Link with connection: " + first + " Status: OK\n");
    EXPECT_EQ(testhost::WaitForColour(window->GetWindow(), Scaled(kSkinPanel, kSizes[3]).x + 1,
                                      Scaled(kSkinPanel, kSizes[3]).y + 1, kSkinColours[0], 30000),
              kSkinColours[0])
        << "the skin panel did not turn back to the first model's skin within 30 s";
    ExpectShownAt(kSizes[3], kSkinColours[0]);
    Ask("unlink");
}
#endif

}  // namespace
