// The sample drag container against a fixture file browser in a window on
// the X display: presses and moves sent to the window's peer as the system
// sends them, so the container hears them as the desktop's mouse listener
// while it is selected. The product's samples folder is the tests' own.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/MultiColumnBrowser/IMCBBrowser.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBBrowserItem.h"
#include "hwstorage/StandardPaths.h"
#include "ui/DragDropContainer.h"

namespace DragDropContainerTest {
namespace {

namespace fs = std::filesystem;

using Korvane::JuceKorvaneLib::IMCBBrowser;
using Korvane::JuceKorvaneLib::MCBBrowserItem;
using Korvane::JuceKorvaneLib::MCBTreeNode;
using Korvane::JuceKorvaneLib::DeclarativeUI::SignalSlotEntry;
using Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent;
using Korvane::JuceKorvaneLib::DeclarativeUI::SShared;
using Korvane::Quirvel::DragDropContainer;

fs::path DataRoot()
{
    static const fs::path root = fs::temp_directory_path() / ("qv-dnd-" + std::to_string(::getpid()));
    return root;
}

fs::path SamplesFolder()
{
    return DataRoot() / "Korvane" / "Samples" / "Quirvel V";
}

// Set before the resources object is first asked for anything.
[[maybe_unused]] const bool kDataRootSet = [] {
    ::setenv("KORVANE_PROGRAMDATA", DataRoot().c_str(), 1);
    fs::create_directories(SamplesFolder());
    return true;
}();

struct RemoveDataRoot
{
    ~RemoveDataRoot()
    {
        std::error_code ec;
        fs::remove_all(DataRoot(), ec);
    }
} kRemoveDataRoot;

bool DispatchUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

// Runs what the message thread has been asked to do so far (a selected
// container's browser refresh among it).
bool DispatchPending()
{
    auto done = std::make_shared<bool>(false);
    juce::MessageManager::callAsync([done] { *done = true; });
    return DispatchUntil([done] { return *done; });
}

// The rows of the fixture browser's first column, by index.
const std::vector<std::string>& Rows()
{
    static const std::vector<std::string> rows = {
        (SamplesFolder() / "Factory/Samples/Factory/Kick.raw12b").string(),
        (SamplesFolder() / "User/WT/Imported/Glass.raw").string(),
        (SamplesFolder() / "User/Notes/notes.txt").string(),
        (DataRoot() / "Elsewhere/Samples/Snare.raw12b").string(),
        (SamplesFolder() / "Factory/Samples/Factory/Hat.wav").string(),
    };
    return rows;
}

// A drop target of the unit's content: takes drags that carry the tag and
// keeps the paths dropped on it.
class DropTarget : public juce::Component, public juce::DragAndDropTarget
{
public:
    bool isInterestedInDragSource(const SourceDetails& details) override
    {
        return details.description.isArray() && details.description.size() == 2 &&
               details.description[0].toString() == DragDropContainer::kSourceTag;
    }
    void itemDropped(const SourceDetails& details) override
    {
        dropped.push_back(details.description[1].toString().toStdString());
    }
    std::vector<std::string> dropped;
};

class ContainerFixture : public WidgetTest::ToolkitTest
{
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        fs::create_directories(SamplesFolder());
        window = std::make_unique<SmartComponent>("Window");
        window->setSize(400, 300);
        // The container spans the page: the browser and the drop target are
        // its children, as in the editor's pages.
        container = new DragDropContainer("Dnd", "Files", &shared);
        window->addAndMakeVisible(container);
        window->AddSmartChild(container);
        container->setBounds(0, 0, 400, 300);
        browser = new IMCBBrowser("Files");
        container->addAndMakeVisible(browser);
        container->AddSmartChild(browser);
        browser->setBounds(0, 0, 200, 300);
        auto root = std::make_unique<MCBTreeNode>("");
        for (const std::string& row : Rows())
            root->AddChild(row);
        browser->SetRoot(std::move(root));
        // One more item than the tree has nodes.
        for (int i = 0; i <= static_cast<int>(Rows().size()); ++i) {
            auto* item = new MCBBrowserItem("Item" + std::to_string(i), 0, i);
            browser->addAndMakeVisible(item);
            browser->AddSmartChild(item);
            item->setBounds(0, i * 20, 200, 20);
            items.push_back(item);
        }
        container->addAndMakeVisible(target);
        target.setBounds(220, 0, 180, 300);
        shared.mComponents["Files"] = browser;
        container->InitAfterAllGUILoaded();
        Watch();
        window->addToDesktop(0);
        window->setVisible(true);
    }
    void TearDown() override
    {
        // Lets a drag still shown end before the window goes.
        DispatchUntil([&] { return !container->isDragAndDropActive(); });
        container->removeChildComponent(&target);
        window.reset();
    }

    void Watch()
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(container->GetSignal("TransferRequested", entry));
        boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.mValue)
            ->connect([this](const std::string& path) { transfers.push_back(path); });
        ASSERT_TRUE(container->GetSignal("ResetTransfer", entry));
        boost::any_cast<boost::signals2::signal<void()>*>(entry.mValue)->connect([this] { ++resets; });
    }

    // The mouse as the window system moves it, in window coordinates.
    void Mouse(juce::Point<int> at, bool down)
    {
        juce::ComponentPeer* peer = window->getPeer();
        ASSERT_NE(peer, nullptr);
        const juce::ModifierKeys mods(down ? juce::ModifierKeys::leftButtonModifier : 0);
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               juce::Time::currentTimeMillis());
    }
    // Press on a row, move right in steps with the button held.
    void PressAndDrag(int row, int moves = 3)
    {
        const juce::Point<int> start(20, row * 20 + 10);
        Mouse(start, false);
        Mouse(start, true);
        for (int i = 1; i <= moves; ++i)
            Mouse(start + juce::Point<int>(15 * i, 0), true);
    }
    void ReleaseAt(int x, int y) { Mouse({x, y}, false); }

    SShared shared;
    std::unique_ptr<SmartComponent> window;
    IMCBBrowser* browser = nullptr;
    std::vector<MCBBrowserItem*> items;
    DragDropContainer* container = nullptr;
    DropTarget target;
    std::vector<std::string> transfers;
    int resets = 0;
};

TEST_F(ContainerFixture, FindsItsBrowserByName)
{
    EXPECT_EQ(container->GetBrowser(), browser);
    DragDropContainer lost("Lost", "NoSuchBrowser", &shared);
    lost.InitAfterAllGUILoaded();
    EXPECT_EQ(lost.GetBrowser(), nullptr);
    // A component of that name that is no browser.
    shared.mComponents["Plain"] = window.get();
    DragDropContainer plain("Plain", "Plain", &shared);
    plain.InitAfterAllGUILoaded();
    EXPECT_EQ(plain.GetBrowser(), nullptr);
}

TEST_F(ContainerFixture, DragsNothingWhileNotSelected)
{
    WidgetTest::LogCapture log({"internal"});
    PressAndDrag(0);
    EXPECT_FALSE(container->isDragAndDropActive());
    ReleaseAt(80, 10);
    EXPECT_TRUE(transfers.empty());
    EXPECT_TRUE(log.lines.empty());

    // Selected, then deselected again.
    container->SetSelected(true);
    container->SetSelected(false);
    PressAndDrag(0);
    EXPECT_FALSE(container->isDragAndDropActive());
    ReleaseAt(80, 10);
    EXPECT_TRUE(transfers.empty());
    EXPECT_EQ(resets, 0);
}

TEST_F(ContainerFixture, DragsASampleOrAWavetableAsItsPlaceInTheMirror)
{
    // Selected while hidden: the test drags the fixture's own rows, which the
    // selection's browser refresh would replace by the browser's own lists
    // (the page's lists are tested on the product's page).
    window->setVisible(false);
    container->SetSelected(true);
    ASSERT_TRUE(DispatchPending());
    window->setVisible(true);
    // Dropped on the target, then let go over the page.
    const struct
    {
        int row;
        const char* local;
        juce::Point<int> release;
        bool dropped;
    } cases[] = {{0, "Factory/Samples/Factory/Kick.raw12b", {300, 150}, true},
                 {1, "User/WT/Imported/Glass.raw", {210, 150}, false}};
    int drags = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.local);
        transfers.clear();
        PressAndDrag(c.row, 4);
        ASSERT_TRUE(container->isDragAndDropActive());
        // Moves during the drag start no second one.
        EXPECT_EQ(container->getNumCurrentDrags(), 1);
        ASSERT_EQ(transfers.size(), 1u);
        EXPECT_EQ(transfers[0], Rows()[static_cast<std::size_t>(c.row)]);
        const juce::var description = container->getCurrentDragDescription();
        ASSERT_TRUE(description.isArray());
        ASSERT_EQ(description.size(), 2);
        EXPECT_EQ(description[0].toString(), "Quirvel::DndSourceDescription::v1");
        EXPECT_EQ(description[1].toString(), c.local);
        EXPECT_EQ(resets, drags);
        ReleaseAt(c.release.x, c.release.y);
        EXPECT_EQ(!target.dropped.empty() && target.dropped.back() == c.local, c.dropped);
        ++drags;
        ASSERT_TRUE(DispatchUntil([&] { return resets == drags; }));
        ASSERT_TRUE(DispatchUntil([&] { return !container->isDragAndDropActive(); }));
    }
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(target.dropped.size(), 1u);
}

TEST_F(ContainerFixture, AFileOutsideTheMirrorIsAskedForButNotDragged)
{
    container->SetSelected(true);
    const struct
    {
        int row;
        std::string logged;
    } cases[] = {
        {2, "Path is non-standard, skipping drag & drop: User/Notes/notes.txt"},
        {3, "Path is non-standard, skipping drag & drop: " +
                fs::path(Rows()[3]).lexically_relative(SamplesFolder()).string()},
        {4, "Path is non-standard, skipping drag & drop: Factory/Samples/Factory/Hat.wav"},
        {5, "No tree node associated with comp, skipping drag & drop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        transfers.clear();
        WidgetTest::LogCapture log({"internal"});
        PressAndDrag(c.row, 1);
        EXPECT_FALSE(container->isDragAndDropActive());
        ReleaseAt(300, 150);
        EXPECT_EQ(log.Count(c.logged), 1) << (log.lines.empty() ? "" : log.lines.back());
        if (c.row < static_cast<int>(Rows().size())) {
            ASSERT_EQ(transfers.size(), 1u);
            EXPECT_EQ(transfers[0], Rows()[static_cast<std::size_t>(c.row)]);
        } else {
            EXPECT_TRUE(transfers.empty());
        }
    }
    EXPECT_EQ(resets, 0);
}

TEST_F(ContainerFixture, WithoutASamplesFolderNothingIsAskedFor)
{
    container->SetSelected(true);
    fs::remove_all(SamplesFolder());
    WidgetTest::LogCapture log({"internal"});
    PressAndDrag(0, 1);
    ReleaseAt(300, 150);
    fs::create_directories(SamplesFolder());
    EXPECT_EQ(log.Count("Failed to retrieve samples folder path, cannot drag n drop"), 1);
    EXPECT_TRUE(transfers.empty());
    EXPECT_FALSE(container->isDragAndDropActive());

    // A drag on the browser's own area, under no item, is no item's.
    WidgetTest::LogCapture quiet({"internal"});
    const juce::Point<int> below(20, 290);
    Mouse(below, true);
    Mouse(below + juce::Point<int>(30, 0), true);
    ReleaseAt(60, 290);
    EXPECT_TRUE(quiet.lines.empty());
    EXPECT_TRUE(transfers.empty());
}

// The container holds its browser and the drop zones (so that the drag's
// image and its targets lie inside it): its selection is its own, and an
// item of another browser held beside them is not its browser's.
TEST_F(ContainerFixture, ItsSelectionStaysItsOwnAndAnotherBrowsersItemIsLeftAlone)
{
    int told = 0;
    SignalSlotEntry entry;
    ASSERT_TRUE(container->GetSignal("IsSelected", entry));
    boost::any_cast<boost::signals2::signal<void(int)>*>(entry.mValue)->connect([&](int on) { told += on; });
    container->SetSelected(true);
    EXPECT_TRUE(container->IsSelected());
    EXPECT_EQ(told, 1);
    for (MCBBrowserItem* item : items)
        EXPECT_FALSE(item->GetToggleState()) << item->GetComponentName();

    // Owned by the container, as the fixture's browser.
    auto* other = new IMCBBrowser("Other");
    container->addAndMakeVisible(other);
    container->AddSmartChild(other);
    other->setBounds(220, 250, 180, 50);
    auto root = std::make_unique<MCBTreeNode>("");
    root->AddChild(Rows()[0]);
    other->SetRoot(std::move(root));
    auto* stray = new MCBBrowserItem("Stray", 0, 0);
    other->addAndMakeVisible(stray);
    other->AddSmartChild(stray);
    stray->setBounds(0, 0, 180, 20);
    WidgetTest::LogCapture log({"internal"});
    const juce::Point<int> start(240, 260);
    Mouse(start, false);
    Mouse(start, true);
    for (int i = 1; i <= 3; ++i)
        Mouse(start + juce::Point<int>(0, -15 * i), true);
    EXPECT_FALSE(container->isDragAndDropActive());
    ReleaseAt(240, 200);
    EXPECT_TRUE(transfers.empty()) << transfers.front();
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(ContainerFixture, TheDescriptionNamesTheTagAndThePath)
{
    const Korvane::Quirvel::Hardware::LocalPath path(fs::path("User/Samples/Imported/Bass.raw12b"));
    const juce::var description = DragDropContainer::MakeDndSourceDescription(path);
    ASSERT_EQ(description.size(), 2);
    EXPECT_EQ(description[0].toString(), DragDropContainer::kSourceTag);
    EXPECT_EQ(description[1].toString(), "User/Samples/Imported/Bass.raw12b");
}

}  // namespace
}  // namespace DragDropContainerTest
