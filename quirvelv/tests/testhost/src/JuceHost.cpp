#include "testhost/JuceHost.h"

#include <algorithm>

namespace testhost {

namespace {
// Lives until ShutdownJuce: a process that ends without it (exit with its
// windows open) leaves the toolkit as it is, as a JUCE application does.
std::unique_ptr<juce::ScopedJuceInitialiser_GUI>& Initialiser()
{
    static auto* const initialiser = new std::unique_ptr<juce::ScopedJuceInitialiser_GUI>();
    return *initialiser;
}
}  // namespace

void EnsureJuce()
{
    if (Initialiser() == nullptr)
        Initialiser() = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

void ShutdownJuce() { Initialiser().reset(); }

JuceHost::JuceHost() { EnsureJuce(); }

std::vector<juce::PluginDescription> JuceHost::Scan(const std::string& bundle)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, juce::String(bundle));
    std::vector<juce::PluginDescription> list;
    for (const auto* description : found)
        list.push_back(*description);
    return list;
}

std::unique_ptr<juce::AudioPluginInstance> JuceHost::Create(const std::string& bundle, double rate, int block,
                                                            std::string& error)
{
    const auto list = Scan(bundle);
    const auto it = std::find_if(list.begin(), list.end(), [](const auto& d) { return d.isInstrument; });
    if (it == list.end()) {
        error = "no instrument class found in " + bundle;
        return nullptr;
    }
    return Create(*it, rate, block, error);
}

std::unique_ptr<juce::AudioPluginInstance> JuceHost::Create(const juce::PluginDescription& description, double rate,
                                                            int block, std::string& error)
{
    juce::String message;
    auto instance = format.createInstanceFromDescription(description, rate, block, message);
    if (instance == nullptr) {
        error = message.toStdString();
        return nullptr;
    }
    instance->enableAllBuses();
    instance->prepareToPlay(rate, block);
    return instance;
}

Channels RenderJuce(juce::AudioPluginInstance& instance, int total, int block, const std::vector<NoteEvent>& events)
{
    const int channels = std::max(instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    const int outputs = instance.getTotalNumOutputChannels();
    Channels result(static_cast<std::size_t>(outputs), std::vector<float>(static_cast<std::size_t>(total), 0.0f));
    juce::AudioBuffer<float> buffer(channels, block);
    juce::MidiBuffer midi;
    for (int done = 0; done < total; done += block) {
        const int frames = std::min(block, total - done);
        buffer.setSize(channels, frames, false, false, true);
        buffer.clear();
        midi.clear();
        for (const auto& e : events) {
            if (e.frame >= done && e.frame < done + frames) {
                const auto velocity = static_cast<juce::uint8>(std::clamp(e.velocity, 0.0f, 1.0f) * 127.0f);
                midi.addEvent(e.on ? juce::MidiMessage::noteOn(1, e.pitch, velocity)
                                   : juce::MidiMessage::noteOff(1, e.pitch),
                              e.frame - done);
            }
        }
        instance.processBlock(buffer, midi);
        for (int c = 0; c < outputs; ++c)
            std::copy_n(buffer.getReadPointer(c), frames, result[static_cast<std::size_t>(c)].begin() + done);
    }
    return result;
}

std::vector<std::uint8_t> GetJuceState(juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    instance.getStateInformation(block);
    const auto* bytes = static_cast<const std::uint8_t*>(block.getData());
    return std::vector<std::uint8_t>(bytes, bytes + block.getSize());
}

}  // namespace testhost
