#pragma once
// Rate conversion state of the host-rate resampler: the libresample
// converters of each audio port and direction (at a factor of 1, unit-rate
// filters that give libresample's samples), the internal-rate input buffers
// and the host-rate output queues. ModuleResampler runs the child between
// the two halves.

#include <array>
#include <cstdint>
#include <vector>

#include "resampling/UnitRateFir.h"

namespace Korvane::dsp {

class HostRateConverter
{
public:
    static constexpr uint32_t kMaxInputs = 2;
    static constexpr uint32_t kMaxOutputs = 4;
    static constexpr uint32_t kLeadSlots = 4;  // slots before the data of every input buffer
    static constexpr float kMarkerValue = 1.23456f;

    enum PortKind : uint32_t
    {
        kUnused = 0,
        kControl = 1,
        kAudio = 2,
    };

    HostRateConverter(float internalRate, uint32_t internalBlock, const std::array<uint32_t, kMaxInputs>& inputKinds,
                      const std::array<uint32_t, kMaxInputs>& inputMarkers,
                      const std::array<uint32_t, kMaxOutputs>& outputKinds);
    ~HostRateConverter();
    HostRateConverter(const HostRateConverter&) = delete;
    HostRateConverter& operator=(const HostRateConverter&) = delete;

    // Opens the converters and sizes every buffer. Allocates.
    void Prepare(float hostRate, uint32_t hostBlock);
    // Converters back to their primed fresh state, buffers and queues zeroed.
    // Does not allocate.
    void Reset() noexcept;
    uint32_t GetLatency() const noexcept;
    // The delay, in host samples, from the start of an internal block to
    // where the host hears what the child wrote there (what a note made by
    // the child is late by; no input conversion is on its way).
    uint32_t GetOutputLatency() const noexcept;

    // Internal samples needed for n more host samples (no audio input only).
    uint32_t SamplesNeeded(uint32_t n) noexcept;

    // Converts n host samples of each input into the input buffers. A null
    // audio input converts silence so that every audio buffer keeps the same
    // fill; its child pointer stays null.
    void ConvertInputs(float* const* hostInputs, uint32_t n) noexcept;
    // Marker slot of input j at data position pos (writes slot pos - 1).
    void WriteMarker(uint32_t j, uint32_t pos, const float* hostInput) noexcept;
    // Drops u consumed samples from the front of every audio input buffer.
    void ConsumeInputs(uint32_t u) noexcept;
    // Converts the first u samples of every audio output buffer into the queues.
    // An output nobody reads (SetOutputRead) is left unconverted while its
    // converter runs one to one (a factor of 1): the converter is paused and
    // its latest input kept. When the output is read again, a fresh converter
    // is run over that kept input, which leaves it, and the samples it has
    // queued, exactly as if it had never paused. At any other factor an
    // unread output is converted as a read one.
    void ConvertOutputs(uint32_t u) noexcept;
    // Whether the host reads output k in the calls from now on (all are read
    // after construction).
    void SetOutputRead(uint32_t k, bool read) noexcept
    {
        if (k < kMaxOutputs)
            outputRead[k] = read;
    }
    // Whether the converter of output k is paused (its output unread).
    bool IsOutputPaused(uint32_t k) const noexcept;
    // Whether the converters run the unit-rate filter in place of libresample
    // (a factor of 1, and a filter that gives libresample's samples).
    bool UsesUnitRateFilter() const noexcept { return !inputUnits.empty() || !outputUnits.empty(); }
    // Inserts n zeros ahead of the queued samples when fewer than n are queued,
    // then copies n samples to each host output and drops them from the queues.
    void DeliverOutputs(float* const* hostOutputs, uint32_t n) noexcept;

    float* InputData(uint32_t j) noexcept { return inputBuffers[j].data() + kLeadSlots; }
    float* OutputData(uint32_t k) noexcept { return outputBuffers[k].data(); }

    // Configuration and sizes.
    std::array<uint32_t, kMaxInputs> inputKinds;
    std::array<uint32_t, kMaxInputs> inputMarkers;
    std::array<uint32_t, kMaxOutputs> outputKinds;
    uint32_t audioInputCount = 0;
    uint32_t audioOutputCount = 0;
    float inputRatio = 1.0f;
    float outputRatio = 1.0f;
    float hostRate = 0.0f;
    uint32_t hostBlock = 0;
    float internalRate;
    float invInternalRate;
    uint32_t internalBlock;
    uint32_t inputCapacity = 0;
    uint32_t outputCapacity = 0;
    uint32_t outputBufferCapacity = 0;  // samples the child may write into an audio output buffer

    // Running state.
    uint32_t inputFill = 0;
    uint32_t queueFill = 0;

private:
    struct Converter
    {
        void* handle = nullptr;
        // At a factor of 1, the filter that stands in for the handle (which
        // is then null): the same samples without libresample's per-sample
        // bookkeeping.
        UnitRateFir* unit = nullptr;
        double minFactor = 1.0;
        double maxFactor = 1.0;
        double factor = 1.0;
        bool primePending = false;
        bool dirty = false;                  // processed audio since it was primed
        std::array<void*, 2> spares{};       // freshly opened handles for allocation-free resets
        // Zero samples the converter took in last, without a break; a
        // freshly primed converter holds nothing but zeros. Once they reach
        // the history it keeps (twice the filter width), that history is silent.
        uint32_t trailingZeros = 0;
        uint32_t historyLength = 0;
        // Every call so far returned one output sample per input sample
        // (at a factor of 1, with room for all of them).
        bool oneToOne = false;
        // Unread and left unconverted since the last call that converted.
        bool paused = false;
    };

    void OpenConverter(Converter& c, double ratio, const void* fresh, UnitRateFir* unit);
    // resample_process on the converter's handle or its unit-rate filter.
    static int Run(Converter& c, float* in, int n, float* out, int room) noexcept;
    static bool IsOpen(const Converter& c) noexcept { return c.handle != nullptr || c.unit != nullptr; }
    void Prime(Converter& c) noexcept;
    // One libresample call over n samples of in into out (room samples of
    // space); returns the samples produced. A converter at a factor of 1
    // whose history and input are all zero would only write n zeros and
    // return to the state it was in, so it is left alone and the zeros are
    // written here.
    int Convert(Converter& c, float* in, uint32_t n, float* out, uint32_t room) noexcept;
    void ReturnToFresh(Converter& c) noexcept;
    // Appends u samples to the kept input of audio output a.
    void Keep(uint32_t a, const float* in, uint32_t u) noexcept;
    // A paused converter made to stand where it would stand had it converted
    // everything it was given; its queue filled as it would be.
    void Resume(uint32_t a, float* queue) noexcept;
    void CloseAll() noexcept;
    // The filter table of a ratio is designed once: the latest Prepare's
    // freshly opened handles are kept, never run, for a later Prepare at the
    // same ratio, with the unit-rate filter read off one of them.
    struct Design
    {
        double ratio = 0.0;
        void* handle = nullptr;
    };
    // A kept handle of `ratio` out of `kept` (taken out of it), else a new one.
    static void* FreshHandle(std::array<Design, 2>& kept, double ratio);
    void CloseDesigns() noexcept;
    int FilterWidth(const Converter& c) const noexcept;

    std::vector<Converter> inputConverters;
    std::vector<Converter> outputConverters;
    // The unit-rate filters of the converters that use one, by converter.
    std::vector<UnitRateFir> inputUnits;
    std::vector<UnitRateFir> outputUnits;
    std::array<std::vector<float>, kMaxInputs> inputBuffers;
    std::array<std::vector<float>, kMaxOutputs> outputBuffers;
    std::vector<std::vector<float>> outputQueues;  // one per audio output, in port order
    // The latest input of each audio output's converter, oldest first: enough
    // for a fresh converter to take on the history and the queued samples.
    std::vector<std::vector<float>> keptInputs;
    std::array<bool, kMaxOutputs> outputRead{true, true, true, true};
    std::vector<float> silence;                    // host block of zeros, priming zeros
    std::vector<float> scratch;                    // discarded output while flushing
    std::array<Design, 2> designs{};
    const void* unitSource = nullptr;  // the kept handle keptUnit was read off
    bool keptUnitReady = false;
    UnitRateFir keptUnit;
    std::vector<void*> retired;                    // handles replaced by a reset, closed later
};

} // namespace Korvane::dsp
