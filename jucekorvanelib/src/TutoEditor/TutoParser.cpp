/*
 * Runs an external program that writes tutorial files and then has the controller take up the
 * result. ParseTutorials checks the id, folder and program, has the controller make its backup,
 * starts the program and blocks until it ends, then looks for output before it saves and reloads.
 * Paths are held with backslashes and converted to native form just before the file system or the
 * program sees them.
 */
#include "jucekorvanelib/TutoEditor/TutoParser.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/TutoEditor/TutoEditorController.h"
#include "platform/KnownFolders.h"
#include "platform/PathConversion.h"

extern char** environ;

namespace Korvane::JuceKorvaneLib::TutoEditor {

namespace fs = std::filesystem;

namespace {

// An empty folder stays empty, so that joining a relative path to it does not turn it into one
// rooted at the separator.
std::string WithSeparator(std::string folder)
{
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '\\';
    return folder;
}

bool IsRegularExecutable(const fs::path& program)
{
    // A directory can also pass the X_OK test, so the file type is checked as well.
    std::error_code error;
    return fs::is_regular_file(program, error) && ::access(program.c_str(), X_OK) == 0;
}

// Starts the program with these arguments and waits for its end; false when
// it could not be started.
bool RunAndWait(const std::string& program, const std::vector<std::string>& arguments, std::string& error)
{
    std::vector<char*> argv;
    std::vector<std::string> owned;
    owned.reserve(arguments.size() + 1);
    owned.push_back(program);
    owned.insert(owned.end(), arguments.begin(), arguments.end());
    // Pointers are taken only once owned is complete, because a growing vector could move the
    // strings and leave them dangling.
    for (std::string& a : owned)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int started = ::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
    // posix_spawn returns the error number itself instead of setting errno.
    if (started != 0) {
        error = std::strerror(started);
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait; only then is it repeated.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

}  // namespace

TutoParserPaths DefaultTutoParserPaths()
{
    Resources& resources = Resources::GetInstance();
    TutoParserPaths paths;
    // The machine's program-data folder, where the mode marker files lie too.
    std::string programData;
    if (!Platform::GetKnownFolder(Platform::KnownFolder::ProgramData, programData))
        programData = resources.GetProgramDataPath();
    paths.parserFolder = WithSeparator(programData) + "Korvane\\parse_tuto\\";
    paths.outputFolder = WithSeparator(resources.GetResourcesFolder()) + "gui_xml\\tutorials\\";
    paths.tokenFile = paths.parserFolder + "token.json";
    return paths;
}

std::vector<std::string> TutoParserArguments(const std::string& id, const TutoParserPaths& paths)
{
    return {"-id", id, "-o", Platform::ToNativePath(paths.outputFolder), "-token", Platform::ToNativePath(paths.tokenFile)};
}

TutoParseResult ParseTutorials(TutoEditorController& controller, const std::string& id, const TutoParserPaths& paths)
{
    if (id.empty())
        return {false, "Error parsing the tutorial (internal)."};
    const fs::path folder = Platform::ToNativePath(paths.parserFolder);
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return {false, "The parser hasn't been found in : " + paths.parserFolder};
    const fs::path program = folder / "parse_tuto";
    if (!IsRegularExecutable(program))
        return {false, "The parser hasn't been found in : " + paths.parserFolder +
                           " (parse_tuto is not an executable file)"};
    // Placed after the checks, so a refused call returns without making a backup.
    controller.BackupTutorials();
    std::string failure;
    if (!RunAndWait(program.string(), TutoParserArguments(id, paths), failure)) {
        CLog::Log("gui", kLogError, "[ParseTutorials] cannot start ", program.string(), ": ", failure);
        return {false, "The parser could not be started: " + failure};
    }
    const fs::path output = Platform::ToNativePath(paths.outputFolder);
    bool any = false;
    // An empty folder's iterator equals the end iterator, and so does one that failed to open, so
    // both count as no output.
    if (fs::is_directory(output, error))
        any = fs::directory_iterator(output, error) != fs::directory_iterator();
    if (!any)
        return {false, "Error parsing the tutorial, no file were generated. Check the Tuto ID."};
    controller.Save();
    controller.ReloadTutorialList();
    return {true, "Tutorials successfully parsed"};
}

}  // namespace Korvane::JuceKorvaneLib::TutoEditor
