// The file drop target built by the real builder: what it accepts (kinds,
// counts, wildcards and regular expressions over whole paths), its
// highlight, the signals of a drop, and the descriptions it refuses.
#include <filesystem>

#include <juce_gui_basics/juce_gui_basics.h>

#include "FileTestSupport.h"
#include "jucekorvanelib/widgets/files/FileDropTarget.h"
#include "jucekorvanelib/widgets/panels/OpenGLRenderedSmartComponent.h"
#include "testsupport/Artefacts.h"

namespace FileTest {
namespace {

namespace stdfs = std::filesystem;
using Korvane::JuceKorvaneLib::FileDropTarget;

// Every case builds its own target from XML text, then calls the drag callbacks directly, so no
// window or real drag is involved.
class FileDropTargetTest : public FileFixture
{
protected:
    // The attributes are pasted straight after h="80", so a non-empty string must begin with a
    // space. A refused description gives nullptr, and the reason is then read from Error().
    FileDropTarget* Make(const std::string& attributes)
    {
        if (!BuildFiles("<filedroptarget title=\"drop\" x=\"0\" y=\"0\" w=\"200\" h=\"80\"" + attributes + "/>"))
            return nullptr;
        return As<FileDropTarget>("drop");
    }
    juce::StringArray Items(std::initializer_list<std::string> paths)
    {
        juce::StringArray items;
        for (const std::string& p : paths)
            items.add(juce::String::fromUTF8(p.c_str()));
        return items;
    }
};

TEST_F(FileDropTargetTest, WildcardsAndRegularExpressionsMatchWholePathsInAnyCase)
{
    const std::string wav = Touch(folder->Path("Loop.WAV"));
    const std::string aif = Touch(folder->Path("Pad.aif"));
    const std::string mp3 = Touch(folder->Path("Song.mp3"));
    // This name holds '+', '(' and '.', which a wildcard must take literally. The lookalike below
    // has "kk" for "k+" and 'x' for '.', so a conversion that escaped the parentheses but left '+'
    // and '.' as operators would wrongly accept it.
    const std::string literal = Touch(folder->Path("Kick+(1).wav"));
    const std::string lookalike = Touch(folder->Path("Kickk(1)xwav"));
    const std::string bare = Touch(folder->Path("a.wav"));
    struct Case
    {
        std::string attributes;
        std::string path;
        bool accepted;
    };
    // Each '?' stands for exactly one character: "*Kick?(1)?wav" takes the second 'k' and the 'x'
    // of "Kickk(1)xwav". In the regex rows [a-z] also takes one character between slash and dot,
    // so "/a.wav" passes and "/Loop.WAV" fails on its length, not its case.
    const Case cases[] = {
        {" wildcard=\"*.wav;*.aif\"", wav, true},
        {" wildcard=\"*.wav;*.aif\"", aif, true},
        {" wildcard=\"*.wav;*.aif\"", mp3, false},
        {" wildcard=\"*.WAV;*.AIF\"", aif, true},
        {" wildcard=\"*Kick+(1).wav\"", literal, true},
        {" wildcard=\"*Kick+(1).wav\"", lookalike, false},
        {" wildcard=\"*Kick?(1)?wav\"", lookalike, true},
        {" wildcard=\"*Kic?+(1)?wav\"", literal, true},
        // A bare name must match the whole path.
        {" wildcard=\"a.wav\"", bare, false},
        {" regex=\".*/[a-z]\\.wav\"", bare, true},
        {" regex=\".*/[a-z]\\.wav\"", wav, false},
        {"", mp3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes + " " + c.path);
        FileDropTarget* t = Make(c.attributes);
        ASSERT_NE(t, nullptr) << Error();
        EXPECT_EQ(t->isInterestedInFileDrag(Items({c.path})), c.accepted);
    }
    // Pins the conversion itself: ';' becomes the alternation '|', '*' becomes ".*", '?' becomes
    // '.', and the regex operators in the input, the slash and the backslash are escaped.
    EXPECT_EQ(FileDropTarget::WildcardToRegex("*.wav;a?+(b)[c]^$/\\"), ".*\\.wav|a.\\+\\(b\\)\\[c\\]\\^\\$\\/\\\\");
}

TEST_F(FileDropTargetTest, KindsAndCountsDecideWhatMayBeDropped)
{
    const std::string a = Touch(folder->Path("a.wav"));
    const std::string b = Touch(folder->Path("b.wav"));
    const std::string sub = folder->Path("sub.wav");
    // A folder whose name ends in ".wav": with wildcard="*.wav" and no accept-folder it must still
    // be refused, which shows that a fitting name does not make up for the wrong kind.
    stdfs::create_directories(sub);
    struct Case
    {
        std::string attributes;
        std::vector<std::string> items;
        bool accepted;
    };
    // One unfit item refuses the whole drag, as {a, sub} shows without accept-folder. Files are
    // accepted unless accept-file="0" is given, while folders and multiple items must be switched
    // on. "/dev/null" exists but is neither a regular file nor a folder, so it is refused even
    // without a filter.
    const Case cases[] = {
        {"", {sub}, false},
        {" accept-folder=\"1\"", {sub}, true},
        {" accept-folder=\"1\" accept-file=\"0\"", {a}, false},
        // Folders are never tested against the filter.
        {" accept-folder=\"1\" accept-file=\"0\" wildcard=\"*.aif\"", {sub}, true},
        {" wildcard=\"*.wav\"", {sub}, false},
        {"", {a, b}, false},
        {" accept-multiple=\"1\"", {a, b}, true},
        {" accept-multiple=\"1\"", {a, sub}, false},
        {" accept-multiple=\"1\" accept-folder=\"1\"", {a, sub}, true},
        {" accept-file=\"0\"", {a}, false},
        {"", {folder->Path("missing.wav")}, false},
        {"", {"/dev/null"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes + " " + c.items.front());
        FileDropTarget* t = Make(c.attributes);
        ASSERT_NE(t, nullptr) << Error();
        juce::StringArray items;
        for (const std::string& p : c.items)
            items.add(p);
        EXPECT_EQ(t->isInterestedInFileDrag(items), c.accepted);
    }
}

TEST_F(FileDropTargetTest, ADropEndsTheHighlightThenReportsEachItemThenTheWholeDrop)
{
    const std::string a = Touch(folder->Path("one.wav"));
    const std::string b = Touch(folder->Path("two.wav"));
    FileDropTarget* t = Make(" accept-multiple=\"1\" use-bg-color=\"1\" bg-color=\"ff202020\" fg-color-drag=\"ff20a040\""
                             " text=\"Drop samples\" drag-text=\"Release to import\" text-color=\"ffffffff\"");
    ASSERT_NE(t, nullptr) << Error();
    // The watchers share one journal, because the test compares the order across different
    // signals; separate lists would lose it.
    std::vector<std::string> journal;
    for (const char* s : {"FileDropped", "FileDroppedVoid", "MultipleFilesDropped"})
        WidgetTest::Watch(*t, s, journal);
    SignalSlotEntry entry;
    // This signal carries three arguments, so it is connected by hand. The any_cast must name
    // exactly the stored pointer type, otherwise it throws.
    ASSERT_TRUE(t->GetSignal("FileDroppedCoords", entry));
    boost::any_cast<boost::signals2::signal<void(const std::string&, int, int)>*>(entry.mValue)
        ->connect([&](const std::string& p, int x, int y) {
            journal.push_back("Coords(" + p + "," + std::to_string(x) + "," + std::to_string(y) + ")");
        });

    const juce::StringArray items = Items({a, b});
    ASSERT_TRUE(t->isInterestedInFileDrag(items));
    // Enters at (10, 10) but drops at (12, 34), so the journal proves that the reported
    // coordinates are those of the drop.
    t->fileDragEnter(items, 10, 10);
    EXPECT_EQ(t->GetText(), "Release to import");
    EXPECT_EQ(t->GetCurrentDrawable().GetBackground().GetColour(), juce::Colour(0xff20a040));
    Korvane::TestSupport::PaintAndSave(*t, "widgets/filedroptarget-hover.png");
    // No fileDragExit comes first: the drop itself has to bring back the idle text and colour.
    t->filesDropped(items, 12, 34);
    EXPECT_EQ(t->GetText(), "Drop samples");
    EXPECT_EQ(t->GetCurrentDrawable().GetBackground().GetColour(), juce::Colour(0xff202020));
    Korvane::TestSupport::PaintAndSave(*t, "widgets/filedroptarget-idle.png");
    // Each item gives FileDropped and then its coordinates; the two signals for the whole drop
    // follow once. The joined list has ';' only between paths, none at the end.
    EXPECT_EQ(journal, (std::vector<std::string>{"FileDropped(" + a + ")", "Coords(" + a + ",12,34)",
                                                 "FileDropped(" + b + ")", "Coords(" + b + ",12,34)", "FileDroppedVoid",
                                                 "MultipleFilesDropped(" + a + ";" + b + ")"}));
}

TEST_F(FileDropTargetTest, TheOpenGLOverlayShowsOnlyWhileADragHovers)
{
    FileDropTarget* t = Make(" use-opengl-overlay=\"1\" fg-color-drag=\"80ffffff\" drag-text=\"Drop\" text=\"idle\"");
    ASSERT_NE(t, nullptr) << Error();
    // The overlay exists as a hidden child as soon as the target is built. It carries the drag
    // text and the drag colour, so a hover only has to show it.
    auto* overlay = t->GetOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->GetName(), "drop_OpenGLOverlay");
    EXPECT_EQ(overlay->getParentComponent(), t);
    EXPECT_EQ(overlay->GetText(), "Drop");
    EXPECT_EQ(overlay->GetCurrentDrawable().GetForeground().GetColour(), juce::Colour(0x80ffffffu));
    EXPECT_FALSE(overlay->isVisible());
    t->fileDragEnter({}, 0, 0);
    EXPECT_TRUE(overlay->isVisible());
    // With the overlay in use the target's own text stays as it was, unlike in the test above,
    // where the drag text replaces it.
    EXPECT_EQ(t->GetText(), "idle");
    t->fileDragExit({});
    EXPECT_FALSE(overlay->isVisible());
}

TEST_F(FileDropTargetTest, ConflictingOrBrokenPatternsFailTheBuild)
{
    struct Case
    {
        std::string attributes;
        std::string message;
    };
    // An empty regex counts as not given: beside a valid wildcard the build succeeds, and beside
    // "{3" the error is about the wildcard, not about the two excluding each other.
    const Case cases[] = {
        {" wildcard=\"*.wav\" regex=\".*\"", "filedroptarget: pattern and regex are mutually exclusive."},
        {" regex=\"(a\"", "Bad regex in filedroptarget: \"(a\" : "},
        {" wildcard=\"{3\" regex=\"\"", "Bad wildcard in filedroptarget: \"{3\" : "},
        {" wildcard=\"*.wav\" regex=\"\"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        FileDropTarget* t = Make(c.attributes);
        // An empty message marks a description that must build.
        if (c.message.empty()) {
            EXPECT_NE(t, nullptr) << Error();
            continue;
        }
        EXPECT_EQ(t, nullptr);
        // The listed messages for broken patterns end at a colon with more text to follow, so they
        // are searched for as a part and not compared whole.
        EXPECT_NE(Error().find(c.message), std::string::npos) << Error();
    }
}

}  // namespace
}  // namespace FileTest
