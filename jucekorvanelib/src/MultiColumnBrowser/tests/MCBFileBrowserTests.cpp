// The file browser on a temporary tree of content folders, built by the real
// builder: what is shown and in which order, which rows may be deleted and
// what a delete removes on disk, the user folder list file, and Save As.
#include <filesystem>
#include <fstream>

#include <boost/signals2/signal.hpp>

#include "BuilderTestSupport.h"
#include "MCBTestPopups.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBFileBrowser.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/dialogs/TextInputPopup.h"
#include "testsupport/Artefacts.h"

namespace MCBFileBrowserTest {
namespace {

namespace fs = std::filesystem;
using namespace BuilderTest;
using Korvane::JuceKorvaneLib::MCBFileBrowser;
using Korvane::JuceKorvaneLib::MCBFileBrowserTreeNode;
using Korvane::JuceKorvaneLib::MCBTreeNode;

constexpr int kSel = 21;

class FileBrowserTest : public BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        Korvane::Resources::GetInstance().SetResourcesFolder(folder->Path());
        NewBuilder();
        builder->AddParam(kSel, "Sel", {}, 0.0f);
        builder->params[kSel].dataSize = 256;
        const fs::path base = folder->Path();
        for (const char* file : {"Drums/Factory/Kick 10.wav", "Drums/Factory/Kick 2.wav", "Drums/Factory/kick 3.WAV",
                                 "Drums/Factory/notes.txt", "Drums/Factory/.hidden/a.wav",
                                 "Drums/Factory/Ignored/b.wav", "Drums/Factory/Toms/tom.wav",
                                 "Drums/Factory/Pads.old/x.wav", "Drums/User/Mine.wav", "Drums/User/Loops/Loop 1.wav", "Drums/User/01 - Intro.wav",
                                 "Drums/User/02 - Verse.wav", "Drums/User/2024.wav", "outside/keep.wav",
                                 "Bank/Zeta/z.wav", "Bank/User/u.wav", "Bank/Alpha/a.wav", "Bank/Factory/f.wav"})
            folder->Write(file, "RIFF");
        fs::create_directories(base / "Drums/Factory/Empty");
        fs::create_directories(base / "Drums/Factory/Nested/Inner");
        fs::create_symlink(base / "outside", base / "Drums/User/Link");
        fs::create_symlink(base / "outside/keep.wav", base / "Drums/User/Linked.wav");
    }

    // The browser "fb" beside the given shared popups (both by default).
    bool Make(const std::string& attributes, const std::string& popups = MCBTest::kPopups)
    {
        const std::string gui =
            "<rootnode><components>" + popups +
            "<MCBFileBrowser title=\"fb\" x=\"0\" y=\"0\" w=\"600\" h=\"200\" list-container=\"fb_strip\""
            " list-template=\"fb_list\" item-template=\"fb_item\" animation-duration-ms=\"0\" " + attributes + ">"
            "<smartcomponent title=\"fb_strip\" x=\"0\" y=\"0\" w=\"600\" h=\"200\"/>"
            "<MCBBrowserlistcontainer title=\"fb_list\" x=\"0\" y=\"0\" w=\"200\" h=\"200\"/>"
            "<MCBBrowsertextitem title=\"fb_item\" x=\"0\" y=\"0\" w=\"200\" h=\"20\" bg-color=\"FF1C2228\""
            " bg-active-color=\"FF3070C0\" text-color=\"FFD8D8D8\" text-fontsize=\"13\"/>"
            "</MCBFileBrowser></components></rootnode>";
        if (!Build(gui))
            return false;
        browser = dynamic_cast<MCBFileBrowser*>(Comp("fb"));
        if (browser == nullptr)
            return false;
        browser->RefreshData();
        return browser->GetRoot() != nullptr;
    }
    bool MakeDrums()
    {
        return Make("root-folder=\"Drums\" extensions=\".wav\" ignore-folder=\"Ignored\" remove-order-prefix=\"1\""
                    " create-user-directory=\"1\" user-folders-file=\"lists/folders.json\" selected-item=\"Sel\"");
    }
    // The display names of a node's children ("Name/" for a folder).
    static std::string Shown(const MCBTreeNode& node)
    {
        std::string out;
        for (const auto& child : node.GetChildren())
            out += (out.empty() ? "" : ",") + child->GetDisplayName() + (child->IsLeaf() ? "" : "/");
        return out;
    }
    MCBTreeNode* Leaf(const std::string& display) const { return browser->GetRoot()->FindLeafByDisplayName(display); }
    fs::path Base() const { return folder->Path(); }

    MCBFileBrowser* browser = nullptr;
};

TEST(MCBFileBrowserNames, DisplayNamesAndOrderPrefixes)
{
    struct Case
    {
        const char* name;
        const char* display;
    };
    const Case names[] = {{"Pads.old", "Pads"}, {"Kick 2.wav", "Kick 2"}, {"/a/b/c.wav", "c"},
                          {"noext", "noext"},   {".hidden", ""},         {"a.b.c", "a.b"}};
    for (const Case& c : names)
        EXPECT_EQ(MCBFileBrowserTreeNode(c.name, c.name, true).GetDisplayName(), c.display) << c.name;
    const Case prefixes[] = {{"01 - Intro", "Intro"}, {"2024", "2024"}, {"Intro", "Intro"},
                             {"12 -x", "12 -x"},      {"7 - ", ""},     {"3 - 4 - Five", "4 - Five"}};
    for (const Case& c : prefixes)
        EXPECT_EQ(MCBFileBrowser::WithoutOrderPrefix(c.name), c.display) << c.name;
    const Case invalid[] = {{"", ""}, {" lead", ""}, {"lead ", ""}, {".lead", ""}, {"lead.", ""},
                            {"CON", ""}, {"com1", ""}, {"a/b", ""}};
    for (const Case& c : invalid)
        EXPECT_FALSE(MCBFileBrowser::IsValidFileName(c.name)) << c.name;
    EXPECT_TRUE(MCBFileBrowser::IsValidFileName("Console Lead"));
}

// Files sort in the natural order of the base tools: case ignored, runs of
// digits by value, and equal values told apart by their first digit.
TEST(MCBFileBrowserNames, FilesSortInNaturalOrder)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool before;
    };
    const Case cases[] = {{"file9.wav", "File12.wav", true}, {"a15.wav", "a109.wav", true},
                          {"Kick 07.wav", "Kick 7.wav", true}, {"Kick 7.wav", "Kick 07.wav", false},
                          {"B.wav", "c.wav", true},          {"x99999999999999999999.wav", "x1.wav", false}};
    for (const Case& c : cases) {
        const MCBFileBrowserTreeNode a(c.a, c.a, true), b(c.b, c.b, true);
        EXPECT_EQ(MCBFileBrowser::SortsBefore(a, b), c.before) << c.a << " / " << c.b;
    }
}

// Both content folders at the top, merged and sorted: folders first, then
// names in natural order; extension case ignored; dot, ignored and empty
// folders, other extensions and links left out; prefixes removed.
TEST_F(FileBrowserTest, TheTreeShowsSortedFilteredContent)
{
    ASSERT_TRUE(MakeDrums()) << Error();
    EXPECT_EQ(Shown(*browser->GetRoot()), "Loops/,Pads/,Toms/,Intro,Verse,2024,Kick 2,kick 3,Kick 10,Mine");
    EXPECT_EQ(browser->GetUserFolder(), Base() / "Drums/User/User");
    EXPECT_TRUE(fs::is_directory(Base() / "Drums/User/User"));
    const MCBTreeNode* toms = browser->GetRoot()->FindFirstIf([](const MCBTreeNode& n) { return n.GetDisplayName() == "Toms"; });
    ASSERT_NE(toms, nullptr);
    EXPECT_EQ(toms->GetChildren().front()->GetPath(false), (Base() / "Drums/Factory/Toms").string() + "/tom.wav");
    for (uint64_t i = 0; i < browser->GetRoot()->GetChildCount(); ++i)
        EXPECT_EQ(browser->GetRoot()->GetChildAt(i), browser->GetRoot()->GetChildren()[i].get());

    // "Factory" first and "User" last among siblings.
    NewBuilder();
    ASSERT_TRUE(Make("root-folder=\"Bank\" uses-factory-user-path=\"0\" extensions=\".wav\"")) << Error();
    EXPECT_EQ(Shown(*browser->GetRoot()), "Factory/,Alpha/,Zeta/,User/");

    // Without extensions every file is shown, the folder rules do not apply.
    NewBuilder();
    ASSERT_TRUE(Make("root-folder=\"Drums\" extensions=\"\" ignore-folder=\"Ignored\"")) << Error();
    const std::string all = Shown(*browser->GetRoot());
    for (const char* shown : {"Ignored/", "notes"})
        EXPECT_NE(all.find(shown), std::string::npos) << shown << " in " << all;
}

// Factory rows (and files directly in a content folder) are read-only and
// offer no delete; a delete removes only what lies inside the content
// folders, and a link only as a link.
TEST_F(FileBrowserTest, DeletesStayInsideTheContentFolders)
{
    ASSERT_TRUE(MakeDrums()) << Error();
    struct Row
    {
        const char* display;
        bool deletable;
        fs::path file;
    };
    const Row rows[] = {
        {"tom", false, "Drums/Factory/Toms/tom.wav"},
        {"Kick 2", false, "Drums/Factory/Kick 2.wav"},
        {"Mine", false, "Drums/User/Mine.wav"},
        {"Loop 1", true, "Drums/User/Loops/Loop 1.wav"},
    };
    for (const Row& r : rows) {
        MCBTreeNode* node = Leaf(r.display);
        ASSERT_NE(node, nullptr) << r.display;
        EXPECT_EQ(browser->IsDeleteAllowed(*node, static_cast<uint64_t>(node->GetDepth())), r.deletable) << r.display;
        EXPECT_EQ(browser->DeleteNodeData(node), r.deletable) << r.display;
        EXPECT_EQ(fs::exists(Base() / r.file), !r.deletable) << r.display;
    }

    // Nodes standing for a link to an outside folder, for an outside path and
    // for a path that climbs out: only the link goes.
    struct Case
    {
        fs::path path;
        bool removed;
    };
    const Case cases[] = {
        {Base() / "Drums/User/Link", true},
        {Base() / "Drums/User/Linked.wav", true},
        {Base() / "outside", false},
        {Base() / "Drums/User/../../outside", false},
    };
    for (const Case& c : cases) {
        auto node = std::make_unique<MCBFileBrowserTreeNode>("x", c.path.string(), false);
        node->SetAbsolutePath(true);
        node->SetReadOnly(false);
        MCBTreeNode* added = browser->GetRoot()->AddChild(std::move(node));
        EXPECT_EQ(browser->DeleteNodeData(added), c.removed) << c.path;
        EXPECT_TRUE(fs::exists(Base() / "outside/keep.wav")) << c.path;
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(Base() / "Drums/User/Link")));
}

// A preset manager in the sound-design mode with its full rights.
class SoundDesignManager : public Korvane::JuceKorvaneLib::BasicPresetManager
{
public:
    bool IsSoundDesignMode() override { return true; }
};

// With the sound-design rights the read-only rows may be deleted too; a user
// folder still goes only as a whole, and nothing inside one.
TEST_F(FileBrowserTest, SoundDesignRightsLetReadOnlyRowsGo)
{
    SoundDesignManager manager;
    builder->GetShared().mPresetManager = &manager;
    ASSERT_TRUE(MakeDrums()) << Error();
    for (const char* display : {"tom", "Kick 2", "Mine"}) {
        MCBTreeNode* node = Leaf(display);
        ASSERT_NE(node, nullptr) << display;
        EXPECT_TRUE(browser->IsDeleteAllowed(*node, static_cast<uint64_t>(node->GetDepth()))) << display;
    }
    EXPECT_TRUE(browser->DeleteNodeData(Leaf("tom")));
    EXPECT_FALSE(fs::exists(Base() / "Drums/Factory/Toms/tom.wav"));
    builder->GetShared().mPresetManager = nullptr;
}

// The user folder list: added once, kept when the folder vanishes, rewritten
// through a temporary file so that a failed write keeps the previous list.
TEST_F(FileBrowserTest, UserFoldersAreKeptInTheirFile)
{
    ASSERT_TRUE(MakeDrums()) << Error();
    const fs::path extra = Base() / "extra";
    folder->Write("extra/Snare.wav", "RIFF");
    browser->AddUserFolder(extra.string());
    browser->AddUserFolder(extra.string() + "/");
    EXPECT_EQ(browser->GetUserFolders(), (std::vector<std::string>{fs::canonical(extra).string()}));
    const std::string file = browser->GetUserFoldersFilePath();
    const auto read = [&file] {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_NE(read().find("\"user-folders\""), std::string::npos);
    const MCBTreeNode* user = browser->GetRoot()->FindFirstIf([](const MCBTreeNode& n) { return n.GetDisplayName() == "extra"; });
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(browser->IsDeleteAllowed(*user, 0));
    EXPECT_FALSE(browser->IsDeleteAllowed(*user->GetChildren().front(), 1)) << "nothing inside a user folder";
    EXPECT_FALSE(browser->DeleteNodeData(user->GetChildren().front().get()));
    EXPECT_TRUE(fs::exists(extra / "Snare.wav"));

    // Gone from the disk: out of the tree, still in the list.
    fs::remove_all(extra);
    WidgetTest::LogCapture gone({"filesystem"});
    browser->RefreshData();
    EXPECT_EQ(gone.Count(" not found on disk. Did not add it to the data-tree.Korvane::JuceKorvaneLib::MCBFileBrowser::"
                         "CreateDataTree:"),
              1);
    EXPECT_EQ(browser->GetRoot()->FindFirstIf([](const MCBTreeNode& n) { return n.GetDisplayName() == "extra"; }),
              nullptr);
    EXPECT_EQ(browser->GetUserFolders().size(), 1u);

    // A write that cannot finish leaves the file as it was.
    const std::string before = read();
    fs::create_directories(file + ".tmp");
    LogCapture log;
    browser->RemoveUserFolder(fs::canonical(Base()).string() + "/extra", false);
    EXPECT_EQ(read(), before);
    EXPECT_EQ(log.Count("Could not open user folder list JSON file lists/folders.json for saving"), 1);
    fs::remove_all(file + ".tmp");
    browser->RemoveUserFolder(fs::canonical(Base()).string() + "/extra", false);
    EXPECT_EQ(read().find("extra"), std::string::npos);
}

// Save As emits "SaveFile" for the user folder's new file, asks before a
// replace (Cancel writes nothing, Ok saves without a name signal) and sets
// the selected-item parameter.
TEST_F(FileBrowserTest, SaveAsAsksBeforeReplacing)
{
    ASSERT_TRUE(MakeDrums()) << Error();
    ASSERT_NE(browser->GetMessagePopup(), nullptr);
    std::vector<std::string> saved, names;
    const auto watch = [&](const char* signal, std::vector<std::string>& out) {
        SignalSlotEntry entry;
        ASSERT_TRUE(browser->GetSignal(signal, entry)) << signal;
        boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.mValue)
            ->connect([&out](const std::string& t) { out.push_back(t); });
    };
    watch("SaveFile", saved);
    watch("ItemNameChanged", names);
    auto* input = dynamic_cast<Korvane::JuceKorvaneLib::TextInputPopup*>(Comp("TextInputPopup"));
    ASSERT_NE(input, nullptr);
    ASSERT_NE(input->mMessage, nullptr);
    input->SetMessageText("Left by another use of the popup");
    browser->ShowSaveAs();
    EXPECT_TRUE(input->isVisible()) << "Save As asks for the name in the shared text input popup";
    EXPECT_EQ(input->mTitle != nullptr ? input->mTitle->GetText() : "", "Save As");
    EXPECT_EQ(input->mMessage->GetText(), "") << "Save As has no second title line";
    const std::string target = (Base() / "Drums/User/User/Fresh.wav").generic_string();
    EXPECT_FALSE(browser->ConfirmSaveAs(""));
    EXPECT_FALSE(browser->ConfirmSaveAs(" Fresh"));
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(browser->ConfirmSaveAs("Fresh"));
    EXPECT_EQ(saved, (std::vector<std::string>{target}));
    EXPECT_EQ(names, (std::vector<std::string>{"Fresh"}));
    const std::string& bytes = builder->params[kSel].bytes;
    EXPECT_EQ(bytes.substr(0, bytes.find('\0')), target);
    EXPECT_FALSE(fs::exists(target)) << "the browser never writes the file itself";

    folder->Write("Drums/User/User/Fresh.wav", "RIFF");
    Korvane::JuceKorvaneLib::MessagePopup* popup = browser->GetMessagePopup();
    for (const int button : {2, 1}) {
        saved.clear();
        names.clear();
        EXPECT_TRUE(browser->ConfirmSaveAs("Fresh"));
        EXPECT_EQ(popup->GetPopupMessage(), "File 'Fresh' already exists. Do you want to replace it?");
        EXPECT_TRUE(saved.empty()) << "asked first";
        popup->ClickPopupButton(button);
        EXPECT_EQ(saved, button == 1 ? std::vector<std::string>{target} : std::vector<std::string>{}) << button;
        EXPECT_TRUE(names.empty());
    }
}

// Painted in a window: the sorted first column and the first folder's files.
TEST_F(FileBrowserTest, PaintedColumns)
{
    ASSERT_TRUE(MakeDrums()) << Error();
    juce::Component window;
    window.setBounds(0, 0, root->getWidth(), root->getHeight());
    if (root->getParentComponent() != nullptr)
        root->getParentComponent()->removeChildComponent(root.get());
    window.addAndMakeVisible(root.get());
    window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    window.setVisible(true);
    browser->OpenComponent();
    ASSERT_EQ(browser->GetLists().size(), 2u);
    EXPECT_EQ(browser->GetLists()[0]->GetItem(0)->GetText(), "Loops");
    EXPECT_EQ(browser->GetLists()[1]->GetItem(0)->GetText(), "Loop 1");
    // Each column scrolls a vertical flex of its rows, green where no row
    // covers it; the rows stay where each laid itself out.
    for (auto* list : browser->GetLists()) {
        SCOPED_TRACE(list->GetComponentName());
        Korvane::JuceKorvaneLib::DeclarativeUI::Flex* content = list->GetContent();
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->getName(), list->getName() + "_viewport");
        EXPECT_EQ(content->GetDirection(), juce::FlexBox::Direction::column);
        EXPECT_EQ(content->GetWrap(), juce::FlexBox::Wrap::noWrap);
        EXPECT_TRUE(content->IsAdaptingToChildren());
        EXPECT_TRUE(content->IsAdaptingVertically());
        EXPECT_EQ(content->GetBackground().GetColour().getARGB(), 0xFF008000u);
        EXPECT_TRUE(content->mCheckBounds);
        EXPECT_FALSE(list->mCheckBounds);
        ASSERT_GE(list->GetItemCount(), 1u);
        for (uint64_t i = 0; i < list->GetItemCount(); ++i) {
            if (auto* item = list->GetItem(i)) {
                EXPECT_EQ(item->getY(), static_cast<int>(i) * 20) << i;
            }
        }
        EXPECT_EQ(content->getHeight(), static_cast<int>(list->GetItemCount()) * 20);
    }
    EXPECT_TRUE(Korvane::TestSupport::PaintAndSave(*browser, "widgets/mcb_file_browser.png").isValid());
    window.removeChildComponent(root.get());
    window.removeFromDesktop();
}

// Without a user folder there is nowhere to save: Save As only says so.
// A content folder that is not on the disk is told with the place that found
// it missing; the browser stays empty.
TEST_F(FileBrowserTest, MissingContentFoldersAreLoggedWithTheirPlace)
{
    WidgetTest::LogCapture log({"filesystem"});
    ASSERT_TRUE(Make("root-folder=\"Gone\" extensions=\".wav\"")) << Error();
    EXPECT_FALSE(browser->GetRoot()->HasChildren());
    for (const char* kind : {"Factory", "User"})
        EXPECT_GE(log.Count(std::string("Gone/") + kind +
                            " not found on disk. Cannot create data treeKorvane::JuceKorvaneLib::MCBFileBrowser::"
                            "CreateDataTree:"),
                  1)
            << kind;
}

TEST_F(FileBrowserTest, SaveAsNeedsAUserFolder)
{
    ASSERT_TRUE(Make("root-folder=\"Drums\" extensions=\".wav\"")) << Error();
    EXPECT_TRUE(browser->GetUserFolder().empty());
    WidgetTest::LogCapture log({"init"});
    browser->ShowSaveAs();
    EXPECT_EQ(log.Count("User folder is none. Can't save file."), 1);
    EXPECT_FALSE(browser->ConfirmSaveAs("Fresh"));
}

// The selected-item parameter (the host state) chooses the selection and the
// signals tell it; a path that is gone falls back to the first file and
// tells only its name.
TEST_F(FileBrowserTest, TheSelectedItemParameterRestoresTheSelection)
{
    ASSERT_TRUE(MakeDrums()) << Error();
    std::vector<std::string> signals;
    for (const char* name : {"ItemPathChanged", "ItemNameChanged", "ParentItemNameChanged", "FirstColumnItemNameChanged"}) {
        SignalSlotEntry entry;
        ASSERT_TRUE(browser->GetSignal(name, entry));
        boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.mValue)
            ->connect([&signals, name](const std::string& t) { signals.push_back(std::string(name) + "=" + t); });
    }
    const std::string tom = (Base() / "Drums/Factory/Toms").string() + "/tom.wav";
    const std::string mine = (Base() / "Drums/User/Mine.wav").string();
    struct Case
    {
        std::string path;
        const char* selected;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {mine, "Mine",
         {"ItemPathChanged=" + mine, "ItemNameChanged=Mine", "ParentItemNameChanged=",
          "FirstColumnItemNameChanged=Mine"}},
        {tom, "tom",
         {"ItemPathChanged=" + tom, "ItemNameChanged=tom", "ParentItemNameChanged=Toms",
          "FirstColumnItemNameChanged=Toms"}},
        {(Base() / "Drums/Factory/Gone.wav").string(), "Loop 1",
         {"ItemPathChanged=", "ItemNameChanged=Gone", "ParentItemNameChanged=", "FirstColumnItemNameChanged="}},
    };
    for (const Case& c : cases) {
        signals.clear();
        builder->params[kSel].bytes = c.path;
        browser->UpdateViewFromModel(kSel);
        ASSERT_NE(browser->GetSelectedNode(), nullptr) << c.path;
        EXPECT_EQ(browser->GetSelectedNode()->GetDisplayName(), c.selected) << c.path;
        EXPECT_EQ(browser->IsNotFound(), std::string(c.selected) == "Loop 1") << c.path;
        EXPECT_EQ(signals, c.told) << c.path;
        // The keys go on from the list of the restored selection.
        EXPECT_EQ(browser->GetLastListIndex(), browser->GetSelectedNode()->GetDepth()) << c.path;
    }
}

TEST_F(FileBrowserTest, BuildFailures)
{
    struct Case
    {
        const char* attributes;
        std::string popups;
        const char* message;
    };
    const char* drums = "root-folder=\"Drums\" extensions=\".wav\"";
    const Case cases[] = {
        {"root-folder=\"Drums\" extensions=\".wav\" wildcards=\"*.wav\"", MCBTest::kPopups,
         "[MCBFileBrowser] cannot use both attributes 'wildcards' and 'extensions' together"},
        {"extensions=\".wav\"", MCBTest::kPopups, "root-folder"},
        // The shared popups are required: removals are confirmed, Save As asks for a name.
        {drums, MCBTest::kTextInputPopup, "[fb] Mandatory component MessagePopup not found. IMCBBrowser"},
        {drums, MCBTest::kMessagePopup, "[fb] Mandatory component TextInputPopup not found. MCBFileBrowser"},
        {drums, MCBTest::kMessagePopup + "<smartcomponent title=\"TextInputPopup\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/>",
         "[fb] Mandatory component TextInputPopup has wrong type. MCBFileBrowser"},
    };
    for (const Case& c : cases) {
        NewBuilder();
        EXPECT_FALSE(Make(c.attributes, c.popups)) << c.attributes << c.popups;
        EXPECT_NE(Error().find(c.message), std::string::npos) << Error();
    }
    // The legacy wildcards still give extensions.
    NewBuilder();
    ASSERT_TRUE(Make("root-folder=\"Drums\" wildcards=\"*.wav;txt\"")) << Error();
    EXPECT_EQ(browser->GetExtensions(), (std::vector<std::string>{".wav"}));
}

}  // namespace
}  // namespace MCBFileBrowserTest
