// Drives the engine library through its exported interface with hostile
// input, the way a host may: random parameter values (0, 1, NaN, infinities,
// out of range), random MIDI, odd host block sizes, sample-rate changes, type
// switches while notes are held, up-sampling factor automation while notes
// play, and a reader of the display outputs that goes and comes back. Meant
// to run under the sanitizers; it fails when the library cannot be loaded or
// set up, or when an engine block reports failure.
//
// usage: quirvelv_stress [--blocks N] [--seed S] [--library PATH]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "EngineHost.h"

namespace {

// Defaults give a full run with no arguments. The default seed is fixed, so plain runs draw the
// same sequence, and a failure can be repeated by passing the same seed and block count again.
struct Options {
    int blocks = 2000;  // host blocks per sample rate
    unsigned seed = 1;
    std::string library = QUIRVEL_PROCESSOR_LIBRARY;
};

// Options are read strictly in pairs, so a trailing flag without a value is refused, as is an
// unknown name. When an option is given twice, the last value wins.
bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];
        if (arg == "--blocks")
            o.blocks = std::atoi(value);
        else if (arg == "--seed")
            o.seed = static_cast<unsigned>(std::strtoul(value, nullptr, 10));
        else if (arg == "--library")
            o.library = value;
        else
            return false;
    }
    // atoi turns text that is not a number into 0, so "--blocks abc" is refused here along with
    // zero and negative counts.
    return o.blocks > 0;
}

// Keeps one random generator for all rates. Each draw moves the sequence on, so adding, removing
// or reordering a draw changes everything that follows for a given seed.
class Stress {
public:
    Stress(harness::EngineSlot& slot, unsigned seed) : slot_(slot), random_(seed)
    {
        for (const auto& [name, id] : slot_.idByName) {
            allIds_.push_back(id);
            if (name.find("Upsampling Factor") != std::string::npos)
                factorIds_.push_back(id);
            // The first "_Type" must also be the end of the name: in "Osc1_Type" it is found at 4,
            // and 4 + 5 equals the length 9. The rfind calls with position 0 are prefix tests.
            const auto typeAt = name.find("_Type");
            if (typeAt != std::string::npos && typeAt + 5 == name.size()
                && (name.rfind("Osc", 0) == 0 || name.rfind("FX", 0) == 0))
                typeIds_.push_back(id);
        }
    }

    // One sample rate: setup, then `blocks` host blocks of random sizes.
    bool RunRate(float rate, int blocks)
    {
        if (!slot_.Setup(rate)) {
            std::fprintf(stderr, "stress: setup at %.0f Hz refused\n", rate);
            return false;
        }
        // Mixes sizes below, at and above typical block sizes, many of them odd. The largest,
        // 2048, must stay within the 4096-sample buffers below.
        static constexpr std::uint32_t kSizes[] = {1, 2, 3, 7, 13, 16, 31, 64, 100, 127, 256, 441, 512, 1000, 2048};
        std::vector<float> left(4096), right(4096);
        for (int b = 0; b < blocks; ++b) {
            const std::uint32_t frames = kSizes[Pick(std::size(kSizes))];
            harness::EngineSlot::HostEvents events;
            AddParameters(events);
            AddMidi(events);
            // The displays' reader goes and comes back now and then.
            if (b % 37 == 36)
                slot_.auxRead = !slot_.auxRead;
            slot_.ProcessHostBlock(left.data(), right.data(), frames, events);
            // A frame counts once even when both channels are bad. The count is printed at the end
            // but does not change the exit code.
            for (std::uint32_t i = 0; i < frames; ++i)
                if (!std::isfinite(left[i]) || !std::isfinite(right[i]))
                    ++nonFinite_;
            // Emptied after every block so that nothing collected here piles up over thousands of
            // blocks.
            slot_.feedback.clear();
            slot_.receivedData.clear();
            slot_.midiOutput.clear();
        }
        return true;
    }

    std::uint64_t nonFinite_ = 0;
    std::size_t TypeParameterCount() const noexcept { return typeIds_.size(); }
    std::size_t FactorParameterCount() const noexcept { return factorIds_.size(); }

private:
    // Index from 0 to n - 1. n must not be 0, since n - 1 would wrap to the largest size_t;
    // callers check for empty lists first.
    std::size_t Pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < p; }

    float HostileValue()
    {
        static const float kSpecial[] = {0.0f,
                                         1.0f,
                                         -0.0f,
                                         0.5f,
                                         -1.0f,
                                         2.0f,
                                         1.0e30f,
                                         -1.0e30f,
                                         std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(),
                                         std::numeric_limits<float>::denorm_min()};
        // About 30% of values come from the table, so each of its 12 entries turns up in roughly
        // 2.5% of draws; the rest are ordinary values from 0 up to 1.
        if (Chance(0.3))
            return kSpecial[Pick(std::size(kSpecial))];
        return std::uniform_real_distribution<float>(0.0f, 1.0f)(random_);
    }

    void Add(harness::EngineSlot::HostEvents& events, std::uint32_t id, float value)
    {
        // The ids kept by this class are those of idByName; the slot's offset is added only here,
        // so queue parameters through this method.
        events.parameters.push_back({static_cast<std::int32_t>(id) + slot_.offset, 0, value});
    }

    void AddParameters(harness::EngineSlot::HostEvents& events)
    {
        // The lists overlap: allIds_ also holds the type and factor ids, so one block can carry
        // several values for one parameter, hostile ones included.
        if (!allIds_.empty() && Chance(0.5)) {
            const std::size_t n = 1 + Pick(8);
            for (std::size_t i = 0; i < n; ++i)
                Add(events, allIds_[Pick(allIds_.size())], HostileValue());
        }
        // Type switches while notes may be held.
        if (!typeIds_.empty() && Chance(0.1))
            Add(events, typeIds_[Pick(typeIds_.size())], static_cast<float>(Pick(31)) / 30.0f);
        // Up-sampling factor automation while notes play.
        if (!factorIds_.empty() && Chance(0.05))
            Add(events, factorIds_[Pick(factorIds_.size())], static_cast<float>(Pick(4)) / 3.0f);
    }

    void AddMidi(harness::EngineSlot::HostEvents& events)
    {
        const std::size_t n = Chance(0.4) ? 1 + Pick(6) : 0;
        const std::int32_t block = static_cast<std::int32_t>(slot_.blockSize);
        for (std::size_t i = 0; i < n; ++i) {
            Korvane::Processor::KorvaneMIDIPacket m{};
            // Note-on is listed twice, so it is drawn in 2 of 8 cases against 1 of 8 for note-off,
            // and notes tend to stay held.
            const std::uint8_t kinds[] = {0x80, 0x90, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0};
            const std::uint8_t channel = static_cast<std::uint8_t>(Pick(16));
            m.status = static_cast<std::uint8_t>(kinds[Pick(std::size(kinds))] | channel);
            m.data1 = static_cast<std::uint8_t>(Pick(128));
            m.data2 = static_cast<std::uint8_t>(Pick(128));
            // Offsets are drawn within the engine's block, not the host block, and are not sorted.
            // The test for a positive size keeps Pick from getting 0.
            m.sampleOffset = block > 0 ? static_cast<std::int32_t>(Pick(static_cast<std::size_t>(block))) : 0;
            m.length = 3;
            m.reserved = 0;
            events.midi.push_back(m);
        }
    }

    // Not owned: the slot must outlive this object.
    harness::EngineSlot& slot_;
    std::mt19937 random_;
    std::vector<std::uint32_t> allIds_;
    std::vector<std::uint32_t> typeIds_;
    std::vector<std::uint32_t> factorIds_;
};

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: quirvelv_stress [--blocks N] [--seed S] [--library PATH]\n");
        return 2;
    }
    harness::EngineLibrary library(options.library.c_str());
    // Declared after the library, so it is destroyed before it.
    harness::EngineSlot slot(library.Find("GetProcessorFactory"));
    // Exit code 2 means the run could not begin; 1 means that it began and failed.
    if (!slot.ok) {
        std::fprintf(stderr, "stress: cannot load or initialise %s\n", options.library.c_str());
        return 2;
    }
    Stress stress(slot, options.seed);
    // Without them the run would not exercise what it is for.
    if (stress.TypeParameterCount() == 0 || stress.FactorParameterCount() == 0) {
        std::fprintf(stderr, "stress: no type or up-sampling factor parameter found\n");
        return 2;
    }
    // A limit of zero or less counts as not reported and takes the default. With both defaults,
    // 22050 Hz is skipped and the other five runs take place.
    const float minRate = slot.infoCopy.mMinSampleRate > 0.0f ? slot.infoCopy.mMinSampleRate : 44100.0f;
    const float maxRate = slot.infoCopy.mMaxSampleRate > 0.0f ? slot.infoCopy.mMaxSampleRate : 192000.0f;
    int result = 0;
    // The same slot is set up again for each rate, with 48000 Hz repeated last to return to it
    // after the others.
    for (float rate : {48000.0f, 44100.0f, 96000.0f, 22050.0f, 192000.0f, 48000.0f}) {
        if (rate < minRate || rate > maxRate)
            continue;
        if (!stress.RunRate(rate, options.blocks)) {
            result = 1;
            break;
        }
    }
    std::printf("stress: %zu type and %zu up-sampling factor parameters driven; "
                "%llu engine blocks, %llu failed, %llu non-finite output samples\n",
                stress.TypeParameterCount(), stress.FactorParameterCount(),
                static_cast<unsigned long long>(slot.engineBlocks),
                static_cast<unsigned long long>(slot.processFailures),
                static_cast<unsigned long long>(stress.nonFinite_));
    // Checked after all rates, so a failed block does not cut the run short.
    if (slot.processFailures != 0)
        result = 1;
    slot.Release();
    return result;
}
