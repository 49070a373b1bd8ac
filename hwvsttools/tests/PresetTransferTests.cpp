// Hardware presets to and from the simulated unit through the preset
// converter (records are opaque here), and the plug-in's update status.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include "PluginUpdateStatus.h"
#include "TestLink.h"
#include "networktools/comm/CommTcp.h"
#include "unitsim/testsupport/UnitSimProcess.h"

using namespace Korvane;
using namespace Korvane::HwVstTools;
using namespace Korvane::HwVstTools::Testing;
using Korvane::JuceKorvaneLib::PresetData;
using Korvane::UnitSim::Testing::UnitSimProcess;
namespace fs = std::filesystem;

namespace {

constexpr int32_t kRecordSize = 3424;
constexpr int32_t kMetadataSize = 128;

// Carries a preset's "record" text as the unit's record, unchanged both ways.
class PassThroughConverter : public IPresetHwVstConverter
{
public:
    void Initialize() override {}
    bool ConvertPresetFromSDKToData(const PresetData& preset, std::vector<uint8_t>& data) override
    {
        const auto it = preset.mDataParameters.find("record");
        if (it == preset.mDataParameters.end())
            return false;
        data.assign(it->second.begin(), it->second.end());
        if (onStore)
            onStore();
        return true;
    }
    bool ConvertPresetFromDataToSDK(const std::vector<uint8_t>& data, PresetData& preset) override
    {
        if (refuse)
            return false;
        preset.mDataParameters["record"].assign(data.begin(), data.end());
        return true;
    }
    void WriteRawPresetFile(const std::vector<uint8_t>&, std::wstring) override {}
    void ReadRawPresetFile(std::vector<uint8_t>&, std::wstring) override {}
    void ConvertMetadataFromSDKToData(const PresetData&, std::vector<uint8_t>&) override {}
    void ConvertMetadataFromDataToSDK(const std::vector<uint8_t>& header, PresetData& preset) override
    {
        preset.mDataParameters["metadata"].assign(header.begin(), header.end());
    }
    bool refuse = false;
    std::function<void()> onStore; // called as each store starts its transfer
};

class PresetLink : public TestLink
{
public:
    using TestLink::TestLink;
    int32_t GetPresetDataSize() override { return kRecordSize; }
    int32_t GetPresetMetadataSize() override { return kMetadataSize; }
};

std::string Pattern(size_t size, uint8_t seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + seed) & 0xFF);
    return bytes;
}

class PresetTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        storage = fs::temp_directory_path() / ("hwlink-presets-" + std::to_string(::getpid()));
        fs::remove_all(storage);
        UnitSimProcess::Options options;
        options.productId = 0x0702;
        options.storageFolder = storage.string();
        unit = StartUnit(options);
        ASSERT_NE(unit, nullptr);
        link = std::make_unique<PresetLink>(std::vector<ModelRecord>{{0x0702, 0, 1, 1}});
        link->SetDataFolder((fs::temp_directory_path() / "hwlink-presets-host").string());
        auto owned = std::make_unique<PassThroughConverter>();
        converter = owned.get();
        link->SetPresetConverter(std::move(owned));
        connection = NetworkUnitConnection(*link, unit->LinkPort(), "SIM0001");
        ASSERT_TRUE(link->OnSync(connection));
    }
    void TearDown() override
    {
        link.reset();
        unit->Stop();
        fs::remove_all(storage);
    }
    // Puts a file where the unit keeps the resources of a location.
    void PutOnUnit(const std::string& location, const std::string& name, const std::string& bytes)
    {
        const fs::path folder = storage / "resources" / location;
        fs::create_directories(folder);
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }

    fs::path storage;
    std::unique_ptr<UnitSimProcess> unit;
    std::unique_ptr<PresetLink> link;
    PassThroughConverter* converter = nullptr;
    std::shared_ptr<Pansync::Connection> connection;
};

} // namespace

TEST_F(PresetTransferTest, StoredPresetLandsInItsSlotAndComesBackUnchanged)
{
    PresetData preset;
    preset.mDataParameters["record"] = Pattern(kRecordSize, 3);
    ASSERT_TRUE(link->StorePreset(0x0102, preset));

    // The slot's remote name is its index, low byte first.
    std::ifstream stored(storage / "resources" / "preset" / std::string("\x02\x01"), std::ios::binary);
    ASSERT_TRUE(stored.good());
    const std::string onUnit((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
    EXPECT_EQ(onUnit, preset.mDataParameters["record"]);

    PresetData back;
    ASSERT_TRUE(link->RetrievePreset(0x0102, back));
    EXPECT_EQ(back.mDataParameters["record"], preset.mDataParameters["record"]);

    // The unit's edit buffer is slot -1.
    PutOnUnit("preset", std::string("\xFF\xFF"), Pattern(kRecordSize, 9));
    PresetData edit;
    ASSERT_TRUE(link->RetrievePreset(-1, edit));
    EXPECT_EQ(edit.mDataParameters["record"], Pattern(kRecordSize, 9));
}

TEST_F(PresetTransferTest, SlotsWhoseNameBytesNoFileNameHoldsStoreAndReadBack)
{
    // Slot names are two raw bytes: a zero byte, a separator, '%' and dots
    // all occur, and each slot keeps its own record.
    const uint16_t slots[] = {0x0100, 0x0000, 0x012F, 0x0025, 0x2E2E, 0x002E, 0x3025};
    uint8_t seed = 20;
    for (const uint16_t slot : slots)
    {
        PresetData preset;
        preset.mDataParameters["record"] = Pattern(kRecordSize, ++seed);
        EXPECT_TRUE(link->StorePreset(slot, preset)) << slot;
    }
    seed = 20;
    for (const uint16_t slot : slots)
    {
        PresetData back;
        ASSERT_TRUE(link->RetrievePreset(slot, back)) << slot;
        EXPECT_EQ(back.mDataParameters["record"], Pattern(kRecordSize, ++seed)) << slot;
    }
}

TEST_F(PresetTransferTest, FailedRetrievalsLeaveThePresetUntouched)
{
    // A missing slot, a record of the wrong size, and a record the converter refuses.
    PutOnUnit("preset", std::string("\x03\x01"), Pattern(100, 1));
    PutOnUnit("preset", std::string("\x04\x01"), Pattern(kRecordSize, 2));
    struct Case
    {
        uint16_t index;
        bool refuse;
    };
    for (const Case& c : {Case{0x0201, false}, Case{0x0103, false}, Case{0x0104, true}})
    {
        converter->refuse = c.refuse;
        PresetData preset;
        preset.mDataParameters["record"] = "before";
        EXPECT_FALSE(link->RetrievePreset(c.index, preset)) << c.index;
        EXPECT_EQ(preset.mDataParameters["record"], "before") << c.index;
    }
    converter->refuse = false;
    // A preset the converter cannot turn into a record is not sent.
    EXPECT_FALSE(link->StorePreset(0x0105, PresetData()));
    EXPECT_FALSE(fs::exists(storage / "resources" / "preset" / std::string("\x05\x01")));
}

TEST_F(PresetTransferTest, MetadataMustHaveItsExactSize)
{
    PutOnUnit("metadata", std::string("\x06\x01"), Pattern(kMetadataSize, 4));
    PutOnUnit("metadata", std::string("\x07\x01"), Pattern(kMetadataSize - 1, 5));
    const auto transferer = link->HoldTransferer();
    ASSERT_NE(transferer, nullptr);

    PresetData preset;
    EXPECT_TRUE(transferer
                    ->RetrieveMetadata(ResourceTransferer::MakePresetResourceName(0x0106), preset,
                                       link->GetPresetConverter())
                    .IsOk());
    EXPECT_EQ(preset.mDataParameters["metadata"], Pattern(kMetadataSize, 4));

    PresetData shortOne;
    EXPECT_EQ(transferer
                  ->RetrieveMetadata(ResourceTransferer::MakePresetResourceName(0x0107), shortOne,
                                     link->GetPresetConverter())
                  .GetCode(),
              -1);
    EXPECT_EQ(shortOne.mDataParameters.count("metadata"), 0u);
}

TEST(PresetTransfer, WithoutALinkEveryTransferFailsAtOnce)
{
    TestLink link({});
    PresetData preset;
    preset.mDataParameters["record"] = "x";
    EXPECT_FALSE(link.StorePreset(1, preset));
    EXPECT_FALSE(link.RetrievePreset(-1, preset));
    EXPECT_EQ(preset.mDataParameters["record"], "x");
}

namespace {
class PublishedVersion : public IPluginUpdateInfo
{
public:
    explicit PublishedVersion(std::string version) : mVersion(std::move(version)) {}
    std::string GetLatestVersion(const std::string& productKey) override
    {
        if (mVersion == "unknown product")
            throw std::out_of_range("invalid map<K, T> key");
        EXPECT_EQ(productKey, kPluginProductKey);
        return mVersion;
    }

private:
    std::string mVersion;
};
} // namespace

TEST(PluginUpdateStatus, ComparesTheFirstThreeNumbersWithTheInstalledVersion)
{
    struct Case
    {
        const char* published;
        int32_t status;
    };
    for (const Case& c : {Case{"5.0.1", 2}, Case{"5.0.0", 1}, Case{"5.0.0.9999", 1}, Case{"4.9.9", 3},
                          Case{"6.0.0", 2}, Case{"", 0}, Case{"unknown product", 0}})
    {
        SetPluginUpdateInfoFactory([&](const std::string&, const std::string&, const std::string& installed) {
            EXPECT_EQ(installed, kPluginVersion);
            return std::make_unique<PublishedVersion>(c.published);
        });
        EXPECT_EQ(GetPluginUpdateStatus(), c.status) << c.published;
    }
    SetPluginUpdateInfoFactory({});
    EXPECT_EQ(GetPluginUpdateStatus(), 0); // no update-service client at all
}

// The link is lost while stores and remote commands run on other threads:
// each ends with a failure, a transferer still held stays usable (its calls
// fail), and the link keeps none. Several rounds, as the stop can land at
// any point of the transfer.
TEST_F(PresetTransferTest, LinkLostDuringTransfersEndsThemAndKeepsHeldTransfererAlive)
{
    PresetData preset;
    preset.mDataParameters["record"] = Pattern(kRecordSize, 9);
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE(round);
        if (round > 0)
        {
            connection = NetworkUnitConnection(*link, unit->LinkPort(), "SIM0001");
            ASSERT_TRUE(link->OnSync(connection));
        }
        const auto held = link->HoldTransferer();
        ASSERT_NE(held, nullptr);

        auto storeStarted = std::make_shared<std::promise<void>>();
        std::atomic<bool> signalled{false};
        converter->onStore = [&, storeStarted] {
            if (!signalled.exchange(true))
                storeStarted->set_value();
        };
        std::atomic<bool> lastStore{true};
        std::thread storer([&] {
            // Stores until the link is gone; the one cut by the stop fails.
            while ((lastStore = link->StorePreset(0x0110, preset)))
            {
            }
        });
        std::atomic<int> commandsAfterStop{0};
        std::thread commander([&] {
            while (const auto transferer = link->HoldTransferer())
            {
                std::string out;
                std::string err;
                transferer->ExecuteRemoteCommand("[sync].Ping", {}, out, err, 1, 10, 1000);
            }
            ++commandsAfterStop;
        });

        ASSERT_EQ(storeStarted->get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
        link->StopParamIO();
        storer.join();
        commander.join();
        converter->onStore = nullptr;

        EXPECT_FALSE(lastStore.load());
        EXPECT_EQ(commandsAfterStop.load(), 1);
        EXPECT_EQ(link->HoldTransferer(), nullptr);
        EXPECT_FALSE(link->StorePreset(0x0110, preset));
        // The held transferer outlived the link's release and refuses work.
        std::string out;
        std::string err;
        EXPECT_FALSE(held->ExecuteRemoteCommand("[sync].Ping", {}, out, err, 1, 10, 1000).IsOk());
        EXPECT_EQ(held.use_count(), 1);
    }
}
