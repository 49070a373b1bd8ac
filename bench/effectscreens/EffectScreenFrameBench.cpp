// The effect section's screens in an editor window: the three effect slots
// as a delay, a reverb and a stereo-width screen of 400 x 200, one parameter
// of each moved every frame at 50 fps. Reported: the CPU time of the
// screens' OpenGL passes and of the message-thread updates per frame, timed
// here, with the whole process's share of one core beside it (llvmpipe's
// rasteriser included), the geometry builds per screen and frame while
// moving, and those made in a second of frames at rest (0 expected).
// The window part lasts QV_BENCH_SECONDS (5 by default) and needs an X
// display (xvfb-run); it is skipped when no OpenGL context comes up.
#include <benchmark/benchmark.h>

#include "benchsupport/BenchTiming.h"
#include "XlibSetup.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "basictools/XmlTools.h"
#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "plugincommon/core/gui/effects/DelayScreens.h"
#include "plugincommon/core/gui/effects/SpatialScreens.h"
#include "testsupport/ProcessCpu.h"

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;
using namespace Korvane::PluginCommon;

namespace {

using Korvane::BenchSupport::ThreadCpuNs;
using Korvane::BenchSupport::BenchSeconds;

// The initialiser is made on the first call and never deleted, so the toolkit stays up until the
// process ends instead of being shut down during static destruction.
void EnsureToolkit()
{
    static juce::ScopedJuceInitialiser_GUI* gui = new juce::ScopedJuceInitialiser_GUI();
    (void)gui;
}

// The model value behind one controller. The benchmark writes it directly and the screen reads it
// back through the controller.
struct Param
{
    float value = 0.3f;
    std::string name = "p";
};

// Holds a reference to a Param instead of a copy, so a value written into the generator's map is
// seen by the next GetValue. The Param must outlive the controller.
class Controller : public IParameterController
{
public:
    Controller(int id, Param& p) : mId(id), mParam(p) {}
    float GetValue() const override { return mParam.value; }
    bool IsDiscrete() const override { return false; }
    int GetNbValues() const override { return 0; }
    float GetDefaultValue() const override { return 0.0f; }
    const std::string& GetName() const override { return mParam.name; }
    std::string GetValueText() const override { return {}; }
    const std::vector<std::string>& GetItemList() const override { return mItems; }
    void SetValueFromGui(float value, bool) override { mParam.value = value; }
    int32_t GetParamId() const override { return mId; }

private:
    int mId;
    Param& mParam;
    std::vector<std::string> mItems;
};

class Generator : public IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(int id, SmartComponent*, IViewControlled*) override
    {
        // The map creates the Param at the first request for an id. Later insertions don't move
        // existing entries, so references held by earlier controllers stay valid.
        return new Controller(id, params[id]);
    }
    void RebindParameterController(IParameterController*, int) override {}
    std::map<int, Param> params;
};

// Times its own OpenGL passes and counts its geometry builds.
template <class Screen>
class Timed : public Screen
{
public:
    using Screen::Screen;
    // Adds the CPU time the calling thread spends in the screen's own pass. Work done on other
    // threads, such as those of a software rasteriser, is not in this figure and shows only in the
    // process share.
    void RenderOpenGL(juce::Point<int> offset) override
    {
        const double t0 = ThreadCpuNs();
        Screen::RenderOpenGL(offset);
        nanoseconds.fetch_add(static_cast<uint64_t>(ThreadCpuNs() - t0));
    }
    void BuildGeometry() override
    {
        Screen::BuildGeometry();
        builds.fetch_add(1);
    }
    // Both totals are atomic because JUCE renders OpenGL on a thread of its own while the
    // benchmark reads them from the message thread. They only grow, so a measurement is the
    // difference of two readings.
    std::atomic<uint64_t> nanoseconds{0};
    std::atomic<uint64_t> builds{0};
};

// Gives the three differently typed screens one form the loops can walk. The pointers own nothing:
// the counters are members of the screen itself and are valid only while it lives.
struct Slot
{
    IFXScreen* screen = nullptr;
    std::atomic<uint64_t>* nanoseconds = nullptr;
    std::atomic<uint64_t>* builds = nullptr;
    int movedParam = 0;
};

struct Editor
{
    // The lambda turns a parameter name into its id by dropping the first letter, so "p21" becomes
    // 21; std::stoi throws if no number follows. The generator must be set in the shared state
    // before the first Add, which passes that state on. The view comes last, over a component that
    // already holds its screens.
    Editor()
        : shared([](const std::string& name) -> std::pair<int32_t, bool> { return {std::stoi(name.substr(1)), true}; })
    {
        shared.mControllerGenerator = &generator;
        comp = std::make_unique<ViewComp>("VIEW");
        comp->setSize(1200, 200);
        comp->SetBackgroundColour(juce::Colour(0xff181818));
        // Delay: 11 parameters from p0, its feedback view (p5) moves.
        Add<DelayScreen>(0, 0, 11, 5);
        // Reverb: 4 from p20, its decay view (p21) moves.
        Add<ReverbScreen>(1, 20, 4, 21);
        // Stereo width: 2 from p30, its view (p30) moves.
        Add<StereoPanScreen>(2, 30, 2, 30);
        view = std::make_unique<BaseView>(nullptr, comp.get(), true);
        view->setBounds(0, 0, 1200, 200);
        view->addToDesktop(0);
        view->setVisible(true);
        comp->AttachToBaseView(view.get());
    }
    // The view was built on a raw pointer to the component, so it goes first. The documents,
    // shared state and parameters are declared before both and are destroyed after them.
    ~Editor()
    {
        view.reset();
        comp.reset();
    }
    // Builds one screen from generated XML with consecutive parameter ids. Add<ReverbScreen>(1,
    // 20, 4, 21) names p20 to p23, calls the screen "fx1" and places it at x = 400; the moved id
    // has to be one of those listed.
    template <class Screen>
    void Add(int index, int first, int count, int moved)
    {
        std::string xml = "<fx title=\"fx\">";
        for (int i = 0; i < count; ++i)
            xml += "<multiple_params param=\"p" + std::to_string(first + i) + "\"/>";
        xml += "</fx>";
        // The document is kept for the editor's whole life, as its root is handed out below. Held
        // by pointer, it stays where it is when the vector grows.
        docs.push_back(Korvane::ParseXmlString(xml, false));
        const std::string name = "fx" + std::to_string(index);
        ParamList list(GetParametersAttributes(docs.back()->mRoot, name, shared));
        auto* s = new Timed<Screen>(name, &generator, list);
        s->InitFromXML(docs.back()->mRoot, shared);
        s->GetForeground().SetColour(juce::Colour(0xff40c0ff));
        s->GetBackground().SetColour(juce::Colour(0xff303030));
        s->setBounds(index * 400, 0, 400, 200);
        comp->addAndMakeVisible(s);
        comp->AddSmartChild(s);
        // Comes after the screen has been added to the component, since it attaches through the
        // parent.
        s->AttachToParentRenderContext();
        s->UpdateChildrenBounds();
        s->UpdateAfterChildrenLoading();
        slots.push_back({s, &s->nanoseconds, &s->builds, moved});
    }
    // Sums the screens one by one while rendering may go on, so the total is not a snapshot of a
    // single instant.
    uint64_t Nanoseconds() const
    {
        uint64_t n = 0;
        for (const Slot& s : slots)
            n += s.nanoseconds->load();
        return n;
    }
    uint64_t Builds() const
    {
        uint64_t n = 0;
        for (const Slot& s : slots)
            n += s.builds->load();
        return n;
    }
    Generator generator;
    SShared shared;
    std::vector<std::unique_ptr<Korvane::XmlDocument>> docs;
    std::unique_ptr<ViewComp> comp;
    std::unique_ptr<BaseView> view;
    std::vector<Slot> slots;
};

// Runs three phases on one editor: a warm-up, the timed part with moving parameters, and a second
// at rest.
void BM_ThreeEffectScreensParameterMoving(benchmark::State& state)
{
    EnsureToolkit();
    if (!displaybench::kXReady || std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs an X display (xvfb-run)");
        return;
    }
    for (auto _ : state) {
        Editor editor;
        auto* mm = juce::MessageManager::getInstance();
        // About a second of frames (50 times 20 ms) lets the context come up and the first
        // geometry be built before any baseline is read.
        for (int i = 0; i < 50; ++i) {
            for (const Slot& s : editor.slots)
                s.screen->TriggerOpenGLRepaint();
            mm->runDispatchLoopUntil(20);
        }
        // A context alone is not enough: a frame must have been rendered and a screen's pass must
        // have taken measurable time, or the figures below would describe nothing.
        if (editor.comp->GetOpenGLContext() == nullptr || editor.comp->GetRenderedFrameCount() == 0 ||
            editor.Nanoseconds() == 0) {
            state.SkipWithError("no OpenGL context");
            return;
        }
        const double seconds = BenchSeconds();
        const uint64_t frames0 = editor.comp->GetRenderedFrameCount();
        const uint64_t ns0 = editor.Nanoseconds();
        const uint64_t builds0 = editor.Builds();
        double messageNs = 0.0;
        const double cpu0 = Korvane::TestSupport::ProcessCpuSeconds();
        const double wall0 = juce::Time::getMillisecondCounterHiRes();
        float v = 0.2f;
        int updates = 0;
        while (juce::Time::getMillisecondCounterHiRes() - wall0 < seconds * 1000.0) {
            // Sweeps from 0.2 to just above 0.8 in about 120 steps, then jumps back, so every
            // update brings a value different from the last.
            v = v > 0.8f ? 0.2f : v + 0.005f;
            const double t0 = ThreadCpuNs();
            for (const Slot& s : editor.slots) {
                // The model is written before the update call, because the screen gets the value
                // through its controller.
                editor.generator.params[s.movedParam].value = v;
                s.screen->UpdateViewFromModel(s.movedParam);
            }
            // Only the three updates are timed. Whatever the message loop does afterwards counts
            // towards the process share alone.
            messageNs += ThreadCpuNs() - t0;
            ++updates;
            mm->runDispatchLoopUntil(1000 / ViewComp::kFrameRate);
        }
        const double wall = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
        const double cpu = Korvane::TestSupport::ProcessCpuSeconds() - cpu0;
        const double frames = static_cast<double>(editor.comp->GetRenderedFrameCount() - frames0);
        const double renderNs = static_cast<double>(editor.Nanoseconds() - ns0);
        // Nanoseconds for all three screens together, per rendered frame, in microseconds:
        // 50,000,000 ns over 250 frames gives 200. The message time below is divided by updates
        // instead, as the two counts can differ.
        const double render = frames > 0 ? renderNs / frames / 1000.0 : 0.0;
        const double message = updates > 0 ? messageNs / updates / 1000.0 : 0.0;
        state.counters["render_us_per_frame"] = render;
        state.counters["message_us_per_frame"] = message;
        state.counters["own_us_per_frame"] = render + message;
        // The 3.0 is the number of screens and must follow the Add calls. With 250 frames, 750
        // builds give 1.0, one build per screen and frame.
        state.counters["builds_per_screen_and_frame"] =
            frames > 0 ? static_cast<double>(editor.Builds() - builds0) / frames / 3.0 : 0.0;
        state.counters["process_cpu_share_of_core"] = cpu / wall;
        state.counters["frames_per_s"] = frames / wall;
        // At rest: frames asked for, nothing changed.
        for (int i = 0; i < 5; ++i)
            mm->runDispatchLoopUntil(20);
        const uint64_t restBuilds0 = editor.Builds();
        const double restWall0 = juce::Time::getMillisecondCounterHiRes();
        while (juce::Time::getMillisecondCounterHiRes() - restWall0 < 1000.0) {
            // Asks for frames without touching a parameter, so a build counted here was not caused
            // by a new value.
            for (const Slot& s : editor.slots)
                s.screen->TriggerOpenGLRepaint();
            mm->runDispatchLoopUntil(1000 / ViewComp::kFrameRate);
        }
        state.counters["builds_at_rest"] = static_cast<double>(editor.Builds() - restBuilds0);
    }
}
// One iteration, because the body runs for its own fixed time; otherwise the library would choose
// the count and could repeat the whole run.
BENCHMARK(BM_ThreeEffectScreensParameterMoving)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
