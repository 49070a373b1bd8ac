// The graph of a build without the sequencer's tasks: it takes no keys,
// plays nothing and reports no step.
#include "seqcore/ISeqGraph.h"

namespace Korvane::Quirvel {

namespace {

// Holds no state, so its calls may come in any order. The module around it still keeps its
// parameters and tempo.
class NullSeqGraph final : public ISeqGraph {
public:
    void SetSampleRate(float) override {}
    void PrepareGraph() override {}
    void InstallTimerCallbacks() override {}
    void ResetTimers() override {}
    void ReleaseKeys() override {}
    // Clearing the flag leaves the key to the note path.
    void KeyInput(keytrig_data_t& key) override { key.consumed = 0; }
    void Run() override {}
    void AdvanceTime(std::uint32_t) override {}
    // The module clamps this -1 to 0 when it writes its current-step parameter.
    int CurrentStep() const override { return -1; }
    void SetSeqParam(std::uint16_t, std::int16_t) override {}
    void SetSetting(std::uint16_t, std::int16_t) override {}
    void SetEditParam(std::uint16_t, std::int16_t) override {}
    void DoCommand(std::uint16_t, std::int16_t) override {}
    void SetPlay(bool) override {}
    void SyncToHost(float, float, bool) override {}
    void StartRecord(bool) override {}
    void UpdateKeyRole() override {}
    void RecordOff() override {}
    void SetSyncTempo(std::uint32_t) override {}
    void HostStop() override {}
    void NormalizeSteps(int) override {}
    // False tells the caller that no connection was made; the cable is not touched.
    bool ConnectNoteOutput(Korvane::staff::facets::ICable<note_trig_t>*) override { return false; }
};

}  // namespace

// The inputs are dropped, so this graph never calls the module's callbacks or models.
std::unique_ptr<ISeqGraph> MakeSeqGraph(const SeqGraphInputs&)
{
    return std::make_unique<NullSeqGraph>();
}

}  // namespace Korvane::Quirvel
