#pragma once
// The process-wide list of the engine processors that the plug-in's own
// instrument description declares (CSingleton<ProcessorDescriptors>). Filled
// once, while the main description is read; only read afterwards.
#include <cstdint>
#include <string>
#include <vector>

#include "basictools/Singleton.h"

namespace Korvane::WrapperLib {

struct ProcessorDescriptor
{
    // Full path of the engine module: "lib<libname>.so" in the folder that
    // "libpath64" names, relative to the description file's folder.
    std::string mLibraryPath;
    std::string mInstanceName;
    int32_t mIndex = -1;
    bool mIsMain = false;
    // "lib<libname>.so", for callers that look the module up in the resources folder.
    std::string mLibraryFileName;
};

class ProcessorDescriptors
{
public:
    ProcessorDescriptors() = default;
    virtual ~ProcessorDescriptors() = default;
    ProcessorDescriptors(const ProcessorDescriptors&) = delete;
    ProcessorDescriptors& operator=(const ProcessorDescriptors&) = delete;

    static ProcessorDescriptors& Get() { return CSingleton<ProcessorDescriptors>::GetInstance(); }

    // False (and an error line) for an empty path or name; no duplicate check.
    bool AddDescriptor(const std::string& libraryPath, const std::string& instanceName, bool isMain,
                       const std::string& libraryFileName = {});
    // The record at that position, or the default record (index -1).
    const ProcessorDescriptor& GetDescriptor(int32_t index) const;
    // The first record of that instance name, or the default record.
    const ProcessorDescriptor& GetDescriptorByName(const std::string& instanceName) const;
    // The first record marked main, or null.
    const ProcessorDescriptor* FindMainDescriptor() const;
    bool HasDescriptor(const std::string& instanceName) const;

    const std::vector<ProcessorDescriptor>& GetDescriptors() const noexcept { return mDescriptors; }
    std::size_t size() const noexcept { return mDescriptors.size(); }
    const ProcessorDescriptor& GetDefaultDescriptor() const noexcept { return mDefault; }

    std::string Dump() const;

private:
    std::vector<ProcessorDescriptor> mDescriptors;
    ProcessorDescriptor mDefault;
};

} // namespace Korvane::WrapperLib
