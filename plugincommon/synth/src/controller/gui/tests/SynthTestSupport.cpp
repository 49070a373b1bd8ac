/*
 * Builds synth screens from XML inside a test and gives the test control over their parameters.
 * The fixture owns a root component and a builder on top of it; its helpers write parameter states
 * into the builder's params map, and the controllers made during a build work on those same
 * entries. Parameters and mappings therefore have to be in place before the build that uses them.
 * Changes made afterwards go into the model first and are then announced to the view.
 */
#include "SynthTestSupport.h"

#include <cstdlib>

#include "jucekorvanelib/widgets/samples/SampleRegistration.h"
#include "plugincommon/synth/controller/gui/SynthComponentFactory.h"

namespace SynthTest {

SmartComponent* SynthBuilder::CreateCustomComponent(const XmlNode* node, const std::string& elementName,
                                                    const std::string& title)
{
    return Korvane::PluginCommon::CreateSynthComponent(node, elementName, title, GetShared(),
                                                       GetFeedbackStreamLookup());
}

namespace {

class MappedController : public BuilderTest::StubController
{
public:
    MappedController(int id, BuilderTest::ParamState& state, const Korvane::MappingTools::MappingHolder& mapping)
        : StubController(id, state), mMapping(mapping)
    {
    }
    const Korvane::MappingTools::MappingHolder* GetMapping() const override { return &mMapping; }

private:
    // A reference into the builder's mappings map: adding other entries leaves it valid, but
    // erasing this entry or destroying the builder does not.
    const Korvane::MappingTools::MappingHolder& mMapping;
};

}  // namespace

IParameterController* SynthBuilder::CreateParameterController(int paramId, SmartComponent* component,
                                                              IViewControlled* view)
{
    const auto mapping = mappings.find(paramId);
    const auto state = params.find(paramId);
    // Both entries are needed: an id with a mapping but no parameter state falls through to the
    // base class. The choice is made at creation, so a mapping added later does not reach an
    // existing controller.
    if (mapping != mappings.end() && state != params.end())
        return new MappedController(paramId, state->second, mapping->second);
    return TestBuilder::CreateParameterController(paramId, component, view);
}

void SynthFixture::SetUp()
{
    SampleBuilderFixture::SetUp();
    NewSynthBuilder();
}

void SynthFixture::NewSynthBuilder()
{
    // The old builder goes first because it was given a raw pointer to the root that the next line
    // destroys.
    builder.reset();
    root = std::make_unique<SmartComponent>("root");
    root->setSize(1000, 600);
    builder = std::make_unique<SynthBuilder>(&macros, root.get(), 0);
    Korvane::JuceKorvaneLib::RegisterSampleElements(builder->GetElementRegistry());
}

bool SynthFixture::BuildWithSlots(uint32_t slots, const std::string& components, const std::string& styles)
{
    std::string memory = "<multi_sample_memory title=\"mem\" memory-index=\"3\">";
    for (uint32_t i = 0; i < slots; ++i) {
        const std::string name = "path " + std::to_string(i + 1);
        // Slots count from 0 but names from 1: slot 0 is "path 1" with id 100, slot 2 is "path 3"
        // with id 102.
        AddPathParam(100 + static_cast<int>(i), name);
        memory += "<multiple_params param=\"" + name + "\" title=\"sample-path-" + std::to_string(i + 1) + "\"/>";
    }
    memory += "</multi_sample_memory>";
    return Build("<rootnode>" + (styles.empty() ? std::string() : "<predefined-styles>" + styles + "</predefined-styles>") +
                 "<sharedcomponents>" + memory + "</sharedcomponents><components>" + components +
                 "</components></rootnode>");
}

void SynthFixture::LoadSlot(uint32_t slot)
{
    const std::string path = File("slot" + std::to_string(slot) + ".wav");
    SampleTest::WriteWav(path, 64, 44100, 1);
    // The file is written before its path is set, so whoever reacts to the path finds it on disk.
    SetPath(100 + static_cast<int>(slot), path);
}

void SynthFixture::ClearSlot(uint32_t slot)
{
    SetPath(100 + static_cast<int>(slot), "");
}

void SynthFixture::AddDiscrete(int id, const std::string& name, int count, float value)
{
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i)
        items.push_back(std::to_string(i));
    builder->AddParam(id, name, items, value);
}

void SynthFixture::AddSwitch(int id, const std::string& name, float value)
{
    builder->AddParam(id, name, {"Off", "On"}, value);
}

void SynthFixture::AddData(int id, const std::string& name, int32_t size, const std::string& bytes)
{
    builder->AddParam(id, name, {}, 0.0f);
    builder->params[id].dataSize = size;
    builder->params[id].bytes = bytes;
}

void SynthFixture::Set(int id, float value, IViewControlled& view)
{
    builder->params[id].value = value;
    // The view receives only the id, so the new value must already be in the model.
    view.UpdateViewFromModel(id);
}

int CountColour(const juce::Image& image, juce::Rectangle<int> r, juce::Colour colour, int tolerance)
{
    int n = 0;
    // Clipping keeps the reads inside the image; an area wholly outside counts 0.
    const juce::Rectangle<int> area = r.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x) {
            const juce::Colour c = image.getPixelAt(x, y);
            // The limits are inclusive: with tolerance 40, a red of 200 accepts 160 to 240. Pixels
            // of alpha 128 or less never count.
            if (std::abs(c.getRed() - colour.getRed()) <= tolerance &&
                std::abs(c.getGreen() - colour.getGreen()) <= tolerance &&
                std::abs(c.getBlue() - colour.getBlue()) <= tolerance && c.getAlpha() > 128)
                ++n;
        }
    return n;
}

}  // namespace SynthTest
