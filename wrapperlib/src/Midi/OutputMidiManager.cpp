#include "wrapperlib/Midi/OutputMidiManager.h"

#include <algorithm>

namespace Korvane::WrapperLib {

const MidiControllerDefinition* OutputMidiManager::FindController(const std::string& name) const
{
    auto it = std::find_if(mDefinitions.begin(), mDefinitions.end(),
                           [&name](const MidiControllerDefinition& d) { return d.name == name; });
    return it != mDefinitions.end() ? &*it : nullptr;
}

uint32_t OutputMidiManager::GetCurrentOptions() const
{
    const MidiControllerDefinition* d = GetCurrentDefinition();
    return d != nullptr ? d->options : 0;
}

bool OutputMidiManager::OpenControllerPort(const std::string& name)
{
    const MidiControllerDefinition* d = FindController(name);
    if (d == nullptr)
        return false;
    mCurrentName = name;
    mPort1 = d->ports1.empty() ? std::string() : d->ports1.front();
    mPort2 = d->ports2.empty() ? std::string() : d->ports2.front();
    mHasPort = true;
    return true;
}

std::string OutputMidiManager::DescribePortProblem(const std::string& portName) const
{
    return "The MIDI port " + portName + " could not be opened. It may be in use by another application.";
}

const MidiControllerDefinition* OutputMidiManager::MatchDefinitionForPort(const std::string& portName) const
{
    for (const MidiControllerDefinition& d : mDefinitions)
    {
        if (d.name == portName || std::find(d.ports1.begin(), d.ports1.end(), portName) != d.ports1.end() ||
            std::find(d.ports2.begin(), d.ports2.end(), portName) != d.ports2.end())
            return &d;
    }
    return nullptr;
}

bool OutputMidiManager::TakeDefinitionForPort(const std::string& portName)
{
    const MidiControllerDefinition* d = MatchDefinitionForPort(portName);
    if (d == nullptr)
        return false;
    mCurrentName = d->name;
    mSelected1 = portName;
    return true;
}

void OutputMidiManager::ReleaseDefinition(const std::string& name)
{
    if (mCurrentName == name)
    {
        mCurrentName.clear();
        mHasPort = false;
    }
}

} // namespace Korvane::WrapperLib
