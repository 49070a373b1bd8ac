/*
 * Keeps processor records in the order they were added and finds them by position, instance name
 * or main flag. The vector only grows, at its end, so a record's mIndex equals its position.
 * Failed lookups by index or name log an error and return the shared mDefault, so callers detect a
 * miss by mIndex being -1. Returned references and pointers lead into the vector, and a later
 * AddDescriptor can invalidate them when it reallocates.
 */
#include "wrapperlib/KorvaneProcessor/Description/ProcessorDescriptors.h"

#include "basictools/Log.h"

namespace Korvane::WrapperLib {

bool ProcessorDescriptors::AddDescriptor(const std::string& libraryPath, const std::string& instanceName, bool isMain,
                                         const std::string& libraryFileName)
{
    if (libraryPath.empty() || instanceName.empty())
    {
        Korvane::LogError("description", "empty id or type of descriptor");
        return false;
    }
    ProcessorDescriptor d;
    d.mLibraryPath = libraryPath;
    d.mInstanceName = instanceName;
    // Taken before the push, so the first record gets 0 and the third gets 2.
    d.mIndex = static_cast<int32_t>(mDescriptors.size());
    d.mIsMain = isMain;
    d.mLibraryFileName = libraryFileName;
    mDescriptors.push_back(std::move(d));
    return true;
}

const ProcessorDescriptor& ProcessorDescriptors::GetDescriptor(int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= mDescriptors.size())
    {
        Korvane::LogError("description", "parameter not found");
        return mDefault;
    }
    return mDescriptors[static_cast<std::size_t>(index)];
}

const ProcessorDescriptor& ProcessorDescriptors::GetDescriptorByName(const std::string& instanceName) const
{
    for (const auto& d : mDescriptors)
        if (d.mInstanceName == instanceName)
            return d;
    CLog::Log("description", kLogError, "ProcessorDescriptors: processor not found: ", instanceName);
    return mDefault;
}

const ProcessorDescriptor* ProcessorDescriptors::FindMainDescriptor() const
{
    for (const auto& d : mDescriptors)
        if (d.mIsMain)
            return &d;
    return nullptr;
}

// Unlike GetDescriptorByName, a miss here logs nothing, so this suits probing for a name that may
// be absent.
bool ProcessorDescriptors::HasDescriptor(const std::string& instanceName) const
{
    for (const auto& d : mDescriptors)
        if (d.mInstanceName == instanceName)
            return true;
    return false;
}

std::string ProcessorDescriptors::Dump() const
{
    std::string text;
    for (std::size_t i = 0; i < mDescriptors.size(); ++i)
    {
        const auto& d = mDescriptors[i];
        text += "ProcessorDescriptor idx" + std::to_string(i) + " Type:" + d.mLibraryPath + " Name:" +
                d.mInstanceName + " Id:" + std::to_string(d.mIndex) + "\n";
    }
    return text;
}

} // namespace Korvane::WrapperLib
