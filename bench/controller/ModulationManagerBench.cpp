// Switching the current source of a modulation manager whose page has 4
// sources and 60 destination widgets: every widget's amount entry is rebound
// to the new source's cell and asks for a repaint.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ModulationManagerFixtures.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/actions/ModulationManager.h"

namespace {

using namespace ModulationFixture;

constexpr int kSrcs = 4;
constexpr int kDests = 60;
constexpr int kCurSrc = 1;
constexpr int kAmount = 100;

// A destination widget that repaints when its parameter view changes.
class RepaintingKnob : public DestKnob
{
public:
    using DestKnob::DestKnob;
    // The base class updates first, so the repaint is requested for the new state. repaint()
    // merely marks the area; the cost of painting is not part of the figure.
    void UpdateViewFromModel(int id) override
    {
        DestKnob::UpdateViewFromModel(id);
        repaint();
    }
};

// Selects the sources in turn through the store, as a change of the parameter would, and lets the
// manager rebind the widgets. The toolkit initialiser is declared first so that it outlives every
// component, and the knobs are declared before the manager, which is therefore destroyed while
// they still exist.
void BM_SwitchCurrentSource(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ParamStore store;
    std::vector<std::string> items{"none"};
    for (int s = 0; s < kSrcs; ++s)
        items.push_back("S" + std::to_string(s));
    store.Add(kCurSrc, "CurSrc", 0.0f, items);
    // One amount per source and destination pair, 240 in all, on ids 100 to 339; this stays clear
    // of the knobs' own ids, which start at 10000.
    store.AddBlock(kAmount, kSrcs * kDests, "Amount", 0.5f);
    store.AddBlock(10000, kDests, "Knob", 0.3f);

    juce::Component page;
    page.setSize(1200, 800);
    std::vector<std::unique_ptr<RepaintingKnob>> knobs;
    ModulationManagerAttributes attributes;
    for (int d = 0; d < kDests; ++d) {
        auto knob = std::make_unique<RepaintingKnob>("Dest" + std::to_string(d), store, 10000 + d);
        knob->setBounds((d % 10) * 100, (d / 10) * 100, 80, 80);
        page.addAndMakeVisible(*knob);
        ModulationDest dest;
        dest.index = static_cast<std::size_t>(d);
        dest.component = knob.get();
        dest.view = knob.get();
        dest.dest = knob.get();
        attributes.mDests.emplace(knob.get(), dest);
        // The move comes last because it empties the local pointer; the attributes above keep raw
        // pointers, and the vector owns the widget.
        knobs.push_back(std::move(knob));
    }
    attributes.mNbDests = kDests;
    attributes.mNbSrcs = kSrcs;
    DeclarativeUI::ParamList params;
    params.names = {"first-amount", "current-mod-src"};
    params.ids = {kAmount, kCurSrc};
    params.generator = &store;
    ModulationManager manager("mm", &store, params, attributes);

    int k = 0;
    for (auto _ : state) {
        // k runs 1, 2, 3, 4 and back to 1, so each pass really changes the source. Item 0 is
        // "none", which is skipped: k = 1 stores 0.25 and selects S0, k = 4 stores 1.0 and selects
        // S3.
        k = k % kSrcs + 1;
        store.Set(kCurSrc, static_cast<float>(k) / static_cast<float>(kSrcs));
        benchmark::DoNotOptimize(knobs.front()->AmountId());
    }
    // The first widget's cells for the four sources have consecutive ids, so after S2 (k = 3) it
    // must show 102. A manager that stopped rebinding would otherwise give a flattering time.
    if (knobs.front()->AmountId() != kAmount + (k - 1))
        state.SkipWithError("the widgets do not show the selected source");
    store.mWrites.clear();
}
BENCHMARK(BM_SwitchCurrentSource)->Unit(benchmark::kMicrosecond);

}  // namespace
