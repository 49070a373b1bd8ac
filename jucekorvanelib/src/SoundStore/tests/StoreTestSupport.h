#pragma once
// The store controller over a real preset database in a temporary presets
// folder, with a preset manager that hands content requests to the content
// service (or answers them itself), and packs made of real preset files and
// WAV samples zipped for the loopback HTTPS store.
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "PresetTestSupport.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/PresetLoader.h"
#include "jucekorvanelib/PresetBrowser/PresetPaths.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/Database.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"
#include "jucekorvanelib/SoundStore/SoundStoreController.h"
#include "platform/PackContentService.h"
#include "testsupport/HttpsTestServer.h"
#include "testsupport/WaitFor.h"

namespace Korvane::JuceKorvaneLib::StoreTest {

namespace fs = std::filesystem;

// The test CA is trusted through the HTTPS client's CA-file setting, set
// before the process's TLS context is made.
inline const bool kTestCaTrusted = [] {
    ::setenv("KORVANE_UPDATE_CA_FILE", TestSupport::TestCertificates().caCert.c_str(), 1);
    return true;
}();

inline std::string Sha256Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i)
    {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

// The bytes of a real preset file of this product in a factory pack; as a
// store pack's presets do, it names the pack's product id.
inline std::string PresetFileBytes(const std::string& pack, int32_t packId, const std::string& name,
                                   const fs::path& scratch)
{
    PresetData data;
    data.mId.mName = name;
    data.mId.mPack = pack;
    data.mId.mIsFactory = true;
    data.mId.mInstrumentId = 66;
    data.mId.mInstrumentVersion = "1.0.0";
    data.mId.mSoundDesigner = "Designer";
    data.mId.mType = "Pad";
    data.mId.mSubtype = "Warm";
    data.mId.mProductIds = {packId};
    data.mParameters["Cutoff"] = 0.25f;
    const fs::path path = scratch / "preset-scratch" / name;
    fs::create_directories(path.parent_path());
    if (!PresetData::WritePresetFile(path, data))
        return {};
    return PresetTest::ReadAll(path);
}

// A short mono WAV file.
inline std::string WavBytes(int frames)
{
    juce::MemoryOutputStream* out = new juce::MemoryOutputStream();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(out, 44100.0, 1, 16, {}, 0));
    juce::AudioBuffer<float> buffer(1, frames);
    for (int i = 0; i < frames; ++i)
        buffer.setSample(0, i, static_cast<float>(std::sin(i * 0.05)) * 0.5f);
    writer->writeFromAudioSampleBuffer(buffer, 0, frames);
    writer->flush();
    const std::string bytes(static_cast<const char*>(out->getData()), out->getDataSize());
    return bytes;
}

struct ZipItem
{
    std::string name;
    std::string data;
};

inline std::string Zip(const std::vector<ZipItem>& items)
{
    juce::ZipFile::Builder builder;
    for (const ZipItem& item : items)
        builder.addEntry(new juce::MemoryInputStream(item.data.data(), item.data.size(), true), 9,
                         juce::String(item.name), juce::Time());
    juce::MemoryOutputStream out;
    builder.writeToStream(out, nullptr);
    return std::string(static_cast<const char*>(out.getData()), out.getDataSize());
}

// A whole pack: its presets under the product's factory folder, its pack file
// and one sample.
inline std::string PackArchive(const std::string& pack, int32_t packId, const std::vector<std::string>& presets,
                               const fs::path& scratch, bool preview = false)
{
    std::vector<ZipItem> items;
    const std::string folder = "Presets/" + GetOwnProductDisplayName() + "/";
    for (const std::string& name : presets)
    {
        PresetDataId id;
        id.mPack = pack;
        id.mName = name;
        items.push_back({folder + GetPresetFilePath(id, "", true).generic_string(), PresetFileBytes(pack, packId, name, scratch)});
    }
    items.push_back({"Presets/" + pack + ".json",
                     std::string("{\"version\":\"1\",\"is_preview\":") + (preview ? "true" : "false") + "}"});
    if (!preview)
        items.push_back({"Samples/" + pack + "/loop.wav", WavBytes(4000)});
    return Zip(items);
}

struct UsageEvent
{
    std::string category;
    std::string action;
    std::string value;
    bool hasValue = false; // false: the event carries no content
};

// The preset manager of the store: content requests go to `request` (the
// content service, or a test's own answer); usage events are recorded.
class StorePresetManager : public IPresetManager
{
public:
    StorePresetManager() : IPresetManager(nullptr) {}
    // Products the manager counts as special (one of its product predicates).
    bool IsInstrumentIdC(int32_t productId) override
    {
        return std::find(specialIds.begin(), specialIds.end(), productId) != specialIds.end();
    }
    std::vector<int32_t> specialIds;
    bool RequestPackContent(int32_t productId, const std::string& targetFolder, const std::string& kind) override
    {
        requests.push_back({productId, targetFolder, kind});
        return request ? request(productId, targetFolder, kind) : false;
    }
    void UpdatePurchasablePacks() override { ++catalogueLoads; }
    void StopAudioDemo() override { ++demoStops; }
    void PlayPreviewAudio(const std::wstring& url) override
    {
        streamed.push_back(juce::String(url.c_str()).toStdString());
    }
    std::vector<std::string> streamed;
    void RequestPresetLoad(const PresetLoadRequest& request) override
    {
        loads.push_back(request.path);
        loadRequests.push_back(request);
    }
    // With editedSound set, the edited sound is written there.
    bool WriteEditedToTempPresetFile(std::string& out) override
    {
        if (editedSound.empty())
            return false;
        std::ofstream(editedSound) << "edited";
        out = editedSound.string();
        return true;
    }
    void AddUsageEvent(const std::string& category, const std::string& event, const nlohmann::json& content,
                       int32_t) override
    {
        events.push_back(
            {category, event, content.is_string() ? content.get<std::string>() : std::string(), !content.is_null()});
    }
    size_t CountEvents(const std::string& action) const
    {
        size_t n = 0;
        for (const UsageEvent& e : events)
            n += e.action == action ? 1 : 0;
        return n;
    }

    struct Request
    {
        int32_t productId;
        std::string folder;
        std::string kind;
    };
    std::function<bool(int32_t, const std::string&, const std::string&)> request;
    std::vector<Request> requests;
    std::vector<UsageEvent> events;
    std::vector<std::wstring> loads; // the paths of the preset loads asked for
    std::vector<PresetLoadRequest> loadRequests;
    fs::path editedSound;
    int catalogueLoads = 0;
    int demoStops = 0;
};

// Tasks that the content service posts, run by the test on its own thread
// (the message thread of the store).
class PostedTasks
{
public:
    void Post(std::function<void()> task)
    {
        std::lock_guard lock(mLock);
        mTasks.push_back(std::move(task));
    }
    // Runs what is posted until the condition holds; false when it does not
    // hold within the (generous) limit.
    bool RunUntil(const std::function<bool()>& condition)
    {
        return TestSupport::WaitFor([&] {
            for (;;)
            {
                std::function<void()> task;
                {
                    std::lock_guard lock(mLock);
                    if (mTasks.empty())
                        break;
                    task = std::move(mTasks.front());
                    mTasks.pop_front();
                }
                task();
            }
            return condition();
        }, std::chrono::milliseconds(20000));
    }

private:
    std::mutex mLock;
    std::deque<std::function<void()>> mTasks;
};

// A store controller on a fresh presets folder, its download, samples and
// staging folders in the same temporary folder.
class StoreFixture
{
public:
    StoreFixture()
    {
        presets = dir / "presets";
        fs::create_directories(presets);
        auto index = std::make_unique<PresetDatabaseIndex>(PresetDatabaseIndex::DatabaseFileOf(presets),
                                                           std::vector<std::string>{GetOwnProductDisplayName()});
        indexPtr = index.get();
        index->AttachPresetManager(&manager);
        store = std::make_unique<SoundStoreController>((dir / "packs.db3").string(), &manager);
        store->SetPresetIndex(std::move(index));
        store->SetDownloadFolder(dir / "download");
        store->SetSamplesFolder(dir / "samples");
    }
    ~StoreFixture()
    {
        service.reset();
        store.reset();
    }

    Database& Db() { return *indexPtr->GetModel().GetDatabase(); }
    int Count(const std::string& sql, const std::vector<Database::Value>& values = {})
    {
        return Db().ExecuteInt(sql, values);
    }
    std::string Text(const std::string& sql, const std::vector<Database::Value>& values = {})
    {
        std::string last;
        Db().Execute(sql, values, [&last](const Database::Row& row) {
            last = row.GetText(0);
            return true;
        });
        return last;
    }

    // The content service on a store address; its events reach the store
    // through the posted tasks.
    void UseStore(const std::string& address)
    {
        service = std::make_unique<Platform::PackContentService>(
            address, dir / "staging", [this](std::function<void()> task) { tasks.Post(std::move(task)); });
        Platform::PackContentService::Events events;
        events.progress = [this](int32_t id, double progress) {
            store->SetPackDownloadProgress(id, static_cast<float>(progress));
        };
        events.finished = [this](int32_t id, const std::string& kind, Platform::DeliveryResult result) {
            store->PackDownloadFinished(id, result == Platform::DeliveryResult::Delivered, kind);
        };
        events.catalogue = [this](const Platform::PackCatalogue& catalogue) {
            store->SetPurchasablePacks(MakePurchasablePacks(catalogue.Offers(), "quirvelv"));
            ++catalogues;
        };
        service->SetEvents(std::move(events));
        manager.request = [this](int32_t id, const std::string& folder, const std::string& kind) {
            return service->RequestPackContent(id, folder, kind);
        };
    }
    void LoadCatalogue()
    {
        const int before = catalogues;
        service->RequestCatalogue();
        tasks.RunUntil([&] { return catalogues > before; });
    }

    PresetTest::TempDir dir;
    fs::path presets;
    StorePresetManager manager;
    PresetDatabaseIndex* indexPtr = nullptr;
    std::unique_ptr<SoundStoreController> store;
    PostedTasks tasks;
    std::unique_ptr<Platform::PackContentService> service;
    int catalogues = 0;
};

} // namespace Korvane::JuceKorvaneLib::StoreTest
