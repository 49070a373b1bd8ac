/*
 * Packs a folder into a zip file through a Poco compressor and turns an exception derived from
 * std::exception into a false return with its text.
 */
#include "jucekorvanelib/TutoEditor/TutoExportZip.h"

#include <fstream>
#include <stdexcept>

#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>
#include <Poco/Zip/ZipCommon.h>

namespace Korvane::JuceKorvaneLib::TutoEditor {

bool ZipFolderContents(const std::filesystem::path& folder, const std::filesystem::path& zipPath,
                       std::string& error)
{
    try {
        std::ofstream out(zipPath, std::ios::binary | std::ios::trunc);
        if (!out.is_open())
            throw std::runtime_error("cannot open " + zipPath.string());
        Poco::Zip::Compress compress(out, true);
        compress.addRecursive(Poco::Path(folder.string() + "/"), Poco::Zip::ZipCommon::CL_MAXIMUM, true);
        compress.close();
        out.close();
        // Buffered data may reach the disk only at close, so a full disk may show up only here.
        if (out.fail())
            throw std::runtime_error("cannot write " + zipPath.string());
        return true;
    } catch (const std::exception& e) {
        error = e.what();
    }
    // Reached only after a failure: a partial archive is removed, and the error code overload
    // keeps a failed removal from throwing.
    std::error_code ignored;
    std::filesystem::remove(zipPath, ignored);
    return false;
}

}  // namespace Korvane::JuceKorvaneLib::TutoEditor
