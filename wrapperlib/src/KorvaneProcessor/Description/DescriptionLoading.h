#pragma once
// The plug-in's entry to the description reader: one read per file and
// process, whatever the number of instances asking for it.
#include <cstdint>
#include <string>

#include "wrapperlib/KorvaneProcessor/Description/ContentLoader.h"

namespace Korvane::WrapperLib {

struct DescriptionLoadResult
{
    int32_t status = MultiThreadLoader::kNotLoaded; // 1 read, 2 failed
    // The main processor of the plug-in's own description (empty when none).
    std::string mainProcessorName;
    std::string mainLibraryPath;     // full path of its engine module
    std::string mainLibraryFileName; // "lib<libname>.so"
    int32_t mainProcessorIndex = -1;

    bool Ok() const noexcept { return status == MultiThreadLoader::kLoaded; }
};

// Reads `path` with `loader` unless this process read it already; a later
// call for the same path waits for the first read and takes its status.
DescriptionLoadResult LoadInstrumentDescription(ContentLoader& loader, const std::string& path);

} // namespace Korvane::WrapperLib
