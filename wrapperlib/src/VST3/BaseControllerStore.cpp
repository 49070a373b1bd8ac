// The controller's side of the in-plug-in sound store: the offers of the
// maker's content service for this product become the store's pack records,
// the store's preview mode reaches the "Preview Mode" parameter, and the
// slots' samples managers list the samples of the pack being auditioned.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <random>
#include <mutex>
#include <optional>
#include <utility>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/SoundStore/PurchasablePacks.h"
#include "jucekorvanelib/SoundStore/SoundStoreController.h"
#include "wrapperlib/VST3/BaseController.h"
#include "wrapperlib/KorvaneProcessor/AudioCrossfader.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "wrapperlib/actions/SamplesManager.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/debug/ScopedTimer.h"
#include "platform/PackContentService.h"
#include "wrapperlib/KorvaneProcessor/UrlAudioStreamer.h"
#include "wrapperlib/VST3/StoreAudioStream.h"

namespace Korvane::WrapperLib {

struct StoreState
{
    // Taken by the message thread while it builds the pack records and by
    // the content service when it replaces the offers.
    std::mutex mutex;
    std::vector<JuceKorvaneLib::PurchasableContent> offers;
    std::string storeKey = JuceKorvaneLib::GetProductRow(JuceKorvaneLib::kOwnProductId).key;
    std::atomic<bool> previewMode{false};

    // Message thread only. The service's worker is joined when the state
    // goes (before the preset manager and its store controller), then its
    // staging folder is removed.
    std::unique_ptr<Platform::PackContentService> content;
    std::filesystem::path staging;
    // Set when the catalogue is asked for; cleared again when the answer
    // could not be read as a catalogue, so that the next opening of the
    // store asks once more.
    bool catalogueRequested = false;

    ~StoreState()
    {
        content.reset();
        std::error_code ec;
        if (!staging.empty())
            std::filesystem::remove_all(staging, ec);
    }
};

namespace {

// Kind of "Preview Mode" among the reserved internal parameters.
constexpr uint32_t kPreviewModeKind = 10;

// The store controller while the browser shows the store, else null.
JuceKorvaneLib::SoundStoreController* OpenSoundStore(PresetManager* manager)
{
    if (manager == nullptr || !manager->IsSoundStoreOpen())
        return nullptr;
    return dynamic_cast<JuceKorvaneLib::SoundStoreController*>(manager->FindPresetBrowserController());
}

} // namespace

std::shared_ptr<StoreState> BaseController::MakeStoreState()
{
    return std::make_shared<StoreState>();
}

void BaseController::SetPurchasableContent(std::vector<JuceKorvaneLib::PurchasableContent> offers)
{
    std::lock_guard lock(mStore->mutex);
    mStore->offers = std::move(offers);
}

std::string BaseController::GetStoreKey() const
{
    std::lock_guard lock(mStore->mutex);
    return mStore->storeKey;
}

void BaseController::SetStoreKey(const std::string& key)
{
    std::lock_guard lock(mStore->mutex);
    mStore->storeKey = key;
}

bool BaseController::IsPreviewMode() const
{
    return mStore->previewMode.load();
}

namespace {

std::filesystem::path MakeStagingFolderPath()
{
    std::random_device random;
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    for (;;)
    {
        const std::filesystem::path path =
            temp / ("quirvelv-store-" + std::to_string(random()) + "-" + std::to_string(random()));
        if (!std::filesystem::exists(path, ec))
            return path;
    }
}

JuceKorvaneLib::SoundStoreController* StoreControllerOf(PresetManager* manager)
{
    return manager == nullptr
               ? nullptr
               : dynamic_cast<JuceKorvaneLib::SoundStoreController*>(manager->FindPresetBrowserController());
}

// The instance's content service, made when first needed.
Platform::PackContentService& ContentService(BaseController& controller, StoreState& state,
                                                    const std::weak_ptr<StoreState>& alive,
                                                    const std::function<PresetManager*()>& presetManager)
{
    if (state.content)
        return *state.content;
    state.staging = MakeStagingFolderPath();
    auto post = [alive](std::function<void()> task) {
        juce::MessageManager::callAsync([alive, task = std::move(task)] {
            if (alive.lock())
                task();
        });
    };
    state.content = std::make_unique<Platform::PackContentService>(Platform::StoreAddressFromSettings(),
                                                                   state.staging, post);
    Platform::PackContentService::Events events;
    events.progress = [presetManager](int32_t packId, double progress) {
        if (auto* store = StoreControllerOf(presetManager()))
            store->SetPackDownloadProgress(packId, static_cast<float>(progress));
    };
    events.finished = [presetManager](int32_t packId, const std::string& kind, Platform::DeliveryResult result) {
        if (auto* store = StoreControllerOf(presetManager()))
            store->PackDownloadFinished(packId, result == Platform::DeliveryResult::Delivered, kind);
    };
    events.catalogue = [&controller, &state](const Platform::PackCatalogue& catalogue) {
        if (!catalogue.valid)
        {
            // A store that could not be reached or answered no catalogue:
            // the offers stay as they are and the next opening asks again.
            state.catalogueRequested = false;
            return;
        }
        controller.SetPurchasableContent(catalogue.Offers());
        controller.UpdatePurchasablePacks(true, false);
    };
    state.content->SetEvents(std::move(events));
    // The packs' icons are kept for every instance and every session.
    if (const std::string& data = Resources::GetInstance().GetProgramDataPath(); !data.empty())
        state.content->SetIconsFolder(std::filesystem::path(data) / "Korvane" / "Store Icons");
    return *state.content;
}

} // namespace

bool BaseController::RequestPackContent(int32_t productId, const std::string& targetFolder, const std::string& kind)
{
    auto& service = ContentService(*this, *mStore, mStore, [this] { return mPresetManager.get(); });
    return service.RequestPackContent(productId, std::filesystem::path(targetFolder), kind);
}

void BaseController::RequestStoreCatalogue()
{
    mStore->catalogueRequested = true;
    ContentService(*this, *mStore, mStore, [this] { return mPresetManager.get(); }).RequestCatalogue();
}

void BaseController::ConnectSoundStore(JuceKorvaneLib::SoundStoreController& store)
{
    // Delivered samples go where the slots' samples managers find them.
    store.SetSamplesFolder(JuceKorvaneLib::ISamplesManager::GetSamplesFolder(""));
    store.SetPreviewModeListener([this](bool on) { OnPreviewModeChanged(on); });
    store.SetStoreShownListener([this](bool shown) {
        if (mPresetManager)
            mPresetManager->SetSoundStoreOpen(shown);
        // A store opened again after its catalogue could not be fetched asks
        // for it once more (the first opening asks through the reload).
        if (shown && mStore->content && !mStore->catalogueRequested && !Platform::StoreAddressFromSettings().empty())
            RequestStoreCatalogue();
    });
}

void BaseController::CreateUrlAudioStreamer()
{
    auto streamer = std::make_unique<UrlAudioStreamer>(std::make_unique<AudioCrossfader>(),
                                                       std::make_unique<StoreAudioStreamFactory>());
    UrlAudioStreamer* player = streamer.get();
    // The end of a preview (its fade-out done, on the message thread) turns
    // the play switch off, unless another preview has started meanwhile.
    streamer->mOnFinished = [this, player] {
        if (player->IsPlaying() || mUrlAudioStreamer.get() != player)
            return;
        if (const auto id = FindReservedSlotParam("UrlAudioStreamerPlay"))
        {
            ParamValue off(0.0f);
            SetParamValue(ActionSource::kInternal, *id, off);
        }
    };
    SetUrlAudioStreamer(std::move(streamer));
}

void BaseController::StopStorePreview()
{
    if (mUrlAudioStreamer)
        mUrlAudioStreamer->Stop();
}

bool BaseController::PlayStorePreview(const std::string& url)
{
    // A pack without a demo song: the player keeps no address, so the last
    // pack's song is not played again for it.
    if (url.empty())
    {
        if (mUrlAudioStreamer)
            mUrlAudioStreamer->SetUrl({});
        return false;
    }
    // The store speaks https only: a preview from any other address is not
    // played.
    if (juce::URL(url).getScheme() != "https")
    {
        CLog::Log("soundstore", kLogError, "Store preview refused: not an https address: ", url);
        return false;
    }
    if (!mUrlAudioStreamer)
        CreateUrlAudioStreamer();
    mUrlAudioStreamer->SetUrl(url);
    mUrlAudioStreamer->Play();
    return true;
}

void BaseController::UpdatePurchasablePacks(bool reload, bool refresh)
{
    if (!mPresetManager)
        return;
    JuceKorvaneLib::PresetBrowserController* browser = mPresetManager->FindPresetBrowserController();
    if (browser == nullptr || browser->IsBlocked())
        return;
    JuceKorvaneLib::SoundStoreController* store = OpenSoundStore(mPresetManager.get());
    if (store != nullptr && HasSoundStore() && reload)
    {
        JuceKorvaneLib::Performance::ScopedTimer timer("UpdatePurchasablePacks", GetPerformanceManager(), kLogInfo);
        // The first reload asks the store for its catalogue; its arrival
        // reloads the packs again. Without a store address nothing is asked.
        if (!mStore->catalogueRequested && !Platform::StoreAddressFromSettings().empty())
            RequestStoreCatalogue();
        CLog::Log("internal", kLogNotice, "Loading Purchasable Content into Sound Store Controller");
        std::vector<JuceKorvaneLib::PurchasablePackInfo> packs;
        {
            std::lock_guard lock(mStore->mutex);
            packs = JuceKorvaneLib::MakePurchasablePacks(mStore->offers, mStore->storeKey, [store](int32_t packId) {
                return store->FindPurchasablePack(packId);
            });
        }
        store->SetPurchasablePacks(std::move(packs));
    }
    if (refresh)
        browser->RequestRefresh();
    browser->Refresh();
}

void BaseController::OnPreviewModeChanged(bool previewMode)
{
    mStore->previewMode.store(previewMode);
    auto onMessageThread = [this, previewMode] {
        UpdatePurchasablePacks(false, true);
        if (mPresetManager)
            mPresetManager->NotifyListeners();
        if (previewMode)
            ReleasePartGUIs();
    };
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm != nullptr && !mm->isThisTheMessageThread())
    {
        // The task may run after the controller is gone: the store state goes
        // with it, so an expired one means there is nothing left to do.
        std::weak_ptr<StoreState> alive = mStore;
        juce::MessageManager::callAsync([alive, onMessageThread] {
            if (alive.lock())
                onMessageThread();
        });
    }
    else
        onMessageThread();

    if (const auto id = GetReservedInternalParamId(kPreviewModeKind, 0))
    {
        ParamValue value(previewMode ? 1.0f : 0.0f);
        SetParamValue(kInternal, *id, value);
    }
}

namespace {

// <pack folder>/<shown pack>/Samples/<product>; nothing while the store is
// closed, and an empty folder (the product's own samples) when the pack's or
// product's name is not a plain folder name.
std::optional<std::filesystem::path> ShownPackSamplesFolder(PresetManager* manager, const SamplesManager& samples)
{
    const JuceKorvaneLib::SoundStoreController* store = OpenSoundStore(manager);
    if (store == nullptr)
        return std::nullopt;
    const std::string packName = store->GetPackName(store->GetCurrentPackId());
    const std::string product =
        JuceKorvaneLib::GetProductDisplayName(static_cast<uint32_t>(std::max(samples.GetInstrumentId(), 0)), true);
    if (auto folder = JuceKorvaneLib::MakePackSamplesFolder(store->GetPackFolder(), packName, product))
        return folder;
    CLog::Log("internal", kLogWarning, "No samples folder for the store pack \"", packName, "\" of ", product);
    return std::filesystem::path();
}

} // namespace

void BaseController::RefreshPackSamplesFolders()
{
    for (uint32_t slot = 0; slot < GetSlotCount(); ++slot)
        if (SamplesManager* samples = GetSlotSamplesManager(slot))
            if (const auto folder = ShownPackSamplesFolder(mPresetManager.get(), *samples))
                samples->SetUserSamplesFolder(folder->wstring());
}

void BaseController::ApplyPackSamplesFolder(SamplesManager& manager)
{
    if (!IsPreviewMode())
        return;
    if (const auto folder = ShownPackSamplesFolder(mPresetManager.get(), manager))
        manager.SetUserSamplesFolder(folder->wstring());
}

} // namespace Korvane::WrapperLib
