// The tasks that keep the sequence's automation and position in line with
// the transport:
// - AutomPlayer turns the four automation lanes of each step into values
//   for the lanes' destinations: a lane jumps to the step's value, or glides
//   from it to the next step's value over the step (the glide itself runs in
//   the per-block run, RunGlide);
// - AutomRecorder follows the cursor and keeps the lane values of the
//   current step for recording;
// - Updater works out at which step a song position falls and schedules a
//   position, length or time-division change for the first tick of the next
//   step (the graph commits it on the tick timer's channel 2).
#pragma once

#include <cstdint>
#include <string_view>

#include "seqcore/SeqCallback.h"
#include "seqcore/SeqTypes.h"
#include "seqtiming/Timers.h"
#include "staff/Facets.h"
#include "staff/Records.h"

// What the automation output receives.
struct autom_out_t {
    std::uint16_t destination = 0;
    std::int16_t value = 0;
    std::uint8_t lane = 0;
};

// The common part of the automation player and recorder.
class AutomBase {
public:
    static constexpr int kLanes = 4;
    using OutputFn = Korvane::Quirvel::SeqCallback<void(const autom_out_t&)>;

    // A lane's value from an automation record: the record's value (mode 1),
    // plus the lane's set value (mode 0, 16-bit sum), 0 in any other mode.
    std::int16_t LaneValueOf(int lane, const autom_t& a) const noexcept;
    static bool LaneHasValue(int lane, const autom_t& a) noexcept { return (a.lanes >> lane) & 1u; }

    // Sends {destination, value, lane} when the output is enabled and the
    // lane has a destination.
    void SendOut(int lane, std::int16_t value) const;

    std::int32_t limit = 32'767;      // bound of glided values
    std::uint8_t valueMode = 1;
    std::uint8_t touched = 0;         // lanes skipped (player) / recent write (recorder)
    std::uint16_t destinations[kLanes] = {};  // 0 = lane off
    std::uint16_t setValues[kLanes] = {};
    std::int16_t laneValues[kLanes] = {};
    std::int16_t startValues[kLanes] = {};
    std::uint8_t outputEnabled = 0;
    OutputFn output;

protected:
    ~AutomBase() = default;
};

class AutomPlayer final : public AutomBase, public Korvane::staff::facets::ModuleBase<AutomPlayer, step_data_t> {
public:
    static constexpr std::string_view kName = "AutomPlayer";
    // The glide runs at most this often (clock units of 100 ns: 0.25 ms).
    static constexpr std::uint32_t kGlideInterval = 2'500;

    using SongPositionFn = Korvane::Quirvel::SeqCallback<std::uint32_t()>;

    // Start/re-position (1, 2), stop (3) and step begins (4); other types
    // do nothing.
    void Handle(step_data_t* step) override;

    // A lane glides when its smooth bit is set and the jump state is clear.
    bool Glides(int lane) const noexcept { return jumpState == 0 && ((smoothBits >> lane) & 1u); }

    // Per block: every lane with an immediate-send, late-send or (jumping
    // lane) step-send mark sends its value once and the mark is cleared.
    void Flush();
    // Per block while a sequence plays: the gliding lanes send
    // start + (target - start) x p / ticksPerStep, p the ticks since the
    // step began, at most once per 0.25 ms and only when p moved.
    void RunGlide(std::uint32_t ticksPerStep);
    // Every lane with a destination sends 0; the step-start position is 0
    // (a stop, and the graph's mode and play-state changes).
    void SendZeros();

    Korvane::Quirvel::ClockFn clock;
    SongPositionFn songPosition;      // the sync handler's position in ticks

    std::uint8_t jumpState = 0;
    std::uint8_t smoothBits = 0x0F;
    std::uint8_t stepSend[kLanes] = {};
    std::uint8_t lateSend = 0;
    std::uint8_t immediateSend = 0;
    std::uint32_t stepStartPosition = 0;
    std::uint32_t lastGlidePosition = 0;
    std::uint32_t lastGlideTime = 0;

private:
    bool glideStarted_ = false;       // lastGlidePosition holds a position
};

class AutomRecorder final : public AutomBase, public Korvane::staff::facets::ModuleBase<AutomRecorder, seqtrig_data_t> {
public:
    static constexpr std::string_view kName = "AutomRecorder";
    // A recent write is forgotten after this (clock units: 7 ms).
    static constexpr std::uint32_t kWriteHold = 70'000;

    using RecorderEventFn = Korvane::Quirvel::SeqCallback<void(std::uint32_t)>;

    // Packs a recorder event: kind in bits 0-7, signed b in bits 8-15,
    // value in bits 16-31.
    static constexpr std::uint32_t PackEvent(std::uint8_t kind, std::int8_t b, std::uint16_t value = 0) noexcept
    {
        return std::uint32_t(kind) | (std::uint32_t(std::uint8_t(b)) << 8) | (std::uint32_t(value) << 16);
    }

    // Follows the cursor: current step and cycle.
    void Handle(seqtrig_data_t* trig) override;
    // Reloads the lanes of the current step (start values from the saved
    // ones) and clears the touched lanes.
    void Reset();
    // Per block: drops an old recent-write mark (mode 0) and ends a pass
    // when the cursor is back at the pass's start step in another cycle.
    void RunPass();

    AutomModel* automModel = nullptr;
    Korvane::Quirvel::ClockFn clock;
    RecorderEventFn recorderEvent;    // the graph's OnRecorderEvent

    std::uint16_t savedValues[kLanes] = {};
    std::uint32_t lastWriteTime = 0;
    std::uint8_t passStartStep = 255;
    std::uint16_t passStartCycle = 0;
    std::uint8_t changedLanes[2] = {};
    std::uint8_t currentStep = 0;
    std::uint16_t currentCycle = 0;

private:
    void ReloadLanes();
};

// A request to the updater.
struct updater_request_t {
    std::uint32_t position = 0;  // song position in ticks
    std::uint8_t timeDiv = 0;
    std::uint8_t length = 1;
    std::uint8_t swing = 0;      // percent, 50..75
    std::uint8_t kind = 0;       // bit 0 time division, bit 1 position, bit 2 length
};

class Updater final : public Korvane::staff::facets::ModuleBase<Updater, sync_trig_data_t>,
                      public Korvane::staff::facets::ModuleBase<Updater, seqtrig_data_t> {
public:
    static constexpr std::string_view kName = "Updater";
    static constexpr std::uint8_t kMarkTimeDiv = 0x01;
    static constexpr std::uint8_t kMarkPosition = 0x02;
    static constexpr std::uint8_t kMarkLength = 0x04;
    // Request kinds of the graph.
    static constexpr std::uint8_t kReposition = 2;
    static constexpr std::uint8_t kNewTimeDiv = 3;
    static constexpr std::uint8_t kNewLength = 6;

    using SyncPort = Korvane::staff::facets::ModuleBase<Updater, sync_trig_data_t>;
    using TrigPort = Korvane::staff::facets::ModuleBase<Updater, seqtrig_data_t>;
    using PositionQueryFn = Korvane::Quirvel::SeqCallback<void(updater_request_t*)>;
    using SyncPort::GetName;

    // Continue (2, 4), start at a song position (3) and start while running
    // (14) re-position the sequence; other events do nothing.
    void Handle(sync_trig_data_t* event) override;
    // Schedules the request's change for the first tick of the next step.
    // A time division outside 0..14 or a length of 0 schedules nothing.
    void Reposition(const updater_request_t& request);
    // Sends a trigger through the trigger output (cable 5, the clock handler).
    void SendTrigger(seqtrig_data_t* trig) { TrigPort::Forward(trig); }

    PositionQueryFn positionQuery;
    Korvane::Quirvel::Sequencer::ITimer* tickTimer = nullptr;
    std::uint8_t commitChannel = 2;
    std::uint8_t playerChannel = 3;
    std::uint8_t pendingTimeDiv = 0;
    std::int8_t pendingStep = 0;
    std::uint8_t pendingLength = 1;
    std::uint8_t pendingSwingPhase = 0;
    std::uint8_t pendingMarks = 0;
};
