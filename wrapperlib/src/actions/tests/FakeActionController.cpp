#include "FakeActionController.h"

#include <filesystem>
#include <random>
#include <stdexcept>

#include <algorithm>
#include <fstream>

namespace Korvane::WrapperLib::Testing {

FakeActionController::FakeActionController() = default;

FakeActionController::~FakeActionController()
{
    mNotifier.Close();
}

void FakeActionController::AddFloat(uint32_t id, const std::string& name, float value)
{
    Param& p = mParams[id];
    p.descriptor.mName = name;
    p.descriptor.mDefaultValue = ParamValue(value);
    p.value = value;
    mNames[name] = id;
}

void FakeActionController::AddDiscrete(uint32_t id, const std::string& name, const std::vector<std::string>& items,
                                       float value, std::vector<int32_t> engineValues)
{
    AddFloat(id, name, value);
    Param& p = mParams[id];
    p.items = std::make_unique<ItemList>();
    p.items->mNames = items;
    p.items->mProcessorValues = std::move(engineValues);
    p.descriptor.mItemList = p.items.get();
    p.descriptor.mIsDiscrete = true;
}

void FakeActionController::AddData(uint32_t id, const std::string& name, std::size_t size)
{
    Param& p = mParams[id];
    p.descriptor.mName = name;
    p.descriptor.mDefaultValue.SetData(nullptr, size);
    p.value.SetData(nullptr, size);
    mNames[name] = id;
}

void FakeActionController::Change(uint32_t id, float value, int32_t source)
{
    ParamValue v(value);
    SetParamValue(source, id, v);
}

void FakeActionController::ChangeData(uint32_t id, const std::vector<uint8_t>& bytes, int32_t source)
{
    ParamValue v;
    v.SetData(bytes.data(), bytes.size());
    SetParamValue(source, id, v);
}

std::unique_ptr<JuceKorvaneLib::DeclarativeUI::SShared> FakeActionController::MakeContext(uint32_t slotIndex)
{
    auto context = std::make_unique<JuceKorvaneLib::DeclarativeUI::SShared>(
        [this](const std::string& name) -> std::pair<int32_t, bool> {
            const auto it = mNames.find(name);
            if (it == mNames.end())
                return {-1, false};
            return {static_cast<int32_t>(it->second), true};
        });
    context->mSlotIndex = slotIndex;
    return context;
}

void FakeActionController::RegisterForAction(uint32_t id, IParamListener* listener)
{
    if (mParams.count(id) == 0)
        throw std::out_of_range("ParamInterface " + std::to_string(id) + " not found");
    mNotifier.AddListener(id, listener);
    if (mOnRegistered)
        mOnRegistered(id, listener);
}

void FakeActionController::UnregisterForAction(uint32_t id, IParamListener* listener)
{
    mNotifier.RemoveListener(id, listener);
}

bool FakeActionController::SetParamValue(int32_t source, uint32_t id, ParamValue& value)
{
    const auto it = mParams.find(id);
    if (it == mParams.end())
        return false;
    it->second.value = value;
    mWrites.push_back({source, id, value});
    mNotifier.Notify(id, value, source);
    return true;
}

bool FakeActionController::SetParamValueIfChanged(int32_t source, uint32_t id, ParamValue& value)
{
    const auto it = mParams.find(id);
    if (it == mParams.end() || it->second.value == value)
        return false;
    return SetParamValue(source, id, value);
}

float FakeActionController::GetFloatParamValue(uint32_t id)
{
    const auto it = mParams.find(id);
    if (it == mParams.end() || !it->second.value.IsFloat())
        return -1.0f;
    return it->second.value.GetFloat();
}

std::optional<ParamValue> FakeActionController::GetParamValue(uint32_t id)
{
    const auto it = mParams.find(id);
    if (it == mParams.end())
        return std::nullopt;
    return it->second.value;
}

bool FakeActionController::AddPresetListener(JuceKorvaneLib::IPresetManager::IListener* l)
{
    if (!mHasPresetManager)
        return false;
    mPresetListeners.push_back(l);
    return true;
}

void FakeActionController::RemovePresetListener(JuceKorvaneLib::IPresetManager::IListener* l)
{
    mPresetListeners.erase(std::remove(mPresetListeners.begin(), mPresetListeners.end(), l), mPresetListeners.end());
}

std::optional<uint32_t> FakeActionController::GetReservedInternalParamId(uint32_t kind, uint32_t slot)
{
    const auto it = mReserved.find(kind);
    if (slot != 0 || it == mReserved.end())
        return std::nullopt;
    return it->second;
}

std::optional<uint32_t> FakeActionController::GetLocalParamIdFromName(int32_t instrumentId, const std::string& name)
{
    if (instrumentId == 0)
        return std::nullopt;
    const auto it = mNames.find(name);
    if (it == mNames.end())
        return std::nullopt;
    return LocalIndexOfParamId(it->second);
}

std::optional<int32_t> FakeActionController::GetProcessorId(const std::string& name)
{
    const auto it = mProcessors.find(name);
    if (it == mProcessors.end())
        return std::nullopt;
    return it->second;
}

TempFolder::TempFolder()
{
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path() /
                      ("qv_actions_" + std::to_string(rd()) + "_" + std::to_string(rd()));
    std::filesystem::create_directories(base);
    mPath = base.string();
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(mPath, ec);
}

std::string TempFolder::Write(const std::string& name, const std::string& text) const
{
    const std::string path = (std::filesystem::path(mPath) / name).string();
    std::ofstream out(path, std::ios::binary);
    out << text;
    return path;
}

XmlSnippet::XmlSnippet(const std::string& text) : mDocument(std::make_unique<XmlDocument>(text, false, "<test>"))
{
}

} // namespace Korvane::WrapperLib::Testing
