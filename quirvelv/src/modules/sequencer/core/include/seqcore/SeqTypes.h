// Types shared by the sequencer module, its task graph and the tasks:
// the callbacks the graph hands out, the per-block task interface, the
// stored step image, the five model interfaces, the key-slot table of the
// recorders and the pins of the clock jacks.
#pragma once

#include <cstdint>

#include "models/IModel.h"
#include "params/ParamEnums.h"
#include "seqcore/SeqCallback.h"
#include "staff/Records.h"

namespace Korvane::Quirvel {

// Callback kinds of the graph.
using ClockFn = SeqCallback<std::uint32_t()>;  // the sequencer clock, 100 ns units
using MidiOutFn = SeqCallback<void(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)>;
using SynthSyncFn = SeqCallback<void(sync_trig_data_t* record)>;
using TimerFn = SeqCallback<void(std::uint16_t count)>;  // timer wrap and compare callbacks

// One digital line of a clock jack.
class IPin {
public:
    virtual void Raise() = 0;
    virtual void Lower() = 0;
    virtual void Reserved() = 0;
    virtual bool IsHigh() = 0;

protected:
    ~IPin() = default;
};

// A line without hardware: writes do nothing, the level reads low.
class DummyPin final : public IPin {
public:
    void Raise() override {}
    void Lower() override {}
    void Reserved() override {}
    bool IsHigh() override { return false; }
};

}  // namespace Korvane::Quirvel

// Work done once per block outside the tick events.
class ITask {
public:
    virtual void Run() = 0;
    virtual ~ITask() = default;
};

// One stored step of the sequence (24 bytes).
struct step_t {
    std::uint8_t pitch[6] = {kNoNote, kNoNote, kNoNote, kNoNote, kNoNote, kNoNote};  // 128 = empty
    std::uint8_t velocity[6] = {100, 100, 100, 100, 100, 100};
    std::uint8_t length[6] = {1, 1, 1, 1, 1, 1};  // half steps
    std::uint8_t gate = 50;                       // percent of the step
    std::uint8_t state = 0;                       // 0 = rest
    std::uint8_t reserved[4] = {0, 0, 0, 0};
};
static_assert(sizeof(step_t) == 24, "step_t is the 24-byte step image");

// Codes of the command and edit models (no named members: the codes are
// plain numbers, see the users).
enum class eCommands : std::uint16_t {};
enum class eEditParams : std::uint16_t {};

using Korvane::Processor::eAutomIdx;
using Korvane::Processor::eSeqParams;
using Korvane::Processor::eStepIdx;

// The five models the sequencer module provides to its graph.
using StepModel = Korvane::staff::app::model::IModel<eStepIdx, const step_t*>;
using SeqModel = Korvane::staff::app::model::IModel<eSeqParams, short>;
using AutomModel = Korvane::staff::app::model::IModel<eAutomIdx, const autom_t*>;
using CommandModel = Korvane::staff::app::model::IModel<eCommands, short>;
using EditModel = Korvane::staff::app::model::IModel<eEditParams, short>;

// Model index from a plain number.
constexpr eStepIdx StepIdx(int s) noexcept { return static_cast<eStepIdx>(s); }
constexpr eAutomIdx AutomIdx(int s) noexcept { return static_cast<eAutomIdx>(s); }
constexpr eSeqParams SeqCode(int c) noexcept { return static_cast<eSeqParams>(c); }
constexpr eCommands CommandCode(int c) noexcept { return static_cast<eCommands>(c); }
constexpr eEditParams EditCode(int c) noexcept { return static_cast<eEditParams>(c); }

// The key-slot table of the recorders: one entry per key, shared by the
// step recorder, the real-time recorder and the graph.
struct KeySlot {
    std::uint8_t slotStep = 255;      // step the key went into, 255 = not recorded
    std::uint8_t slotVelocity = 100;
    std::uint16_t slotFlags = 0;      // bits 0-3 note index, bit 13 real-time, bit 14 released
};

struct KeySlotTable {
    static constexpr int kKeys = 128;

    KeySlot slots[kKeys];
    std::uint8_t overdub = 0;

    // Every key unrecorded with velocity 100 and no flags.
    void Clear() noexcept
    {
        for (KeySlot& k : slots)
            k = KeySlot{};
    }
    // Every key unrecorded; velocities and flags stay.
    void Unrecord() noexcept
    {
        for (KeySlot& k : slots)
            k.slotStep = 255;
    }
    // The entry of a key; keys above 127 are folded into 0..127.
    KeySlot& operator[](int key) noexcept { return slots[key & 0x7F]; }
};

// The discrete position of a 16-bit value over n positions:
// sign(v) x floor((n |v| + floor((n - 1) / 2)) / 32768); 32767 gives n - 1.
constexpr int SeqPosition(int n, int v) noexcept
{
    const int a = v < 0 ? -v : v;
    const int q = (n * a + (n - 1) / 2) / 32768;
    return v < 0 ? -q : q;
}

// The sequencer's random generator step: state x 196314165 + 907633515 mod 2^32.
constexpr std::uint32_t SeqRandomNext(std::uint32_t state) noexcept
{
    return state * 196314165u + 907633515u;
}
