// The main of the benchmark programs that drive the toolkit's components:
// the toolkit lives for the whole run, and the look-and-feel and image
// singletons, which hold toolkit objects, go before it.
#include <benchmark/benchmark.h>

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/graphics/ALookAndFeel.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"

int main(int argc, char** argv)
{
    auto gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Korvane::JuceKorvaneLib::ALookAndFeel::Destroy();
    Korvane::JuceKorvaneLib::KorvaneImageManager::Destroy();
    gui.reset();
    return 0;
}
