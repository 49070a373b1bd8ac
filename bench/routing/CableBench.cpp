// Sixteen hanging cables over a 1200 x 600 panel, stepped as the cable
// manager steps them every 25 ms. One iteration is one tick: the rope
// simulation of the sixteen cables, the path rebuilds after visible
// movements, and the painting of the areas those rebuilds marked (into an
// image, in one pass over the region as the editor's window would: every
// cable in the region paints). Three cases: the cables at
// rest with the mouse away, the mouse moving through one cable, and the
// mouse sweeping through all of them (every cable swings at every tick).
// Reported: the time of one tick, its share of one core at 40 ticks a
// second, the part of it spent painting, and the repainted pixels per tick
// against the panel's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/widgets/routing/CableStyle.h"

namespace {

using Korvane::JuceKorvaneLib::CablePhysics;
using Korvane::JuceKorvaneLib::CableRope;
using Korvane::JuceKorvaneLib::CableStyle;

constexpr int kCables = 16;
constexpr int kTickMs = 25;

void Cables(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));  // 0 resting, 1 one cable, 2 all
    CablePhysics physics;
    juce::Component panel;
    panel.setBounds(0, 0, 1200, 600);
    std::vector<std::unique_ptr<CableRope>> cables;
    for (int i = 0; i < kCables; ++i) {
        const int x0 = 40 + (i % 8) * 140, y0 = 40 + (i / 8) * 40;
        const int x1 = 80 + ((i * 5) % 8) * 140, y1 = 480 + (i % 3) * 30;
        auto cable = std::make_unique<CableRope>("c" + std::to_string(i), x0, y0, x1, y1, &physics);
        cable->GetCable().SetComponentWidth(14);
        cable->SetColour(juce::Colour::fromHSV(static_cast<float>(i) / kCables, 0.7f, 0.8f, 1.0f));
        panel.addAndMakeVisible(cable->GetCable());
        cable->UpdateIfMoved();
        cables.push_back(std::move(cable));
    }
    juce::Image image(juce::Image::ARGB, 1200, 600, true);
    int32_t now = 0;
    // Let the cables settle first, the mouse away.
    physics.fingerX = -400;
    physics.fingerY = -400;
    for (int i = 0; i < 1600; ++i, now += kTickMs)
        for (auto& c : cables) {
            c->Simulate(now);
            c->UpdateIfMoved();
        }
    double repainted = 0;
    int64_t ticks = 0;
    double busySeconds = 0;
    double paintSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        now += kTickMs;
        const double phase = (now % 4000) / 4000.0;
        if (mode == 0) {
            physics.fingerX = -400;
            physics.fingerY = -400;
        } else if (mode == 1) {
            // Back and forth across the middle of the first cable.
            const auto& p = cables[0]->GetCable().GetPoints()[CableStyle::kPointCount / 2];
            physics.fingerX = p.x + 60.0 * std::sin(phase * 6.2831853 * 4);
            physics.fingerY = p.y;
        } else {
            // Across the panel's width every 4 s, through the cables.
            physics.fingerX = 1200.0 * phase;
            physics.fingerY = 300.0 + 120.0 * std::sin(phase * 6.2831853);
        }
        // The simulation, then one paint pass over the region the moved
        // cables marked, as the editor's window paints it: every cable
        // that lies in the region paints, moved or not.
        juce::RectangleList<int> region;
        for (auto& c : cables) {
            c->Simulate(now);
            if (c->UpdateIfMoved()) {
                juce::RectangleList<int> area = c->GetCable().GetLastRepaintArea();
                area.offsetAll(c->GetCable().getX(), c->GetCable().getY());
                region.add(area);
            }
        }
        if (!region.isEmpty()) {
            for (const juce::Rectangle<int>& r : region)
                repainted += r.getWidth() * r.getHeight();
            const auto p0 = std::chrono::steady_clock::now();
            for (auto& rope : cables) {
                CableStyle* c = &rope->GetCable();
                if (!region.intersects(c->getBounds()))
                    continue;
                juce::Graphics g(image);
                g.reduceClipRegion(region);
                g.reduceClipRegion(c->getBounds());
                g.setOrigin(c->getPosition());
                c->PaintContent(g);
            }
            paintSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - p0).count();
        }
        busySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++ticks;
        benchmark::DoNotOptimize(image.getPixelAt(600, 300));
    }
    const double perTick = busySeconds / static_cast<double>(ticks);
    state.counters["ms_per_tick"] = perTick * 1000.0;
    state.counters["paint_ms_per_tick"] = paintSeconds * 1000.0 / static_cast<double>(ticks);
    state.counters["core_percent"] = 100.0 * perTick / (kTickMs / 1000.0);
    state.counters["repainted_px_per_tick"] = repainted / static_cast<double>(ticks);
    state.counters["panel_px"] = 1200.0 * 600.0;
}
BENCHMARK(Cables)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
