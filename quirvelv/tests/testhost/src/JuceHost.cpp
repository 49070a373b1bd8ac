/*
 * Loads plug-ins through JUCE's hosting classes, renders notes through them offline and converts
 * their state to and from byte vectors. JUCE itself is started once per process, by the first host
 * constructed, and stays up until it is shut down explicitly. Creating from a bundle scans it,
 * picks an instrument and passes on to the overload that takes a description, which returns an
 * instance already prepared to play. Rendering then moves the song position forward as the blocks
 * go by.
 */
#include "testhost/JuceHost.h"

#include <algorithm>
#include <cmath>

namespace testhost {

namespace {
// Lives until ShutdownJuce: a process that ends without it (exit with its
// windows open) leaves the toolkit as it is, as a JUCE application does.
std::unique_ptr<juce::ScopedJuceInitialiser_GUI>& Initialiser()
{
    // The holder is allocated with new and never deleted, so no static destructor tears JUCE down
    // at process exit. Only a reset of the inner pointer does that.
    static auto* const initialiser = new std::unique_ptr<juce::ScopedJuceInitialiser_GUI>();
    return *initialiser;
}
}  // namespace

void EnsureJuce()
{
    if (Initialiser() == nullptr)
        Initialiser() = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

// Does nothing when JUCE was not started; a later EnsureJuce starts it again.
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
    // The first class flagged as an instrument wins, so effects listed before it in the same
    // bundle are passed over.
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
    // The buses are enabled before prepareToPlay because a bus layout has to be settled while the
    // processor is not prepared.
    instance->enableAllBuses();
    instance->prepareToPlay(rate, block);
    return instance;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> Transport::getPosition() const
{
    PositionInfo position;
    // At 120 bpm and 48000 Hz, sample 120000 is 2.5 s or 5 beats; in 4/4 the last bar then began
    // at floor(5 / 4) * 4 = beat 4.
    const double beats = static_cast<double>(samples) / mRate * mBpm / 60.0;
    position.setBpm(mBpm);
    position.setTimeSignature(TimeSignature{4, 4});
    position.setTimeInSamples(samples);
    position.setTimeInSeconds(static_cast<double>(samples) / mRate);
    position.setPpqPosition(beats);
    position.setPpqPositionOfLastBarStart(std::floor(beats / 4.0) * 4.0);
    position.setIsPlaying(true);
    return position;
}

Channels RenderJuce(juce::AudioPluginInstance& instance, int total, int block, const std::vector<NoteEvent>& events)
{
    // processBlock works in place, so the one buffer needs room for whichever side has more
    // channels; only the output channels are copied out.
    const int channels = std::max(instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    const int outputs = instance.getTotalNumOutputChannels();
    Channels result(static_cast<std::size_t>(outputs), std::vector<float>(static_cast<std::size_t>(total), 0.0f));
    auto* transport = dynamic_cast<Transport*>(instance.getPlayHead());
    juce::AudioBuffer<float> buffer(channels, block);
    juce::MidiBuffer midi;
    for (int done = 0; done < total; done += block) {
        const int frames = std::min(block, total - done);
        buffer.setSize(channels, frames, false, false, true);
        buffer.clear();
        midi.clear();
        for (const auto& e : events) {
            // Each event falls into the one block that covers its frame and is sent relative to
            // that block's start: with blocks of 256, frame 300 goes to the second block at offset
            // 44.
            if (e.frame >= done && e.frame < done + frames) {
                const auto velocity = static_cast<juce::uint8>(std::clamp(e.velocity, 0.0f, 1.0f) * 127.0f);
                midi.addEvent(e.on ? juce::MidiMessage::noteOn(1, e.pitch, velocity)
                                   : juce::MidiMessage::noteOff(1, e.pitch),
                              e.frame - done);
            }
        }
        instance.processBlock(buffer, midi);
        // Advanced only after the block, so that during processBlock the play head reports the
        // block's first sample.
        if (transport != nullptr)
            transport->samples += frames;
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

// Wraps component state bytes in the XML layout that JUCE's VST3 hosting uses for its own state,
// with no controller part. The text is JUCE's own base64 form, which starts with the byte count,
// so standard base64 would not do here.
std::vector<std::uint8_t> ComponentState(const std::vector<std::uint8_t>& presetFile)
{
    juce::XmlElement state("VST3PluginState");
    state.createNewChildElement("IComponent")
        ->addTextElement(juce::MemoryBlock(presetFile.data(), presetFile.size()).toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(state, block);
    const auto* data = static_cast<const std::uint8_t*>(block.getData());
    return {data, data + block.getSize()};
}

}  // namespace testhost
