// The multi-column browser over a fixture browser whose tree comes from an
// attribute, built by the real builder from small GUI descriptions and shown
// in a window on the X display: lists per depth, pre-selection and Return,
// clicks on inner nodes and leaves, the animation, list names, removal, the
// bound parameters and signals; the rows, the lazy columns, the separators
// and the conversion file; and the build failures.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include <boost/signals2/signal.hpp>

#include "BuilderTestSupport.h"
#include "MCBTestPopups.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/MultiColumnBrowser/IMCBBrowser.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBBrowserItem.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBFileBrowser.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBSeparator.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBToolbarBrowser.h"
#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"
#include "testsupport/Artefacts.h"

namespace MCBBrowserTest {
namespace {

using namespace BuilderTest;
using Korvane::JuceKorvaneLib::IMCBBrowser;
using Korvane::JuceKorvaneLib::IMCBBrowserItem;
using Korvane::JuceKorvaneLib::MCBBrowserItem;
using Korvane::JuceKorvaneLib::MCBBrowserListContainer;
using Korvane::JuceKorvaneLib::MCBSeparator;
using Korvane::JuceKorvaneLib::MCBTreeNode;

// A browser whose tree is its "tree" attribute: ";"-separated paths, a
// trailing "/" for an empty folder; "initial" names the first selection.
// Deletions are allowed for the paths of its "deletable" attribute.
class TreeBrowser : public IMCBBrowser
{
public:
    TreeBrowser(const XmlNode* node, const std::string& name, SShared& shared)
        : IMCBBrowser(node, name, shared, ReadParamList(node, name, shared))
    {
        const auto text = [node](const char* attribute) {
            const XmlAttribute* a = node->first_attribute(attribute);
            return a != nullptr ? AttributeText(a) : std::string();
        };
        mTree = text("tree");
        mInitial = text("initial");
        mDeletable = text("deletable");
    }
    void CreateDataTree() override
    {
        auto root = GetRoot() != nullptr ? std::unique_ptr<MCBTreeNode>() : std::make_unique<MCBTreeNode>("", false);
        MCBTreeNode* r = root != nullptr ? root.get() : GetRoot();
        r->SetDepth(-1);
        std::size_t start = 0;
        while (start < mTree.size()) {
            const std::size_t end = std::min(mTree.find(';', start), mTree.size());
            const std::string path = mTree.substr(start, end - start);
            start = end + 1;
            if (path.empty())
                continue;
            if (path.back() == '/') {
                r->FindOrCreatePath(path);
                continue;
            }
            const std::size_t slash = path.rfind('/');
            MCBTreeNode* parent = slash == std::string::npos ? r : r->FindOrCreatePath(path.substr(0, slash));
            auto leaf = std::make_unique<MCBTreeNode>(slash == std::string::npos ? path : path.substr(slash + 1),
                                                      "/" + (slash == std::string::npos ? path : path.substr(slash + 1)),
                                                      true);
            leaf->SetReadOnly(false);
            parent->AddChild(std::move(leaf));
        }
        if (root != nullptr)
            SetRoot(std::move(root));
    }
    MCBTreeNode* GetInitialNode() override
    {
        return mInitial.empty() || GetRoot() == nullptr ? nullptr : GetRoot()->FindNodeByPath(mInitial);
    }
    bool DeleteNodeData(MCBTreeNode* node) override
    {
        deleted.push_back(node->GetPath(false));
        return mDeletable.find(node->GetPath(false)) != std::string::npos;
    }
    std::vector<std::string> deleted;

private:
    std::string mTree, mInitial, mDeletable;
};

constexpr int kSel = 11, kPre = 12, kSelName = 13, kPreName = 14;

class BrowserTest : public BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        Register();
    }
    // The fixture browser and the four parameters in the current builder.
    void Register()
    {
        builder->GetElementRegistry().Register("treebrowser", [](const ElementRequest& r) -> SmartComponent* {
            return new TreeBrowser(r.node, r.title, r.builder.GetShared());
        });
        for (const auto& [id, name] : std::vector<std::pair<int, std::string>>{
                 {kSel, "Sel"}, {kPre, "Pre"}, {kSelName, "SelName"}, {kPreName, "PreName"}}) {
            builder->AddParam(id, name, {}, 0.0f);
            builder->params[id].dataSize = 64;
        }
    }
    // A new builder for another description in the same test.
    void Fresh()
    {
        CloseWindow();
        NewBuilder();
        Register();
        signals.clear();
    }
    void CloseWindow()
    {
        if (window == nullptr)
            return;
        window->removeChildComponent(root.get());
        window->removeFromDesktop();
        window.reset();
    }
    void TearDown() override
    {
        CloseWindow();
        BuilderFixture::TearDown();
    }

    // A browser "b" of three lists' width over the given tree and options.
    bool Make(const std::string& tree, const std::string& options, const std::string& extraChildren = {})
    {
        const std::string gui =
            "<rootnode><components>" + MCBTest::kMessagePopup +
            "<treebrowser title=\"b\" x=\"0\" y=\"0\" w=\"600\" h=\"200\" bg-color=\"FF101418\" tree=\"" + tree + "\""
            " zoomable-component=\"b_zoom\" list-container=\"b_strip\" list-template=\"b_list\""
            " item-template=\"b_item\" selected-item=\"Sel\" pre-selected-item=\"Pre\""
            " selected-item-name=\"SelName\" pre-selected-item-name=\"PreName\" " + options + ">"
            "<zoomablecomponent title=\"b_zoom\" x=\"0\" y=\"0\" w=\"600\" h=\"200\" attached_comp=\"b_strip\""
            " zooming=\"0\"><smartcomponent title=\"b_strip\" x=\"0\" y=\"0\" w=\"600\" h=\"200\"/>"
            "</zoomablecomponent>"
            "<MCBBrowserlistcontainer title=\"b_list\" x=\"0\" y=\"0\" w=\"200\" h=\"200\"/>"
            "<MCBBrowsertextitem title=\"b_item\" x=\"0\" y=\"0\" w=\"200\" h=\"20\" bg-color=\"FF202830\""
            " bg-active-color=\"FF2080FF\" text-color=\"FFE0E0E0\" text-color-active=\"FFFFFFFF\""
            " text-fontsize=\"13\" bg-color-pre-selected=\"FF405060\" text-color-pre-selected=\"FFFFFF80\"/>" +
            extraChildren + "</treebrowser></components></rootnode>";
        if (!Build(gui))
            return false;
        browser = dynamic_cast<TreeBrowser*>(Comp("b"));
        if (browser == nullptr)
            return false;
        for (const char* s : {"ItemNameChanged", "ParentItemNameChanged", "FirstColumnItemNameChanged",
                              "ItemPathChanged"}) {
            SignalSlotEntry entry;
            if (!browser->GetSignal(s, entry))
                return false;
            boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.mValue)
                ->connect([this, s](const std::string& t) { signals.push_back(std::string(s) + "=" + t); });
        }
        ShowOnDesktop();
        return true;
    }
    void ShowOnDesktop()
    {
        window = std::make_unique<juce::Component>();
        window->setBounds(0, 0, root->getWidth(), root->getHeight());
        if (root->getParentComponent() != nullptr)
            root->getParentComponent()->removeChildComponent(root.get());
        window->addAndMakeVisible(root.get());
        window->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window->setVisible(true);
    }
    void Open()
    {
        browser->OpenComponent();
        ASSERT_TRUE(browser->isShowing());
    }
    std::string Param(int id) const
    {
        const std::string& bytes = builder->params.at(id).bytes;
        return bytes.substr(0, bytes.find('\0'));
    }
    bool Key(int code) { return browser->keyPressed(juce::KeyPress(code)); }
    // The rows' texts of list i, "-" for a row not created.
    std::string Rows(std::size_t i) const
    {
        const MCBBrowserListContainer* list = browser->GetLists().at(i);
        std::string out;
        for (uint64_t r = 0; r < list->GetItemCount(); ++r) {
            const IMCBBrowserItem* item = list->GetItem(r);
            out += (out.empty() ? "" : ",") + (item != nullptr ? item->GetText() : std::string("-"));
        }
        return out;
    }
    static void Pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil(20); }

    std::unique_ptr<juce::Component> window;
    TreeBrowser* browser = nullptr;
    std::vector<std::string> signals;
};

constexpr const char* kTree = "Bass/Deep;Bass/Sub;Keys/EP;Keys/Organ;Keys/Piano;Lead";

// With pre-selection, Up and Down move only the pre-selection (and write the
// pre-selected parameters); Return selects the leaf, writes the selected
// parameters, emits the four signals and closes. Without it, every step
// selects.
TEST_F(BrowserTest, PreSelectionMovesUntilReturnSelects)
{
    ASSERT_TRUE(Make(kTree, "initial=\"Keys/EP\" animation-duration-ms=\"0\"")) << Error();
    Open();
    ASSERT_EQ(browser->GetLists().size(), 2u);
    EXPECT_EQ(Rows(0), "Bass,Keys,Lead");
    EXPECT_EQ(Rows(1), "EP,Organ,Piano");
    EXPECT_EQ(browser->GetLists()[1]->GetSelectedIndex(), 0);

    EXPECT_TRUE(Key(juce::KeyPress::downKey));
    EXPECT_TRUE(Key(juce::KeyPress::downKey));
    EXPECT_EQ(Param(kPre), "/Piano");
    EXPECT_EQ(Param(kPreName), "Piano");
    EXPECT_EQ(Param(kSel), "");
    EXPECT_TRUE(signals.empty());
    EXPECT_EQ(browser->GetSelectedNode()->GetName(), "EP");
    EXPECT_EQ(browser->GetLists()[1]->GetCurrentIndex(), 2);
    {
        // EP keeps the selected look, Piano shows the pre-selected one, Organ
        // neither (pixels beside the centred names).
        const juce::Image image = Korvane::TestSupport::PaintAndSave(*browser, "widgets/mcb_browser_preselection.png");
        EXPECT_EQ(image.getPixelAt(220, 10).getARGB(), 0xFF2080FFu) << "EP";
        EXPECT_EQ(image.getPixelAt(220, 30).getARGB(), 0xFF202830u) << "Organ";
        EXPECT_EQ(image.getPixelAt(220, 50).getARGB(), 0xFF405060u) << "Piano";
    }

    EXPECT_TRUE(Key(juce::KeyPress::returnKey));
    EXPECT_EQ(Param(kSel), "/Piano");
    EXPECT_EQ(Param(kSelName), "Piano");
    EXPECT_EQ(signals, (std::vector<std::string>{"ParentItemNameChanged=Keys", "FirstColumnItemNameChanged=Keys",
                                                 "ItemNameChanged=Piano", "ItemPathChanged=/Piano"}));
    EXPECT_FALSE(browser->isVisible()) << "close-on-return";

    // Escape with close-on-escape off is left to the enclosing component.
    browser->GetOptions().closeOnEscape = false;
    EXPECT_FALSE(Key(juce::KeyPress::escapeKey));
    // A list of several columns switches the keys off.
    browser->SetKeyboardEnabled(false);
    EXPECT_FALSE(Key(juce::KeyPress::downKey));
}

TEST_F(BrowserTest, WithoutPreSelectionEveryStepSelects)
{
    ASSERT_TRUE(Make(kTree, "initial=\"Keys/EP\" pre-selection=\"0\" close-on-return=\"0\" animation-duration-ms=\"0\""))
        << Error();
    Open();
    struct Case
    {
        int key;
        bool handled;
        const char* selected;
    };
    const Case cases[] = {
        {juce::KeyPress::downKey, true, "/Organ"}, {juce::KeyPress::downKey, true, "/Piano"},
        {juce::KeyPress::upKey, true, "/Organ"},   {juce::KeyPress::leftKey, true, "/Organ"},
        {juce::KeyPress::rightKey, true, "/EP"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Key(c.key), c.handled) << c.key;
        EXPECT_EQ(Param(kSel), c.selected) << c.key;
    }
    EXPECT_EQ(Param(kPre), "");
    EXPECT_EQ(browser->GetSelectedNode()->GetName(), "EP");
}

// A click on an inner node in list 0 shows its children in list 1 and drops
// the lists after it; a click on a leaf selects it and closes the browser.
// The click runs after the mouse handling, and a click on a row that went
// away in between does nothing.
TEST_F(BrowserTest, ClicksOnInnerNodesAndLeaves)
{
    ASSERT_TRUE(Make("Bass/Deep/Low;Bass/Sub;Keys/EP;Lead", "initial=\"Bass/Deep/Low\" animation-duration-ms=\"0\""))
        << Error();
    Open();
    ASSERT_EQ(browser->GetLists().size(), 3u);
    MCBBrowserListContainer* first = browser->GetLists()[0];
    IMCBBrowserItem* keys = first->GetItem(1);
    ASSERT_NE(keys, nullptr);
    keys->mouseUp(WidgetTest::MouseAt(*keys, 5, 5));
    EXPECT_EQ(browser->GetLists().size(), 3u) << "nothing happens before the message loop runs";
    Pump();
    EXPECT_EQ(browser->GetLists().size(), 2u);
    EXPECT_EQ(Rows(1), "EP");
    EXPECT_TRUE(browser->isVisible());

    IMCBBrowserItem* ep = browser->GetLists()[1]->GetItem(0);
    ASSERT_NE(ep, nullptr);
    ep->mouseUp(WidgetTest::MouseAt(*ep, 5, 5));
    Pump();
    EXPECT_EQ(Param(kSel), "/EP");
    EXPECT_FALSE(browser->isVisible());

    // The row of a posted click is rebuilt away: the click finds no node.
    Open();
    IMCBBrowserItem* lead = browser->GetLists()[0]->GetItem(2);
    ASSERT_NE(lead, nullptr);
    lead->mouseUp(WidgetTest::MouseAt(*lead, 5, 5));
    browser->GetRoot()->RemoveChildAt(2);
    builder->params[kSel].bytes.clear();
    Pump();
    EXPECT_EQ(Param(kSel), "");

    // A click still queued when the whole browser goes reaches nothing.
    IMCBBrowserItem* bass = browser->GetLists()[0]->GetItem(0);
    ASSERT_NE(bass, nullptr);
    bass->mouseUp(WidgetTest::MouseAt(*bass, 5, 5));
    Fresh();
    ASSERT_TRUE(Make(kTree, "animation-duration-ms=\"0\"")) << Error();
    Pump();
    EXPECT_EQ(browser->GetSelectedNode(), nullptr);
    EXPECT_EQ(Param(kSel), "");
}

// The tree is reshaped from the data files; the legacy parameter keeps the
// entries its lines would delete.
TEST_F(BrowserTest, DataFilesReshapeTheTreeAndLegacyKeepsItsEntries)
{
    constexpr int kLegacy = 15;
    builder->AddParam(kLegacy, "Legacy", {"Off", "On"}, 0.0f);
    folder->Write("data/reorder.txt", "Old;##ROOT;##LEGACY\nEP;Keys;Electric\n");
    folder->Write("data/regroup.txt", "/;Low;Bass\n");
    ASSERT_TRUE(Make("Bass-Deep/x;Bass_Sub/y;Keys/EP;Keys/Organ;Old/o;Lead",
                     "legacy-activated=\"Legacy\" reorder-file=\"reorder.txt\" regroup-and-rename-file=\"regroup.txt\""
                     " dummy-item=\"None/---\" animation-duration-ms=\"0\""))
        << Error();
    browser->SetDataFolder(folder->Path("data"));
    browser->RefreshData();
    const auto names = [this] {
        std::string out;
        browser->GetRoot()->ForEachNode([&out](MCBTreeNode& n) {
            if (n.GetParent() != nullptr)
                out += (out.empty() ? "" : ",") + std::string(n.GetName());
        });
        return out;
    };
    EXPECT_EQ(names(), "Keys,Organ,Lead,None,---,Electric,EP,Low,Deep,x,Sub,y");
    EXPECT_TRUE(browser->GetRoot()->FindNodeByPath("None/---")->IsDummy());

    builder->params[kLegacy].value = 1.0f;
    browser->UpdateViewFromModel(kLegacy);
    EXPECT_TRUE(browser->IsLegacy());
    EXPECT_NE(browser->GetRoot()->FindNodeByPath("Old/o"), nullptr) << names();
}

// A random pick stays within the first-column family the restriction file
// names with the current entry's; without a line naming it, anything goes.
TEST_F(BrowserTest, RandomPicksStayInTheirFamily)
{
    folder->Write("data/random.txt", "Bass;Keys\nPads\n");
    ASSERT_TRUE(Make("Bass/b1;Bass/b2;Keys/k1;Pads/p1;Lead/l1",
                     "initial=\"Bass/b1\" pre-selection=\"0\" random-restriction-file=\"random.txt\""
                     " animation-duration-ms=\"0\""))
        << Error();
    browser->SetDataFolder(folder->Path("data"));
    Open();
    std::set<std::string> picked;
    for (int i = 0; i < 40; ++i) {
        browser->SelectRandom();
        ASSERT_NE(browser->GetSelectedNode(), nullptr);
        const std::string family(browser->GetSelectedNode()->GetTopAncestor()->GetName());
        EXPECT_TRUE(family == "Bass" || family == "Keys") << family;
        picked.insert(std::string(browser->GetSelectedNode()->GetName()));
        // Back into the family's first entry for the next pick.
        browser->SelectNode(browser->GetRoot()->FindNodeByPath(i % 2 == 0 ? "Keys/k1" : "Bass/b1"), false, false);
    }
    EXPECT_GE(picked.size(), 2u);
    // "Lead" is on no line: every leaf of the tree may come.
    browser->SelectNode(browser->GetRoot()->FindNodeByPath("Lead/l1"), false, false);
    std::set<std::string> families;
    for (int i = 0; i < 60; ++i) {
        browser->SelectNode(browser->GetRoot()->FindNodeByPath("Lead/l1"), false, false);
        browser->SelectRandom();
        families.insert(std::string(browser->GetSelectedNode()->GetTopAncestor()->GetName()));
    }
    EXPECT_GE(families.size(), 3u);
}

// A list container takes the zoomable settings its predefined style gives.
TEST_F(BrowserTest, AListContainerReadsItsPredefinedStyle)
{
    const std::string gui =
        "<rootnode><predefined-styles><predefined-style title=\"lists\" scrollbar-width=\"7\"/></predefined-styles>"
        "<components><MCBBrowserlistcontainer title=\"styled\" predefined-style=\"lists\" x=\"0\" y=\"0\" "
        "w=\"200\" h=\"200\"/><MCBBrowserlistcontainer title=\"own\" predefined-style=\"lists\" "
        "scrollbar-width=\"3\" x=\"0\" y=\"0\" w=\"200\" h=\"200\"/></components></rootnode>";
    ASSERT_TRUE(Build(gui)) << Error();
    auto* styled = dynamic_cast<MCBBrowserListContainer*>(Comp("styled"));
    auto* own = dynamic_cast<MCBBrowserListContainer*>(Comp("own"));
    ASSERT_TRUE(styled != nullptr && own != nullptr);
    EXPECT_EQ(styled->GetScrollBarWidth(), 7.0);
    EXPECT_EQ(own->GetScrollBarWidth(), 3.0);
}

// Writable rows get the delete icon, read-only rows none; it shows while
// the pointer is over the row or the icon, and a click on it asks for the
// removal of the row's node.
TEST_F(BrowserTest, DeleteIconsFollowTheRowAndThePointer)
{
    const std::string gui =
        "<rootnode><components>" + MCBTest::kMessagePopup +
        "<treebrowser title=\"d\" x=\"0\" y=\"0\" w=\"400\" h=\"200\" tree=\"Keys/EP;Keys/Organ\""
        " initial=\"Keys/EP\" pre-selection=\"0\" animation-duration-ms=\"0\" list-container=\"d_strip\""
        " list-template=\"d_list\" item-template=\"d_item\">"
        "<smartcomponent title=\"d_strip\" x=\"0\" y=\"0\" w=\"400\" h=\"200\"/>"
        "<MCBBrowserlistcontainer title=\"d_list\" x=\"0\" y=\"0\" w=\"200\" h=\"200\"/>"
        "<MCBBrowsertextitem title=\"d_item\" x=\"0\" y=\"0\" w=\"200\" h=\"20\">"
        "<smartcomponent title=\"d_item_DeleteIcon\" x=\"180\" y=\"2\" w=\"16\" h=\"16\"/>"
        "</MCBBrowsertextitem></treebrowser></components></rootnode>";
    ASSERT_TRUE(Build(gui)) << Error();
    browser = dynamic_cast<TreeBrowser*>(Comp("d"));
    ASSERT_NE(browser, nullptr);
    ShowOnDesktop();
    Open();
    ASSERT_EQ(browser->GetLists().size(), 2u);
    IMCBBrowserItem* folderRow = browser->GetLists()[0]->GetItem(0);
    IMCBBrowserItem* organ = browser->GetLists()[1]->GetItem(1);
    ASSERT_TRUE(folderRow != nullptr && organ != nullptr);
    EXPECT_EQ(folderRow->GetDeleteIcon(), nullptr) << "a read-only row";
    SmartComponent* icon = organ->GetDeleteIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->isVisible());
    EXPECT_EQ(icon->getBounds(), juce::Rectangle<int>(180, 2, 16, 16));

    organ->mouseEnter(WidgetTest::MouseAt(*organ, 10, 10));
    EXPECT_TRUE(icon->isVisible());
    organ->mouseExit(WidgetTest::MouseAt(*organ, 185, 8));
    EXPECT_TRUE(icon->isVisible()) << "the pointer went onto the icon";
    // On the icon the row keeps its hover look; leaving the icon ends it.
    organ->onSmartComponentMouseEnter(icon, WidgetTest::MouseAt(*icon, 4, 4));
    EXPECT_TRUE(organ->IsPressedByKey());
    organ->onSmartComponentMouseExit(icon, WidgetTest::MouseAt(*icon, 4, 4));
    EXPECT_FALSE(organ->IsPressedByKey());
    organ->mouseEnter(WidgetTest::MouseAt(*organ, 10, 10));
    organ->mouseExit(WidgetTest::MouseAt(*organ, 250, 8));
    EXPECT_FALSE(icon->isVisible());

    Korvane::JuceKorvaneLib::MessagePopup* confirm = browser->GetMessagePopup();
    ASSERT_NE(confirm, nullptr);
    organ->onSmartComponentClicked(icon, WidgetTest::MouseAt(*icon, 4, 4));
    EXPECT_EQ(confirm->GetPopupMessage(), "Are you sure you want to remove this file ?");
    confirm->ClickPopupButton(1);
    EXPECT_EQ(browser->deleted, (std::vector<std::string>{"/Organ"})) << "asked for the Organ row";
}

// In an editor zoomed to 2 the template row's icon is laid out at twice its
// declared size; a row's icon sits at the declared rectangle times the
// scale, not at the template icon's laid-out bounds scaled once more.
TEST_F(BrowserTest, RowIconsTakeTheDeclaredRectangleAtTheEditorsScale)
{
    const std::string gui =
        "<rootnode><components>" + MCBTest::kMessagePopup +
        "<treebrowser title=\"z\" x=\"0\" y=\"0\" w=\"400\" h=\"200\" tree=\"Keys/EP;Keys/Organ\""
        " initial=\"Keys/EP\" pre-selection=\"0\" animation-duration-ms=\"0\" list-container=\"z_strip\""
        " list-template=\"z_list\" item-template=\"z_item\">"
        "<smartcomponent title=\"z_strip\" x=\"0\" y=\"0\" w=\"400\" h=\"200\"/>"
        "<MCBBrowserlistcontainer title=\"z_list\" x=\"0\" y=\"0\" w=\"200\" h=\"200\"/>"
        "<MCBBrowsertextitem title=\"z_item\" x=\"0\" y=\"0\" w=\"200\" h=\"20\">"
        "<smartcomponent title=\"z_item_DeleteIcon\" x=\"180\" y=\"2\" w=\"16\" h=\"16\" using-scale=\"1\"/>"
        "</MCBBrowsertextitem></treebrowser></components></rootnode>";
    // The editor's context at that zoom, for the whole build.
    static Korvane::JuceKorvaneLib::RootRenderContext zoomed;
    zoomed.mUIScale = 2.0f;
    root->SetRenderContext(&zoomed);
    ASSERT_TRUE(Build(gui)) << Error();
    browser = dynamic_cast<TreeBrowser*>(Comp("z"));
    ASSERT_NE(browser, nullptr);
    Comp("z_item")->UpdateChildrenBounds();
    ASSERT_EQ(Comp("z_item_DeleteIcon")->getBounds(), juce::Rectangle<int>(360, 4, 32, 32));
    ShowOnDesktop();
    Open();
    ASSERT_EQ(browser->GetLists().size(), 2u);
    IMCBBrowserItem* organ = browser->GetLists()[1]->GetItem(1);
    ASSERT_NE(organ, nullptr);
    ASSERT_NE(organ->GetDeleteIcon(), nullptr);
    EXPECT_EQ(organ->GetDeleteIcon()->getBounds(), juce::Rectangle<int>(360, 4, 32, 32));
}

// An item takes the look of another that it is no copy of: the off text
// colour (shown at once and again when the row goes back to normal), the on
// background and the text's look, its font at the item's own scale.
TEST_F(BrowserTest, AnItemTakesTheLookOfAnother)
{
    ASSERT_TRUE(Build("<rootnode><components>"
                      "<MCBBrowsertextitem title=\"it\" x=\"0\" y=\"0\" w=\"100\" h=\"20\" text-fontsize=\"13\""
                      " text-justify=\"33\" text-color=\"FFE0E0E0\" text-color-active=\"FFFFFFFF\""
                      " bg-color=\"FF202830\" bg-active-color=\"FF2080FF\"/></components></rootnode>"))
        << Error();
    auto* declared = dynamic_cast<MCBBrowserItem*>(Comp("it"));
    ASSERT_NE(declared, nullptr);
    static Korvane::JuceKorvaneLib::RootRenderContext zoomed;
    zoomed.mUIScale = 2.0f;
    MCBBrowserItem row("row", &builder->GetShared(), "Piano");
    row.setBounds(0, 0, 200, 40);
    row.SetRenderContext(&zoomed);
    row.CopyLookFrom(*declared);
    EXPECT_EQ(row.GetTextDrawable().GetTextColour().getARGB(), 0xFFE0E0E0u);
    EXPECT_EQ(row.GetTextColorInactive(), 0xFFE0E0E0u);
    EXPECT_EQ(row.GetBackgroundColorActive(), 0xFF2080FFu);
    EXPECT_EQ(row.GetTextDrawable().GetJustification(), 33);
    EXPECT_FLOAT_EQ(row.GetTextDrawable().GetScaledFontSize(), 26.0f);
    row.SetState(*declared, IMCBBrowserItem::kSelected);
    EXPECT_EQ(row.GetTextDrawable().GetTextColour().getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ(row.GetBackground().GetColour().getARGB(), 0xFF2080FFu);
    row.SetState(*declared, IMCBBrowserItem::kNormal);
    EXPECT_EQ(row.GetTextDrawable().GetTextColour().getARGB(), 0xFFE0E0E0u);
}

// The slots that connections and the dispatcher call.
TEST_F(BrowserTest, SlotsDriveTheBrowser)
{
    ASSERT_TRUE(Make(kTree, "initial=\"Keys/EP\" pre-selection=\"0\" animation-duration-ms=\"0\"")) << Error();
    Open();
    const auto call = [this](const std::string& slot) {
        SignalSlotEntry entry;
        ASSERT_TRUE(browser->GetSlot(slot, entry)) << slot;
        boost::any_cast<std::function<void()>>(entry.mValue)();
    };
    struct Case
    {
        const char* slot;
        const char* selected;
        bool visible;
    };
    const Case cases[] = {
        {"NavigateToNext", "Organ", true}, {"Next", "Piano", true},   {"Previous", "Organ", true},
        {"NavigateToPrevious", "EP", true}, {"Back", "Keys", true},
        {"Validate", "Keys", true},  // nothing pre-selected without pre-selection: no step down
        {"ToggleVisibleBrowser", "Keys", false}, {"OpenBrowser", "EP", true}, {"ToggleVisibleBrowser", "EP", false},
    };
    for (const Case& c : cases) {
        call(c.slot);
        ASSERT_NE(browser->GetSelectedNode(), nullptr) << c.slot;
        EXPECT_EQ(browser->GetSelectedNode()->GetName(), c.selected) << c.slot;
        EXPECT_EQ(browser->isVisible(), c.visible) << c.slot;
    }
}

// A double click gives one click (the first release) and one double click.
TEST_F(BrowserTest, DoubleClickConfirmsAndCloses)
{
    ASSERT_TRUE(Make(kTree, "initial=\"Keys/EP\" animation-duration-ms=\"0\" close-on-click=\"0\" select-on-click=\"0\""))
        << Error();
    Open();
    IMCBBrowserItem* organ = browser->GetLists()[1]->GetItem(1);
    ASSERT_NE(organ, nullptr);
    const juce::MouseEvent first = WidgetTest::MouseAt(*organ, 5, 5);
    organ->mouseUp(first);
    Pump();
    EXPECT_EQ(Param(kPre), "/Organ");
    EXPECT_EQ(Param(kSel), "");
    EXPECT_TRUE(browser->isVisible());
    organ->mouseDoubleClick(first);
    EXPECT_EQ(Param(kSel), "/Organ");
    EXPECT_FALSE(browser->isVisible());
}

// Lists are made from the template when a depth is first shown, named
// "List #n"; trimmed lists wait until the next list is made (with no
// animation) and are then released; a later refresh finds them gone.
TEST_F(BrowserTest, ListsAreMadeNamedTrimmedAndReleased)
{
    ASSERT_TRUE(Make("A/B/C/leaf;A/x;Z", "initial=\"A/B/C/leaf\" animation-duration-ms=\"0\"")) << Error();
    Open();
    ASSERT_EQ(browser->GetLists().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(browser->GetLists()[i]->GetName(), "List #" + std::to_string(i));
        EXPECT_EQ(browser->GetLists()[i]->GetListIndex(), i);
    }
    SmartComponent* strip = Comp("b_strip");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->GetChildCount(), 4u);

    browser->TrimLists(1);
    EXPECT_EQ(browser->GetLists().size(), 1u);
    EXPECT_EQ(browser->GetQueuedListCount(), 3u);
    EXPECT_EQ(strip->GetChildCount(), 4u) << "still children until the next list";
    browser->GetOrCreateList(2);
    EXPECT_EQ(browser->GetQueuedListCount(), 0u);
    EXPECT_EQ(strip->GetChildCount(), 3u);
    EXPECT_EQ(browser->GetLists()[1]->GetName(), "List #1");
    EXPECT_EQ(browser->GetLists()[2]->GetName(), "List #2");
    // Trimming twice queues each list once: the flush releases it once.
    browser->TrimLists(1);
    browser->TrimLists(1);
    EXPECT_EQ(browser->GetQueuedListCount(), 2u);
    browser->FlushRemovedLists();
    EXPECT_EQ(strip->GetChildCount(), 1u);
    browser->RefreshData();
    EXPECT_EQ(browser->GetLists().size(), 4u);
    EXPECT_EQ(strip->GetChildCount(), 4u);
}

// The strip scrolls at once with no animation; with one it eases on the
// action clock and releases the trimmed lists when it ends.
TEST_F(BrowserTest, TheStripScrollsAtOnceOrEased)
{
    int64_t now = 1'000'000'000;
    DeclarativeUI::ActionClock::SetSource([&now] { return now; });
    for (const int duration : {0, 200}) {
        SCOPED_TRACE(duration);
        Fresh();
        ASSERT_TRUE(Make("A/B/C/leaf;Z", "initial=\"A/B/C/leaf\" animation-duration-ms=\"" +
                                             std::to_string(duration) + "\"")) << Error();
        Open();
        auto* zoom = dynamic_cast<Korvane::JuceKorvaneLib::ZoomableComponent*>(Comp("b_zoom"));
        ASSERT_NE(zoom, nullptr);
        ASSERT_EQ(browser->GetLists().size(), 4u);
        // Four lists of 200 in a view of 600: the last one's right edge at the view's.
        browser->ScrollToList(3);
        if (duration == 0) {
            EXPECT_EQ(zoom->GetViewport().getViewPositionX(), 200);
            continue;
        }
        EXPECT_EQ(zoom->GetViewport().getViewPositionX(), 0);
        now += 100'000'000;
        browser->timerCallback();
        const int half = zoom->GetViewport().getViewPositionX();
        EXPECT_GT(half, 0);
        EXPECT_LT(half, 100) << "InQuad is below the straight line half way";
        browser->TrimLists(1);
        EXPECT_EQ(browser->GetQueuedListCount(), 3u);
        now += 200'000'000;
        browser->timerCallback();
        EXPECT_EQ(browser->GetQueuedListCount(), 0u) << "released when the animation ends";
        EXPECT_EQ(zoom->GetViewport().getViewPositionX(), 0);
    }
    DeclarativeUI::ActionClock::Reset();
}

// Removal: only after DeleteNodeData agrees; the selection moves one step
// forward with wrapping in a list of several rows, back in a list of one;
// when nothing is found nothing stays selected.
TEST_F(BrowserTest, RemovalMovesTheSelection)
{
    ASSERT_TRUE(Make("Keys/EP;Keys/Organ;Keys/Piano;Solo/Only",
                     "initial=\"Keys/Piano\" pre-selection=\"0\" animation-duration-ms=\"0\""
                     " deletable=\"/Piano /Only\"")) << Error();
    Open();
    MCBTreeNode* piano = browser->GetRoot()->FindNodeByPath("Keys/Piano");
    MCBTreeNode* organ = browser->GetRoot()->FindNodeByPath("Keys/Organ");
    EXPECT_FALSE(browser->RemoveNode(organ)) << "refused by the data";
    EXPECT_NE(browser->GetRoot()->FindNodeByPath("Keys/Organ"), nullptr);

    EXPECT_TRUE(browser->RemoveNode(piano));
    EXPECT_EQ(browser->GetRoot()->FindNodeByPath("Keys/Piano"), nullptr);
    EXPECT_EQ(browser->GetSelectedNode(), browser->GetRoot()->FindNodeByPath("Keys/EP")) << "forward, wrapped";
    EXPECT_EQ(Rows(1), "EP,Organ");

    browser->SelectNode(browser->GetRoot()->FindNodeByPath("Solo/Only"), false, false);
    browser->RebuildListsFromSelection();
    EXPECT_TRUE(browser->RemoveNode(browser->GetRoot()->FindNodeByPath("Solo/Only")));
    EXPECT_EQ(browser->GetRoot()->FindNodeByPath("Solo/Only"), nullptr);
    EXPECT_NE(browser->GetSelectedNode(), nullptr);
    EXPECT_EQ(browser->GetSelectedNode()->GetName(), "Organ") << "one step back, out of its folder";
}

// The confirmation popup: its Ok runs the removal, Cancel does nothing.
TEST_F(BrowserTest, RemovalIsConfirmedFirst)
{
    const std::string gui =
        "<rootnode><components>" + MCBTest::kMessagePopup +
        "<treebrowser title=\"b\" x=\"0\" y=\"0\" w=\"600\" h=\"200\" tree=\"Keys/EP;Keys/Organ\" deletable=\"/EP\""
        " initial=\"Keys/EP\" pre-selection=\"0\" animation-duration-ms=\"0\" list-container=\"b_strip\""
        " list-template=\"b_list\" item-template=\"b_item\">"
        "<smartcomponent title=\"b_strip\" x=\"0\" y=\"0\" w=\"600\" h=\"200\"/>"
        "<MCBBrowserlistcontainer title=\"b_list\" x=\"0\" y=\"0\" w=\"200\" h=\"200\"/>"
        "<MCBBrowsertextitem title=\"b_item\" x=\"0\" y=\"0\" w=\"200\" h=\"20\"/></treebrowser>"
        "</components></rootnode>";
    ASSERT_TRUE(Build(gui)) << Error();
    browser = dynamic_cast<TreeBrowser*>(Comp("b"));
    ASSERT_NE(browser, nullptr);
    ShowOnDesktop();
    Open();
    ASSERT_NE(browser->GetMessagePopup(), nullptr);
    auto* messages = browser->GetMessagePopup();
    for (const int button : {2, 1}) {
        browser->RequestRemoveNode(browser->GetRoot()->FindNodeByPath("Keys/EP"));
        EXPECT_EQ(messages->GetPopupMessage(), "Are you sure you want to remove this file ?");
        EXPECT_EQ(messages->GetPopupButtonText(1), "Ok");
        EXPECT_EQ(messages->GetPopupButtonText(2), "Cancel");
        messages->ClickPopupButton(button);
        EXPECT_EQ(browser->GetRoot()->FindNodeByPath("Keys/EP") == nullptr, button == 1) << button;
    }
    EXPECT_EQ(browser->deleted, (std::vector<std::string>{"/EP"}));
}

// The rows of a column: its size from the template and the columns, lazy
// creation around the requested row, the -3 count, the marks' states.
TEST_F(BrowserTest, ColumnsSizeAndCreateRowsLazily)
{
    const std::string lists =
        "<MCBBrowserlistcontainer title=\"grid\" x=\"0\" y=\"0\" w=\"200\" h=\"40\" number-of-column=\"2\"/>";
    // A free-standing grid of two columns.
    ASSERT_TRUE(Build("<rootnode><components>" + lists + "</components></rootnode>")) << Error();
    auto* grid = dynamic_cast<MCBBrowserListContainer*>(Comp("grid"));
    ASSERT_NE(grid, nullptr);
    auto templateItem = std::make_unique<MCBBrowserItem>("cell", &builder->GetShared(), "x");
    templateItem->setBounds(0, 0, 100, 20);
    grid->SetItemTemplate(std::move(templateItem));
    grid->SetItemCount(7);
    EXPECT_EQ(grid->GetContent()->getWidth(), 200);
    EXPECT_EQ(grid->GetContent()->getHeight(), 70);
    // A grid's column flex wraps.
    EXPECT_EQ(grid->GetContent()->GetDirection(), juce::FlexBox::Direction::column);
    EXPECT_EQ(grid->GetContent()->GetWrap(), juce::FlexBox::Wrap::wrap);
    // Row 0 and 1 stand side by side, row 2 below.
    EXPECT_EQ(grid->GetItem(0)->getBounds(), juce::Rectangle<int>(0, 0, 100, 20));
    EXPECT_EQ(grid->GetItem(1)->getBounds(), juce::Rectangle<int>(100, 0, 100, 20));
    EXPECT_EQ(grid->GetItem(2)->getBounds(), juce::Rectangle<int>(0, 20, 100, 20));

    struct Case
    {
        uint64_t count;
        uint64_t before;
        uint64_t expected;
    };
    const Case cases[] = {{static_cast<uint64_t>(-3), 5, 4}, {static_cast<uint64_t>(-3), 0, 0}, {0, 3, 0}};
    for (const Case& c : cases) {
        grid->SetItemCount(c.before);
        grid->SetItemCount(c.count);
        EXPECT_EQ(grid->GetItemCount(), c.expected) << c.before;
    }
    EXPECT_EQ(grid->GetContent()->getHeight(), 0);

    // 5,000 rows of 20 in a column of 40: one screen is 2 rows x 2 columns,
    // so only the window of three screens around the asked row exists.
    grid->SetItemCount(5000);
    EXPECT_EQ(grid->GetCreatedItemCount(), 24u);
    grid->EnsureItemsAround(3000);
    EXPECT_NE(grid->GetItem(3000), nullptr);
    EXPECT_EQ(grid->GetItem(2000), nullptr);
    EXPECT_EQ(grid->GetCreatedItemCount(), 48u);

    // Selecting the current row: state 3; moving the current mark: 2 and 1.
    grid->SetItemCount(7);
    grid->SelectIndex(2, true);
    EXPECT_TRUE(grid->GetItem(2)->IsSelected());
    grid->SetCurrentIndex(3);
    EXPECT_TRUE(grid->GetItem(2)->IsSelected());
    EXPECT_TRUE(grid->GetItem(3)->GetToggleState() == false) << "no pre-selection colours: no current look";
    EXPECT_FALSE(grid->GetItem(3)->IsSelected());
}

// One item per row, extent 40, separator height 2: separators at 40, 82,
// 124, named after the template; in a grid each stands with its row.
TEST_F(BrowserTest, SeparatorsStandInTheirGaps)
{
    ASSERT_TRUE(Build("<rootnode><components>"
                      "<MCBItemseparator title=\"Sep\" x=\"0\" y=\"0\" w=\"100\" h=\"2\" list-names=\"a;b\"/>"
                      "<MCBItemseparator title=\"VSep\" x=\"0\" y=\"0\" w=\"2\" h=\"20\" list-names=\"a\" is-vertical=\"1\"/>"
                      "<MCBItemseparator title=\"Lonely\" x=\"0\" y=\"0\" w=\"2\" h=\"2\" list-names=\";;\"/>"
                      "</components></rootnode>"))
        << Error();
    auto* sep = dynamic_cast<MCBSeparator*>(Comp("Sep"));
    auto* vsep = dynamic_cast<MCBSeparator*>(Comp("VSep"));
    auto* lonely = dynamic_cast<MCBSeparator*>(Comp("Lonely"));
    ASSERT_TRUE(sep != nullptr && vsep != nullptr && lonely != nullptr);
    EXPECT_EQ(sep->GetListNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(lonely->GetListNames().empty());
    EXPECT_TRUE(vsep->IsVertical());
    struct Case
    {
        const MCBSeparator* separatorTemplate;
        uint64_t index;
        double extent;
        double spacing;
        int64_t perRow;
        juce::Point<int> at;
    };
    const Case cases[] = {
        {sep, 0, 40, 0, 1, {0, 40}},   {sep, 1, 40, 0, 1, {0, 82}},   {sep, 2, 40, 0, 1, {0, 124}},
        {sep, 2, 40, 0, 3, {0, 40}},   {sep, 0, 40, 0, 3, {0, 0}},    // horizontal in a grid of three
        {vsep, 0, 40, 4, 3, {4, 0}},   {vsep, 1, 40, 4, 3, {8, 0}},   // the first row's gaps, level with it
        {vsep, 3, 40, 4, 3, {4, 40}},  {vsep, 4, 40, 4, 3, {8, 40}},  // the second row's
        {sep, 5, 40, 0, -1, {0, 0}},   // a list's own copy keeps the template's place
    };
    for (const Case& c : cases) {
        std::unique_ptr<MCBSeparator> copy = c.separatorTemplate->Clone();
        // A copy stands in one list: it names no lists of its own.
        EXPECT_TRUE(copy->GetListNames().empty());
        EXPECT_EQ(copy->IsVertical(), c.separatorTemplate->IsVertical());
        copy->SetSeparatorIndex(c.index);
        copy->CopyLook(*c.separatorTemplate, c.perRow < 0 ? -1 : static_cast<int64_t>(c.index), c.extent, c.spacing,
                       c.perRow);
        EXPECT_EQ(copy->getPosition(), c.at) << c.separatorTemplate->GetName() << " " << c.index << " per row " << c.perRow;
        EXPECT_EQ(copy->GetName(), c.perRow < 0 ? c.separatorTemplate->GetName()
                                                : c.separatorTemplate->GetName() + "_" + std::to_string(c.index));
    }
}

// The icon of a row: the conversion file's entry for the text in lower case
// (the first line of a key counts, short lines and capitals never match),
// else "korvane" for read-only rows, else the text.
TEST_F(BrowserTest, RowIconsFollowTheConversionFile)
{
    const std::string conversion = folder->Write("conversion.txt",
                                                 "bass;bass_img;bass_icon\n"
                                                 "Keys;keys_img;keys_icon\n"
                                                 "lead;lead_img\n"
                                                 "bass;other;other\n"
                                                 "pad;;\n"
                                                 "organ;;;\n");
    MCBBrowserItem item("row", &builder->GetShared(), "x");
    item.ReadConversionFile(conversion);
    struct Case
    {
        const char* text;
        bool readOnly;
        const char* icon;
    };
    const Case cases[] = {
        {"Bass", true, "bass_icon"}, {"Keys", true, "korvane"}, {"Keys", false, "keys"},
        {"Lead", false, "lead"},     {"Pad", true, "korvane"},  {"Organ", true, "organ"},
        {"Synth", true, "korvane"},
    };
    for (const Case& c : cases) {
        item.SetReadOnly(c.readOnly);
        EXPECT_EQ(item.IconFileFor(c.text), std::string(c.icon) + ".svg") << c.text << " " << c.readOnly;
    }
    EXPECT_EQ(item.ImageBaseFor("Bass"), "bass_img_");
    EXPECT_EQ(item.ImageBaseFor("Pad"), "pad_");
}

// State images: the hover and pre-selected looks fall back to the off and on
// images; nothing is bound unless the images are the background.
TEST_F(BrowserTest, StateImagesFallBack)
{
    juce::Image pixel(juce::Image::ARGB, 2, 2, true);
    for (const char* name : {"bass_off.png", "bass_on.png", "bass_hover_on.png"}) {
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream(pixel, png);
        folder->Write(std::string("states/") + name, std::string(static_cast<const char*>(png.getData()), png.getDataSize()));
    }
    const std::string states = folder->Path("states");
    ASSERT_TRUE(Build("<rootnode><components>"
                      "<MCBBrowsertextitem title=\"bg\" x=\"0\" y=\"0\" w=\"100\" h=\"20\" image-folder=\"" + states +
                      "\" image-extension=\".png\" image-is-background=\"1\"/>"
                      "<MCBBrowsertextitem title=\"plain\" x=\"0\" y=\"0\" w=\"100\" h=\"20\" image-folder=\"" + states +
                      "\" image-extension=\".png\"/>"
                      "</components></rootnode>"))
        << Error();
    struct Case
    {
        const char* key;
        const char* file;
    };
    const Case cases[] = {{"img-off", "bass_off.png"},          {"img-hover-off", "bass_off.png"},
                          {"img-on", "bass_on.png"},            {"img-hover-on", "bass_hover_on.png"},
                          {"img-pre-selected", "bass_on.png"}};
    auto* background = dynamic_cast<MCBBrowserItem*>(Comp("bg"));
    auto* plain = dynamic_cast<MCBBrowserItem*>(Comp("plain"));
    ASSERT_TRUE(background != nullptr && plain != nullptr);
    std::unique_ptr<IMCBBrowserItem> row = background->Clone("Bass");
    row->SetItemText("Bass");
    row->CreateIcons(*background, true, false);
    for (const Case& c : cases) {
        ASSERT_TRUE(row->HasImage(c.key)) << c.key;
        EXPECT_EQ(std::filesystem::path(row->GetImagePath(c.key)).filename().string(), c.file) << c.key;
    }
    std::unique_ptr<IMCBBrowserItem> bare = plain->Clone("Bass");
    bare->SetItemText("Bass");
    bare->CreateIcons(*plain, true, false);
    for (const Case& c : cases)
        EXPECT_FALSE(bare->HasImage(c.key)) << c.key;
}

// The item icon: its file from the row's text, its colour per state from
// the template icon's normal, disabled and hover looks.
TEST_F(BrowserTest, ItemIconColoursFollowTheState)
{
    ASSERT_TRUE(Build("<rootnode><components>"
                      "<MCBBrowsertextitem title=\"it\" x=\"0\" y=\"0\" w=\"100\" h=\"20\" icon-folder=\"icons\">"
                      "<smartcomponent title=\"it_ItemIcon\" x=\"2\" y=\"2\" w=\"16\" h=\"16\"/>"
                      "</MCBBrowsertextitem></components></rootnode>"))
        << Error();
    auto* declared = dynamic_cast<MCBBrowserItem*>(Comp("it"));
    ASSERT_NE(declared, nullptr);
    SmartComponent* iconTemplate = Comp("it_ItemIcon");
    ASSERT_NE(iconTemplate, nullptr);
    const juce::Colour normal(0xFF112233), disabled(0xFF445566), hover(0xFF778899);
    iconTemplate->SetTextColour(normal);
    iconTemplate->GetDisabledDrawable().SetTextColour(disabled);
    iconTemplate->GetHoverDrawable().SetTextColour(hover);

    std::unique_ptr<IMCBBrowserItem> clone = declared->Clone("Bass");
    auto* row = dynamic_cast<MCBBrowserItem*>(clone.get());
    ASSERT_NE(row, nullptr);
    row->SetReadOnly(false);
    row->SetItemText("Bass");
    row->CreateIcons(*declared, true, false);
    SmartComponent* icon = row->GetItemIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(row->IconFileFor("Bass"), "icons/bass.svg");
    EXPECT_EQ(icon->GetTextDrawable().GetTextColour(), disabled);
    struct Case
    {
        int state;
        juce::Colour text, hovered;
    };
    const Case cases[] = {{1, disabled, disabled}, {2, normal, normal}, {3, normal, normal}, {0, disabled, hover}};
    for (const Case& c : cases) {
        row->SetState(*declared, c.state);
        EXPECT_EQ(icon->GetTextDrawable().GetTextColour(), c.text) << c.state;
        EXPECT_EQ(icon->GetHoverDrawable().GetTextDrawable().GetTextColour(), c.hovered) << c.state;
    }
    // The icon draws its hover look while the pointer is on the row.
    row->mouseEnter(WidgetTest::MouseAt(*row, 50, 10));
    EXPECT_TRUE(icon->IsPressedByKey());
    row->mouseExit(WidgetTest::MouseAt(*row, 150, 10));
    EXPECT_FALSE(icon->IsPressedByKey());
}

// A row's on-state text is its selected look's: the current (pre-selected)
// row that is not selected keeps showing its own name.
TEST_F(BrowserTest, TheCurrentRowKeepsItsNameWhereTheSelectedShowsTheOnText)
{
    ASSERT_TRUE(Build("<rootnode><components>"
                      "<MCBBrowsertextitem title=\"it\" x=\"0\" y=\"0\" w=\"100\" h=\"20\" text-active=\"Chosen\""
                      " bg-color-pre-selected=\"FF405060\"/></components></rootnode>"))
        << Error();
    auto* declared = dynamic_cast<MCBBrowserItem*>(Comp("it"));
    ASSERT_NE(declared, nullptr);
    std::unique_ptr<IMCBBrowserItem> row = declared->Clone("Piano");
    row->CopyLookFrom(*declared);
    row->SetItemText("Piano");
    struct Case
    {
        int state;
        const char* shown;
    };
    const Case cases[] = {{IMCBBrowserItem::kSelected, "Chosen"}, {IMCBBrowserItem::kNormal, "Piano"},
                          {IMCBBrowserItem::kCurrent, "Piano"}};
    for (const Case& c : cases) {
        row->SetState(*declared, c.state);
        EXPECT_EQ(row->GetText(), c.shown) << c.state;
    }
}

// The item's description table carries its pre-selected colours and its
// image, icon and conversion settings: copying attributes copies them.
TEST_F(BrowserTest, AnItemsSettingsTravelWithItsAttributes)
{
    ASSERT_TRUE(Build("<rootnode><components>"
                      "<MCBBrowsertextitem title=\"it\" x=\"0\" y=\"0\" w=\"100\" h=\"20\" image-folder=\"imgs\""
                      " image-extension=\".png\" icon-folder=\"icons\" use-default-factory-icon=\"0\""
                      " text-color-pre-selected=\"FF102030\"/></components></rootnode>"))
        << Error();
    auto* declared = dynamic_cast<MCBBrowserItem*>(Comp("it"));
    ASSERT_NE(declared, nullptr);
    const AttributeDescriptionMap& table = declared->GetAttributeDescriptions();
    EXPECT_EQ(table.name, "MCBBrowsertextitem");
    for (const char* name : {"text-color-pre-selected", "bg-color-pre-selected", "border-color-pre-selected",
                             "image-folder", "image-extension", "image-is-background", "icon-folder",
                             "item-conversion-file", "use-default-factory-icon", "hover-active-color"})
        EXPECT_EQ(table.descriptions.count(name), 1u) << name;

    MCBBrowserItem copy("copy", 0, 0);
    EXPECT_FALSE(copy.HasPreSelectedColours());
    copy.CopyAttributesFrom(*declared);
    EXPECT_EQ(copy.GetImageFolder(), "imgs");
    EXPECT_EQ(copy.GetIconFolder(), "icons");
    EXPECT_EQ(static_cast<const std::string&>(copy.GetAttribute("image-extension")), ".png");
    EXPECT_FALSE(copy.GetAttribute("use-default-factory-icon").ToBool());
    EXPECT_TRUE(copy.HasPreSelectedColours());
    EXPECT_EQ(copy.GetAttribute("text-color-pre-selected").GetColour().getARGB(), 0xFF102030u);
    EXPECT_EQ(copy.GetAttribute("bg-color-pre-selected").GetColour().getARGB(), 0x00FFFFFFu);
}

// A grid list below one column refuses to build; templates that are named
// but missing fail the build with their messages.
TEST_F(BrowserTest, BuildFailures)
{
    struct Case
    {
        std::string element;
        std::string message;
    };
    const Case cases[] = {
        {"<MCBBrowserlistcontainer title=\"l\" x=\"0\" y=\"0\" w=\"10\" h=\"10\" number-of-column=\"0\"/>",
         "number-of-column"},
        {"<MCBBrowserlistcontainer title=\"l\" x=\"0\" y=\"0\" w=\"10\" h=\"10\" number-of-column=\"-2\"/>",
         "number-of-column"},
        {"<treebrowser title=\"t\" x=\"0\" y=\"0\" w=\"10\" h=\"10\" item-template=\"missing\"/>",
         "The declared item template missing could not be found !"},
        {"<treebrowser title=\"t\" x=\"0\" y=\"0\" w=\"10\" h=\"10\" list-template=\"nolist\"/>",
         "The declared list template nolist could not be found !"},
        {"<treebrowser title=\"t\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"><MCBBrowserlistcontainer title=\"l\" x=\"0\""
         " y=\"0\" w=\"10\" h=\"10\"/></treebrowser>",
         "List l has no dedicated item template, and there is no default item template in browser"},
        {"<treebrowser title=\"t\" x=\"0\" y=\"0\" w=\"10\" h=\"10\" reorder-unlisted-content=\"u.txt\"/>",
         "unlisted-content-category"},
    };
    for (const Case& c : cases) {
        Fresh();
        EXPECT_FALSE(Build("<rootnode><components>" + MCBTest::kMessagePopup + c.element + "</components></rootnode>"))
            << c.element;
        EXPECT_NE(Error().find(c.message), std::string::npos) << Error();
    }
    // The shared message popup that confirms removals is required.
    const Case popups[] = {
        {"", "[t] Mandatory component MessagePopup not found. IMCBBrowser"},
        {"<smartcomponent title=\"MessagePopup\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/>",
         "[t] Mandatory component MessagePopup has wrong type. IMCBBrowser"},
    };
    for (const Case& c : popups) {
        Fresh();
        EXPECT_FALSE(Build("<rootnode><components>" + c.element +
                           "<treebrowser title=\"t\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/></components></rootnode>"))
            << c.element;
        EXPECT_NE(Error().find(c.message), std::string::npos) << Error();
    }
}

// The five browser element names build their own widgets: nothing stands in.
TEST_F(BrowserTest, TheBrowserElementsBuildTheirWidgets)
{
    Korvane::JuceKorvaneLib::BasicPresetManager presets;
    presets.SetPresetBrowserController(
        std::make_unique<Korvane::JuceKorvaneLib::PresetBrowserController>("", &presets));
    builder->GetShared().mPresetManager = &presets;
    LogCapture log;
    ASSERT_TRUE(Build("<rootnode><components>" + MCBTest::kPopups +
                      "<MCBFileBrowser title=\"files\" x=\"0\" y=\"0\" w=\"100\" h=\"100\" root-folder=\"Nowhere\""
                      " extensions=\".wav\" item-template=\"files_item\">"
                      "<MCBBrowserlistcontainer title=\"files_list\" x=\"0\" y=\"0\" w=\"100\" h=\"100\"/>"
                      "<MCBBrowsertextitem title=\"files_item\" x=\"0\" y=\"0\" w=\"100\" h=\"20\"/>"
                      "<MCBItemseparator title=\"files_sep\" x=\"0\" y=\"0\" w=\"100\" h=\"1\" list-names=\"files_list\"/>"
                      "</MCBFileBrowser>"
                      "<MCBToolbarPresetBrowser title=\"presets\" x=\"0\" y=\"0\" w=\"100\" h=\"100\"/>"
                      "</components></rootnode>"))
        << Error();
    auto* files = dynamic_cast<Korvane::JuceKorvaneLib::MCBFileBrowser*>(Comp("files"));
    ASSERT_NE(files, nullptr);
    EXPECT_NE(dynamic_cast<Korvane::JuceKorvaneLib::MCBToolbarBrowser*>(Comp("presets")), nullptr);
    ASSERT_EQ(files->GetLists().size(), 1u);
    EXPECT_NE(dynamic_cast<MCBBrowserItem*>(files->GetLists()[0]->GetItemTemplate()), nullptr);
    files->GetLists()[0]->SetItemCount(3);
    EXPECT_EQ(files->GetLists()[0]->GetSeparators().size(), 2u) << "the declared separator serves the list";
    const std::vector<std::string> standIns = builder->StandInElementNames();
    for (const char* name : {"MCBBrowserlistcontainer", "MCBBrowsertextitem", "MCBFileBrowser", "MCBItemseparator",
                             "MCBToolbarPresetBrowser"}) {
        EXPECT_EQ(std::count(standIns.begin(), standIns.end(), name), 0) << name;
        EXPECT_EQ(log.Count(std::string("'") + name + "' is not available yet"), 0) << name;
    }
    EXPECT_EQ(log.Count("a plain component stands in"), 0);
}

// A grid list of two columns with row and column separators, painted: a
// vertical separator steps down one item height plus its declared y per row,
// so one declared at the gap between rows stands between the two items of
// its own row, and one declared at 0 climbs by that gap per row.
TEST_F(BrowserTest, GridSeparatorsStandWithTheirRow)
{
    const auto gui = [](const std::string& declaredY) {
        return "<rootnode><components>" + MCBTest::kMessagePopup +
        "<treebrowser title=\"g\" x=\"0\" y=\"0\" w=\"420\" h=\"120\" bg-color=\"FF101418\""
        " tree=\"Pads/A1;Pads/A2;Pads/A3;Pads/A4;Pads/A5;Pads/A6;Pads/A7\" initial=\"Pads/A1\""
        " pre-selection=\"0\" animation-duration-ms=\"0\" list-container=\"g_strip\" list-template=\"g_list\""
        " item-template=\"g_item\">"
        "<smartcomponent title=\"g_strip\" x=\"0\" y=\"0\" w=\"420\" h=\"120\"/>"
        "<MCBBrowserlistcontainer title=\"g_list\" x=\"0\" y=\"0\" w=\"210\" h=\"120\" number-of-column=\"2\"/>"
        "<MCBBrowsertextitem title=\"g_item\" x=\"0\" y=\"0\" w=\"100\" h=\"20\" bg-color=\"FF202830\""
        " bg-active-color=\"FF2080FF\" text-color=\"FFE0E0E0\" text-fontsize=\"12\"/>"
        "<MCBItemseparator title=\"g_row\" x=\"0\" y=\"0\" w=\"100\" h=\"2\" bg-color=\"FFFF8000\""
        " list-names=\"g_list\"/>"
        "<MCBItemseparator title=\"g_col\" x=\"0\" y=\"" + declaredY + "\" w=\"2\" h=\"20\""
        " bg-color=\"FF00FF80\" list-names=\"g_list\" is-vertical=\"1\"/>"
        "</treebrowser></components></rootnode>";
    };
    // Declared at 0: each row's separator stands 2 pixels (the row gap)
    // higher per row than its items.
    ASSERT_TRUE(Build(gui("0"))) << Error();
    browser = dynamic_cast<TreeBrowser*>(Comp("g"));
    ASSERT_NE(browser, nullptr);
    ShowOnDesktop();
    Open();
    ASSERT_EQ(browser->GetLists().size(), 2u);
    {
        MCBBrowserListContainer* grid = browser->GetLists()[1];
        int checked = 0;
        for (const auto& separator : grid->GetSeparators()) {
            if (!separator->IsVertical())
                continue;
            const IMCBBrowserItem* before = grid->GetItem(separator->GetSeparatorIndex());
            ASSERT_NE(before, nullptr);
            const int row = static_cast<int>(separator->GetSeparatorIndex()) / 2;
            EXPECT_EQ(separator->getY(), before->getY() - 2 * row) << separator->GetName();
            EXPECT_EQ(separator->getY(), 20 * row) << separator->GetName();
            ++checked;
        }
        EXPECT_GE(checked, 2);
    }

    Fresh();
    ASSERT_TRUE(Build(gui("2"))) << Error();
    browser = dynamic_cast<TreeBrowser*>(Comp("g"));
    ASSERT_NE(browser, nullptr);
    ShowOnDesktop();
    Open();
    ASSERT_EQ(browser->GetLists().size(), 2u);
    MCBBrowserListContainer* grid = browser->GetLists()[1];
    EXPECT_EQ(grid->GetColumnCount(), 2u);
    ASSERT_NE(grid->GetItem(2), nullptr);
    for (const auto& separator : grid->GetSeparators()) {
        if (!separator->IsVertical())
            continue;
        // The item the separator follows and the row it stands in.
        const IMCBBrowserItem* before = grid->GetItem(separator->GetSeparatorIndex());
        ASSERT_NE(before, nullptr);
        EXPECT_EQ(separator->getY(), before->getY()) << separator->GetName();
        EXPECT_EQ(separator->getX(), before->getRight()) << separator->GetName();
    }
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*grid, "widgets/mcb_grid_separators.png");
    ASSERT_TRUE(image.isValid());
    // Row 1 (items 2 and 3) starts below the first row separator; its column
    // separator fills the gap between them.
    EXPECT_EQ(grid->GetItem(2)->getY(), 22);
    EXPECT_EQ(image.getPixelAt(50, 21).getARGB(), 0xFFFF8000u) << "row separator";
    EXPECT_EQ(image.getPixelAt(101, 10).getARGB(), 0xFF00FF80u) << "column separator of row 0";
    EXPECT_EQ(image.getPixelAt(101, 30).getARGB(), 0xFF00FF80u) << "column separator of row 1";
}

// Painted: the two lists of a browser with a selected leaf.
TEST_F(BrowserTest, PaintedColumns)
{
    ASSERT_TRUE(Make(kTree, "initial=\"Keys/Organ\" animation-duration-ms=\"0\" pre-selection=\"0\"")) << Error();
    Open();
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*browser, "widgets/mcb_browser_columns.png");
    ASSERT_TRUE(image.isValid());
    // The selected rows (Keys, Organ) in the active colour, the others not.
    EXPECT_EQ(image.getPixelAt(220, 30).getARGB(), 0xFF2080FFu);
    EXPECT_EQ(image.getPixelAt(20, 30).getARGB(), 0xFF2080FFu);
    EXPECT_EQ(image.getPixelAt(220, 10).getARGB(), 0xFF202830u);

    // The active colour slot repaints the selected rows.
    SignalSlotEntry entry;
    ASSERT_TRUE(browser->GetSlot("SetItemsBGActiveColor", entry));
    boost::any_cast<std::function<void(const std::string&)>>(entry.mValue)("FF00C000");
    const juce::Image green = Korvane::TestSupport::PaintAndSave(*browser, "widgets/mcb_browser_columns_active.png");
    EXPECT_EQ(green.getPixelAt(220, 30).getARGB(), 0xFF00C000u);
    EXPECT_EQ(green.getPixelAt(220, 10).getARGB(), 0xFF202830u);
}

}  // namespace
}  // namespace MCBBrowserTest
