#pragma once
// Helpers of the synth screens' tests: a builder whose component hook asks
// the synth creator as the product's builder does, over the sample tests'
// memories and sound files, and small picture readers.
#include <cstdint>
#include <functional>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "basictools/math/mapping/MappingTools.h"
#include "SampleTestSupport.h"

namespace SynthTest {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;

// The test builder with the product's order of creators: the registered
// elements, then the synth screens, then the effect screens.
class SynthBuilder : public BuilderTest::TestBuilder
{
public:
    using TestBuilder::TestBuilder;
    SmartComponent* CreateCustomComponent(const XmlNode* node, const std::string& elementName,
                                          const std::string& title) override;
    IParameterController* CreateParameterController(int paramId, SmartComponent* component,
                                                    IViewControlled* view) override;
    // Parameters whose plain values come through a value mapping.
    std::map<int, Korvane::MappingTools::MappingHolder> mappings;
};

class SynthFixture : public SampleTest::SampleBuilderFixture
{
protected:
    void SetUp() override;
    void NewSynthBuilder();
    // A memory "mem" of index 3 with `slots` path slots (parameters "path 1"
    // ... of ids 100 ...), then the components.
    bool BuildWithSlots(uint32_t slots, const std::string& components, const std::string& styles = {});
    // Loads a short sound file into a slot of the memory built above.
    void LoadSlot(uint32_t slot);
    void ClearSlot(uint32_t slot);
    // Adds a parameter with `count` value texts "0", "1", ...
    void AddDiscrete(int id, const std::string& name, int count, float value = 0.0f);
    // Adds a two-state parameter (Off, On).
    void AddSwitch(int id, const std::string& name, float value = 0.0f);
    void AddData(int id, const std::string& name, int32_t size, const std::string& bytes = {});
    // Sets a parameter's value in the model and tells the view.
    void Set(int id, float value, IViewControlled& view);
};

// The number of pixels of the image inside r whose colour is within `tolerance`
// (per channel) of `colour`.
int CountColour(const juce::Image& image, juce::Rectangle<int> r, juce::Colour colour, int tolerance = 40);

}  // namespace SynthTest
