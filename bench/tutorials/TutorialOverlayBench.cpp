// The cost of the tutorial overlay's geometry: tracing the outline of a
// screen's holes (a row of touching zones and scattered ones), and one
// recompute of an editor-sized overlay with those zones and their tooltips,
// which runs on every scroll step and hover change.
#include <benchmark/benchmark.h>

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Tutorials/TutoFocusComponent.h"
#include "jucekorvanelib/Tutorials/TutoOutline.h"

namespace {

using Korvane::JuceKorvaneLib::TutoFocusComponent;
using Korvane::JuceKorvaneLib::TutoZone;
namespace Outline = Korvane::JuceKorvaneLib::TutoOutline;

// `count` zones: every other one touches its left neighbour, in rows of six.
std::vector<juce::Rectangle<int>> Zones(int count)
{
    std::vector<juce::Rectangle<int>> zones;
    for (int i = 0; i < count; ++i) {
        const int row = i / 6, column = i % 6;
        const int x = 40 + column * 150 - (column % 2) * 40;
        zones.emplace_back(x, 40 + row * 120 + (column % 3) * 10, 110, 90);
    }
    return zones;
}

void BM_OutlineOfRectangles(benchmark::State& state)
{
    const auto zones = Zones(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        juce::Path path = Outline::OutlineOfRectangles(zones);
        benchmark::DoNotOptimize(path);
    }
}
BENCHMARK(BM_OutlineOfRectangles)->Arg(6)->Arg(24);

void BM_OverlayRecompute(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Korvane::JuceKorvaneLib::DeclarativeUI::SShared shared;
    TutoFocusComponent overlay("Tutorial_Focus", shared);
    overlay.setSize(1200, 800);
    overlay.setVisible(true);
    std::vector<TutoZone> zones;
    Korvane::JuceKorvaneLib::TutoTooltipMap tooltips;
    int n = 0;
    for (const auto& r : Zones(static_cast<int>(state.range(0)))) {
        TutoZone z;
        z.id = std::to_string(++n);
        z.unscaledRect = r;
        zones.push_back(z);
        tooltips[z.id].push_back({z.id, {}, {}, {}, "A tooltip of two\nshort lines", true});
    }
    overlay.SetTooltips(tooltips);
    overlay.SetZones(zones);
    for (auto _ : state) {
        overlay.Recompute();
        benchmark::DoNotOptimize(overlay.GetShade().getNumRectangles());
    }
}
BENCHMARK(BM_OverlayRecompute)->Arg(6)->Arg(24);

}  // namespace
