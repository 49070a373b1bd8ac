#pragma once
// The link with the maker's stand-alone application, which hosts the plug-in
// and exchanges settings a host application would not know about (MIDI
// ports, its transport tempo, the accepted sample rates, a few interface
// events). Messages sent before the application attaches are kept by type
// and handed over when it does. Message thread only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Korvane::JuceKorvaneLib {

// The application's message sink: (type, data or null, size in bytes; 0
// when the type's layout gives it).
class IStandaloneHostApp
{
public:
    virtual ~IStandaloneHostApp() = default;
    virtual void OnPluginMessage(int32_t type, const void* data, std::size_t size) = 0;
};

// Messages from the application: 0 port opened (text), 1 port closed (text),
// 2 create the remote controller, 3 tempo {float bpm, byte external sync},
// 4 close the first-start popup.
class IStandaloneHostListener
{
public:
    virtual ~IStandaloneHostListener() = default;
    virtual void OnStandaloneMessage(int32_t type, const void* data) = 0;
};

struct StandaloneTempo
{
    float bpm = 120.0f;
    uint8_t externalSync = 0;
};

// The data of the list messages (13: 512-byte records, 16: 32-bit
// integers): the count, then the address of the first item.
template <typename T>
struct StandaloneList
{
    uint32_t count = 0;
    const T* items = nullptr;
};

class StandaloneHostNotifier
{
public:
    using Record = std::array<char, 512>;

    virtual ~StandaloneHostNotifier() = default;

    // Sends at once to an attached application, else keeps a copy under its
    // type (a later message of the type replaces it).
    void SetHostData(int32_t type, const void* data, std::size_t size);
    // Attaches and replays what was kept; the integer list stays.
    virtual void SetHost(IStandaloneHostApp* app);
    void ClearHost() { mApp = nullptr; }
    bool IsAttached() const { return mApp != nullptr; }
    IStandaloneHostApp* GetHost() const { return mApp; }

    // Typed senders.
    void OpenAudioSettings() { SetHostData(0, nullptr, 0); }
    // Types 1 and 2: a non-empty name reaches only an attached application.
    void SendPortName(int32_t type, const std::string& name);
    void SendByte(int32_t type, uint8_t value) { SetHostData(type, &value, 1); }
    void SendText(int32_t type, const std::string& text) { SetHostData(type, text.c_str(), text.size() + 1); }
    void SendInt(int32_t type, int32_t value) { SetHostData(type, &value, sizeof value); }
    void SendRecords(const std::vector<Record>& records);
    void SendIntegers(const std::vector<int32_t>& values);
    void SendSampleRateRange(int32_t minimum, int32_t maximum);

    std::vector<int32_t>& CachedIntegers() { return mIntegers; }
    std::size_t GetCachedCount() const { return mCache.size(); }

private:
    IStandaloneHostApp* mApp = nullptr;
    std::map<int32_t, std::string> mCache;
    std::vector<Record> mRecords;
    std::vector<int32_t> mIntegers;
};

} // namespace Korvane::JuceKorvaneLib
