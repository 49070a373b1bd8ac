/*
 * Runs the shared load for a description path, then copies the main processor's names, library
 * path and index from the process-wide descriptors into the result.
 */
#include "wrapperlib/KorvaneProcessor/Description/DescriptionLoading.h"

#include "wrapperlib/KorvaneProcessor/Description/ProcessorDescriptors.h"

namespace Korvane::WrapperLib {

DescriptionLoadResult LoadInstrumentDescription(ContentLoader& loader, const std::string& path)
{
    DescriptionLoadResult result;
    result.status = MultiThreadLoader::Load(loader, path);
    // Looked up whatever the load status; without a main descriptor the strings stay empty and the
    // index -1.
    if (const ProcessorDescriptor* main = ProcessorDescriptors::Get().FindMainDescriptor())
    {
        result.mainProcessorName = main->mInstanceName;
        result.mainLibraryPath = main->mLibraryPath;
        result.mainLibraryFileName = main->mLibraryFileName;
        result.mainProcessorIndex = main->mIndex;
    }
    return result;
}

} // namespace Korvane::WrapperLib
