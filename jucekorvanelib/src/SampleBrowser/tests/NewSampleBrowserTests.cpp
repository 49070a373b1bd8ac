// The second sample browser, its lists and the folder explorer, built by the
// real builder over a sample root in a temporary folder: parameter roles,
// the cue parameter, explorer mode with the linked folders, the tree of the
// explorer, and the stand-ins they replace.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "BuilderTestSupport.h"
#include "SampleBrowserTestSupport.h"
#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/DeclarativeUI/Signals.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"
#include "jucekorvanelib/SampleBrowser/NewSampleBrowser.h"
#include "jucekorvanelib/SampleBrowser/NewSampleLists.h"
#include "jucekorvanelib/SampleBrowser/SampleBankFiles.h"
#include "jucekorvanelib/SampleBrowser/SampleBrowserRegistration.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"

namespace SampleBrowserTest::Second {
namespace {

namespace fs = std::filesystem;
using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;
using Strings = std::vector<std::string>;

constexpr int kSelector = 9, kPath10 = 10, kPath11 = 11, kPath12 = 12, kCue = 13;

std::string Zoomed(const std::string& name, const std::string& element, const std::string& extra, int x)
{
    return "<zoomablecomponent title=\"" + name + "_zoom\" x=\"" + std::to_string(x) +
           "\" y=\"40\" w=\"200\" h=\"300\" attached_comp=\"" + name + "\" zooming=\"0\"><" + element + " title=\"" +
           name + "\" x=\"0\" y=\"0\" w=\"200\" h=\"300\" " + extra + "/></zoomablecomponent>";
}

// The texts of a list's rows, top to bottom.
Strings RowTexts(const NewSampleBrowserList& list)
{
    Strings rows;
    for (const NewSampleBrowserItem* row : list.GetRows())
        rows.push_back(row->GetText());
    return rows;
}

class NewSampleBrowserTest : public BuilderTest::BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        mRoot = std::make_unique<TempRoot>();
        const fs::path r = mRoot->Path();
        WriteWav(r / "Factory" / "Pads" / "a.wav");
        WriteWav(r / "Factory" / "Pads" / "b.wav");
        WriteWav(r / "Factory" / "Kicks" / "k.wav");
        WriteWav(r / "User" / "Zed" / "z.wav");
        manager = std::make_unique<RootOnlyManager>(mRoot->Str());
    }
    void TearDown() override
    {
        BuilderFixture::TearDown();
        manager.reset();
        mRoot.reset();
    }
    bool Make(const std::string& listElement = "newsamplelist", const std::string& listAttributes = {},
              bool withCue = true, int selectorValues = 3, int plainDataPath = -1)
    {
        RegisterSampleBrowserElements(builder->GetElementRegistry());
        builder->GetShared().mSamplesManager = manager.get();
        std::vector<std::string> items;
        for (int i = 0; i < selectorValues; ++i)
            items.push_back("Slot " + std::to_string(i + 1));
        builder->AddParam(kSelector, "slot", items, 0.0f);
        for (int id : {kPath10, kPath11, kPath12, kCue})
        {
            builder->AddParam(id, "path " + std::to_string(id), {}, 0.0f);
            builder->params[id].dataSize = 512;
            builder->params[id].samplePath = id != plainDataPath;
        }
        const std::string gui =
            std::string("<rootnode><components>") + kPopup +
            "<newsamplebrowser title=\"nb\" x=\"0\" y=\"0\" w=\"800\" h=\"400\" default-bank=\"Pads\""
            " default-sample=\"None\" default-user-bank=\"Mine\">"
            "<multiple_params param=\"path 12\" title=\"sample-path-3\"/>"
            "<multiple_params param=\"slot\" title=\"current-sample\"/>"
            "<multiple_params param=\"path 10\" title=\"sample-path-1\"/>"
            "<multiple_params param=\"path 11\" title=\"sample-path-2\"/>" +
            std::string(withCue ? "<multiple_params param=\"path 13\" title=\"cue-sample-path\"/>" : "") +
            Zoomed("nb_FactoryBankList", "newsamplebanklist", "", 0) +
            Zoomed("nb_UserBankList", "newsamplebanklist", "", 200) +
            Zoomed("nb_SampleList", listElement, listAttributes, 400) +
            "<smartcomponent title=\"nb_Close\" x=\"560\" y=\"0\" w=\"20\" h=\"20\"/>"
            "<smartcomponent title=\"nb_ImportFolder\" x=\"500\" y=\"0\" w=\"20\" h=\"20\"/>"
            "<smartcomponent title=\"nb_ImportSample\" x=\"530\" y=\"0\" w=\"20\" h=\"20\"/>"
            "</newsamplebrowser></components></rootnode>";
        if (!Build(gui))
            return false;
        browser = dynamic_cast<NewSampleBrowser*>(Comp("nb"));
        if (browser == nullptr)
            return false;
        SignalSlotEntry entry;
        if (!browser->GetSignal("RemovedFolder", entry))
            return false;
        boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.mValue)
            ->connect([this](const std::string& text) { removed.push_back(text); });
        return true;
    }
    void Call(const std::string& slot, const std::string& text)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(browser->GetSlot(slot, entry)) << slot;
        boost::any_cast<std::function<void(const std::string&)>>(entry.mValue)(text);
    }
    void Call(const std::string& slot, int value)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(browser->GetSlot(slot, entry)) << slot;
        boost::any_cast<std::function<void(int)>>(entry.mValue)(value);
    }
    std::string PathOf(int id) const
    {
        const std::string& bytes = builder->params.at(id).bytes;
        return bytes.substr(0, bytes.find('\0'));
    }
    void Echo(int id) { browser->UpdateViewFromModel(id); }
    Strings Rows(const NewSampleBrowserList& list) const
    {
        Strings rows;
        for (const NewSampleBrowserItem* row : list.GetRows())
            rows.push_back(row->GetText());
        return rows;
    }
    std::string Sample(const std::string& relative) const { return (mRoot->Path() / relative).generic_string(); }
    void SetPathsTo(const std::string& text)
    {
        for (int id : {kPath10, kPath11, kPath12, kCue})
        {
            builder->params[id].bytes = text;
            builder->params[id].bytes.resize(512, '\0');
        }
    }

    std::unique_ptr<TempRoot> mRoot;
    std::unique_ptr<RootOnlyManager> manager;
    NewSampleBrowser* browser = nullptr;
    Strings removed;
};

TEST_F(NewSampleBrowserTest, TheElementsBuildTheRealWidgetsAndRolesOrderTheSlots)
{
    BuilderTest::LogCapture log;
    ASSERT_TRUE(Make()) << Error();
    for (const std::string& line : log.lines)
        EXPECT_EQ(line.find("a plain component stands in"), std::string::npos) << line;
    EXPECT_NE(dynamic_cast<NewSampleBankList*>(Comp("nb_FactoryBankList")), nullptr);
    EXPECT_NE(dynamic_cast<NewSampleList*>(Comp("nb_SampleList")), nullptr);
    // Entries listed as 12, 10, 11 give the slots 10, 11, 12.
    EXPECT_EQ(browser->GetRoles().samplePaths, (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(browser->GetRoles().currentSample, kSelector);
    EXPECT_EQ(browser->GetRoles().cue, kCue);

    browser->Show();
    // Factory banks, then the default user bank (created) before the others.
    EXPECT_EQ(Rows(*browser->GetCurrentBankList()), (Strings{"Kicks", "Pads", "Mine", "Zed"}));
    EXPECT_TRUE(fs::is_directory(mRoot->Path() / "User" / "Mine"));
    EXPECT_EQ(Rows(*browser->GetSampleList()), (Strings{"None", "a", "b"}));
    builder->params[kSelector].value = 0.5f; // slot 1
    browser->GetSampleList()->ActivateAt(2, true);
    EXPECT_EQ(PathOf(kPath11), Sample("Factory/Pads/b.wav"));
    EXPECT_EQ(PathOf(kPath10), "");
}

TEST_F(NewSampleBrowserTest, ASelectorOfOneValueTooManyFailsTheBuild)
{
    EXPECT_FALSE(Make("newsamplelist", {}, true, 4));
    EXPECT_NE(Error().find("SampleBrowser : Invalid correspondance between current slot discrete values and nb of samples."),
              std::string::npos)
        << Error();
}

// Every sample-path parameter must be an audio sample path, not merely a
// data parameter: the first one that is not (in id order) fails the build.
TEST_F(NewSampleBrowserTest, ASamplePathThatIsNoAudioSamplePathFailsTheBuild)
{
    EXPECT_FALSE(Make("newsamplelist", {}, true, 3, kPath11));
    EXPECT_NE(Error().find("SampleBrowser : Param 'path 11' must be an audio sample path."), std::string::npos)
        << Error();
}

TEST_F(NewSampleBrowserTest, CueListsCueOnClickAndLoadOnReturn)
{
    ASSERT_TRUE(Make("newsamplelist", "use-cue-item=\"1\"")) << Error();
    browser->Show();
    NewSampleList* list = browser->GetSampleList();
    list->onSmartComponentClicked(list->GetRows()[1]);
    EXPECT_EQ(PathOf(kCue), Sample("Factory/Pads/a.wav"));
    EXPECT_EQ(PathOf(kPath10), "");
    Echo(kCue);
    EXPECT_EQ(browser->GetCueSample(), Sample("Factory/Pads/a.wav"));
    EXPECT_EQ(list->GetCueIndex(), 1);
    EXPECT_TRUE(browser->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_EQ(PathOf(kPath10), Sample("Factory/Pads/a.wav"));

    // 256 bytes are written, 257 refused with the popup.
    const std::string fits = "/" + std::string(251, 'q') + ".wav";
    browser->CueSample(fits, 0);
    EXPECT_EQ(PathOf(kCue), fits);
    browser->LoadSample(fits + "x", false, 0);
    EXPECT_EQ(PathOf(kPath10), Sample("Factory/Pads/a.wav"));
    EXPECT_EQ(Comp("MessagePopup Message")->GetText(), "Failed to load sample: Sample path is too long.");
}

// In a list without cue items Up and Down step from the row they reached
// last and load it; Return loads the selected sample, and nothing when no
// row is selected.
TEST_F(NewSampleBrowserTest, ArrowsStepThroughAPlainListAndReturnLoadsTheSelectedSample)
{
    ASSERT_TRUE(Make("newsamplelist", {}, false)) << Error();
    browser->Show();
    NewSampleList* list = browser->GetSampleList();
    ASSERT_EQ(Rows(*list), (Strings{"None", "a", "b"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(list->keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_EQ(PathOf(kPath10), Sample("Factory/Pads/b.wav"));
    EXPECT_TRUE(list->keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_EQ(PathOf(kPath10), Sample("Factory/Pads/a.wav"));
    EXPECT_EQ(list->GetCueIndex(), 1);

    list->SelectByName(Sample("Factory/Pads/b.wav"), false);
    ASSERT_EQ(list->GetSelectedName(), Sample("Factory/Pads/b.wav"));
    EXPECT_TRUE(list->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_EQ(PathOf(kPath10), Sample("Factory/Pads/b.wav"));

    SetPathsTo("");
    list->ClearSelection();
    EXPECT_TRUE(list->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_EQ(PathOf(kPath10), "");
}

// The rows take the list's look: its text colour and font size, and the
// selected colours of the element, changed later by the list's slots; the
// line under the last row shows when that row is the selected one.
TEST_F(NewSampleBrowserTest, RowsTakeTheListsLookAndTheSelectedColours)
{
    ASSERT_TRUE(Make("newsamplelist", "text-color=\"FF808080\" text-color-selected=\"FF00FF00\" "
                                      "border-color-selected=\"FFFF0000\" bg-color-selected=\"FF0000FF\" "
                                      "fontsize=\"20\" border=\"true\" border-thickness=\"2\""))
        << Error();
    browser->Show();
    NewSampleList* list = browser->GetSampleList();
    ASSERT_EQ(Rows(*list), (Strings{"None", "a", "b"}));
    auto look = [&](std::size_t i) {
        const NewSampleBrowserItem& row = *list->GetRows()[i];
        return std::vector<uint32_t>{row.GetTextDrawable().GetTextColour().getARGB(),
                                     row.GetBorder().GetColour().getARGB(),
                                     row.GetBackground().GetColour().getARGB()};
    };
    const uint32_t none = ItemStyle::kNone;
    EXPECT_FLOAT_EQ(list->GetRows()[1]->GetTextDrawable().GetScaledFontSize(), 20.0f * list->GetScaleFactor());
    ASSERT_NE(list->GetRows()[1]->GetLogo(), nullptr);
    EXPECT_EQ(list->GetRows()[1]->GetLogo()->GetTextDrawable().GetTextColour().getARGB(), 0xFF808080u);

    list->SelectByName(Sample("Factory/Pads/a.wav"), false);
    EXPECT_EQ(look(1), (std::vector<uint32_t>{0xFF00FF00u, 0xFFFF0000u, 0xFF0000FFu}));
    EXPECT_EQ(look(2)[0], 0xFF808080u);
    EXPECT_EQ(look(2)[2], none);
    // A new layout keeps the selected row's look.
    list->setSize(list->getWidth() + 10, list->getHeight());
    list->UpdateChildrenBounds();
    EXPECT_EQ(look(1), (std::vector<uint32_t>{0xFF00FF00u, 0xFFFF0000u, 0xFF0000FFu}));

    SignalSlotEntry entry;
    ASSERT_TRUE(list->GetSlot("SetBgColorSelected", entry));
    boost::any_cast<std::function<void(const std::string&)>>(entry.mValue)("FF112233");
    list->SelectByName(Sample("Factory/Pads/b.wav"), false);
    EXPECT_EQ(look(2)[2], 0xFF112233u);
    EXPECT_EQ(look(1)[0], 0xFF808080u);
    EXPECT_EQ(look(1)[2], none);

    // The line under the last row: the selected text colour while the last
    // row is selected, the faint text colour otherwise.
    const juce::Rectangle<int> last = list->GetRows().back()->getBounds();
    auto lineUnderLast = [&] {
        const juce::Image image = list->createComponentSnapshot(list->getLocalBounds(), false);
        return image.getPixelAt(last.getCentreX(), last.getBottom());
    };
    EXPECT_EQ(lineUnderLast().getARGB(), 0xFF00FF00u);
    list->SelectByName(Sample("Factory/Pads/a.wav"), false);
    EXPECT_NEAR(lineUnderLast().getAlpha(), 26, 3);
    list->ClearSelection();
    EXPECT_EQ(look(1)[0], 0xFF808080u);
    EXPECT_EQ(look(1)[2], none);
}

// Selected, a sample list scrolls its viewport towards its selected row.
TEST_F(NewSampleBrowserTest, ASelectedListScrollsTowardsItsSelectedRow)
{
    for (int i = 10; i < 30; ++i)
        WriteWav(mRoot->Path() / "Factory" / "Pads" / ("p" + std::to_string(i) + ".wav"));
    ASSERT_TRUE(Make()) << Error();
    browser->Show();
    NewSampleList* list = browser->GetSampleList();
    auto* zoom = dynamic_cast<ZoomableComponent*>(Comp("nb_SampleList_zoom"));
    ASSERT_NE(zoom, nullptr);
    juce::Viewport& view = zoom->GetViewport();
    const int rows = static_cast<int>(list->GetRows().size());
    ASSERT_GE(rows, 22);
    ASSERT_GT(list->getHeight(), view.getViewHeight());
    view.setViewPosition(0, 0);
    // Selected without being brought into view.
    list->SetIndex(rows - 1, true);
    list->SetSelected(true);
    const juce::Rectangle<int> last = list->GetRows().back()->getBounds();
    EXPECT_GT(view.getViewPositionY(), 0);
    EXPECT_GE(last.getY(), view.getViewPositionY());
    EXPECT_LE(last.getBottom(), view.getViewPositionY() + view.getViewHeight());
    EXPECT_TRUE(list->GetSelectedState());
}

// In a cue list the border marks the cued row and the selection keeps the
// borders as they are.
TEST_F(NewSampleBrowserTest, InACueListTheBorderMarksTheCuedRow)
{
    ASSERT_TRUE(Make("newsamplelist", "use-cue-item=\"1\" border-color-selected=\"FFFF0000\" "
                                      "bg-color-selected=\"FF0000FF\""))
        << Error();
    browser->Show();
    NewSampleList* list = browser->GetSampleList();
    auto border = [&](std::size_t i) { return list->GetRows()[i]->GetBorder().GetColour().getARGB(); };
    list->SelectByName(Sample("Factory/Pads/b.wav"), true);
    EXPECT_EQ(border(2), 0xFFFF0000u);
    EXPECT_NE(border(1), 0xFFFF0000u);
    list->SelectByName(Sample("Factory/Pads/a.wav"), false);
    EXPECT_EQ(list->GetRows()[1]->GetBackground().GetColour().getARGB(), 0xFF0000FFu);
    EXPECT_NE(border(1), 0xFFFF0000u);
    EXPECT_EQ(border(2), 0xFFFF0000u);
}

TEST_F(NewSampleBrowserTest, WithoutACueParameterNothingIsCued)
{
    ASSERT_TRUE(Make("newsamplelist", "use-cue-item=\"1\"", false)) << Error();
    browser->Show();
    SetPathsTo("before");
    LogCapture log({"sample"});
    NewSampleList* list = browser->GetSampleList();
    list->onSmartComponentClicked(list->GetRows()[1]);
    for (int id : {kSelector, kPath10, kPath11, kPath12, kCue})
        EXPECT_EQ(PathOf(id), id == kSelector ? "" : "before") << id;
    EXPECT_EQ(builder->params[kSelector].value, 0.0f);
    EXPECT_EQ(log.Count("no cue parameter"), 1);
}

// A preset manager in the sound-design mode with its full rights.
class SoundDesignManager : public BasicPresetManager
{
public:
    bool IsSoundDesignMode() override { return true; }
};

// The sound-design rights reach the factory banks: their rows can be
// removed, an import stays in the shown factory bank and a factory sample
// can be deleted. Without them neither happens.
TEST_F(NewSampleBrowserTest, SoundDesignRightsReachTheFactoryBanks)
{
    for (const bool rights : {false, true})
    {
        SCOPED_TRACE(rights ? "with the rights" : "without the rights");
        NewBuilder();
        SoundDesignManager designer;
        BasicPresetManager plain;
        builder->GetShared().mPresetManager = rights ? &designer : static_cast<IPresetManager*>(&plain);
        ASSERT_TRUE(Make()) << Error();
        browser->Show();
        ASSERT_EQ(browser->GetShownRoot(), "Factory");
        ASSERT_EQ(browser->GetShownBank(), "Pads");
        ASSERT_FALSE(browser->GetSampleList()->GetRows().empty());
        // The rights give every factory row its glyph, the default row's
        // included; that one has no container and deletes nothing.
        for (const NewSampleBrowserItem* row : browser->GetSampleList()->GetRows())
            EXPECT_EQ(row->GetRemoveButton() != nullptr, rights) << row->GetText();
        for (const NewSampleBrowserItem* row : browser->GetCurrentBankList()->GetRows())
            EXPECT_EQ(row->GetRemoveButton() != nullptr, !row->IsFactory() || rights) << row->GetText();

        const std::string c = WriteWav(mRoot->Path() / "outside" / "c.wav").string();
        Call("AddSample", c);
        EXPECT_EQ(browser->GetShownRoot(), rights ? "Factory" : "User");
        EXPECT_EQ(fs::exists(mRoot->Path() / "Factory" / "Pads" / "c.wav"), rights);
        EXPECT_EQ(fs::exists(mRoot->Path() / "User" / "Mine" / "c.wav"), !rights);

        browser->DeleteSample(Sample("Factory/Pads/a.wav"));
        EXPECT_EQ(fs::exists(mRoot->Path() / "Factory" / "Pads" / "a.wav"), !rights);
        EXPECT_TRUE(::SampleBrowserTest::DeliverPostedMessages());
        builder->GetShared().mPresetManager = nullptr;
        WriteWav(mRoot->Path() / "Factory" / "Pads" / "a.wav");
        fs::remove(mRoot->Path() / "Factory" / "Pads" / "c.wav");
        fs::remove(mRoot->Path() / "User" / "Mine" / "c.wav");
    }
}

// Every user bank, the default one too, can be deleted from its row; a
// deleted bank is named as a folder. Default rows carry their icons.
TEST_F(NewSampleBrowserTest, UserBanksAreDeletedFromTheirRowsAndNamedAsFolders)
{
    ASSERT_TRUE(Make()) << Error();
    browser->Show();
    NewSampleBankList* banks = browser->GetCurrentBankList();
    ASSERT_NE(banks, nullptr);
    NewSampleBrowserItem* mine = nullptr;
    for (NewSampleBrowserItem* row : banks->GetRows())
        if (row->GetName() == "Mine")
            mine = row;
    ASSERT_NE(mine, nullptr);
    ASSERT_TRUE(mine->IsDefault());
    ASSERT_NE(mine->GetLogo(), nullptr);
    EXPECT_EQ(mine->GetLogo()->GetText(), "\xee\xaa\x82");
    const NewSampleBrowserItem* none = browser->GetSampleList()->GetRows().at(0);
    ASSERT_TRUE(none->IsDefault());
    ASSERT_NE(none->GetLogo(), nullptr);
    EXPECT_EQ(none->GetLogo()->GetText(), "\xee\xa8\x96");

    ASSERT_NE(mine->GetRemoveButton(), nullptr);
    mine->onSmartComponentClicked(mine->GetRemoveButton());
    EXPECT_TRUE(Comp("MessagePopup")->isVisible());
    EXPECT_EQ(Comp("MessagePopup Message")->GetText().rfind("Are you sure you want to delete bank Mine?", 0), 0u)
        << Comp("MessagePopup Message")->GetText();

    browser->DeleteBank("Zed");
    EXPECT_FALSE(fs::exists(mRoot->Path() / "User" / "Zed"));
    EXPECT_EQ(removed, (Strings{(mRoot->Path() / "User" / "Zed").string() + "/"}));
    EXPECT_TRUE(::SampleBrowserTest::DeliverPostedMessages());
}

// The explorer's rows offer their remove glyph only with the sound-design
// rights.
TEST_F(NewSampleBrowserTest, ExplorerRowsAreRemovableOnlyWithTheRights)
{
    const fs::path linked = mRoot->Path() / "elsewhere" / "Loops";
    WriteWav(linked / "l1.wav");
    WriteWav(linked / "Sub" / "s1.wav");
    for (const bool rights : {false, true})
    {
        SCOPED_TRACE(rights ? "with the rights" : "without the rights");
        NewBuilder();
        SoundDesignManager designer;
        BasicPresetManager plain;
        builder->GetShared().mPresetManager = rights ? &designer : static_cast<IPresetManager*>(&plain);
        ASSERT_TRUE(Make("samplefolderexplorer")) << Error();
        Call("ViewFactoryBankList", 0);
        ASSERT_TRUE(browser->IsExplorerMode());
        Call("AddFolder", linked.string());
        ASSERT_EQ(Rows(*browser->GetSampleList()), (Strings{"Sub", "l1"}));
        for (const NewSampleBrowserItem* row : browser->GetSampleList()->GetRows())
            EXPECT_EQ(row->GetRemoveButton() != nullptr, rights) << row->GetText();
        builder->GetShared().mPresetManager = nullptr;
    }
}

TEST_F(NewSampleBrowserTest, ExplorerModeLinksFoldersOnceAndUnlinksThem)
{
    ASSERT_TRUE(Make("samplefolderexplorer")) << Error();
    const fs::path linked = mRoot->Path() / "elsewhere" / "Loops";
    WriteWav(linked / "l1.wav");
    WriteWav(linked / "Sub" / "s1.wav");
    Call("ViewFactoryBankList", 0);
    ASSERT_TRUE(browser->IsExplorerMode());
    Call("AddFolder", linked.string());
    Call("AddFolder", linked.string());
    SampleBankFiles::LinkedFolders file(mRoot->Str());
    EXPECT_EQ(file.Read(), Strings{linked.string()});
    ASSERT_EQ(browser->GetCurrentBankList()->GetRows().size(), 1u);
    const NewSampleBrowserItem* link = browser->GetCurrentBankList()->GetRows()[0];
    ASSERT_NE(link->GetLogo(), nullptr);
    EXPECT_EQ(link->GetLogo()->GetText(), browser->GetCurrentBankList()->mStyle.folderIcon);
    EXPECT_EQ(Rows(*browser->GetSampleList()), (Strings{"Sub", "l1"}));

    // A sample of a linked folder: the loaded location is the folder itself.
    browser->GetSampleList()->ActivateAt(1, true);
    EXPECT_EQ(PathOf(kPath10), (linked / "l1.wav").generic_string());
    Echo(kPath10);
    EXPECT_EQ(browser->GetLoadedBank(), linked.generic_string());

    browser->DeleteBank("/not/linked");
    EXPECT_TRUE(removed.empty());
    browser->DeleteBank(linked.string());
    EXPECT_EQ(removed, Strings{linked.string()});
    EXPECT_TRUE(file.Read().empty());
    EXPECT_TRUE(fs::exists(linked / "l1.wav")) << "unlinking deletes nothing";
}

TEST_F(NewSampleBrowserTest, TheExplorerTreeOpensClosesAndReopens)
{
    ASSERT_TRUE(Make("samplefolderexplorer")) << Error();
    const fs::path top = mRoot->Path() / "tree";
    fs::create_directories(top / "b");
    WriteWav(top / "Alpha" / "Sub" / "deep.wav");
    WriteWav(top / "Alpha" / "a1.wav");
    WriteWav(top / "z.wav");
    WriteWav(top / "B.wav");
    auto* explorer = dynamic_cast<SampleFolderExplorer*>(browser->GetSampleList());
    ASSERT_NE(explorer, nullptr);
    explorer->SetExplorerMode(true);
    explorer->SetFolder(top.string(), true, false, false);
    EXPECT_EQ(Rows(*explorer), (Strings{"Alpha", "b", "B", "z"}));

    explorer->ActivateItem(explorer->GetRows()[0], false); // open Alpha
    EXPECT_EQ(Rows(*explorer), (Strings{"Alpha", "Sub", "a1", "b", "B", "z"}));
    explorer->ActivateItem(explorer->GetRows()[1], false); // open Sub
    EXPECT_EQ(Rows(*explorer), (Strings{"Alpha", "Sub", "deep", "a1", "b", "B", "z"}));
    EXPECT_EQ(explorer->GetRows()[2]->GetFolderDepth(), 2u);
    EXPECT_EQ(explorer->GetExpandedPath(), (Strings{"Alpha", "Sub"}));

    explorer->SetFolder(top.string(), true, false, false); // rebuilt: the chain reopens
    EXPECT_EQ(Rows(*explorer), (Strings{"Alpha", "Sub", "deep", "a1", "b", "B", "z"}));

    explorer->ActivateItem(explorer->GetRows()[0], false); // close Alpha: all below it goes
    EXPECT_EQ(Rows(*explorer), (Strings{"Alpha", "b", "B", "z"}));
    EXPECT_EQ(explorer->GetExpandedPath(), Strings{});

    // A one-character folder name ends the remembered chain at its level.
    WriteWav(top / "Alpha" / "S" / "x.wav");
    explorer->SetFolder(top.string(), true, false, false);
    explorer->ActivateItem(explorer->GetRows()[0], false);
    EXPECT_EQ(Rows(*explorer), (Strings{"Alpha", "S", "Sub", "a1", "b", "B", "z"}));
    explorer->ActivateItem(explorer->GetRows()[1], false); // open S
    EXPECT_EQ(explorer->GetExpandedPath(), Strings{"Alpha"});
    explorer->SetFolder(top.string(), true, false, false);
    EXPECT_EQ(Rows(*explorer), (Strings{"Alpha", "S", "Sub", "a1", "b", "B", "z"}));
    explorer->ActivateItem(explorer->GetRows()[0], false); // close Alpha

    // Keys: Down cues the next file row, Left at depth 0 gives the focus back.
    explorer->ActivateItem(explorer->GetRows()[2], false);
    EXPECT_EQ(PathOf(kPath10), (top / "B.wav").generic_string());
    explorer->mStyle.selectedBorderColour = 0xFFFF0000u;
    explorer->mStyle.borderColour = 0xFF101010u;
    explorer->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(explorer->GetHighlightedIndex(), 3);
    EXPECT_EQ(PathOf(kCue), (top / "z.wav").generic_string());
    // The highlighted row takes the selected border, the one it left the normal one.
    EXPECT_EQ(explorer->GetRows()[3]->GetBorder().GetColour().getARGB(), 0xFFFF0000u);
    EXPECT_EQ(explorer->GetRows()[2]->GetBorder().GetColour().getARGB(), 0xFF101010u);
}

// The lists on their own: layout figures, ignored banks, key wraps and the
// confirmation texts.
TEST(NewSampleListsTest, LayoutFiguresIgnoredBanksKeysAndTexts)
{
    BuilderTest::EnsureToolkit();
    TempRoot root;
    for (const char* bank : {"b", "A", "a", "Skip"})
        fs::create_directories(root.Path() / "Factory" / bank);
    WriteWav(root.Path() / "Factory" / "A" / "Kick.WAV");
    WriteWav(root.Path() / "Factory" / "A" / "snare.wav");
    WriteWav(root.Path() / "Factory" / "A" / "tom.wav");
    WriteWav(root.Path() / "Factory" / "A" / "hat.aif");
    WriteText(root.Path() / "Factory" / "A" / "notes.txt", "x");

    NewSampleBankList banks("banks");
    banks.mIgnoredBanks = {"Skip"};
    banks.SetDefaultUserBank("Mine");
    banks.setSize(400, 100);
    banks.SetFolder(root.Str(), true, true, false);
    Strings names;
    for (const NewSampleBrowserItem* row : banks.GetRows())
        names.push_back(row->GetText());
    EXPECT_EQ(names, (Strings{"A", "a", "b", "Mine"}));
    // Automatic rows: 68 high (0.17 of 400), a gap of 13, a right margin of 33.
    EXPECT_EQ(banks.GetRows()[1]->getBounds(), juce::Rectangle<int>(0, 81, 367, 68));
    EXPECT_EQ(banks.getHeight(), 5 * 81);
    EXPECT_EQ(banks.GetDeleteConfirmationText("Drums"),
              "Are you sure you want to delete bank Drums? All presets using samples coming from this bank will be "
              "affected.\nIf any samples of this bank were used in the current preset, they will be removed from "
              "their slots.");

    NewSampleList samples("samples");
    samples.mStyle.itemHeight = 30.0f;
    samples.mStyle.itemMarginY = 5.0f;
    samples.setSize(200, 100);
    samples.SetFolder((root.Path() / "Factory" / "A").string(), true, true, false);
    names.clear();
    for (const NewSampleBrowserItem* row : samples.GetRows())
        names.push_back(row->GetText());
    EXPECT_EQ(names, (Strings{"Kick", "snare", "tom"}));
    EXPECT_EQ(samples.getHeight(), 4 * 35);
    EXPECT_EQ(samples.GetDeleteConfirmationText((root.Path() / "Kick 1.wav").generic_string()),
              "Are you sure you want to delete sample Kick 1? This will affect all presets using this sample.\nIf "
              "this sample was used in the current preset, it will be removed as well.");

    // Up at the first row stays, Down at the last wraps, none goes to the
    // first: the keys move the cue index.
    struct Case
    {
        int64_t from;
        int key;
        int64_t to;
    };
    const Case cases[] = {
        {-1, juce::KeyPress::downKey, 0}, {-1, juce::KeyPress::upKey, 0}, {2, juce::KeyPress::downKey, 0},
        {0, juce::KeyPress::upKey, 0},    {1, juce::KeyPress::downKey, 2},
    };
    for (const Case& c : cases)
    {
        samples.SetIndex(c.from, false);
        EXPECT_TRUE(samples.keyPressed(juce::KeyPress(c.key)));
        EXPECT_EQ(samples.GetIndex(false), c.to) << c.from << " " << c.key;
    }
}

// Rows take the list's own colour setting as theirs; the selected row takes
// the selected background instead, in a bank list as in a sample list.
TEST(NewSampleListsTest, RowsTakeTheListsColourAndTheSelectedBackground)
{
    BuilderTest::EnsureToolkit();
    TempRoot root;
    fs::create_directories(root.Path() / "Factory" / "A");
    fs::create_directories(root.Path() / "Factory" / "B");
    WriteWav(root.Path() / "Factory" / "A" / "kick.wav");
    WriteWav(root.Path() / "Factory" / "A" / "snare.wav");
    constexpr uint32_t own = 0xFF304050u, selected = 0xFF0000FFu;
    const auto check = [&](NewSampleBrowserList& list, const std::string& folder, const std::string& first) {
        SCOPED_TRACE(list.GetName());
        list.SetDrawableColour(own);
        list.UpdateAfterChildrenLoading();
        list.mStyle.selectedBackgroundColour = selected;
        list.setSize(200, 100);
        list.SetFolder(folder, true, true, false);
        ASSERT_GE(list.GetRows().size(), 2u);
        for (const NewSampleBrowserItem* row : list.GetRows())
            EXPECT_EQ(row->GetDrawableColour(), own) << row->GetText();
        list.SelectByName(first, false);
        EXPECT_EQ(list.GetRows()[0]->GetDrawableColour(), selected);
        EXPECT_EQ(list.GetRows()[1]->GetDrawableColour(), own);
        list.ClearSelection();
        EXPECT_EQ(list.GetRows()[0]->GetDrawableColour(), own);
    };
    NewSampleBankList banks("banks");
    check(banks, root.Str(), "A");
    NewSampleList samples("samples");
    samples.mStyle.itemHeight = 30.0f;
    check(samples, (root.Path() / "Factory" / "A").string(),
          (root.Path() / "Factory" / "A" / "kick.wav").generic_string());
}

// The folder explorer's rows of a user bank (no explorer icons, not
// factory) can be removed; a factory bank's rows and the linked folders'
// rows (explorer icons) cannot, without the sound-design rights.
TEST(NewSampleListsTest, ExplorerRowsOfAUserBankHaveTheirRemoveButton)
{
    BuilderTest::EnsureToolkit();
    TempRoot root;
    WriteWav(root.Path() / "Bank" / "a.wav");
    fs::create_directories(root.Path() / "Bank" / "Sub");
    struct Case
    {
        bool explorerMode;
        bool factory;
        bool removable;
    };
    const Case cases[] = {{false, false, true}, {false, true, false}, {true, false, false}};
    for (const Case& c : cases)
    {
        SampleFolderExplorer explorer("explorer");
        explorer.mStyle.itemHeight = 30.0f;
        explorer.SetExplorerMode(c.explorerMode);
        explorer.setSize(200, 100);
        explorer.SetFolder((root.Path() / "Bank").string(), true, c.factory, false);
        ASSERT_EQ(RowTexts(explorer), (Strings{"Sub", "a"}));
        for (const NewSampleBrowserItem* row : explorer.GetRows())
            EXPECT_EQ(row->GetRemoveButton() != nullptr, c.removable)
                << row->GetText() << " explorer " << c.explorerMode << " factory " << c.factory;
    }
}

// A user folder that cannot be listed is logged and gives no user row; the
// factory rows stay.
TEST(NewSampleListsTest, AUserFolderThatCannotBeListedGivesNoUserRow)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "a folder without read permission is read all the same by root";
    BuilderTest::EnsureToolkit();
    TempRoot root;
    fs::create_directories(root.Path() / "Factory" / "A");
    fs::create_directories(root.Path() / "User" / "Mine");
    fs::create_directories(root.Path() / "User" / "Other");
    fs::permissions(root.Path() / "User", fs::perms::owner_write | fs::perms::owner_exec);
    NewSampleBankList banks("banks");
    banks.SetDefaultUserBank("Mine");
    banks.setSize(400, 100);
    {
        LogCapture log({"sample"});
        banks.SetFolder(root.Str(), true, true, false);
        EXPECT_EQ(log.Count("Failed to create sample default user bank directory: "), 1);
    }
    fs::permissions(root.Path() / "User", fs::perms::owner_all);
    EXPECT_EQ(RowTexts(banks), (Strings{"A"}));
}

// A list without the editor's message popup fails the build with the text
// of a missing mandatory component.
TEST_F(NewSampleBrowserTest, AListWithoutTheMessagePopupFailsTheBuild)
{
    RegisterSampleBrowserElements(builder->GetElementRegistry());
    EXPECT_FALSE(Build("<rootnode><components>" + Zoomed("l", "newsamplelist", "", 0) + "</components></rootnode>"));
    EXPECT_NE(Error().find("Mandatory component MessagePopup not found"), std::string::npos) << Error();
    EXPECT_EQ(Error().find("[l]"), std::string::npos) << Error();
    EXPECT_EQ(Error().find("not found."), std::string::npos) << Error();
}

// A bank list remembers its selected row until the row goes; a row whose
// remove glyph is deleted by someone else forgets it.
TEST(NewSampleListsTest, TheBankListRemembersItsRowAndARowForgetsADeletedGlyph)
{
    BuilderTest::EnsureToolkit();
    TempRoot root;
    for (const char* bank : {"A", "B"})
        fs::create_directories(root.Path() / "Factory" / bank);
    fs::create_directories(root.Path() / "User" / "Own");
    NewSampleBankList banks("banks");
    banks.SetDefaultUserBank("Mine");
    banks.setSize(400, 100);
    banks.SetFolder(root.Str(), true, true, false);
    ASSERT_EQ(banks.GetRows().size(), 4u);
    NewSampleBrowserItem* b = banks.GetRows()[1];
    ASSERT_EQ(b->GetName(), "B");
    banks.SelectByName("B", false);
    EXPECT_EQ(banks.GetSelectedRow(), b);
    banks.SelectByName("Gone", false);
    EXPECT_EQ(banks.GetSelectedRow(), b);

    NewSampleBrowserItem* own = banks.GetRows()[3];
    ASSERT_EQ(own->GetName(), "Own");
    ASSERT_NE(own->GetRemoveButton(), nullptr);
    delete own->GetRemoveButton();
    EXPECT_EQ(own->GetRemoveButton(), nullptr);
    EXPECT_EQ(own->getNumChildComponents(), 1);  // the logo
    own->onSmartComponentClicked(nullptr);

    banks.SetFolder(root.Str(), true, true, false);
    EXPECT_EQ(banks.GetSelectedRow(), nullptr);
}

// The icons of the rows follow the element: shown or not, and which glyph.
TEST(NewSampleListsTest, RowIconsFollowTheListsIconAttributes)
{
    BuilderTest::EnsureToolkit();
    TempRoot root;
    WriteWav(root.Path() / "A" / "kick.wav");
    struct Case
    {
        bool displayIcon;
        std::string sampleIcon;
        bool logo;
        std::string shown;
    };
    const Case cases[] = {
        {true, {}, true, "\xee\xa8\x96"},
        {true, "S", true, "S"},
        {false, "S", false, {}},
    };
    for (const Case& c : cases)
    {
        NewSampleList samples("samples");
        samples.mStyle.itemHeight = 30.0f;
        samples.mStyle.displayIcon = c.displayIcon;
        if (!c.sampleIcon.empty())
            samples.mStyle.sampleIcon = c.sampleIcon;
        samples.setSize(200, 100);
        samples.SetFolder((root.Path() / "A").string(), true, false, false);
        ASSERT_EQ(samples.GetRows().size(), 1u);
        const DeclarativeUI::SmartComponent* logo = samples.GetRows()[0]->GetLogo();
        ASSERT_EQ(logo != nullptr, c.logo) << c.displayIcon << " " << c.sampleIcon;
        if (logo != nullptr)
        {
            EXPECT_EQ(logo->GetText(), c.shown);
        }
    }
}

// A row keeps its text clear of its icon and of its remove button, draws
// its glyphs at a share of its height, shows its remove button faint until
// the pointer is over it, and is marked hovered while the pointer is on it.
// An activation gives the list the focus; losing it gives back the list's
// own wish for it.
TEST(NewSampleListsTest, RowsPlaceTheirPartsAndTheListTakesTheFocusItHadNotAskedFor)
{
    BuilderTest::EnsureToolkit();
    TempRoot root;
    WriteWav(root.Path() / "A" / "kick.wav");
    NewSampleList samples("samples");
    samples.mStyle.itemHeight = 30.0f;
    samples.mStyle.selectedTextColour = 0xFF40C0FFu;
    samples.GetTextDrawable().SetLocalBounds({4.0f, 0.0f, 100.0f, 20.0f});
    samples.setSize(200, 100);
    samples.SetFolder((root.Path() / "A").string(), true, false, false);
    ASSERT_EQ(samples.GetRows().size(), 1u);
    NewSampleBrowserItem& row = *samples.GetRows()[0];
    ASSERT_EQ(row.getWidth(), 194);
    ASSERT_NE(row.GetRemoveButton(), nullptr);

    // Text after the offset and the file icon's 0.4 h, up to the remove button.
    RowParts parts = ReadRowParts(row, row.GetRemoveButton(), row.GetLogo());
    EXPECT_EQ(parts.text, "16 0 148 30");
    EXPECT_EQ(parts.remove, "164 0 30 30");
    EXPECT_EQ(parts.icon, "0 0 30 30");
    EXPECT_FLOAT_EQ(parts.removeGlyph, 18.0f);
    EXPECT_FLOAT_EQ(parts.iconGlyph, 18.0f);
    EXPECT_EQ(parts.removeOff, 0x1AFFFFFFu);
    EXPECT_EQ(parts.removeHover, 0xFFFFFFFFu);
    samples.SelectByName(row.GetName(), false);
    parts = ReadRowParts(row, row.GetRemoveButton(), row.GetLogo());
    EXPECT_EQ(parts.removeOff, 0xB240C0FFu);
    EXPECT_EQ(parts.removeHover, 0xFF40C0FFu);

    Hover(row, row, true);
    EXPECT_TRUE(row.IsPressedByKey());
    EXPECT_TRUE(row.GetRemoveButton()->isVisible());
    Hover(row, row, false);
    EXPECT_FALSE(row.IsPressedByKey());
    EXPECT_FALSE(row.GetRemoveButton()->isVisible());
    // From the row onto its remove button the row stays hovered; leaving
    // across the button at the right edge leaves the row.
    Hover(row, row, true);
    ASSERT_TRUE(row.GetRemoveButton()->isVisible());
    row.GetGroupListener().mouseExit(WidgetTest::MouseAt(row, 170, 5));
    Hover(row, *row.GetRemoveButton(), true);
    EXPECT_TRUE(row.IsPressedByKey());
    Hover(row, *row.GetRemoveButton(), false, 29, 5);
    EXPECT_FALSE(row.IsPressedByKey());
    EXPECT_FALSE(row.GetRemoveButton()->isVisible());

    samples.setWantsKeyboardFocus(false);
    samples.ActivateAt(0, false);
    EXPECT_TRUE(samples.getWantsKeyboardFocus());
    samples.focusLost(juce::Component::focusChangedDirectly);
    EXPECT_FALSE(samples.getWantsKeyboardFocus());
}

}  // namespace
}  // namespace SampleBrowserTest::Second
