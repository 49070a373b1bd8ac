/*
 * Writes a test tone to disk as a mono 16-bit WAV file: a 110 Hz sine at half of full scale,
 * rendered whole in memory first.
 */
#include "testhost/SoundFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

namespace testhost {

bool WriteSineWav(const std::string& path, double rate, int frames)
{
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream>(juce::File(juce::String::fromUTF8(path.c_str())));
    if (stream->failedToOpen())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), rate, 1, 16, {}, 0));
    if (writer == nullptr)
        return false;
    // A failed createWriterFor leaves the stream with the caller, so ownership is given up only
    // after the null check.
    stream.release();  // the writer owns it now
    juce::AudioBuffer<float> sound(1, frames);
    for (int i = 0; i < frames; ++i)
        sound.setSample(0, i,
                        0.5f * std::sin(2.0f * juce::MathConstants<float>::pi * 110.0f * static_cast<float>(i / rate)));
    return writer->writeFromAudioSampleBuffer(sound, 0, frames);
}

}  // namespace testhost
