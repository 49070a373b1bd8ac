// A small rig around the arpeggiator: a capture port on its step output, a
// cycle-end counter and helpers that press keys and push step triggers.
#pragma once

#include <vector>

#include "seqarp/ArpHandler.h"
#include "staff/Facets.h"

namespace arptest {

namespace facets = Korvane::staff::facets;

// The value at the centre of position p of n positions.
constexpr int Val(int p, int n)
{
    return ((2 * p + 1) * 16384) / n;
}

struct StepCapture : facets::ModuleBase<StepCapture, step_data_t> {
    static constexpr std::string_view kName = "StepCapture";
    std::vector<step_data_t> steps;
    void Handle(step_data_t* s) override { steps.push_back(*s); }
};

struct ArpRig {
    ArpHandler arp;
    StepCapture capture;
    facets::Cable<step_data_t, 1> cable{{&capture}};
    int cycleEnds = 0;

    ArpRig()
    {
        static_cast<facets::IModuleBase<step_data_t>&>(arp).Connect(&cable, facets::kAnyPort);
        arp.cycleEnd = Korvane::Quirvel::SeqCallback<void()>(
            this, [](void* o) { ++static_cast<ArpRig*>(o)->cycleEnds; });
        arp.SetEnabled(true);
    }

    keytrig_data_t Key(int note, bool down, int velocity = 100)
    {
        keytrig_data_t k{};
        k.gate = down ? 1 : 0;
        k.note = static_cast<std::uint8_t>(note);
        k.velocity = static_cast<std::uint8_t>(down ? velocity : 0);
        facets::Push<keytrig_data_t>(arp, &k);
        return k;
    }

    step_data_t Trigger(int type)
    {
        seqtrig_data_t t{};
        t.type = static_cast<std::uint8_t>(type);
        facets::Push<seqtrig_data_t>(arp, &t);
        return capture.steps.empty() ? step_data_t{} : capture.steps.back();
    }

    int Step() { return Trigger(4).notes[0]; }

    std::vector<int> Steps(int n)
    {
        std::vector<int> notes;
        for (int i = 0; i < n; ++i)
            notes.push_back(Step());
        return notes;
    }
};

}  // namespace arptest
