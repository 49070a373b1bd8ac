#include "seqrecord/SeqDataFiller.h"

#include <algorithm>
#include <cstring>

#include "seqrecord/StepNotes.h"

namespace {

autom_t ReadAutom(AutomModel* model, int step)
{
    if (model == nullptr || step < 0 || step >= kSeqSteps)
        return autom_t{};
    const autom_t* a = model->Get(AutomIdx(step));
    return a != nullptr ? *a : autom_t{};
}

}  // namespace

void SeqDataFiller::Handle(seqtrig_data_t* t)
{
    if (t == nullptr || fillEnabled == 0)
        return;
    out = step_data_t{};
    out.type = t->type;
    out.step = t->step;
    if (t->type == 1 || t->type == 2 || t->type == 4) {
        // Steps beyond the model's 64 (and 255, before the first step) have
        // no content: nothing is sent.
        if (t->step >= kSeqSteps)
            return;
        step_t image = EmptyStep();
        if (stepModel != nullptr) {
            if (const step_t* s = stepModel->Get(StepIdx(t->step)))
                image = *s;
        }
        std::memcpy(out.notes, image.pitch, sizeof(out.notes));
        std::memcpy(out.velocities, image.velocity, sizeof(out.velocities));
        std::memcpy(out.lengths, image.length, sizeof(out.lengths));
        out.state = image.state;
        std::memcpy(out.reserved, image.reserved, sizeof(out.reserved));
        out.autom = ReadAutom(automModel, t->step);
        out.nextAutom = ReadAutom(automModel, t->nextStep);
        // The sequence gate replaces the step's own.
        out.gate = seqGate;
    }
    StepPort::Forward(&out);
}

void SeqDataFiller::NormalizeSteps(int n)
{
    n = std::clamp(n, 0, kSeqSteps);
    autom_t last{};
    for (int i = 0; i < n; ++i) {
        step_t image = EmptyStep();
        if (stepModel != nullptr) {
            if (const step_t* s = stepModel->Get(StepIdx(i)))
                image = *s;
        }
        last = ReadAutom(automModel, i);
        if (image.state == 0 && stepModel != nullptr) {
            const step_t empty = EmptyStep();
            stepModel->Set(StepIdx(i), &empty);
        }
        for (int lane = 0; lane < 4; ++lane)
            if (((last.lanes >> lane) & 1u) == 0)
                last.values[lane] = 0;
        if (automModel != nullptr)
            automModel->Set(AutomIdx(i), &last);
    }
    autom_t cleared = last;
    for (std::int16_t& v : cleared.values)
        v = 0;
    cleared.lanes = static_cast<std::uint8_t>(cleared.lanes & 0xF0);
    const step_t empty = EmptyStep();
    for (int i = n; i < kSeqSteps; ++i) {
        if (stepModel != nullptr)
            stepModel->Set(StepIdx(i), &empty);
        if (automModel != nullptr)
            automModel->Set(AutomIdx(i), &cleared);
    }
}
