#pragma once
// Helpers of the oscillator views' tests: wavetables and samples written by
// libsndfile and read by a sample memory of the real builder, parameters of
// the slider tests' recording controllers, and the parameter lists the
// creator hands the views.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "SampleTestSupport.h"
#include "SliderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"

namespace OscViewTest {

using namespace Korvane::JuceKorvaneLib;

// Sample k of frame f of a wavetable.
using FrameFunction = std::function<float(uint64_t f, uint64_t k)>;

// A memory (index 3, slots 0 to 2, long enough for wavetables) and a
// parameter set; wavetables are mono files of frames x 2048 samples whose
// rate field is the frame count.
class OscViewFixture : public SampleTest::SampleBuilderFixture
{
protected:
    void SetUp() override;
    // Writes the wavetable and loads it into the slot.
    void LoadWavetable(uint64_t slot, uint64_t frames, const FrameFunction& sample);
    // Writes a sound file and loads it into the slot.
    void LoadSample(uint64_t slot, uint64_t frames, int rate, int channels, const SampleTest::SampleFunction& sample);

    // The list of (name, id) pairs; each id gets a parameter of that name.
    DeclarativeUI::ParamList Params(const std::vector<std::pair<std::string, int>>& named);
    SliderTest::Param& P(int id) { return generator.params[id]; }
    // Sets the value of a parameter and tells the view.
    void Set(DeclarativeUI::IViewControlled& view, int id, float value);

    SliderTest::Generator generator;
    int fileCount = 0;
};

}  // namespace OscViewTest
