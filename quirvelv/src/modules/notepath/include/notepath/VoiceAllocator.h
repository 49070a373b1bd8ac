// The last stage of the note path: keeps the 12 voice layers, decides which
// layer plays each note of a record (free-layer search, same-note reuse,
// stealing, mono and grouped modes), writes the layer's trigger record and
// reports every changed layer at once. Also keeps the poly-aftertouch value
// of every key and passes aftertouch changes to the layers.
#pragma once

#include <cstdint>
#include <string_view>

#include "notepath/VoiceTrig.h"
#include "staff/Facets.h"
#include "staff/Records.h"

class VoiceAllocator : public Korvane::staff::facets::ModuleBase<VoiceAllocator, note_trig_t, 1>,
                       public Korvane::staff::facets::ModuleBase<VoiceAllocator, aft_data_t, 1> {
public:
    static constexpr std::string_view kName = "VoiceAllocator";
    static constexpr int kLayers = 12;
    static constexpr int kKeys = 128;

    enum Mode : std::uint8_t { kMono = 0, kPoly = 1, kPoly12 = 2, kMonoGroup = 3, kPolyUnprotected = 4 };
    enum FreePolicy : std::uint8_t { kRotate = 0, kSameNoteFirst = 1, kLowestFree = 2 };
    enum StealPolicy : std::uint8_t { kStealOldest = 0, kStealQuietest = 1, kStealReleasedOnly = 2 };

    using ReportFn = void (*)(void* context, int layer);

    VoiceAllocator() noexcept;

    void Handle(note_trig_t* r) override;
    void Handle(aft_data_t* a) override;
    using Korvane::staff::facets::ModuleBase<VoiceAllocator, note_trig_t, 1>::GetName;

    void SetReport(void* context, ReportFn fn) noexcept
    {
        reportContext = context;
        report = fn;
    }

    // Places one note; true when it was placed.
    bool Trigger(std::uint8_t t, std::uint8_t n, std::uint8_t v, std::uint8_t f, std::int8_t s, std::int16_t a,
                 std::uint8_t k) noexcept;
    // The layer a new note would take, -1 for none (may move the rotation).
    int FreeVoice(std::uint8_t n) noexcept;
    // The layer a note with flags f would steal, -1 for none.
    int Steal(std::uint8_t f) const noexcept;
    // Reports layer i to the callback.
    void Report(int i) noexcept
    {
        if (report != nullptr)
            report(reportContext, i);
    }
    void ClearAftertouchTable() noexcept;

    bool IsFree(int i) const noexcept
    {
        return voicetrig::State(layers[i]) == kLayerFree && voicetrig::Kind(layers[i]) == kTrigNone;
    }

    voice_trig_t layers[kLayers];
    void* reportContext = nullptr;
    ReportFn report = nullptr;
    std::uint8_t voiceCount = 6;
    std::uint8_t mode = kMono;
    std::uint8_t freePolicy = kRotate;
    std::uint8_t stealPolicy = kStealOldest;
    std::uint8_t monoLayer = 0;
    std::uint8_t legato = 0;
    std::uint8_t centredSpread = 0;
    std::uint8_t spread = 0;
    std::uint8_t grouping = 0;
    std::int8_t rotation = -1;
    std::uint32_t ageCounter = 0;
    std::int8_t groupCounter = 0;
    std::int16_t aftertouchTable[kKeys] = {};

private:
    std::uint8_t LegatoKind() const noexcept { return legato != 0 ? std::uint8_t{kTrigLegato} : std::uint8_t{kTrigRetrigger}; }
    std::uint32_t NextAge() noexcept { return ++ageCounter; }
    int ActiveLayers() const noexcept { return voiceCount < kLayers ? voiceCount : kLayers; }
    void AftertouchStep(voice_trig_t& layer, std::uint8_t k) noexcept;
    bool TriggerMono(std::uint8_t t, std::uint8_t n, std::uint8_t v, std::uint8_t f, std::int8_t s, std::int16_t a,
                     std::uint8_t k) noexcept;
    void Assign(int j, std::uint8_t t, std::uint8_t kind, std::uint8_t n, std::uint8_t v, std::uint8_t f,
                std::int8_t s, std::int16_t a, std::uint8_t k) noexcept;
};
