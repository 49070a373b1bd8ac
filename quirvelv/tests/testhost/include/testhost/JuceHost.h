// A test host over JUCE's VST3 hosting: scan a bundle, create instances of
// the classes it lists and render audio with MIDI through them, as a DAW
// built on JUCE does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "testhost/Signal.h"

namespace testhost {

// Creates JUCE's message manager in this process once; the calling thread
// becomes JUCE's message thread. The tests never run a dispatch loop, so a
// plug-in that waits for the host's run loop is seen.
void EnsureJuce();
// Shuts JUCE down again (its objects deleted at shutdown, the cached plug-in
// modules released). Call it before the process exits, while everything JUCE
// refers to still exists (a process that exits without it leaves JUCE as it
// is); EnsureJuce may start it again afterwards.
void ShutdownJuce();

class JuceHost {
public:
    JuceHost();

    // The descriptions JUCE's VST3 format finds in a bundle folder.
    std::vector<juce::PluginDescription> Scan(const std::string& bundle);

    // An instance of the first instrument class of the bundle, prepared for
    // `rate` and `block`; null with `error` set when JUCE could not make one.
    std::unique_ptr<juce::AudioPluginInstance> Create(const std::string& bundle, double rate, int block,
                                                      std::string& error);
    std::unique_ptr<juce::AudioPluginInstance> Create(const juce::PluginDescription& description, double rate,
                                                      int block, std::string& error);

    juce::VST3PluginFormat format;
};

// A host's transport playing at `bpm` in 4/4 from sample 0 (what synced
// arpeggios, sequences and modulation follow). Given to an instance as its
// play head, RenderJuce moves it on by the frames it renders.
class Transport : public juce::AudioPlayHead {
public:
    explicit Transport(double rate, double bpm = 120.0) : mRate(rate), mBpm(bpm) {}
    juce::Optional<PositionInfo> getPosition() const override;

    std::int64_t samples = 0;

private:
    double mRate;
    double mBpm;
};

// Renders `total` frames in blocks of `block` frames with the given note
// events; returns the output channels. The instance must be prepared.
// A note's velocity is sent as MIDI velocity `velocity` * 127, truncated.
Channels RenderJuce(juce::AudioPluginInstance& instance, int total, int block,
                    const std::vector<NoteEvent>& events = {});

// A preset file's bytes as the component state of JUCE's state format (the
// state a host restores from a preset file that holds the component chunk
// only), for setStateInformation.
std::vector<std::uint8_t> ComponentState(const std::vector<std::uint8_t>& presetFile);

// The instance's state through JUCE (getStateInformation).
std::vector<std::uint8_t> GetJuceState(juce::AudioPluginInstance& instance);

}  // namespace testhost
