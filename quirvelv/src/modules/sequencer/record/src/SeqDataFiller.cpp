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

// The fields a step model keeps (the reserved bytes are not stored).
bool SameStoredStep(const step_t& a, const step_t& b)
{
    return std::memcmp(a.pitch, b.pitch, sizeof(a.pitch)) == 0 &&
           std::memcmp(a.velocity, b.velocity, sizeof(a.velocity)) == 0 &&
           std::memcmp(a.length, b.length, sizeof(a.length)) == 0 && a.gate == b.gate && a.state == b.state;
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
    // A step or record is written only where it changes: the models' write
    // of an automation record does not give back the values their read
    // gave, and every write is reported as an edit.
    n = std::clamp(n, 0, kSeqSteps);
    const step_t empty = EmptyStep();
    auto emptyStep = [&](int i) {
        if (stepModel == nullptr)
            return;
        const step_t* s = stepModel->Get(StepIdx(i));
        if (s == nullptr || !SameStoredStep(*s, empty))
            stepModel->Set(StepIdx(i), &empty);
    };
    autom_t last{};
    for (int i = 0; i < n; ++i) {
        step_t image = empty;
        if (stepModel != nullptr) {
            if (const step_t* s = stepModel->Get(StepIdx(i)))
                image = *s;
        }
        last = ReadAutom(automModel, i);
        if (image.state == 0)
            emptyStep(i);
        bool changed = false;
        for (int lane = 0; lane < 4; ++lane) {
            if (((last.lanes >> lane) & 1u) == 0 && last.values[lane] != 0) {
                last.values[lane] = 0;
                changed = true;
            }
        }
        if (changed && automModel != nullptr)
            automModel->Set(AutomIdx(i), &last);
    }
    autom_t cleared = last;
    for (std::int16_t& v : cleared.values)
        v = 0;
    cleared.lanes = static_cast<std::uint8_t>(cleared.lanes & 0xF0);
    for (int i = n; i < kSeqSteps; ++i) {
        emptyStep(i);
        if (automModel == nullptr)
            continue;
        const autom_t a = ReadAutom(automModel, i);
        const bool clear = (a.lanes & 0x0F) == 0 && a.values[0] == 0 && a.values[1] == 0 && a.values[2] == 0 &&
                           a.values[3] == 0;
        if (!clear)
            automModel->Set(AutomIdx(i), &cleared);
    }
}
