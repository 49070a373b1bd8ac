// The file navigator built by the real builder over files in a temporary
// folder, its dialogs answered by the test through the editor's chooser:
// where the dialogs start, what each kind accepts and emits, and the path
// block of its data parameter, cut for long paths.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "FileTestSupport.h"
#include "jucekorvanelib/widgets/files/FileNavigator.h"

namespace FileTest {
namespace {

namespace stdfs = std::filesystem;
using Korvane::JuceKorvaneLib::FileNavigator;

// Differs from 0, the id that a navigator without a "param" attribute is bound to, as the last
// test shows.
constexpr int kPath = 30;

class FileNavigatorTest : public FileFixture
{
protected:
    // The 256-byte parameter is added before the build because the description refers to it by the
    // name "Path". A non-empty attribute string must begin with a space. The four signals write to
    // one journal, which keeps their order; tests that compare it several times clear it in
    // between.
    FileNavigator* Make(const std::string& attributes, const std::string& children = {})
    {
        AddData(kPath, "Path", 256);
        if (!BuildFiles("<file_navigator title=\"nav\" x=\"0\" y=\"0\" w=\"100\" h=\"30\" param=\"Path\"" + attributes +
                        ">" + children + "</file_navigator>"))
            return nullptr;
        auto* n = As<FileNavigator>("nav");
        if (n != nullptr)
            for (const char* s : {"FileChanged", "MultiFileChanged", "FolderChanged", "FileChangedVoid"})
                WidgetTest::Watch(*n, s, journal);
        return n;
    }
    // Gives the raw stored bytes, zeros included, so tests can check the length and the filling as
    // well as the path.
    std::string Block() { return values[kPath].data; }
    std::vector<std::string> journal;
};

TEST_F(FileNavigatorTest, TheDialogsStartInTheFirstExistingDefaultPathOrWhereTheParameterPoints)
{
    const std::string second = folder->Path("second");
    stdfs::create_directories(second);
    const std::string chosen = Touch(folder->Path("elsewhere/Kick.wav"));
    // The attribute is repeated on purpose. The first folder does not exist and is skipped, the
    // second wins, and the third exists too, so a rule that took the last existing folder would
    // fail here.
    FileNavigator* n = Make(" default-path=\"" + folder->Path("missing") + "\" default-path=\"" + second +
                            "\" default-path=\"" + folder->Path() + "\"");
    ASSERT_NE(n, nullptr) << Error();
    const std::string home = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName().toStdString();
    struct Case
    {
        const char* what;
        int useDefault;
        bool afterChoice;
        std::string start;
    };
    // The order matters: a choice changes the parameter for good, so the two cases without one
    // must run first. After choosing elsewhere/Kick.wav the dialog starts in the file's folder,
    // not at the file.
    const Case cases[] = {
        {"default path, nothing chosen", 1, false, second},
        {"own location, nothing chosen", 0, false, home},
        {"own location after a choice", 0, true, folder->Path("elsewhere")},
        {"default path after a choice", 1, true, second},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.afterChoice && chooser.requests.size() < 3) {
            // With an answer set the chooser replies by itself. After the reset the next request
            // stays open, and the test ends it through its done callback.
            chooser.answer = std::vector<std::string>{chosen};
            n->Invoke<void()>("OpenFileBrowser");
            chooser.answer.reset();
        }
        ASSERT_TRUE(n->Invoke<void(int)>("UseDefaultPath", c.useDefault));
        // Drops the request made for the choice above, so that entry 0 is the folder dialog whose
        // start is checked.
        chooser.requests.clear();
        ASSERT_TRUE(n->Invoke<void()>("OpenFolderBrowser"));
        ASSERT_EQ(chooser.requests.size(), 1u);
        EXPECT_EQ(chooser.requests[0].request.start, c.start);
        chooser.requests[0].done({});  // cancelled
    }
    // The cancelled folder dialogs have left the chosen file in the parameter.
    EXPECT_EQ(CText(Block()), chosen);
}

TEST_F(FileNavigatorTest, EachDialogAsksForItsKindAndEmitsWhatItAccepts)
{
    const std::string a = Touch(folder->Path("a.wav"));
    const std::string b = Touch(folder->Path("b b.wav"));
    const std::string c = Touch(folder->Path("sub/c.wav"));
    const std::string sub = folder->Path("sub");
    const int files = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    const int folders = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    struct Case
    {
        const char* slot;
        std::vector<std::string> answer;
        int flags;
        const char* title;
        std::vector<std::string> emitted;
        std::string block;
    };
    // In this signal each path is followed by ';', the last one too.
    const std::string joined = a + ";" + b + ";" + c + ";";
    // The multiple dialog stores only its first path, and does so even when a folder among {b,
    // sub} makes it refuse the choice. A refused choice emits nothing but is still stored, so the
    // parameter alone does not tell whether a choice was accepted. The folder dialog also shows
    // "Load one": file-navigator-title serves both single dialogs.
    const Case cases[] = {
        {"OpenFileBrowser", {a}, files, "Load one", {"FileChanged(" + a + ")", "FileChangedVoid"}, a},
        {"OpenMultiFileBrowser", {a, b, c}, files | juce::FileBrowserComponent::canSelectMultipleItems, "Load many",
         {"MultiFileChanged(" + joined + ")", "FileChangedVoid"}, a},
        {"OpenFolderBrowser", {sub}, folders, "Load one", {"FolderChanged(" + sub + ")", "FileChangedVoid"}, sub},
        // The wrong kind is not accepted, though the single dialogs keep the
        // path in the parameter.
        {"OpenFileBrowser", {sub}, files, "Load one", {}, sub},
        {"OpenFolderBrowser", {a}, folders, "Load one", {}, a},
        {"OpenMultiFileBrowser", {b, sub}, files | juce::FileBrowserComponent::canSelectMultipleItems, "Load many",
         {}, b},
        // A file that does not exist.
        {"OpenFileBrowser", {folder->Path("gone.wav")}, files, "Load one", {}, folder->Path("gone.wav")},
    };
    FileNavigator* n = Make(" wildcard=\"*.wav\" file-navigator-title=\"Load one\" multifile-navigator-title=\"Load many\"");
    ASSERT_NE(n, nullptr) << Error();
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.slot) + " " + k.answer.front());
        journal.clear();
        chooser.requests.clear();
        // Emptied so that the block checked below can only come from this dialog.
        values[kPath].data.clear();
        // Must be set before the slot is invoked, since the checks follow the call directly,
        // without running a message loop.
        chooser.answer = k.answer;
        ASSERT_TRUE(n->Invoke<void()>(k.slot));
        ASSERT_EQ(chooser.requests.size(), 1u);
        EXPECT_EQ(chooser.requests[0].flags, k.flags);
        EXPECT_EQ(chooser.requests[0].request.title, k.title);
        EXPECT_EQ(chooser.requests[0].request.filters, "*.wav");
        EXPECT_EQ(journal, k.emitted);
        ASSERT_EQ(Block().size(), 256u);
        EXPECT_EQ(CText(Block()), k.block);
        // Searches from the end of the path for a byte other than zero; finding none proves the
        // filling up to the last byte.
        EXPECT_EQ(Block().find_first_not_of('\0', k.block.size()), std::string::npos);
    }
    // Cancel changes nothing.
    journal.clear();
    // Four bytes are no valid path block, so a write of any block, even an empty one, would show.
    values[kPath].data = "kept";
    // An empty list stands for a cancelled dialog; it differs from a reset answer, which leaves
    // the request open.
    chooser.answer = std::vector<std::string>{};
    n->Invoke<void()>("OpenFileBrowser");
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(Block(), "kept");
    // The folder dialog's choice was the last one accepted.
    EXPECT_EQ(n->GetLastChosenPath(), sub);
}

TEST_F(FileNavigatorTest, AClickOnTheSelectorChildOpensTheFileDialog)
{
    const std::string a = Touch(folder->Path("a.wav"));
    FileNavigator* n = Make(" selector-name=\"pick\"", "<smartcomponent title=\"pick\" x=\"0\" y=\"0\" w=\"20\" h=\"20\"/>"
                                                       "<smartcomponent title=\"other\" x=\"30\" y=\"0\" w=\"20\" h=\"20\"/>");
    ASSERT_NE(n, nullptr) << Error();
    chooser.answer = std::vector<std::string>{a};
    // "other" is clicked first. A single request at the end then means that only the child named
    // by selector-name opens the dialog.
    for (const char* child : {"other", "pick"}) {
        SmartComponent* c = Comp(child);
        ASSERT_NE(c, nullptr);
        const juce::MouseEvent e = WidgetTest::MouseAt(*c, 2, 2);
        c->mouseDown(e);
        c->mouseUp(e);
    }
    ASSERT_EQ(chooser.requests.size(), 1u);
    // The description sets neither a title nor a wildcard, so the default title and the filter "*"
    // are expected.
    EXPECT_EQ(chooser.requests[0].request.title, FileNavigator::kDefaultFileTitle);
    EXPECT_EQ(chooser.requests[0].request.filters, "*");
    EXPECT_EQ(journal, (std::vector<std::string>{"FileChanged(" + a + ")", "FileChangedVoid"}));
}

// The parameter's block holds a path's first 255 bytes; the signals and
// the last chosen path keep the whole path.
TEST_F(FileNavigatorTest, APathLongerThan255BytesReachesTheParameterCutAndTheSignalsWhole)
{
    // A path of exactly n bytes under the temporary folder, made of folders
    // of at most 100 bytes; `tail` ends it.
    auto pathOf = [&](std::size_t n, const std::string& tail) {
        std::string p = folder->Path("d");
        // Each round adds a slash and 100 letters, 101 bytes, until at most 101 are left to fill.
        // With a 20-byte start, n = 300 and a 5-byte tail, 274 bytes shrink to 173 and then 72.
        // The sizes are unsigned, so n must leave room for the start, a slash and the tail, or the
        // difference wraps round.
        while (n - p.size() - 1 - tail.size() > 101)
            p += "/" + std::string(100, 'x');
        const std::size_t rest = n - p.size() - 1 - tail.size();
        // A rest of 72 becomes a slash and 71 letters. A rest of 1 has no room for a slash and a
        // name, so it lengthens the last folder's name by one letter instead.
        p += rest >= 2 ? "/" + std::string(rest - 1, 'x') : std::string(rest, 'x');
        return p + "/" + tail;
    };
    // Nine bytes long, so in a path of 260 bytes it starts at offset 251 and its second "é" lies
    // across the cut.
    const std::string utf8Tail = "\xC3\xA9t\xC3\xA9.wav";  // "été.wav"
    // Bytes 254 and 255 hold the second "é".
    ASSERT_EQ(pathOf(260, utf8Tail).substr(254, 2), "\xC3\xA9");
    struct Case
    {
        const char* what;
        std::string path;
    };
    // 255 bytes is the longest path stored whole; at 256 just the last byte is lost.
    const Case cases[] = {
        {"255 bytes", pathOf(255, "a.wav")},
        {"256 bytes", pathOf(256, "a.wav")},
        {"300 bytes", pathOf(300, "a.wav")},
        // The cut falls inside a two-byte character: its first byte stays.
        {"a character across the end", pathOf(260, utf8Tail)},
    };
    FileNavigator* n = Make("");
    ASSERT_NE(n, nullptr) << Error();
    for (const Case& c : cases) {
        Touch(c.path);
        const std::string cut = c.path.substr(0, 255);
        struct Dialog
        {
            const char* slot;
            std::vector<std::string> emitted;
        };
        // Both file dialogs are tried with each path, as they must cut the stored path alike while
        // emitting the whole one.
        const Dialog dialogs[] = {
            {"OpenFileBrowser", {"FileChanged(" + c.path + ")", "FileChangedVoid"}},
            {"OpenMultiFileBrowser", {"MultiFileChanged(" + c.path + ";)", "FileChangedVoid"}},
        };
        for (const Dialog& d : dialogs) {
            SCOPED_TRACE(std::string(d.slot) + ": " + c.what);
            journal.clear();
            values[kPath].dataWrites.clear();
            chooser.answer = std::vector<std::string>{c.path};
            n->Invoke<void()>(d.slot);
            // Exactly one write: the path must not arrive in pieces or twice.
            EXPECT_EQ(values[kPath].dataWrites.size(), 1u);
            ASSERT_EQ(Block().size(), 256u);
            EXPECT_EQ(Block().substr(0, 255), cut + std::string(255 - cut.size(), '\0'));
            // The last byte stays zero however long the path is, so the block always ends as a C
            // string.
            EXPECT_EQ(Block()[255], '\0');
            EXPECT_EQ(journal, d.emitted);
        }
        EXPECT_EQ(n->GetLastChosenPath(), c.path);
    }
}

TEST_F(FileNavigatorTest, ThePathBlockIsTheUtf8PathZeroFilledAndCutTo255Bytes)
{
    struct Case
    {
        std::string path;
        std::string kept;
    };
    // The first path takes 14 bytes, because each "é" counts two, and leaves 242 zeros. An empty
    // path gives a block of zeros only.
    const Case cases[] = {
        {"/tmp/\xC3\xA9t\xC3\xA9.wav", "/tmp/\xC3\xA9t\xC3\xA9.wav"},
        {std::string(255, 'a'), std::string(255, 'a')},
        {std::string(256, 'a'), std::string(255, 'a')},
        {std::string(600, 'b'), std::string(255, 'b')},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.size());
        const std::vector<uint8_t> block = FileNavigator::PathBlock(c.path);
        ASSERT_EQ(block.size(), 256u);
        EXPECT_EQ(std::string(block.begin(), block.begin() + static_cast<long>(c.kept.size())), c.kept);
        EXPECT_TRUE(std::all_of(block.begin() + static_cast<long>(c.kept.size()), block.end(),
                                [](uint8_t b) { return b == 0; }));
    }
}

TEST_F(FileNavigatorTest, TheProgramDataConstantIsSetForTheDefaultPaths)
{
    const std::string data = folder->Path("programdata");
    // The folder has to exist, since a default path that does not is passed over.
    stdfs::create_directories(data + "/Korvane/Shared");
    ::setenv("KORVANE_PROGRAMDATA", data.c_str(), 1);
    // The environment variable is set only during the build. The check below runs after it is
    // removed, so the placeholder must have been resolved to a folder by then.
    FileNavigator* n = Make(" default-path=\"__PROGRAM_DATA__/Korvane/Shared\"");
    ::unsetenv("KORVANE_PROGRAMDATA");
    ASSERT_NE(n, nullptr) << Error();
    EXPECT_EQ(n->GetDefaultFolder().getFullPathName().toStdString(), data + "/Korvane/Shared");
    // Without a parameter the navigator is bound to id 0.
    Add(0, "Zero");
    // Parameter 0 needs room for a whole path block too.
    values[0].dataSize = 256;
    ASSERT_TRUE(BuildFiles("<file_navigator title=\"plain\" x=\"0\" y=\"0\" w=\"10\" h=\"10\" wildcard=\"  \"/>")) << Error();
    auto* plain = As<FileNavigator>("plain");
    ASSERT_NE(plain, nullptr);
    // A wildcard of blanks alone counts as none and becomes "*".
    EXPECT_EQ(plain->GetFilePatterns(), "*");
    const std::string a = Touch(folder->Path("z.wav"));
    chooser.answer = std::vector<std::string>{a};
    plain->Invoke<void()>("OpenFileBrowser");
    EXPECT_EQ(CText(values[0].data), a);
}

}  // namespace
}  // namespace FileTest
