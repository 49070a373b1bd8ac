// The module's graph: the two timers, the five clock-jack pins and QRV_Seq,
// behind the interface the module drives.
#include <memory>

#include "seqcore/ISeqGraph.h"
#include "seqcore/QRV_Seq.h"

namespace Korvane::Quirvel {

namespace {

// Owns everything the graph points to and passes calls through to it. Time enters by AdvanceTime,
// which moves timeBase_; its wrap callback leads into syncHandler.
class SeqGraphHost final : public ISeqGraph {
public:
    // MakeInputs runs while seq_ is being initialised, so it may use just the members declared
    // before seq_.
    explicit SeqGraphHost(const SeqGraphInputs& in) : seq_(MakeInputs(in)) {}

    void SetSampleRate(float sampleRate) override { timeBase_.SetSampleRate(sampleRate); }
    void PrepareGraph() override { seq_.PrepareGraph(); }
    void InstallTimerCallbacks() override { seq_.InstallTimerCallbacks(); }
    void ResetTimers() override
    {
        timeBase_.Reset();
        tickTimer_.Reset();
    }
    void ReleaseKeys() override { seq_.ReleaseKeys(); }
    // The graph writes its answer into the caller's record: consumed tells whether the key was
    // used up here.
    void KeyInput(keytrig_data_t& key) override { seq_.Handle(&key); }
    void Run() override { seq_.Run(); }
    void AdvanceTime(std::uint32_t frames) override { timeBase_.AdvanceSamples(frames); }
    int CurrentStep() const override { return seq_.CurrentStep(); }
    void SetSeqParam(std::uint16_t c, std::int16_t v) override { seq_.SetSeqParam(c, v); }
    void SetSetting(std::uint16_t i, std::int16_t v) override { seq_.SetSetting(i, v); }
    void SetEditParam(std::uint16_t c, std::int16_t v) override { seq_.SetEditParam(c, v); }
    void DoCommand(std::uint16_t c, std::int16_t v) override { seq_.DoCommand(c, v); }
    void SetPlay(bool on) override { seq_.SetPlay(on); }
    void SyncToHost(float position, float tempo, bool running) override { seq_.SyncToHost(position, tempo, running); }
    void StartRecord(bool overdub) override { seq_.StartRecord(overdub); }
    void UpdateKeyRole() override { seq_.UpdateKeyRole(); }
    void RecordOff() override { seq_.RecordOff(); }
    // Goes directly to the sync handler; 12000 stands for a tempo of 120.
    void SetSyncTempo(std::uint32_t hundredths) override { seq_.syncHandler.SetTempo(hundredths); }
    void HostStop() override { seq_.HostStop(); }
    void NormalizeSteps(int count) override { seq_.seqDataFiller.NormalizeSteps(count); }
    bool ConnectNoteOutput(Korvane::staff::facets::ICable<note_trig_t>* cable) override
    {
        return static_cast<QRV_Seq::NotePort&>(seq_).Connect(cable, Korvane::staff::facets::kAnyPort);
    }

    // The pointer stays owned by this host and is valid as long as the host lives.
    QRV_Seq* Graph() noexcept override { return &seq_; }

private:
    QRV_Seq::Inputs MakeInputs(const SeqGraphInputs& in)
    {
        // The five pins are split in a fixed way: 0 and 1 are inputs, 2 to 4 are outputs.
        inputPinList_[0] = &pins_[0];
        inputPinList_[1] = &pins_[1];
        outputPinList_[0] = &pins_[2];
        outputPinList_[1] = &pins_[3];
        outputPinList_[2] = &pins_[4];
        QRV_Seq::Inputs q;
        q.clock = in.clock;
        q.midiOut = in.midiOut;
        q.synthSync = in.synthSync;
        q.timeBase = &timeBase_;
        q.tickTimer = &tickTimer_;
        q.stepModel = in.stepModel;
        q.seqModel = in.seqModel;
        q.automModel = in.automModel;
        q.commandModel = in.commandModel;
        q.editModel = in.editModel;
        q.inputPins = inputPinList_;
        q.outputPins = outputPinList_;
        return q;
    }

    // Built before the graph, which keeps pointers to them.
    Sequencer::EmulatedTimer timeBase_;
    Sequencer::ManualTimer tickTimer_;
    DummyPin pins_[5];
    // Both lists must stay above seq_. Declared after it, their empty initialisers would run after
    // MakeInputs and wipe the pointers it had stored.
    IPin* inputPinList_[2] = {};
    IPin* outputPinList_[3] = {};
    QRV_Seq seq_;
};

}  // namespace

// The caller owns the result. The host is built in place on the heap and so keeps its address when
// the unique_ptr is moved, which the graph's internal pointers depend on.
std::unique_ptr<ISeqGraph> MakeSeqGraph(const SeqGraphInputs& inputs)
{
    return std::make_unique<SeqGraphHost>(inputs);
}

}  // namespace Korvane::Quirvel
