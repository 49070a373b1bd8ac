// The arpeggiator tasks of the sequencer graph.
//
// ArpHandler keeps the held keys and answers every step trigger with one
// step record; OctRandomizer may move the notes of a step by one or two
// octaves; Ratcheter may mark every step for ratchets. Path through the
// graph: ClkHandler -> ArpHandler -> OctRandomizer -> SeqArpAdapter ->
// Ratcheter -> SpiceDice -> ClkHandler -> SeqHandler.
//
// Everything runs on the audio thread inside the sequencer's block: fixed
// arrays only, no allocation, no locks. Each task owns its random state.
#pragma once

#include <cstdint>
#include <string_view>

#include "seqcore/SeqCallback.h"
#include "staff/Facets.h"
#include "staff/Records.h"

// Modes of "Arp_Mode", by its position.
enum class ArpMode : std::uint8_t {
    Up = 0,
    Down = 1,
    UpDown = 2,
    Random = 3,
    Walk = 4,
    Pattern = 5,
    AsPlayed = 6,
    Chord = 7,
};

class ArpHandler : public Korvane::staff::facets::ModuleBase<ArpHandler, seqtrig_data_t, 1>,
                   public Korvane::staff::facets::ModuleBase<ArpHandler, step_data_t, 1>,
                   public Korvane::staff::facets::ModuleBase<ArpHandler, keytrig_data_t, 1> {
public:
    static constexpr std::string_view kName = "ArpHandler";
    static constexpr int kMaxKeys = 64;
    static constexpr int kMutationColumns = 4;
    static constexpr std::uint8_t kNoPending = 255;
    static constexpr std::uint32_t kRandomStart = 2519810405u;
    static constexpr std::uint32_t kMutationRandomStart = 907633515u;
    // Semitone offsets of the mutation indexes 0..12 (6 = no change).
    static constexpr int kMutationOffsets[13] = {-36, -29, -24, -17, -12, -5, 0, 7, 12, 19, 24, 31, 36};

    struct Key {
        std::uint8_t note = kNoNote;
        std::uint8_t velocity = 64;
    };

    // Called at the end of each arpeggio cycle (the synth event of the graph).
    Korvane::Quirvel::SeqCallback<void()> cycleEnd;

    ArpHandler() noexcept;

    // Step trigger port: one step record per trigger while enabled.
    void Handle(seqtrig_data_t* trigger) override;
    // Step port: the arpeggiator only sends step records; a record pushed
    // into it is forwarded unchanged.
    void Handle(step_data_t* step) override;
    // Key port: key handling; marks the key consumed while enabled.
    void Handle(keytrig_data_t* key) override;

    // Key handling as the sequencer's key input runs it for the keys it takes.
    void KeyDown(std::uint8_t note, std::uint8_t velocity) noexcept;
    void KeyUp(std::uint8_t note) noexcept;

    // Settings, each taking the 16-bit parameter value (0..32767 across the range).
    void SetModeValue(int v) noexcept;          // "Arp_Mode", 8 positions
    void SetOctaveValue(int v) noexcept;        // "Arp_Oct", 4 positions
    void SetPatternLengthValue(int v) noexcept; // "Arp_Patt_Length", 64 positions (64 refused)
    void SetRepeatValue(int v) noexcept;        // "Arp_Repeat"
    void SetMutateValue(int v) noexcept;        // "Arp_Mutate": each non-zero write runs one pass
    void SetGateValue(int v) noexcept;          // "Seq_Gate", 99 positions

    // Direct settings used by the sequencer's parameter handling.
    void SetEnabled(bool on) noexcept { enabled_ = on ? 1 : 0; }
    void SetGate(std::uint8_t gatePercent) noexcept { gate_ = gatePercent; }
    // Sustain pedal: hold follows the pedal; the pedal going up while hold
    // was set clears the keys and the key counts.
    void SetHold(bool down) noexcept;
    // Empties the key lists and zeroes both key counts.
    void ClearKeys() noexcept;

    // One mutation pass over the mutation table.
    void Mutate() noexcept;

    // State for the graph and for inspection.
    bool Enabled() const noexcept { return enabled_ != 0; }
    bool Hold() const noexcept { return hold_ != 0; }
    int KeyCount() const noexcept { return count_; }
    ArpMode Mode() const noexcept { return mode_; }
    int OctaveRange() const noexcept { return range_; }
    int PatternLength() const noexcept { return patternLength_; }
    std::uint8_t Gate() const noexcept { return gate_; }
    int Position() const noexcept { return position_; }
    int Octave() const noexcept { return octave_; }
    bool Repeat() const noexcept { return repeat_ != 0; }
    const Key& SortedKey(int i) const noexcept { return sorted_[i & 63]; }
    const Key& PlayedKey(int i) const noexcept { return played_[i & 63]; }
    int MutationRows() const noexcept { return mutRows_; }
    int MutationColumns() const noexcept { return mutColumns_; }
    int MutationEntry(int row, int column) const noexcept { return mutation_[row & 63][column & 3]; }
    std::uint8_t PatternKey(int i) const noexcept { return patternKey_[i & 63]; }
    std::uint8_t PatternOctave(int i) const noexcept { return patternOctave_[i & 63]; }
    std::uint32_t RandomState() const noexcept { return random_; }
    std::uint32_t MutationRandomState() const noexcept { return mutRandom_; }
    // The record sent with the last trigger.
    const step_data_t& LastStep() const noexcept { return out_; }

private:
    using StepPort = Korvane::staff::facets::ModuleBase<ArpHandler, step_data_t, 1>;

    std::uint32_t Draw() noexcept;
    std::uint32_t DrawMutation() noexcept;
    void StartTrigger() noexcept;
    void Advance() noexcept;
    void AdvanceUpward() noexcept;  // the up wrap: next octave, cycle end after the top one
    // The note to play and the key it came from (both 128 with no keys).
    void ComputeNote(std::uint8_t& note, std::uint8_t& key, std::uint8_t& velocity) noexcept;
    int MutateNote(int note, int row) noexcept;
    void AddKey(std::uint8_t note, std::uint8_t velocity) noexcept;
    void RemoveKey(std::uint8_t note) noexcept;
    void ClearLists() noexcept;
    void AdjustPosition(int sortedIndex, int delta) noexcept;
    void GeneratePattern(int from) noexcept;
    void ExtendMutationRows() noexcept;
    void CycleEnd() noexcept { cycleEnd(); }

    step_data_t out_{};
    std::uint32_t random_ = kRandomStart;
    ArpMode mode_ = ArpMode::Up;
    std::uint8_t range_ = 0;
    std::uint8_t patternLength_ = 16;
    std::uint8_t gate_ = 50;
    std::uint8_t enabled_ = 0;
    Key played_[kMaxKeys];
    Key sorted_[kMaxKeys];
    std::uint8_t count_ = 0;
    std::int8_t position_ = 0;
    std::uint8_t octave_ = 0;
    std::uint8_t pending_ = kNoPending;
    std::uint8_t direction_ = 1;  // 1 up, 0 down
    std::uint8_t advanced_ = 0;
    std::uint8_t randomKey_ = 0;
    std::uint8_t randomOctave_ = 0;
    std::uint8_t patternKey_[kMaxKeys] = {};
    std::uint8_t patternOctave_[kMaxKeys] = {};
    std::uint8_t hold_ = 0;
    std::uint16_t downCount_ = 0;
    std::uint16_t upCount_ = 0;
    std::uint8_t repeat_ = 0;
    std::uint8_t countdown_ = 0;
    std::uint32_t mutRandom_ = kMutationRandomStart;
    std::uint8_t mutRows_ = 0;
    std::uint8_t mutColumns_ = 1;
    std::int8_t mutation_[kMaxKeys][kMutationColumns] = {};
    std::uint8_t firstStep_ = 1;
};

// Moves the notes of a beginning step by an octave or two, at random.
class OctRandomizer : public Korvane::staff::facets::ModuleBase<OctRandomizer, step_data_t, 1> {
public:
    static constexpr std::string_view kName = "OctRandomizer";
    static constexpr std::uint32_t kRandomStart = 907633515u;

    void Handle(step_data_t* step) override;

    void SetEnabled(bool on) noexcept { enabled_ = on ? 1 : 0; }
    bool Enabled() const noexcept { return enabled_ != 0; }
    std::uint32_t RandomState() const noexcept { return random_; }

private:
    std::uint32_t random_ = kRandomStart;
    std::uint8_t enabled_ = 0;
};

// Marks every step for ratchets while enabled.
class Ratcheter : public Korvane::staff::facets::ModuleBase<Ratcheter, step_data_t, 1> {
public:
    static constexpr std::string_view kName = "Ratcheter";

    void Handle(step_data_t* step) override;

    void SetEnabled(bool on) noexcept { enabled_ = on ? 1 : 0; }
    bool Enabled() const noexcept { return enabled_ != 0; }
    // Ratchets written into each step (the graph sets it to 1 after wiring).
    void SetRatchetCount(std::uint8_t count) noexcept { count_ = count; }
    std::uint8_t RatchetCount() const noexcept { return count_; }

private:
    std::uint8_t enabled_ = 0;
    std::uint8_t count_ = 1;
};
