/*
 * Builds a throwaway preset library on disk, with a manager and, on request, a browser and its
 * database, for the sound-design tests to work on. Presets are written as real files and then
 * entered in the database, so a test can make the two disagree by changing the file afterwards.
 * Tasks run on their own thread while the helpers here pump the JUCE message loop, which lets work
 * that needs the message thread go on during a wait. The resources folder is global state: the
 * constructor redirects it and the destructor puts it back.
 */
#include "SoundDesignTestSupport.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "basictools/Resources.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignerModeController.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"

namespace SoundDesignTest {

PresetLibrary::PresetLibrary(bool withBrowser)
{
    mOldResources = Korvane::Resources::GetInstance().GetResourcesFolder();
    fs::create_directories(Root());
    Korvane::Resources::GetInstance().SetResourcesFolder(mDir.Path().string() + "/");
    mManager = std::make_unique<TestPresetManager>();
    mManager->SetSaveRoot(Root());
    if (!withBrowser)
        return;
    auto controller =
        std::make_unique<PresetBrowserController>(PresetDatabaseIndex::DatabaseFileOf(Root()).string(), mManager.get());
    controller->SetPresetIndex(std::make_unique<PresetDatabaseIndex>(PresetDatabaseIndex::DatabaseFileOf(Root()),
                                                                     std::vector<std::string>{GetOwnProductDisplayName()}));
    // Taken before the controller is moved into the manager. Moving the unique_ptr hands over
    // ownership but leaves the object where it is, so the pointer stays good for the scan wait
    // below.
    auto* index = static_cast<PresetDatabaseIndex*>(controller->GetPresetIndex());
    mManager->SetPresetBrowserController(std::move(controller));
    // The start-up population of the empty folder ends before the test
    // writes its presets.
    index->GetScanner().WaitForScan();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    DatabaseBrowserController& browser = Browser();
    browser.GetModel().AddInstruments({66});
    browser.InitFilters();
    browser.SetBrowserView(&mResultList);
}

PresetLibrary::~PresetLibrary()
{
    // The manager goes first: its browser holds a pointer to mResultList, and it was set up while
    // the resources folder pointed into the temporary directory.
    mManager.reset();
    Korvane::Resources::GetInstance().SetResourcesFolder(mOldResources);
}

// Needs a library built with a browser, since the controller and its index are used without a
// check.
DatabaseBrowserController& PresetLibrary::Browser() const
{
    auto* index = dynamic_cast<PresetDatabaseIndex*>(mManager->FindPresetBrowserController()->GetPresetIndex());
    return index->GetBrowser();
}

// Computes the path without touching the disk, from name, pack, instrument and the factory flag.
// Two specs that agree in these share one file.
fs::path PresetLibrary::FileOf(const PresetSpec& spec) const
{
    PresetDataId id;
    id.mName = spec.name;
    id.mPack = spec.pack;
    return GetPresetFilePath(id, Root() / GetProductDisplayName(ProductTableId(spec.instrument), true), spec.factory);
}

std::string PresetLibrary::Add(const PresetSpec& spec)
{
    PresetData data;
    PresetDataId& id = data.mId;
    id.mName = spec.name;
    id.mPack = spec.pack;
    id.mIsFactory = spec.factory;
    id.mInstrumentId = spec.instrument;
    id.mInstrumentVersion = "1.0.0";
    id.mVariationIndex = 0;
    id.mSoundDesigner = spec.designer;
    id.mType = spec.type;
    id.mSubtype = spec.subtype;
    id.mComment = spec.comment;
    id.mIsFavorite = spec.favorite;
    id.mProductIds = {spec.instrument};
    // Left out when there are no styles, so the preset does not carry a "Styles" entry with an
    // empty list.
    if (!spec.styles.empty())
        id.mCharacteristics = {{"Styles", spec.styles}};
    data.mParameters["Cutoff"] = 0.5f;
    const fs::path file = FileOf(spec);
    PresetData::WritePresetFile(file, data);
    mManager->FindPresetBrowserController()->AddOrUpdatePreset(id, file.string(), 1700000000);
    return file.string();
}

std::string PresetLibrary::AddUnreadable(const std::string& name, const std::string& pack)
{
    PresetSpec spec;
    spec.name = name;
    spec.pack = pack;
    // Added as a valid preset first, so the database knows it. The file is then emptied and
    // overwritten, which leaves an entry whose file cannot be parsed.
    const std::string path = Add(spec);
    std::ofstream(path, std::ios::trunc) << "not a preset";
    return path;
}

void PresetLibrary::ShowAll()
{
    Browser().UpdatePresetList(true, false);
}

std::vector<std::string> PresetLibrary::ResultNames()
{
    std::vector<std::string> names;
    for (const PresetDataId& id : Browser().GetResultList())
        names.push_back(id.mName);
    return names;
}

// Reads in binary mode so that the bytes arrive unchanged. A file that cannot be opened gives an
// empty string.
std::string ReadText(const fs::path& path)
{
    std::ifstream is(path, std::ios::binary);
    std::ostringstream os;
    os << is.rdbuf();
    return os.str();
}

void EditPresetFile(const std::string& path, const std::function<void(PresetData&)>& edit)
{
    PresetData data;
    // Throws on a failed read or write, so a test does not carry on with a file that was never
    // edited.
    if (!PresetData::ReadPresetFile(path, data, 0))
        throw std::runtime_error("Cannot read " + path);
    edit(data);
    if (!PresetData::WritePresetFile(path, data))
        throw std::runtime_error("Cannot write " + path);
}

std::string AddEdited(PresetLibrary& library, const PresetSpec& spec, const std::function<void(PresetData&)>& edit)
{
    const std::string path = library.Add(spec);
    // Edits the file after Add has registered it, so the database entry still describes the preset
    // as the spec gave it.
    EditPresetFile(path, edit);
    return path;
}

bool RunReported(SoundDesignManager::SoundDesignerModeController& controller, const std::function<void()>& task)
{
    controller.RunTask(task);
    // Pumps instead of blocking, because a task that saves a preset needs the message-manager lock
    // and would otherwise wait on this thread. The result is false when the time limit passed.
    const bool ended = PresetLibrary::PumpUntil(
        [&] { return controller.mTaskState.load() != SoundDesignManager::kTaskRunning; });
    controller.ReportTaskEnded();
    return ended;
}

bool PresetLibrary::PumpUntil(const std::function<bool()>& done)
{
    // Uses the steady clock, so the 60-second limit is independent of an action clock driven by a
    // test.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The condition is tested before the loop runs, so one that already holds returns without any
    // message being delivered.
    while (!done())
    {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
    }
    return true;
}

bool PresetLibrary::DeliverPosted()
{
    // Shared with the callback, which may still run after a timeout has ended this method.
    // Messages are handled in the order posted, so once this marker has run, those posted earlier
    // have run too.
    auto delivered = std::make_shared<std::atomic<bool>>(false);
    juce::MessageManager::callAsync([delivered] { delivered->store(true); });
    return PumpUntil([&] { return delivered->load(); });
}

}  // namespace SoundDesignTest
