/*
 * Rebuilds, from the manager's current assignments, the CC table and the RPN/NRPN snapshot that
 * the audio thread reads, in full at construction and on each later publish.
 */
#include "wrapperlib/Midi/ControllerMidiAssignments.h"

#include <vector>

namespace Korvane::WrapperLib {

// The loops below index the table with the configuration's ranges, so a difference in size has to
// stop the build.
static_assert(MidiAssignmentTable::kSize == MidiAssignmentConfig::kNbAssignableControllers &&
              MidiAssignmentTable::kNbChannels == MidiAssignmentConfig::kNbChannels);

ControllerMidiAssignments::ControllerMidiAssignments() { PublishAssignments(); }
ControllerMidiAssignments::~ControllerMidiAssignments() = default;

void ControllerMidiAssignments::PublishAssignments()
{
    for (int32_t channel = 0; channel < MidiAssignmentConfig::kNbChannels; ++channel)
        for (int32_t cc = 0; cc < MidiAssignmentConfig::kNbControllersPerChannel; ++cc)
        {
            const MidiAssignmentInfo a = GetMidiAssignment(cc, channel, true);
            MidiAssignmentTable::Entry e;
            if (a.assigned && a.paramId >= 0)
                e = {a.paramId, MidiAssignmentConfig::ToCcStep(a.min), MidiAssignmentConfig::ToCcStep(a.max),
                     a.takeover, a.isRelative};
            // An unassigned controller is stored too, as a default entry; otherwise a removed
            // assignment would stay in the table.
            mAudio.Store(cc, channel, e);
        }
    // A configuration without a name answers no RPN or NRPN.
    std::vector<MidiRpnSnapshot::Entry> rpn;
    const MidiAssignmentConfig& current = GetMidiConfig(false);
    if (!current.GetName().empty())
        for (bool nrpn : {false, true})
            for (const auto& [key, a] : current.GetRPNAssignments(nrpn))
                if (a.paramId >= 0)
                    rpn.push_back({key, nrpn, a.paramId, MidiAssignmentConfig::FromRpnStep(a.min),
                                   MidiAssignmentConfig::FromRpnStep(a.max)});
    // Published even when the list is empty, so that entries of the previous configuration stop
    // answering.
    mAudio.PublishRpn(std::make_unique<const MidiRpnSnapshot>(std::move(rpn)));
}

} // namespace Korvane::WrapperLib
