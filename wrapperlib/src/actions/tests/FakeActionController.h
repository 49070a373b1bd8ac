#pragma once
// A small parameter manager for the action tests: parameters with their
// descriptors and values, the real notifier, the loading flags, a record of
// every write and the services the actions use.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Params/ParameterNotifier.h"
#include "wrapperlib/actions/ActionFileParsingHelper.h"
#include "wrapperlib/actions/EngineCache.h"
#include "wrapperlib/actions/IActionController.h"
#include "wrapperlib/actions/PolyLimiter.h"

namespace Korvane::WrapperLib::Testing {

// Ids: internal parameters of slot 0 carry bit 31.
constexpr uint32_t Internal(uint32_t local)
{
    return kInternalParamBit | local;
}

struct Write
{
    int32_t source;
    uint32_t id;
    ParamValue value;
};

class FakeActionController : public IActionController
{
public:
    struct Param
    {
        ParamDescriptor descriptor;
        std::unique_ptr<ItemList> items;
        ParamValue value;
    };

    FakeActionController();
    ~FakeActionController() override;

    // Parameters by slot-qualified id and name (also known to the instrument
    // of its slot for the local-name lookup).
    void AddFloat(uint32_t id, const std::string& name, float value = 0.0f);
    void AddDiscrete(uint32_t id, const std::string& name, const std::vector<std::string>& items, float value = 0.0f,
                     std::vector<int32_t> engineValues = {});
    void AddData(uint32_t id, const std::string& name, std::size_t size);
    Param& Get(uint32_t id) { return mParams.at(id); }
    float Value(uint32_t id) { return GetFloatParamValue(id); }

    // Host-like change: stores and notifies with the source.
    void Change(uint32_t id, float value, int32_t source = ActionSource::kHostAutomation);
    void ChangeData(uint32_t id, const std::vector<uint8_t>& bytes, int32_t source = ActionSource::kHostAutomation);
    // Stores without notifying (a preset's raw values).
    void Store(uint32_t id, float value) { mParams.at(id).value = value; }

    std::unique_ptr<JuceKorvaneLib::DeclarativeUI::SShared> MakeContext(uint32_t slotIndex = 0);

    // IActionController
    int32_t TakeActionSourceId() override { return mNextSourceId++; }
    void RegisterForAction(uint32_t id, IParamListener* listener) override;
    void UnregisterForAction(uint32_t id, IParamListener* listener) override;
    bool SetParamValue(int32_t source, uint32_t id, ParamValue& value) override;
    bool SetParamValueIfChanged(int32_t source, uint32_t id, ParamValue& value) override;
    void BeginEdit(int32_t, uint32_t id) override { mEdits.push_back(id); }
    void EndEdit(int32_t, uint32_t) override {}
    float GetFloatParamValue(uint32_t id) override;
    std::optional<ParamValue> GetParamValue(uint32_t id) override;
    const ParamDescriptor& GetParamDescriptor(uint32_t id) override { return mParams.at(id).descriptor; }
    void SetParamTitle(uint32_t id, const std::string& title) override { mTitles[id] = title; }
    void SetParamMapping(uint32_t id, const MappingTools::MappingHolder& m) override
    {
        mParams.at(id).descriptor.mMapping = m;
    }
    void SetParamUnit(uint32_t id, const std::string& unit) override { mParams.at(id).descriptor.mUnit = unit; }
    void SetParamDefaultValue(uint32_t id, float value) override { mDefaults[id] = value; }
    void SetParamMasterId(uint32_t id, uint32_t masterId) override
    {
        mParams.at(id).descriptor.mLinkedParamId = static_cast<int32_t>(masterId);
    }
    bool IsLoadingPreset() override { return mLoading || mRestoring || mPresetLoading; }
    bool IsRestoringState() override { return mRestoring; }
    bool GetPresetLoading() override { return mPresetLoading; }
    bool IsUndoBusy() override { return mUndoBusy; }
    bool AddPresetListener(JuceKorvaneLib::IPresetManager::IListener* l) override;
    void RemovePresetListener(JuceKorvaneLib::IPresetManager::IListener* l) override;
    void MarkPresetModified(uint32_t slot, int32_t part) override { mModified.emplace_back(slot, part); }
    std::optional<uint32_t> GetReservedInternalParamId(uint32_t kind, uint32_t slot) override;
    int32_t GetSlotInstrumentId(uint32_t slot) override { return slot < 3 ? mInstruments[slot] : 0; }
    std::optional<uint32_t> GetLocalParamIdFromName(int32_t instrumentId, const std::string& name) override;
    std::optional<int32_t> GetProcessorId(const std::string& name) override;
    bool HasPresetManager() override { return mHasPresetManager; }
    std::optional<std::wstring> GetUserContentFolder() override { return mUserContentFolder; }
    bool IsInitialized() override { return mInitialized; }

    ParameterNotifier mNotifier;
    std::map<uint32_t, Param> mParams;
    std::map<std::string, uint32_t> mNames;
    std::vector<Write> mWrites;
    std::vector<uint32_t> mEdits;
    std::map<uint32_t, std::string> mTitles;
    std::map<uint32_t, float> mDefaults;
    std::vector<std::pair<uint32_t, int32_t>> mModified;
    std::vector<JuceKorvaneLib::IPresetManager::IListener*> mPresetListeners;
    std::map<uint32_t, uint32_t> mReserved; // kind -> id (slot 0)
    std::map<std::string, int32_t> mProcessors;
    int32_t mInstruments[3] = {66, 0, 0};
    int32_t mNextSourceId = ActionSource::kFirstActionId;
    bool mHasPresetManager = true;
    // The preset browser controller's user content folder (none: no browser controller).
    std::optional<std::wstring> mUserContentFolder = std::wstring();
    bool mInitialized = true;
    bool mLoading = false;
    bool mRestoring = false;
    bool mPresetLoading = false;
    bool mUndoBusy = false;
    // Runs right after each registration: a change that another thread
    // delivers the moment the listener is registered.
    std::function<void(uint32_t id, IParamListener* listener)> mOnRegistered;
};

// A slot-like reader: keeps the hooks' results.
class TestActionReader : public ActionFileParsingHelper
{
public:
    explicit TestActionReader(FakeActionController& controller) : mController(controller) {}

    std::unique_ptr<EngineCache> mEngineCache;
    PolyLimiterTable mLimiters;
    std::vector<std::string> mSpecificNames;
    // The slot whose instrument the samples manager gets.
    uint32_t mSlotIndex = 0;
    // How often a samples manager was made and stored.
    int mSamplesManagersCreated = 0;

protected:
    void SetEngineCache(std::unique_ptr<EngineCache> cache) override { mEngineCache = std::move(cache); }
    void SetPolyLimiter(std::unique_ptr<PolyLimiter> limiter, uint32_t slotId) override
    {
        mLimiters.Store(std::move(limiter), slotId);
    }
    void OnSamplesManagerCreated() override { ++mSamplesManagersCreated; }
    int32_t GetInstrumentId() override { return mController.GetSlotInstrumentId(mSlotIndex); }
    IActionController* GetController() override { return &mController; }
    std::unique_ptr<IParamAction> CreateSpecificAction(const XmlNode* node, SShared&) override
    {
        mSpecificNames.emplace_back(node->name(), node->name_size());
        return nullptr;
    }

private:
    FakeActionController& mController;
};

// Runs `create` and expects an exception whose text begins with `message`.
template <class F>
void ExpectRefused(F&& create, const std::string& message, const std::string& what)
{
    try
    {
        create();
        ADD_FAILURE() << "accepted: " << what;
    }
    catch (const std::exception& e)
    {
        EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << what << "\n" << e.what();
    }
}

// A temporary folder with files written into it; removed at the end.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    std::string Write(const std::string& name, const std::string& text) const;
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

// An XML element parsed from a text, for the create functions.
class XmlSnippet
{
public:
    explicit XmlSnippet(const std::string& text);
    const XmlNode* Root() const { return mDocument->mRoot; }

private:
    std::unique_ptr<XmlDocument> mDocument;
};

} // namespace Korvane::WrapperLib::Testing
