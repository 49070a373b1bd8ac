// 300 widgets at 1200 x 800, each with a cached drop shadow (the blurred
// path form) inside a glow wrapper, repainted whole into a software image
// with nothing moved: each glower draws the image it keeps of itself and its
// child, so no glow is stroked and no shadow drawn again.
#include <benchmark/benchmark.h>

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/ComponentEffects.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/graphics/ShadowImage.h"
#include "jucekorvanelib/widgets/decor/Shadower.h"

using namespace Korvane::JuceKorvaneLib;
using DeclarativeUI::SmartComponent;

namespace {

// Builds the page once, paints it once to fill the caches, then times whole repaints. The JUCE
// initialiser is declared first so that it is destroyed last, after the components and images that
// need the toolkit.
void BM_RepaintShadowedGlowingWidgets(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    SmartComponent panel("panel");
    panel.setSize(1200, 800);
    panel.SetBackgroundColour(juce::Colour(0xff202428));
    for (int i = 0; i < 300; ++i)
    {
        auto* glower = new Glower("g" + std::to_string(i), 6.0f, juce::Colour(0xff40c0ff));
        // Twenty columns of 60 and fifteen rows of 53 fill 1200 x 795. Widget 21, for example,
        // sits at (60, 53).
        glower->setBounds((i % 20) * 60, (i / 20) * 53, 60, 53);
        panel.addAndMakeVisible(glower);
        panel.AddSmartChild(glower);
        auto* child = new SmartComponent("c" + std::to_string(i));
        // The child leaves 8 pixels free on each side of its 60 x 53 wrapper (8 + 44 + 8 and 8 +
        // 37 + 8), more than the 6.0f given to the glower.
        child->setBounds(8, 8, 44, 37);
        child->SetBackgroundColour(juce::Colour(0xff505860));
        child->GetCurrentDrawable().SetRoundedCorners(15);
        child->GetCurrentDrawable().SetScaledCornerSize(6.0f);
        auto shadow = std::make_unique<ComponentDropShadow>(*child);
        shadow->mShadow.colour = juce::Colour(0xc0000000);
        shadow->mShadow.radius = 4.0f;
        shadow->mShadow.offsetX = 2;
        shadow->mShadow.offsetY = 2;
        auto stack = std::make_unique<ComponentFXStack>();
        stack->Add(std::move(shadow));
        child->SetEffectsStack(std::move(stack));
        glower->addAndMakeVisible(child);
        glower->AddSmartChild(child);
        glower->UpdateAfterChildrenLoading();
    }
    juce::Image image(juce::Image::ARGB, 1200, 800, true, juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        panel.paintEntireComponent(g, true);  // fills the caches
    }
    // The blur count runs on across paints, so it is read after the warm-up paint and only later
    // blurs are charged to the loop.
    const long blurs = GetShadowBlurCount();
    for (auto _ : state)
    {
        juce::Graphics g(image);
        panel.paintEntireComponent(g, true);
        benchmark::ClobberMemory();
    }
    long glows = 0;
    for (int i = 0; i < panel.getNumChildComponents(); ++i)
        if (auto* glower = dynamic_cast<Glower*>(panel.getChildComponent(i)))
            glows += glower->GetGlowDrawCount();
    // The 300 taken off is one stroke per glower for the warm-up paint. With working caches the
    // sum stays at 300 and the result is 0; a stroke per widget in each repaint would give 300.
    // Change it together with the widget count.
    state.counters["glow_strokes_per_repaint"] =
        static_cast<double>(glows - 300) / static_cast<double>(state.iterations());
    state.counters["blurs_per_repaint"] =
        static_cast<double>(GetShadowBlurCount() - blurs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RepaintShadowedGlowingWidgets)->Unit(benchmark::kMillisecond);

}  // namespace
