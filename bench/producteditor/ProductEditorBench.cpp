// Opening the product's editor from the real bundle in a host window: the
// whole GUI description built (every page, its templates, styles and skin)
// and its window shown; closing it is not counted.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "testhost/EditorWindow.h"
#include "testhost/JuceHost.h"
#include "testhost/TestEnv.h"
#include "testsupport/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;

Korvane::TestSupport::VirtualDisplay& Display()
{
    static Korvane::TestSupport::VirtualDisplay display;
    return display;
}

// A copy of the real bundle whose default skin file holds `skin`'s colours
// (the bundle itself for the default skin).
std::string BundleIn(const std::string& skin)
{
    const std::string bundle = testhost::FindBundle(QV_BENCH_BUNDLE_DIR);
    if (skin == "qv-37" || bundle.empty())
        return bundle;
    const std::string copy = testhost::CopyBundle(bundle, testhost::MakeTempFolder(("editorbench-" + skin).c_str()));
    const fs::path skins = fs::path(copy) / "Contents" / "Resources" / "gui_xml" / "skins";
    fs::copy_file(skins / (skin + ".xml"), skins / "qv-37.xml", fs::copy_options::overwrite_existing);
    return copy;
}

void OpenAndClose(benchmark::State& state, const std::string& skin)
{
    if (!Display().Ensure()) {
        state.SkipWithError("no X display and no Xvfb");
        return;
    }
    testhost::UseTempProgramData();
    const std::string bundle = BundleIn(skin);
    testhost::JuceHost host;
    std::string error;
    auto instance = host.Create(bundle, 48000.0, 256, error);
    if (instance == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The first opening loads the fonts and the shaders: not counted.
    { testhost::EditorWindow warm(*instance); testhost::PumpMessages(200); }
    for (auto _ : state) {
        auto window = std::make_unique<testhost::EditorWindow>(*instance);
        if (!window->IsOpen()) {
            state.SkipWithError("the plug-in gave no editor");
            break;
        }
        testhost::PumpMessages(0);
        state.PauseTiming();
        window.reset();
        testhost::PumpMessages(50);
        state.ResumeTiming();
    }
    instance.reset();
    testhost::PumpMessages(50);
}

void BM_OpenProductEditor(benchmark::State& state) { OpenAndClose(state, "qv-37"); }
void BM_OpenInAnotherSkin(benchmark::State& state) { OpenAndClose(state, "Light"); }

BENCHMARK(BM_OpenProductEditor)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_OpenInAnotherSkin)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
