// The sequence data filler answers each trigger of the cursor with the
// content of the step: the stored step, this step's and the next step's
// automation, and the sequence gate. It also normalises the stored sequence
// for the engine frame.
#pragma once

#include <cstdint>
#include <string_view>

#include "seqcore/SeqTypes.h"
#include "staff/Facets.h"
#include "staff/Records.h"

class SeqDataFiller final : public Korvane::staff::facets::ModuleBase<SeqDataFiller, seqtrig_data_t>,
                            public Korvane::staff::facets::ModuleBase<SeqDataFiller, step_data_t> {
public:
    static constexpr std::string_view kName = "SeqDataFiller";

    using TrigPort = Korvane::staff::facets::ModuleBase<SeqDataFiller, seqtrig_data_t>;
    using StepPort = Korvane::staff::facets::ModuleBase<SeqDataFiller, step_data_t>;
    using TrigPort::GetName;

    // Sends the step content for triggers of type 1, 2 and 4 (nothing for a
    // step outside the sequence), and a record with only type and step for
    // every other type. Nothing while the sequence path is off.
    void Handle(seqtrig_data_t* trig) override;
    // Nothing sends into the step port: a record there is dropped.
    void Handle(step_data_t*) override {}

    // Steps below n: rests become empty steps, lane values without their
    // lane bit become 0. Steps n..63: empty, with empty automation.
    void NormalizeSteps(int n);

    StepModel* stepModel = nullptr;
    AutomModel* automModel = nullptr;
    step_data_t out;
    std::uint8_t fillEnabled = 0;  // sequence modes 2 and 3
    std::uint8_t seqGate = 50;     // percent, 1..99
};
