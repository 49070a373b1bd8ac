/*
 * Prepares the surroundings of a test: temporary folders, private copies of a plug-in bundle,
 * environment variables and the description files next to the running program. The environment
 * variables and description files are shared by the whole process, so a change to them stays in
 * force for later tests until it is changed again.
 */
#include "testhost/TestEnv.h"

#include "testsupport/TempFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace testhost {

namespace fs = std::filesystem;

std::string MakeTempFolder(const std::string& tag)
{
    return Korvane::TestSupport::MakeTempFolder("qv-testhost-" + tag);
}

const std::string& UseTempProgramData()
{
    // The static's initialiser runs once, so every caller in the process gets the same folder. The
    // variable is set on the first call, which must therefore come before the code that reads it.
    static const std::string folder = [] {
        std::string path = MakeTempFolder("programdata");
        setenv("KORVANE_PROGRAMDATA", path.c_str(), 1);
        return path;
    }();
    return folder;
}

std::string FindBundle(const std::string& path)
{
    const fs::path p(path);
    if (p.extension() == ".vst3" && fs::is_directory(p))
        return p.string();
    // With the error code, a folder that can't be opened yields an end iterator instead of an
    // exception, and the result is the empty string.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(p, ec))
        if (entry.path().extension() == ".vst3" && entry.is_directory())
            return entry.path().string();
    return {};
}

std::string CopyBundle(const std::string& bundle, const std::string& folder)
{
    // The resources' tmp folder holds what running instances write (their
    // preferences), and the presets folder their preset database with its
    // write-ahead log: both are left behind, so that a copy never races
    // another test's instance rewriting those files (a database copied while
    // it is written holds a log that its index does not describe), and
    // starts as an installed one.
    const fs::path source(bundle);
    const fs::path target = fs::path(folder) / source.filename();
    const fs::path runtime = source / "Contents" / "Resources" / "tmp";
    const fs::path presets = source / "Contents" / "Resources" / "preset";
    const auto isDatabaseFile = [&presets](const fs::path& path) {
        const std::string name = path.filename().string();
        // A prefix match, so that companions such as "db.db3-wal" are skipped along with the
        // database, but only directly inside the presets folder.
        return path.parent_path() == presets && name.rfind("db.db3", 0) == 0;
    };
    fs::create_directories(target);
    for (auto it = fs::recursive_directory_iterator(source); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path() == runtime) {
            // Skipping the entry alone would still descend into it, and its files would then be
            // copied.
            it.disable_recursion_pending();
            continue;
        }
        if (isDatabaseFile(it->path()))
            continue;
        const fs::path to = target / fs::relative(it->path(), source);
        if (it->is_directory())
            fs::create_directories(to);
        else
            fs::copy(it->path(), to, fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks);
    }
    return target.string();
}

std::string EngineInBundle(const std::string& bundle)
{
    return (fs::path(bundle) / "Contents" / "Resources" / "libquirvelvProcessor.so").string();
}

void SetStubEngine(const std::string& settings)
{
    // Empty settings remove the variable rather than leaving it set to an empty value.
    if (settings.empty())
        unsetenv("QV_STUB_ENGINE");
    else
        setenv("QV_STUB_ENGINE", settings.c_str(), 1);
}

void EditOwnDescription(const std::string& fileName, const std::function<void(std::string& text)>& edit)
{
    // The path goes up from the program's folder to its sibling: /a/bin/test leads to
    // /a/Resources/description.
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    const fs::path file = exe.parent_path().parent_path() / "Resources" / "description" / fileName;
    std::stringstream read;
    read << std::ifstream(file).rdbuf();
    std::string text = read.str();
    // The edit runs before the file is opened for truncation, so an edit that throws leaves the
    // file as it was.
    edit(text);
    std::ofstream(file, std::ios::trunc) << text;
}

void AddOwnDescriptionParams(const std::string& params)
{
    EditOwnDescription("engine.xml", [&params](std::string& text) {
        // Makes repeated calls with the same text harmless: the parameters are inserted once.
        if (text.find(params) != std::string::npos)
            return;
        const std::size_t end = text.rfind("</parameters>");
        if (end == std::string::npos)
            throw std::runtime_error("engine.xml has no parameters to add to");
        text.insert(end, params);
    });
}

}  // namespace testhost
