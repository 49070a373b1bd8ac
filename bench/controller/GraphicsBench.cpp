// A full repaint of 300 drawable sets (gradient background, rounded border,
// text) into a 1200 x 800 software image, and a cached strip frame lookup.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <unistd.h>

#include "basictools/Resources.h"
#include "jucekorvanelib/graphics/ADrawable.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"

using namespace Korvane::JuceKorvaneLib;

namespace {

// Builds every set before the timed loop, so an iteration pays for the drawing and not for the
// setters. The 300 sets form 20 columns of 60 pixels and 15 rows of 53, which is 1200 x 795 and
// just fits the image.
void BM_PaintDrawableSets(benchmark::State& state)
{
    std::vector<std::unique_ptr<ADrawable>> sets;
    for (int i = 0; i < 300; ++i) {
        auto d = std::make_unique<ADrawable>("w" + std::to_string(i));
        // The position ends up in the set's name and nowhere else: the bounds stay at the origin
        // and the paint loop places the set with a transform. Set 21 is in column 1, row 1, so at
        // (60, 53).
        const float x = static_cast<float>((i % 20) * 60), y = static_cast<float>((i / 20) * 53);
        d->SetBounds({0, 0, 56, 48});
        d->SetLocalBounds({0, 0, 56, 48});
        d->SetBackgroundColour(juce::Colours::darkgrey);
        d->GetBackground().SetGradientOn(true);
        GradientInfo g;
        g.colours = {{0.0f, 0xFF202020u}, {1.0f, 0xFF606060u}};
        d->GetBackground().SetGradient(g);
        d->SetRoundedCorners(ADrawable::AllSides);
        d->SetScaledCornerSize(6.0f);
        d->SetBorderEnabled(true);
        d->SetBorderColour(juce::Colours::lightblue);
        d->GetBorder().SetScaledThickness(2.0f);
        d->SetText("Knob " + std::to_string(i));
        d->SetTextColour(juce::Colours::white);
        d->GetTextDrawable().SetScaledFontSize(12.0f);
        d->SetName(std::to_string(x) + "," + std::to_string(y));
        sets.push_back(std::move(d));
    }
    juce::Image image(juce::Image::ARGB, 1200, 800, true, juce::SoftwareImageType());
    for (auto _ : state) {
        juce::Graphics g(image);
        for (int i = 0; i < 300; ++i) {
            // Transforms accumulate on a Graphics, so the state is restored after each set;
            // without this, every translation would add to the ones before it.
            juce::Graphics::ScopedSaveState save(g);
            g.addTransform(juce::AffineTransform::translation(static_cast<float>((i % 20) * 60),
                                                              static_cast<float>((i / 20) * 53)));
            sets[static_cast<std::size_t>(i)]->Draw(g);
        }
        benchmark::DoNotOptimize(image.getPixelAt(10, 10));
    }
}
BENCHMARK(BM_PaintDrawableSets)->Unit(benchmark::kMillisecond);

// Overwrites four existing bytes with v, lowest byte first on any machine. The string must already
// hold at + 4 bytes; 288 (0x120) is stored as 20 01 00 00.
void PutLe32(std::string& s, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void BM_CachedStripFrame(benchmark::State& state)
{
    const auto dir = std::filesystem::temp_directory_path() / ("qv-gfx-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    juce::Image frame(juce::Image::ARGB, 32, 32, true);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(frame, png);
    const std::string bytes(static_cast<const char*>(png.getData()), png.getDataSize());
    std::string vara(20 + 4 * 4, '\0');
    vara.replace(0, 4, "VARA");
    PutLe32(vara, 4, 1);
    PutLe32(vara, 8, 4);
    PutLe32(vara, 12, 32);
    PutLe32(vara, 16, 32);
    for (int i = 0; i < 4; ++i) {
        // The offset is taken before the frame is appended, so it points at that frame's first
        // byte: 36 for frame 0 (20 bytes, then 4 offsets of 4 bytes), and 36 plus one PNG size for
        // frame 1.
        PutLe32(vara, 20 + 4 * i, static_cast<uint32_t>(vara.size()));
        vara += bytes;
    }
    // The temporary stream closes at the end of this statement, so the file is written out before
    // LoadImage asks for it by its bare name.
    std::ofstream(dir / "bench.vara", std::ios::binary) << vara;
    Korvane::Resources::GetInstance().AddNewResourcesPath(dir.string());
    auto& images = KorvaneImageManager::GetInstance();
    std::string key;
    images.LoadImage("bench.vara", key, true, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(images.GetImageFromStrip(key, 3).getWidth());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CachedStripFrame)->Unit(benchmark::kNanosecond);

}  // namespace
