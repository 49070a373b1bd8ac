#pragma once
// The product's sample memory: besides the sound files every memory reads,
// the unit's own sample files ".raw12b" (no header, mono, 32 kHz, 12-bit
// samples packed two in three bytes) and wavetable files ".raw" (no header,
// signed 24-bit samples in frames of 512), decoded as the engine decodes
// them, so the sample and wavetable views show what the first oscillator
// plays.
#include <cstdint>
#include <memory>
#include <string>

#include "jucekorvanelib/widgets/samples/MultiSampleMemory.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class ElementRegistry;
}

namespace Korvane::Quirvel {

class QuirvelSampleMemory : public JuceKorvaneLib::MultiSampleMemory
{
public:
    static constexpr float kPackedSampleRate = 32000.0f;

    using MultiSampleMemory::MultiSampleMemory;

    bool LoadSampleFile(const std::string& path, JuceKorvaneLib::SampleSlotData& record, std::string& error,
                        uint64_t slot) override;

    // Whether the file is one of the unit's packed 12-bit files, by its
    // extension (any case).
    static bool IsPacked12BitFile(const std::string& path);
    // Reads a packed 12-bit file into record, at most maxDurationMs of it;
    // false with the text of the failure in error (record untouched).
    static bool ReadPacked12BitFile(const std::string& path, uint64_t maxDurationMs,
                                    JuceKorvaneLib::SampleSlotData& record, std::string& error);

    // Whether the file is one of the unit's wavetable files, by its extension
    // (any case).
    static bool IsPacked24BitWavetable(const std::string& path);
    // Reads a wavetable file of the unit into record: every whole frame of
    // 512 samples (at most 189), each drawn out to the 2048 samples a frame
    // of the editor's wavetable views holds; false with the text of the
    // failure in error (record untouched).
    static bool ReadPacked24BitWavetable(const std::string& path, JuceKorvaneLib::SampleSlotData& record,
                                         std::string& error);

    // "multi_sample_memory" of the product's shared components.
    static std::unique_ptr<JuceKorvaneLib::MultiSampleMemory> Create(const XmlNode* node,
                                                                     JuceKorvaneLib::DeclarativeUI::SShared& shared);
};

// Makes "multi_sample_memory" a QuirvelSampleMemory; the other sample memories
// stay those of the factory registered before (the library's sample elements,
// which must be registered first).
void RegisterQuirvelSampleMemory(JuceKorvaneLib::DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::Quirvel
