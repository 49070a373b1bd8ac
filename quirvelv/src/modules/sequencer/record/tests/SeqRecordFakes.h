// Test doubles of the sequencer module's step and automation models: plain
// stores of 64 records that count every access outside the model.
#pragma once

#include <vector>

#include "seqcore/SeqTypes.h"

class FakeStepModel final : public StepModel {
public:
    void Set(eStepIdx index, const step_t* value) override
    {
        const int i = static_cast<int>(index);
        // The index is logged before the range check, so writes also holds rejected indices and a
        // test can see which wrong step was asked for.
        writes.push_back(i);
        if (i < 0 || i >= 64) {
            ++outOfRange;
            return;
        }
        steps[i] = *value;
    }
    const step_t* Get(eStepIdx index) override
    {
        const int i = static_cast<int>(index);
        if (i < 0 || i >= 64) {
            ++outOfRange;
            // An out-of-range read still yields a valid pointer, so the test runs on and can check
            // the counter instead of reading past the array.
            return &scratch;
        }
        return &steps[i];
    }
    // True when Set was called for s, even if the value did not change; a test that fills steps
    // directly leaves no trace here.
    bool WroteStep(int s) const
    {
        for (int w : writes)
            if (w == s)
                return true;
        return false;
    }

    step_t steps[64];
    step_t scratch;
    std::vector<int> writes;
    int outOfRange = 0;
};

class FakeAutomModel final : public AutomModel {
public:
    void Set(eAutomIdx index, const autom_t* value) override
    {
        const int i = static_cast<int>(index);
        if (i < 0 || i >= 64) {
            ++outOfRange;
            return;
        }
        records[i] = *value;
    }
    const autom_t* Get(eAutomIdx index) override
    {
        const int i = static_cast<int>(index);
        if (i < 0 || i >= 64) {
            ++outOfRange;
            return &scratch;
        }
        return &records[i];
    }

    autom_t records[64];
    autom_t scratch;
    int outOfRange = 0;
};

// A step holding the given pitches (128 for the rest), velocity 100.
inline step_t StepWith(std::initializer_list<int> pitches, std::uint8_t state = 1)
{
    // Just pitch and state are set here; velocity, length and the 128 in unused places come from
    // the defaults of step_t. A seventh pitch is ignored.
    step_t s;
    int i = 0;
    for (int p : pitches)
        if (i < 6)
            s.pitch[i++] = static_cast<std::uint8_t>(p);
    s.state = state;
    return s;
}

inline std::vector<int> PitchesOf(const step_t& s)
{
    return std::vector<int>(s.pitch, s.pitch + 6);
}
