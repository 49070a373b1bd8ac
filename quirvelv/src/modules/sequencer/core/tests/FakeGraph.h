// A task graph that records what the module asks of it, for the tests of
// the module's own behaviour.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "seqcore/ISeqGraph.h"

struct GraphCall {
    std::string op;
    int a = 0;
    int b = 0;
    float x = 0.0f;
    // x is left out, so two SyncToHost calls at different positions compare equal. A test that
    // cares about x has to read it from the entries Of() returns.
    bool operator==(const GraphCall& o) const { return op == o.op && a == o.a && b == o.b; }
};

class FakeGraph final : public Korvane::Quirvel::ISeqGraph {
public:
    // Both describe the graph made most recently. The pointer does not own the graph and is valid
    // only while the holder of the unique_ptr from Make keeps it alive.
    static inline FakeGraph* last = nullptr;
    static inline Korvane::Quirvel::SeqGraphInputs lastInputs{};

    // Notes the raw pointer before ownership goes to the caller, which is how a test reaches the
    // graph inside a module. Making a second module moves last on to the newer graph.
    static std::unique_ptr<Korvane::Quirvel::ISeqGraph> Make(const Korvane::Quirvel::SeqGraphInputs& in)
    {
        auto g = std::make_unique<FakeGraph>();
        last = g.get();
        lastInputs = in;
        return g;
    }

    std::vector<GraphCall> calls;
    int currentStep = -1;
    bool takeKeys = false;
    // Total frames from AdvanceTime, which adds no entry to calls.
    std::uint32_t advanced = 0;

    void Add(const char* op, int a = 0, int b = 0, float x = 0.0f) { calls.push_back(GraphCall{op, a, b, x}); }
    // Calls of one kind.
    std::vector<GraphCall> Of(const std::string& op) const
    {
        std::vector<GraphCall> r;
        for (const auto& c : calls)
            if (c.op == op)
                r.push_back(c);
        return r;
    }
    bool Has(const GraphCall& c) const
    {
        for (const auto& k : calls)
            if (k == c)
                return true;
        return false;
    }

    void SetSampleRate(float r) override { Add("SetSampleRate", 0, 0, r); }
    void PrepareGraph() override { Add("PrepareGraph"); }
    void InstallTimerCallbacks() override { Add("InstallTimerCallbacks"); }
    void ResetTimers() override { Add("ResetTimers"); }
    void ReleaseKeys() override { Add("ReleaseKeys"); }
    void KeyInput(keytrig_data_t& key) override
    {
        Add("KeyInput", key.note, key.gate);
        // The answer goes back in the caller's record. With takeKeys false the key is still logged
        // but reported as not taken.
        key.consumed = takeKeys ? 1 : 0;
    }
    void Run() override { Add("Run"); }
    void AdvanceTime(std::uint32_t frames) override { advanced += frames; }
    int CurrentStep() const override { return currentStep; }
    void SetSeqParam(std::uint16_t c, std::int16_t v) override { Add("SetSeqParam", c, v); }
    void SetSetting(std::uint16_t i, std::int16_t v) override { Add("SetSetting", i, v); }
    void SetEditParam(std::uint16_t c, std::int16_t v) override { Add("SetEditParam", c, v); }
    void DoCommand(std::uint16_t c, std::int16_t v) override { Add("DoCommand", c, v); }
    void SetPlay(bool on) override { Add("SetPlay", on ? 1 : 0); }
    // The tempo is cut to a whole number in a, running becomes 0 or 1 in b, and the position goes
    // to x: tempo 97.5 while running is logged as a = 97, b = 1.
    void SyncToHost(float pos, float t, bool running) override { Add("SyncToHost", static_cast<int>(t), running, pos); }
    void StartRecord(bool overdub) override { Add("StartRecord", overdub ? 1 : 0); }
    void UpdateKeyRole() override { Add("UpdateKeyRole"); }
    void RecordOff() override { Add("RecordOff"); }
    void SetSyncTempo(std::uint32_t t) override { Add("SetSyncTempo", static_cast<int>(t)); }
    void HostStop() override { Add("HostStop"); }
    void NormalizeSteps(int count) override { Add("NormalizeSteps", count); }
    // Accepts the cable without keeping or logging it, so this graph sends no notes.
    bool ConnectNoteOutput(Korvane::staff::facets::ICable<note_trig_t>*) override { return true; }
};
