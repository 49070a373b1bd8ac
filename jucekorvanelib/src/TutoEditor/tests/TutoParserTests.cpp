// The external parser driven with a fake program of ours that records its
// arguments one per line and writes a tutorial when asked to: success, no
// output, a missing or not executable program, and an id with blanks and
// quotes arriving as one argument.
#include <sys/stat.h>

#include <filesystem>

#include "TutorialTestSupport.h"
#include "jucekorvanelib/TutoEditor/TutoEditorController.h"
#include "jucekorvanelib/TutoEditor/TutoParser.h"
#include "jucekorvanelib/Tutorials/TutoZoneSelection.h"
#include "jucekorvanelib/Tutorials/TutorialAction.h"

namespace TutorialTest {
namespace {

namespace fs = std::filesystem;
using Korvane::JuceKorvaneLib::TutorialAction;
using Korvane::JuceKorvaneLib::TutoZoneSelection;
using namespace Korvane::JuceKorvaneLib::TutoEditor;

// Prints each argument on a line of args.txt beside itself; with a file
// "write" beside it, also writes made.xml into the folder after "-o".
constexpr const char* kFakeParser = R"(#!/bin/sh
here=$(dirname "$0")
printf '%s\n' "$@" > "$here/args.txt"
if [ -f "$here/write" ]; then
  printf '<rootnode><screen cond="next" title="Made"/></rootnode>' > "$4/made.xml"
fi
)";

// Gives each test a tutorial folder holding intro.xml, a controller over a loaded action, and
// parser paths inside the fixture's own folder. SetUp installs no program, so a test picks the
// parser's state through InstallParser or by creating folders itself.
class ParserTest : public TutorialFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp has to come first, because the lines below use its folder, host and
        // builder. intro.xml is written before ReloadTutorials so that a tutorial is already there
        // when a parse starts.
        TutorialFixture::SetUp();
        fs::create_directories(TutoFolder());
        WriteTutorial("intro.xml", File(Screen("First", "")));
        actionDoc = std::make_unique<Korvane::XmlDocument>("<tuto_action title=\"Tutorial\"/>", false, "t");
        action.reset(TutorialAction::Create(actionDoc->mRoot, "Tutorial", &host, builder->GetShared(), TutoFolder()));
        action->ReloadTutorials();
        controller = std::make_unique<TutoEditorController>(action.get(), &zones);
        // Both folders keep a trailing slash because file names are appended directly, as in
        // parserFolder + "args.txt".
        paths.parserFolder = folder->Path("programdata/Korvane/parse_tuto") + "/";
        paths.outputFolder = TutoFolder() + "/";
        paths.tokenFile = paths.parserFolder + "token.json";
    }
    // The two flags are independent: executable sets the mode to 0755 or 0644, while writes adds
    // the marker file that makes the script produce made.xml.
    void InstallParser(bool executable, bool writes)
    {
        const std::string program = folder->Write("programdata/Korvane/parse_tuto/parse_tuto", kFakeParser);
        ::chmod(program.c_str(), executable ? 0755 : 0644);
        // The script tests only that this file exists, so empty content is enough.
        if (writes)
            folder->Write("programdata/Korvane/parse_tuto/write", "");
    }
    // Reads back one entry per line, so an argument containing a line break would come back as
    // several entries.
    std::vector<std::string> RecordedArguments() const
    {
        std::vector<std::string> lines;
        juce::StringArray read;
        read.addLines(juce::File(paths.parserFolder + "args.txt").loadFileAsString());
        for (const auto& l : read)
            lines.push_back(l.toStdString());
        // Trailing blank lines are dropped so the newline after the last argument adds no entry;
        // an empty last argument would be lost too.
        while (!lines.empty() && lines.back().empty())
            lines.pop_back();
        return lines;
    }

    // Members are destroyed in reverse order, so the controller goes before the zones and action
    // whose pointers it was given, and the action before the document whose root it was created
    // from.
    std::unique_ptr<Korvane::XmlDocument> actionDoc;
    std::unique_ptr<TutorialAction> action;
    TutoZoneSelection zones{"Zones"};
    std::unique_ptr<TutoEditorController> controller;
    TutoParserPaths paths;
};

TEST_F(ParserTest, TheParserRunsOnlyAsAnExecutableAndItsOutputIsRead)
{
    struct Case
    {
        const char* what;
        std::function<void()> install;
        const char* id;
        bool ok;
        // Matched as a substring, so the real message may carry more text around it, such as a
        // path.
        const char* message;
        bool ran;
    };
    // A directory usually has its execute bits set, so the "parser is a folder" case needs more
    // than a permission check to be refused.
    const Case cases[] = {
        {"success", [this] { InstallParser(true, true); }, "doc42", true, "Tutorials successfully parsed",
         true},
        {"no output", [this] { InstallParser(true, false); }, "doc42", false,
         "Error parsing the tutorial, no file were generated. Check the Tuto ID.", true},
        {"no parser folder", [] {}, "doc42", false, "The parser hasn't been found in : ", false},
        {"parser missing", [this] { fs::create_directories(paths.parserFolder); }, "doc42", false,
         "The parser hasn't been found in : ", false},
        {"parser not executable", [this] { InstallParser(false, true); }, "doc42", false,
         "not an executable file", false},
        {"parser is a folder",
         [this] { fs::create_directories(paths.parserFolder + "parse_tuto"); }, "doc42", false,
         "not an executable file", false},
        {"empty id", [this] { InstallParser(true, true); }, "", false,
         "Error parsing the tutorial (internal).", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the program, the marker and args.txt left by the previous case; a stale args.txt
        // would make a parser that never started look as if it had run.
        fs::remove_all(folder->Path("programdata"));
        c.install();
        const TutoParseResult result = ParseTutorials(*controller, c.id, paths);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
        // The script writes args.txt before anything else, so the file shows that it started even
        // when it produced no tutorial, as in "no output".
        EXPECT_EQ(fs::exists(paths.parserFolder + "args.txt"), c.ran);
        if (c.ok) {
            EXPECT_NE(action->GetTutoIdFromName("made"), -1) << "the list is read again";
            EXPECT_FALSE(fs::exists(TutoFolder() + "/intro.xml")) << "the old files went to the backup";
        }
    }
}

TEST_F(ParserTest, ATypedIdArrivesAsOneArgumentWhateverItHolds)
{
    // No tutorial is needed here: the arguments are recorded whether or not the marker exists, so
    // the parse result is ignored.
    InstallParser(true, false);
    // A shell given this text would split it at the blanks and the semicolon, strip the quotes and
    // replace $(echo x) with x.
    const std::string id = "my doc \"quoted\" 'single' ; touch injected $(echo x) `echo y`";
    ParseTutorials(*controller, id, paths);
    // The output folder is the fourth argument, which is why the script writes to $4.
    const std::vector<std::string> expected{"-id", id, "-o", paths.outputFolder, "-token", paths.tokenFile};
    EXPECT_EQ(RecordedArguments(), expected);
    // The relative path is looked up in the test's working directory, where a touch run by a shell
    // started from there would leave its file.
    EXPECT_FALSE(fs::exists("injected"));
}

}  // namespace
}  // namespace TutorialTest
