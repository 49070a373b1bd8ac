/*
 * Passes messages straight to the attached application, or keeps them until one attaches. Single
 * messages are kept as bytes by type, while the lists have their own members because their message
 * holds a pointer.
 */
#include "jucekorvanelib/Utils/StandaloneHostLink.h"

#include <utility>

namespace Korvane::JuceKorvaneLib {

namespace {

template <typename T>
void SendList(IStandaloneHostApp& app, int32_t type, const std::vector<T>& items)
{
    // The list lives on the stack and points into the caller's vector, so the receiver must copy
    // the items before it returns.
    const StandaloneList<T> list{static_cast<uint32_t>(items.size()), items.data()};
    app.OnPluginMessage(type, &list, sizeof list);
}

} // namespace

void StandaloneHostNotifier::SetHostData(int32_t type, const void* data, std::size_t size)
{
    if (mApp != nullptr)
    {
        mApp->OnPluginMessage(type, data, size);
        return;
    }
    mCache[type] = data != nullptr ? std::string(static_cast<const char*>(data), size) : std::string();
}

void StandaloneHostNotifier::SetHost(IStandaloneHostApp* app)
{
    mApp = app;
    if (mApp == nullptr)
        return;
    // The cache is moved out first, so a message sent during the replay cannot disturb the loop.
    auto cache = std::move(mCache);
    mCache.clear();
    for (const auto& [type, bytes] : cache)
        mApp->OnPluginMessage(type, bytes.empty() ? nullptr : bytes.data(), bytes.size());
    if (!mRecords.empty())
    {
        const auto records = std::move(mRecords);
        mRecords.clear();
        SendList(*mApp, 13, records);
    }
}

void StandaloneHostNotifier::SendPortName(int32_t type, const std::string& name)
{
    // An empty name passes this test and is kept as a null message.
    if (!name.empty() && mApp == nullptr)
        return;
    SetHostData(type, name.empty() ? nullptr : name.c_str(), name.empty() ? 0 : name.size() + 1);
}

void StandaloneHostNotifier::SendRecords(const std::vector<Record>& records)
{
    if (mApp != nullptr)
        SendList(*mApp, 13, records);
    else
        mRecords = records;
}

void StandaloneHostNotifier::SendIntegers(const std::vector<int32_t>& values)
{
    if (mApp != nullptr)
        SendList(*mApp, 16, values);
    else
        mIntegers = values;
}

void StandaloneHostNotifier::SendSampleRateRange(int32_t minimum, int32_t maximum)
{
    // While detached, both values are kept and later replayed minimum first, as the map is ordered
    // by type.
    SendInt(17, minimum);
    SendInt(18, maximum);
}

} // namespace Korvane::JuceKorvaneLib
