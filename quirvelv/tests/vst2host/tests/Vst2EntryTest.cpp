// The plug-in module loaded as a VST2 plug-in: its entries, the effect it
// returns, notes in and sound out with the stub engine and the real one,
// parameters, chunks into a fresh instance, the editor in an X11 window, the
// editor probe for vendor-callback hosts, and a module reached through a
// link, as hosts that scan ~/.vst see it.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#if QV_VST2_TESTS_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

#include "testhost/Signal.h"
#include "testhost/TestEnv.h"
#include "testsupport/VirtualDisplay.h"
#include "vst2host/Vst2Host.h"

using namespace vst2host;
using namespace Korvane::vst3support::vst2;

namespace {

namespace fs = std::filesystem;

std::string ModuleIn(const std::string& bundle)
{
    return (fs::path(bundle) / "Contents" / "x86_64-linux" / "Quirvel V.so").string();
}

std::string StubModule() { return ModuleIn(testhost::FindBundle(QV_TEST_STUB_BUNDLE_DIR)); }
std::string RealModule() { return ModuleIn(testhost::FindBundle(QV_TEST_BUNDLE_DIR)); }

using testhost::Energy;
using testhost::Frequency;

class Vst2Entry : public ::testing::Test {
protected:
    void SetUp() override
    {
        testhost::UseTempProgramData();
        module = std::make_unique<Vst2Module>(StubModule());
        ASSERT_TRUE(module->Loaded()) << module->Error();
    }
    void TearDown() override { testhost::SetStubEngine(""); }

    std::unique_ptr<Vst2Plugin> Make(const std::string& engine = "mode=silence",
                                     void (*configure)(HostState&) = nullptr)
    {
        testhost::SetStubEngine(engine);
        auto plugin = std::make_unique<Vst2Plugin>(module->Main(), configure);
        EXPECT_TRUE(plugin->Created());
        return plugin;
    }

    std::unique_ptr<Vst2Module> module;
};

TEST_F(Vst2Entry, BothEntryNamesMakeTheInstrumentAndAHostWithoutVersionGetsNone)
{
    ASSERT_NE(module->Main(), nullptr);
    ASSERT_NE(module->Legacy(), nullptr);
    for (auto entry : {module->Main(), module->Legacy()}) {
        Vst2Plugin plugin(entry);
        ASSERT_TRUE(plugin.Created());
        EXPECT_EQ(plugin.effect->magic, kEffectMagic);
    }
    Vst2Plugin refused(module->Main(), [](HostState& h) { h.version = 0; });
    EXPECT_FALSE(refused.Created());
}

TEST_F(Vst2Entry, EffectRecordAndTextsDescribeTheInstrument)
{
    auto plugin = Make();
    ASSERT_TRUE(plugin->Created());
    AEffect* e = plugin->effect;
    EXPECT_EQ(e->uniqueID, FourCC('Q', 'r', 'V', 'x'));
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numInputs, 0);
    EXPECT_GT(e->numParams, 0);
    EXPECT_EQ(e->numPrograms, 128);
    EXPECT_EQ(e->version, 5000);
    EXPECT_NE(e->flags & effFlagsIsSynth, 0);
    EXPECT_NE(e->flags & effFlagsCanReplacing, 0);
    EXPECT_NE(e->flags & effFlagsProgramChunks, 0);
    EXPECT_NE(e->processReplacing, nullptr);

    EXPECT_EQ(plugin->Text(effGetEffectName), "Quirvel V");
    EXPECT_EQ(plugin->Text(effGetProductString), "Quirvel V");
    EXPECT_EQ(plugin->Text(effGetVendorString), "Korvane");
    EXPECT_EQ(plugin->Call(effGetVendorVersion), 5000);
    EXPECT_EQ(plugin->Call(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(plugin->Call(effGetVstVersion), kVstVersion);
    char midi[] = "receiveVstMidiEvent";
    EXPECT_EQ(plugin->Call(effCanDo, 0, 0, midi), 1);
    EXPECT_EQ(plugin->Text(effGetProgramNameIndexed, 9), "ProgramChange 10");

    // Every parameter has a name; texts never overrun the extended limit.
    for (int i = 0; i < e->numParams; ++i) {
        const std::string name = plugin->Text(effGetParamName, i);
        EXPECT_FALSE(name.empty()) << i;
        EXPECT_LT(name.size(), static_cast<size_t>(kVstExtMaxParamStrLen)) << i;
        EXPECT_LT(plugin->Text(effGetParamDisplay, i).size(), static_cast<size_t>(kVstExtMaxParamStrLen)) << i;
    }
}

TEST_F(Vst2Entry, NotesInSoundOutAtTheHostsRateAndBlockSize)
{
    const std::string report = testhost::MakeTempFolder("vst2report") + "/report.txt";
    struct Case {
        double rate;
        int announced;
        int hostBlock;  // larger than announced: the wrapper cuts it
    };
    for (const Case c : {Case{48000.0, 512, 512}, Case{96000.0, 256, 1024}}) {
        auto plugin = Make("mode=notes;value=0.5;report=" + report);
        ASSERT_TRUE(plugin->Created());
        plugin->Start(c.rate, c.announced);
        const int total = 8192;
        const auto out = plugin->Render(total, c.hostBlock, {{2048, 0x90, 60, 100}, {6144, 0x80, 60, 0}});
        ASSERT_EQ(out.size(), 2u);
        EXPECT_TRUE(testhost::AllFinite(out));
        EXPECT_EQ(Energy(out[0], 0, 2048), 0.0) << c.rate;
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR(out[static_cast<size_t>(ch)][4096], 0.5f, 1e-6) << c.rate << " channel " << ch;
        EXPECT_LT(Energy(out[0], 7168, total), 1e-9) << c.rate;
        plugin->Close();

        std::ifstream in(report);
        std::stringstream text;
        text << in.rdbuf();
        std::ostringstream setup;
        setup << "setup " << static_cast<int>(c.rate);
        EXPECT_NE(text.str().find(setup.str()), std::string::npos) << text.str();
    }
}

TEST_F(Vst2Entry, ChunkRestoresAFreshInstance)
{
    auto first = Make();
    ASSERT_TRUE(first->Created());
    const int volume = first->ParamIndex("Master Volume");
    const int cutoff = first->ParamIndex("Vcf Cutoff");
    ASSERT_GE(volume, 0);
    ASSERT_GE(cutoff, 0);
    first->effect->setParameter(first->effect, volume, 0.125f);
    first->effect->setParameter(first->effect, cutoff, 0.4f);
    EXPECT_NEAR(first->effect->getParameter(first->effect, volume), 0.125f, 1e-6);
    const auto chunk = first->GetChunk();
    ASSERT_FALSE(chunk.empty());

    auto fresh = Make();
    ASSERT_TRUE(fresh->Created());
    EXPECT_GT(std::fabs(fresh->effect->getParameter(fresh->effect, volume) - 0.125f), 1e-3);
    ASSERT_TRUE(fresh->SetChunk(chunk));
    EXPECT_NEAR(fresh->effect->getParameter(fresh->effect, volume), 0.125f, 1e-6);
    EXPECT_NEAR(fresh->effect->getParameter(fresh->effect, cutoff), 0.4f, 1e-6);

    // Bytes that are no state of the instrument are refused.
    EXPECT_FALSE(fresh->SetChunk({'n', 'o', 't', ' ', 'a', ' ', 's', 't', 'a', 't', 'e'}));
    EXPECT_NEAR(fresh->effect->getParameter(fresh->effect, volume), 0.125f, 1e-6);
}

TEST(Vst2EntryCopy, ModuleReachedThroughALinkFindsItsResources)
{
    // A copy of the bundle and a link to its module in a folder of its own,
    // as the install links it into ~/.vst.
    testhost::UseTempProgramData();
    const std::string root = testhost::MakeTempFolder("vst2link");
    fs::create_directories(root + "/copy");
    fs::create_directories(root + "/vst");
    const std::string bundle =
        testhost::CopyBundle(testhost::FindBundle(QV_TEST_STUB_BUNDLE_DIR), root + "/copy");
    const std::string link = root + "/vst/Quirvel V.so";
    fs::create_symlink(ModuleIn(bundle), link);

    Vst2Module linked(link);
    ASSERT_TRUE(linked.Loaded()) << linked.Error();
    testhost::SetStubEngine("mode=notes;value=0.25");
    Vst2Plugin plugin(linked.Main());
    ASSERT_TRUE(plugin.Created());
    plugin.Start(48000.0, 256);
    const auto out = plugin.Render(4096, 256, {{0, 0x90, 64, 100}});
    EXPECT_NEAR(out[1][2048], 0.25f, 1e-6);
    testhost::SetStubEngine("");
}

// --- the editor ---

#if QV_VST2_TESTS_X11
// A display with the window-manager atoms that a host's window manager
// would have made (a private Xvfb when none is set).
class WindowManagerAtoms : public ::testing::Environment {
public:
    void SetUp() override { display.Ensure(); }
    void TearDown() override { display.Stop(); }
    Korvane::TestSupport::VirtualDisplay display;
};
[[maybe_unused]] const ::testing::Environment* const gAtoms =
    ::testing::AddGlobalTestEnvironment(new WindowManagerAtoms);

class X11Parent {
public:
    X11Parent()
    {
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
    }
    ~X11Parent()
    {
        if (display == nullptr)
            return;
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    void* Id() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(window)); }

    Display* display = nullptr;
    Window window = 0;
};

// Whether the controller makes an editor view (asked of an instance under an
// ordinary host, which gets the editor flag without a probe).
bool ViewAvailable(Vst2Plugin& plugin)
{
    ERect* rect = nullptr;
    return plugin.Call(effEditGetRect, 0, 0, &rect) == 1 && rect != nullptr;
}

TEST_F(Vst2Entry, EditorOpensClosesAndReopensInAnX11Window)
{
    X11Parent parent;
    ASSERT_NE(parent.display, nullptr) << "no X display";
    auto a = Make();
    auto b = Make();
    ASSERT_TRUE(a->Created() && b->Created());
    EXPECT_NE(a->effect->flags & effFlagsHasEditor, 0);
    if (!ViewAvailable(*a)) {
        // No view from the controller: opening fails cleanly.
        EXPECT_EQ(a->Call(effEditOpen, 0, 0, parent.Id()), 0);
        EXPECT_EQ(a->Call(effEditClose), 0);
        FAIL() << "the controller made no editor view";
    }
    X11Parent second;
    for (int round = 0; round < 2; ++round) {
        ERect* rect = nullptr;
        ASSERT_EQ(a->Call(effEditGetRect, 0, 0, &rect), 1);
        ASSERT_NE(rect, nullptr);
        EXPECT_GT(rect->right - rect->left, 0);
        EXPECT_GT(rect->bottom - rect->top, 0);
        ASSERT_EQ(a->Call(effEditOpen, 0, 0, parent.Id()), 1) << "round " << round;
        ASSERT_EQ(b->Call(effEditOpen, 0, 0, second.Id()), 1) << "round " << round;
        for (int i = 0; i < 10; ++i) {
            a->Call(effEditIdle);
            b->Call(effEditIdle);
            usleep(5000);
        }
        EXPECT_EQ(a->Call(effEditClose), 1);
        EXPECT_EQ(b->Call(effEditClose), 1);
    }
}

TEST_F(Vst2Entry, VendorCallbackHostsGetAnEditorOnlyWhenAViewExists)
{
    X11Parent parent;
    ASSERT_NE(parent.display, nullptr) << "no X display";
    auto ordinary = Make();
    ASSERT_TRUE(ordinary->Created());
    EXPECT_NE(ordinary->effect->flags & effFlagsHasEditor, 0);
    const bool view = ViewAvailable(*ordinary);
    // The module's controller makes a view; the no-view branch below is the
    // behaviour of a controller that cannot.
    EXPECT_TRUE(view);

    auto nks = Make("mode=silence", [](HostState& h) { h.nksAnswer = 1; });
    ASSERT_TRUE(nks->Created());
    EXPECT_EQ((nks->effect->flags & effFlagsHasEditor) != 0, view);
    // Without an editor, its opcodes answer nothing and harm nothing.
    if (!view) {
        ERect* rect = nullptr;
        EXPECT_EQ(nks->Call(effEditGetRect, 0, 0, &rect), 0);
        EXPECT_EQ(nks->Call(effEditOpen, 0, 0, parent.Id()), 0);
    }
}
#endif

// --- the real engine ---

class Vst2RealEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        testhost::UseTempProgramData();
        module = std::make_unique<Vst2Module>(RealModule());
        ASSERT_TRUE(module->Loaded()) << module->Error();
    }
    std::unique_ptr<Vst2Module> module;
};

TEST_F(Vst2RealEngine, HeldNoteSoundsAtItsPitchAndHostAutomationReachesTheEngine)
{
    const double rate = 48000.0;
    const int total = static_cast<int>(rate);
    double energy[2] = {0.0, 0.0};
    for (int k = 0; k < 2; ++k) {
        Vst2Plugin plugin(module->Main());
        ASSERT_TRUE(plugin.Created());
        const int volume = plugin.ParamIndex("Master Volume");
        ASSERT_GE(volume, 0);
        plugin.Start(rate, 512);
        if (k == 1)
            plugin.effect->setParameter(plugin.effect, volume, 0.0f);  // -70 dB
        const auto out = plugin.Render(total, 512, {{1024, 0x90, 69, 115}});
        ASSERT_TRUE(testhost::AllFinite(out));
        const size_t from = static_cast<size_t>(rate * 0.3), to = static_cast<size_t>(rate * 0.9);
        energy[k] = Energy(out[0], from, to);
        if (k == 0) {
            EXPECT_NEAR(Frequency(out[0], from, to, rate), 440.0, 440.0 * 0.02);
            EXPECT_NEAR(Frequency(out[1], from, to, rate), 440.0, 440.0 * 0.02);
            EXPECT_LT(Energy(out[0], 0, 1024), 1e-12);
        }
    }
    EXPECT_GT(energy[0], 1e-3);
    EXPECT_LT(energy[1], energy[0] * 1e-4);
}

#if QV_VST2_TESTS_X11
// How many distinct colours a window shows in an area (sampled on a grid),
// children included; 0 when the window cannot be read.
std::size_t WindowColours(Display* display, Window window, int x, int y, int w, int h)
{
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                              ZPixmap);
    if (image == nullptr)
        return 0;
    std::set<unsigned long> seen;
    for (int py = 0; py < h; py += 3)
        for (int px = 0; px < w; px += 3)
            seen.insert(XGetPixel(image, px, py));
    XDestroyImage(image);
    return seen.size();
}

// The VST2 entry of the real module opens the product's editor: a rectangle
// of one of the editor's sizes, and a window that shows its pages (many
// colours where the pages stand, not a plain background).
TEST_F(Vst2RealEngine, TheEditorIsTheProductsEditor)
{
    Vst2Plugin plugin(module->Main());
    ASSERT_TRUE(plugin.Created());
    ASSERT_NE(plugin.effect->flags & effFlagsHasEditor, 0);
    ERect* rect = nullptr;
    ASSERT_EQ(plugin.Call(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    const int w = rect->right - rect->left, h = rect->bottom - rect->top;
    const std::set<std::pair<int, int>> sizes{{900, 600}, {1200, 800}, {1500, 1000}, {1800, 1200}};
    EXPECT_EQ(sizes.count({w, h}), 1u) << w << " x " << h;
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X display";
    const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(w),
                                              static_cast<unsigned>(h), 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);
    ASSERT_EQ(plugin.Call(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(parent))), 1);
    // The pages stand between the tabs and the macros: 102 to 580 at 100 %.
    const int top = 102 * w / 1200, bottom = 580 * w / 1200;
    std::size_t colours = 0;
    for (int attempt = 0; attempt < 600 && colours <= 12; ++attempt) {
        plugin.Call(effEditIdle);
        usleep(20000);
        XSync(display, False);
        colours = WindowColours(display, parent, 0, top, w, bottom - top);
    }
    EXPECT_GT(colours, 12u) << "the window shows no page";
    EXPECT_EQ(plugin.Call(effEditClose), 1);
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
}
#endif

TEST_F(Vst2RealEngine, ParameterValuesAndTextsRoundTrip)
{
    Vst2Plugin plugin(module->Main());
    ASSERT_TRUE(plugin.Created());
    AEffect* e = plugin.effect;
    const int volume = plugin.ParamIndex("Master Volume");
    ASSERT_GE(volume, 0);
    for (float v : {0.0f, 0.25f, 1.0f}) {
        e->setParameter(e, volume, v);
        EXPECT_NEAR(e->getParameter(e, volume), v, 1e-6);
    }
    const std::string atMax = plugin.Text(effGetParamDisplay, volume);
    e->setParameter(e, volume, 0.0f);
    const std::string atMin = plugin.Text(effGetParamDisplay, volume);
    EXPECT_FALSE(atMin.empty());
    EXPECT_NE(atMin, atMax);
    // A value text typed by the user sets the value it names.
    std::vector<char> typed(atMax.begin(), atMax.end());
    typed.push_back(0);
    if (plugin.Call(effString2Parameter, volume, 0, typed.data()) == 1) {
        EXPECT_NEAR(e->getParameter(e, volume), 1.0f, 1e-3);
    }
    // The host's own changes are not reported back to it as automation.
    EXPECT_TRUE(plugin.host.Calls(audioMasterAutomate).empty());
}

// The VST2 host reads the same value texts as a VST3 host: the value in its
// unit (the label beside it) or its choice's name, and a typed text sets the
// value it names.
TEST_F(Vst2RealEngine, ValueTextsAreInTheirUnitOrChoiceName)
{
    Vst2Plugin plugin(module->Main());
    ASSERT_TRUE(plugin.Created());
    AEffect* e = plugin.effect;
    struct Case {
        const char* name;
        float value;
        const char* display;
        const char* label;
    };
    for (const Case& c : {Case{"Osc1 CoarseTune", 0.75f, "24.0", "st"}, Case{"FX1 Type", 0.25f, "Reverb", ""},
                          Case{"LFO1 Rate", 1.0f, "100", "Hz"}, Case{"Env Attack", 0.0f, "1.00", "ms"}}) {
        const int index = plugin.ParamIndex(c.name);
        ASSERT_GE(index, 0) << c.name;
        e->setParameter(e, index, c.value);
        EXPECT_EQ(plugin.Text(effGetParamDisplay, index), c.display) << c.name;
        EXPECT_EQ(plugin.Text(effGetParamLabel, index), c.label) << c.name;
    }
    const int coarse = plugin.ParamIndex("Osc1 CoarseTune");
    char typed[] = "12";
    ASSERT_EQ(plugin.Call(effString2Parameter, coarse, 0, typed), 1);
    EXPECT_NEAR(e->getParameter(e, coarse), 0.625f, 1e-6);
}

}  // namespace
