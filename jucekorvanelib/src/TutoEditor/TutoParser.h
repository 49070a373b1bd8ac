#pragma once
// The external program that regenerates the tutorial files from the
// authors' documents: "parse_tuto" in its own folder, beside its token file
// "token.json". It is started by its full path with one argument per
// option and value, never through a command interpreter, and waited for.
#include <string>
#include <vector>

namespace Korvane::JuceKorvaneLib::TutoEditor {

class TutoEditorController;

struct TutoParserPaths
{
    std::string parserFolder;  // ends with a separator
    std::string outputFolder;  // ends with a separator
    std::string tokenFile;
};

// The parser folder "Korvane\parse_tuto\" under the program-data folder and
// the output folder "gui_xml\tutorials\" under the resources folder.
TutoParserPaths DefaultTutoParserPaths();

// The argument vector after the program: "-id" id "-o" output "-token" token.
std::vector<std::string> TutoParserArguments(const std::string& id, const TutoParserPaths& paths);

struct TutoParseResult
{
    bool ok = false;
    std::string message;
};

// Backs the tutorial folder up, runs the parser for `id` and, when it wrote
// something, saves the open tutorial and reads the tutorial list again. The
// program runs only when it is a regular executable file.
TutoParseResult ParseTutorials(TutoEditorController& controller, const std::string& id,
                               const TutoParserPaths& paths);

}  // namespace Korvane::JuceKorvaneLib::TutoEditor
