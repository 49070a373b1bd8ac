// The list of a folder of the unit over a filesystem of the test's own and a
// real command queue: the loading row at once, the files in byte order with
// the number of presets that use them, one listing for two refreshes in a
// row, and a refresh after each scan of the unit's content.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "ContentTestSupport.h"
#include "browser/QuirvelHardwareFolderList.h"
#include "jucekorvanelib/DeclarativeUI/ComponentEffects.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "hwpresets/PresetResourceIndex.h"
#include "hwstorage/CommandQueue.h"
#include "hwstorage/HardwareFilesystem.h"

namespace HardwareFolderListTest {
namespace {

using namespace Korvane::Quirvel;
using Hardware::RemotePath;
using Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent;

// Pumps the message loop until the condition holds, or gives up with false after 20 seconds. The
// condition is tested before the clock, so one that already holds returns true without dispatching
// anything, and one met during the last slice still counts.
bool DispatchUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // Callbacks posted with callAsync are delivered here, in slices of 5 ms. A plain sleep
        // would leave them undelivered, and conditions that depend on them would never come true.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

// A folder's files; listing waits at the gate while it is closed.
class FakeFilesystem : public Hardware::IFilesystemProvider
{
public:
    uint64_t MaxSize() override { return 0; }
    std::optional<Hardware::FilesystemEntry> Stat(const RemotePath&) override { return std::nullopt; }
    Hardware::DirectoryListing ListDirectory(const RemotePath& folder) override
    {
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Counted before the wait, so a test can see that a listing has begun while the gate
            // is still closed.
            ++listings;
            // The wait gives up the mutex, which lets Open and Listings take it meanwhile. The
            // predicate covers a gate that was opened before the wait began.
            opened.wait(lock, [this] { return open; });
        }
        // The names are copied once the gate is passed, so a test has to set them before it starts
        // the listing meant to see them. The copy and the position are shared pointers because
        // next is called after this method has returned, and copies of the lambda then go on from
        // one common position.
        auto files = std::make_shared<std::vector<std::string>>(names);
        auto at = std::make_shared<std::size_t>(0);
        Hardware::DirectoryListing listing;
        listing.count = files->size();
        listing.next = [files, at, folder]() -> std::optional<Hardware::FilesystemEntry> {
            if (*at >= files->size())
                return std::nullopt;
            Hardware::FilesystemEntry entry;
            entry.type = Hardware::EntryType::File;
            // Yields the current name under the asked folder and moves on by one. After the last
            // name the check above returns nullopt, which ends the listing; an empty folder ends
            // at the first call.
            entry.path = RemotePath(folder, (*files)[(*at)++]);
            return entry;
        };
        return listing;
    }
    uint64_t DirSize(const RemotePath&) override { return 0; }
    bool IsSizeAvailable(int32_t) override { return true; }
    void Download(const RemotePath&, const Hardware::LocalPath&) override {}
    void Upload(const RemotePath&, const Hardware::LocalPath&) override {}
    // Removes nothing from names, so a deletion shows in these tests through the callbacks, the
    // log and the command's name, not through a shorter listing.
    void Remove(const RemotePath&) override {}

    // Changes the flag under the mutex and wakes the waiting listings. The gate then stays open
    // until a test clears the flag again, so repeated calls do no harm.
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        opened.notify_all();
    }
    int Listings()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return listings;
    }

    std::vector<std::string> names;
    std::mutex mutex;
    std::condition_variable opened;
    bool open = true;
    int listings = 0;
};

// A bank with an empty view of presets, which is why the expected row texts end in "(0)".
// GetPreset ignores its index and returns a reference to a member, so the reference stays valid as
// long as the bank.
class NoPresets : public Hardware::IPresetBank
{
public:
    View GetPresets() const override { return {}; }
    const Korvane::JuceKorvaneLib::PresetData& GetPreset(uint16_t) const override { return preset; }
    Korvane::JuceKorvaneLib::PresetData preset;
};

class FolderListFixture : public WidgetTest::ToolkitTest
{
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        queue = std::make_unique<Hardware::CommandQueue>();
        index = std::make_unique<Hardware::PresetResourceIndex>(bank);
        // The queue and the index must exist before this point, since both are dereferenced here.
        // Work handed to the first lambda runs only when the message loop is next dispatched, so
        // tests wait with DispatchUntil before they look at the rows. The last two callbacks just
        // record what the list asks for.
        FolderListHost host{filesystem, *queue, *index,
                            [](std::function<void()> f) { juce::MessageManager::callAsync(std::move(f)); },
                            &scanned, [this](Hardware::ContentKind kind) { recomputed.push_back(kind); },
                            [this] { ++scans; }};
        list = std::make_unique<QuirvelHardwareFolderList>("Samples HW List", std::move(host),
                                                           RemotePath(std::filesystem::path("fsp/")), nullptr);
        list->setBounds(0, 0, 200, 300);
        auto* look = new Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent("Row Look");
        // The height of 20 is the one the tests later expect of the loading row and the file rows.
        look->setSize(200, 20);
        list->addAndMakeVisible(look);
        list->AddSmartChild(look);
        // Has to follow the adding of the child, whose look the rows take. A test that changes the
        // declared row afterwards calls this again.
        list->UpdateAfterChildrenLoading();
        list->InitAfterAllGUILoaded();
    }
    void TearDown() override
    {
        // The gate is opened first, because a command still waiting in ListDirectory would
        // otherwise never return while its queue is being destroyed. The queue then goes before
        // the list, the index and the filesystem, which its commands may still use.
        filesystem.Open();
        queue.reset();
        list.reset();
        ToolkitTest::TearDown();
    }

    FakeFilesystem filesystem;
    NoPresets bank;
    boost::signals2::signal<void()> scanned;
    std::unique_ptr<Hardware::CommandQueue> queue;
    // Declared after the bank it is built over, so it is destroyed before it.
    std::unique_ptr<Hardware::PresetResourceIndex> index;
    std::unique_ptr<QuirvelHardwareFolderList> list;
    std::vector<Hardware::ContentKind> recomputed;
    int scans = 0;
};

TEST_F(FolderListFixture, FilesAreListedInByteOrderWithTheirPresetCount)
{
    // Given out of order on purpose. By byte value 'A' (0x41) comes before 'a' (0x61) and 'a'
    // before 'b' (0x62), hence A.wav, a.wav, b.wav.
    filesystem.names = {"b.wav", "A.wav", "a.wav"};
    // Closed before the refresh, so that the file rows cannot replace the loading row before it is
    // checked.
    filesystem.open = false;
    list->Refresh();
    // At once: the loading row; a second refresh while listing is dropped.
    EXPECT_EQ(list->GetRowTexts(), std::vector<std::string>{"Loading..."});
    list->Refresh();
    // Makes sure the listing has reached the filesystem before the gate opens. The same count is
    // checked again once the rows are in, to show that the second refresh added no listing.
    ASSERT_TRUE(DispatchUntil([&] { return filesystem.Listings() == 1; }));
    filesystem.Open();
    ASSERT_TRUE(DispatchUntil([&] { return list->GetRowTexts().size() == 3; }));
    EXPECT_EQ(list->GetRowTexts(), (std::vector<std::string>{"A.wav (0)", "a.wav (0)", "b.wav (0)"}));
    EXPECT_EQ(filesystem.Listings(), 1);
    // The rows take the look of the declared child.
    EXPECT_EQ(list->GetChildAt(0)->getHeight(), 20);
}

// Each file's row is an Item of that file, named by the list's listener
// name and its index; the loading row is none.
TEST_F(FolderListFixture, EachFileRowIsAnItemOfItsFileNamedByItsIndex)
{
    filesystem.names = {"b.wav", "A.wav"};
    filesystem.open = false;
    list->Refresh();
    EXPECT_EQ(dynamic_cast<Item*>(list->GetChildAt(0)), nullptr);
    filesystem.Open();
    // Two rows cannot be mistaken for the single loading row, so the size alone tells that the
    // files have arrived.
    ASSERT_TRUE(DispatchUntil([&] { return list->GetRowTexts().size() == 2; }));
    // Indexed by row, not by the order in names: row 0 is A.wav although b.wav was given first.
    const char* const files[] = {"A.wav", "b.wav"};
    for (std::size_t i = 0; i < 2; ++i)
    {
        const auto* item = dynamic_cast<const Item*>(list->GetChildAt(i));
        ASSERT_NE(item, nullptr) << i;
        EXPECT_EQ(item->GetName(), "Samples HW List_Listener_" + std::to_string(i));
        EXPECT_EQ(item->GetPath().GetPath().filename().string(), files[i]);
    }
}

TEST_F(FolderListFixture, RowsTakeEveryDrawableAttributeAndTheEffectsOfTheDeclaredRow)
{
    using Korvane::JuceKorvaneLib::AttributeValue;
    // Before the first refresh, child 0 is still the declared row itself.
    SmartComponent* look = list->GetChildAt(0);
    look->SetAttribute("border", AttributeValue(true));
    look->SetAttribute("rounded-corners-size", AttributeValue(4.0));
    look->SetAttribute("uppercase", AttributeValue(true));
    look->SetAttribute("text-color", AttributeValue(juce::Colour(0xFF336699u)));
    look->GetOrCreateEffectsStack().Add(std::make_unique<Korvane::JuceKorvaneLib::ComponentDropShadow>(*look));
    list->UpdateAfterChildrenLoading();
    // The declared row goes with the first refresh.
    const char* const attributes[] = {"border", "rounded-corners-size", "uppercase", "text-color"};
    // The values are read before the refresh and kept as copies, as look must not be used after
    // it.
    std::vector<AttributeValue> declared;
    for (const char* attribute : attributes)
        declared.push_back(look->GetAttribute(attribute));
    filesystem.names = {"kick.wav"};
    filesystem.open = false;
    list->Refresh();
    // The loading row and the file rows alike.
    for (const char* text : {"Loading...", "kick.wav (0)"})
    {
        SCOPED_TRACE(text);
        // The first pass finds the loading row while the gate is closed; the second waits for the
        // file row that the opened gate lets through.
        ASSERT_TRUE(DispatchUntil([&] { return list->GetRowTexts() == std::vector<std::string>{text}; }));
        // Lets the listing go on after the first pass has seen its text, but before the row is
        // examined. No dispatch happens in between, so the loading row is still in place. On the
        // second pass the call changes nothing.
        filesystem.Open();
        const SmartComponent* row = list->GetChildAt(0);
        for (std::size_t i = 0; i < declared.size(); ++i)
            EXPECT_TRUE(row->GetAttribute(attributes[i]) == declared[i]) << attributes[i];
        ASSERT_NE(row->GetEffectsStack(), nullptr);
        // Exactly one effect: none would mean the shadow was lost, two that it was added twice.
        EXPECT_EQ(row->GetEffectsStack()->GetSize(), 1u);
        EXPECT_EQ(row->getHeight(), 20);
    }
}

// Once its rows are in, the list takes their length (however many there
// are) and lays them out at it.
TEST_F(FolderListFixture, TheListTakesTheLengthOfItsRows)
{
    // As on the page: a shown column.
    list->setVisible(true);
    list->SetDirection(juce::FlexBox::Direction::column);
    // Run again because the fixture's own call came before the list was made visible and given its
    // direction.
    list->InitAfterAllGUILoaded();
    struct Case
    {
        std::size_t files;
        int height;
    };
    // The expected height is the sum of the rows plus one: 401 for 20 files and 61 for 3. From the
    // initial 300 the list thus has to grow first and then shrink.
    for (const Case c : {Case{20, 20 * 20 + 1}, Case{3, 3 * 20 + 1}})
    {
        SCOPED_TRACE(c.files);
        filesystem.names.clear();
        // Starting at 10 keeps the numbers at two digits, f10 to f29, so byte order matches
        // numeric order.
        for (std::size_t i = 0; i < c.files; ++i)
            filesystem.names.push_back("f" + std::to_string(10 + i) + ".wav");
        list->Refresh();
        ASSERT_TRUE(DispatchUntil([&] { return list->GetRowTexts().size() == c.files; }));
        EXPECT_EQ(list->getHeight(), c.height);
        const SmartComponent* last = list->GetChildAt(c.files - 1);
        EXPECT_EQ(last->getHeight(), 20);
        // Rows are stacked without gaps, so the last one starts at 19 * 20 = 380 in the first case
        // and at 2 * 20 = 40 in the second.
        EXPECT_EQ(last->getY(), static_cast<int>(c.files - 1) * 20);
    }
}

TEST_F(FolderListFixture, AScanOfTheUnitsContentListsTheFolderAgain)
{
    filesystem.names = {"kick.wav"};
    scanned();
    // Waiting for the first result matters: a refresh that arrives while a listing is running is
    // dropped, and the second scan would then go unseen.
    ASSERT_TRUE(DispatchUntil([&] { return list->GetRowTexts() == std::vector<std::string>{"kick.wav (0)"}; }));
    filesystem.names = {"kick.wav", "snare.wav"};
    scanned();
    ASSERT_TRUE(DispatchUntil([&] { return list->GetRowTexts().size() == 2; }));
    EXPECT_GE(filesystem.Listings(), 2);
}

TEST_F(FolderListFixture, ARemovalRecomputesItsKindsStorageAndRescansTheUnitEvenOutsideTheStandardFolders)
{
    struct Case
    {
        const char* path;
        std::vector<Hardware::ContentKind> recomputed;
        int assertions;
    };
    // The top folder decides the kinds: fsp stands for samples and fwt for wavetables. A path
    // under neither recomputes both, in this order, and logs one failed assertion.
    const Case cases[] = {
        {"fsp/User/Kick.wav", {Hardware::ContentKind::Sample}, 0},
        {"fwt/User/Glass.wav", {Hardware::ContentKind::Wavetable}, 0},
        {"odd/Kick.wav", {Hardware::ContentKind::Sample, Hardware::ContentKind::Wavetable}, 1},
    };
    std::vector<std::string> started;
    std::mutex startedMutex;
    // Declared after the vector and the mutex its slot uses, so the connection is cut before they
    // are destroyed.
    boost::signals2::scoped_connection naming =
        queue->CommandStarted.connect([&](std::string_view name, uint64_t) {
            const std::lock_guard<std::mutex> lock(startedMutex);
            started.emplace_back(name);
        });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // Both records belong to the fixture and would otherwise carry over: the second case would
        // see Sample as well as Wavetable, and a scan count already at 1 would end the wait too
        // early.
        recomputed.clear();
        scans = 0;
        Testing::LogCapture log({"comm"});
        list->Remove(RemotePath(std::filesystem::path(c.path)), nullptr);
        ASSERT_TRUE(DispatchUntil([&] { return scans == 1; }));
        EXPECT_EQ(recomputed, c.recomputed);
        EXPECT_EQ(log.Count("assert fail  => !!standard_folder"), c.assertions);
        // The command is named after the item.
        const std::lock_guard<std::mutex> lock(startedMutex);
        // The names pile up over the cases, so the last entry is the one that belongs to this
        // removal, for example "Deleting Glass.wav" in the second case.
        ASSERT_FALSE(started.empty());
        EXPECT_EQ(started.back(), "Deleting " + std::filesystem::path(c.path).filename().string());
    }
}

// A row finds the GUI's "MessagePopup" when first asked and keeps it; its
// menu's download shows that popup.
class FolderItemPopupFixture : public BuilderTest::BuilderFixture
{
protected:
    // Puts the given markup inside an editor of 500 by 400. An empty string builds a GUI without a
    // popup.
    bool BuildWith(const std::string& popups)
    {
        return Build("<rootnode><components><smartcomponent title=\"editor\" w=\"500\" h=\"400\">" + popups +
                     "</smartcomponent></components></rootnode>");
    }
    FakeFilesystem filesystem;
    NoPresets bank;
    Hardware::CommandQueue queue;
    Hardware::PresetResourceIndex index{bank};
};

TEST_F(FolderItemPopupFixture, ARowLooksItsMessagePopupUpOnceAndShowsItForADownload)
{
    // The popup starts hidden, so its being visible later can be put down to the download.
    ASSERT_TRUE(BuildWith(R"(<message-popup title="MessagePopup" x="100" y="50" w="300" h="200" hide="1">
    <smartcomponent title="MessagePopup Title" x="10" y="5" w="280" h="30"/>
    <smartcomponent title="MessagePopup Message" x="10" y="65" w="280" h="40"/>
    <ibutton title="MessagePopup Buttons 1" x="10" y="160" w="80" h="30"/>
    <ibutton title="MessagePopup Buttons 2" x="110" y="160" w="80" h="30"/>
    <ibutton title="MessagePopup Buttons 3" x="210" y="160" w="80" h="30"/>
  </message-popup>)")) << builder->GetErrorText();
    auto* shown = dynamic_cast<Korvane::JuceKorvaneLib::MessagePopup*>(Comp("MessagePopup"));
    ASSERT_NE(shown, nullptr);
    FolderListHost host{filesystem, queue, index, {}, nullptr, {}, {}};
    QuirvelHardwareFolderList list("Samples HW List", std::move(host), RemotePath(std::filesystem::path("fsp/")),
                                   nullptr);
    const RemotePath file(std::filesystem::path("fsp/User/Kick.wav"));
    // Takes the list by reference and is declared after it, so the row is destroyed first.
    Item row("Samples HW List_Listener_0", list, file, &builder->GetShared());
    IContentPopup* popup = row.GetMessagePopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(row.GetMessagePopup(), popup);
    // The popup is checked right after this call without any dispatching, so it has to be shown,
    // with its texts set, before the call returns.
    list.GetFromHardware(file, popup);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->mTitle->GetText(), "Downloading...");
    EXPECT_EQ(shown->mMessage->GetText(), "Downloading 'Kick.wav', please wait ...");
}

TEST_F(FolderItemPopupFixture, ARowOfAGuiWithoutMessagePopupHasNone)
{
    ASSERT_TRUE(BuildWith("")) << builder->GetErrorText();
    FolderListHost host{filesystem, queue, index, {}, nullptr, {}, {}};
    QuirvelHardwareFolderList list("Samples HW List", std::move(host), RemotePath(std::filesystem::path("fsp/")),
                                   nullptr);
    Item row("Samples HW List_Listener_0", list, RemotePath(std::filesystem::path("fsp/User/Kick.wav")),
             &builder->GetShared());
    EXPECT_EQ(row.GetMessagePopup(), nullptr);
    // Asked twice because the result of a lookup is kept: a failed one must give null again the
    // second time.
    EXPECT_EQ(row.GetMessagePopup(), nullptr);
}

} // namespace
} // namespace HardwareFolderListTest
