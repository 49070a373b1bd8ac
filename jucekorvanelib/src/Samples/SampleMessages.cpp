/*
 * Writes the log lines about factory samples and searches a folder tree for a file by its name. A
 * failed copy and a missing samplesmanager entry go out as errors, copies and changed user paths
 * as notices, so a category set to errors hides the latter two.
 */
#include "jucekorvanelib/Samples/SampleMessages.h"

#include "basictools/Log.h"

namespace fs = std::filesystem;

namespace Korvane::JuceKorvaneLib {

void LogSampleCopyFailed(std::string_view category, const std::string& source, const std::string& destination,
                         const std::string& error)
{
    KLOG(category, kLogError, "Error when trying to copy sample : ", source, " in ", destination, " \nError: ", error);
}

void LogSampleCopied(std::string_view category, const std::string& sample, const std::string& preset,
                     const std::string& component, const std::string& samplesFolder)
{
    KLOG(category, kLogNotice, "Copy Factory Sample : ", sample, " from preset ", preset, " in component ", component,
         " samples folder : ", samplesFolder);
}

void LogUserSampleFound(std::string_view category, const std::string& preset, const std::string& oldPath,
                        const std::string& newPath)
{
    KLOG(category, kLogNotice, "Found User sample in Factory for preset ", preset, ", changing path : ", oldPath,
         " to ", newPath);
}

void LogNoSamplesManager(std::string_view category, const std::string& productName)
{
    KLOG_LOC(category, kLogError, "The instrument ", productName,
             " has samples but no samplesmanager node defined in SamplesParameters.xml");
}

// Just the last component of `name` counts, so "Mine/b.wav" finds "one/two/b.wav". Copies of such
// an iterator can share their state, so the caller should go on with the returned one.
fs::recursive_directory_iterator FindFileInTree(fs::recursive_directory_iterator position,
                                                const fs::recursive_directory_iterator& end, const fs::path& name)
{
    std::error_code ec;
    while (position != end && fs::exists(position->path(), ec))
    {
        if (position->path().filename() == name.filename())
            return position;
        // With an error code a folder that cannot be read does not throw; the search then ends as
        // not found.
        position.increment(ec);
        if (ec)
            return end;
    }
    return position;
}

}  // namespace Korvane::JuceKorvaneLib
