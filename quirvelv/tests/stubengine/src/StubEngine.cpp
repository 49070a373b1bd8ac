// A stand-in engine library for plug-in tests. It implements the version-9
// processor interface and exports only GetProcessorFactory. What it outputs
// is chosen per processor, when the processor is created, from
//   1. the file "stubengine.conf" beside this library (lines "key=value",
//      '#' starts a comment), then
//   2. the environment variable QV_STUB_ENGINE ("key=value;key=value"),
//      whose entries override the file's.
// Keys:
//   mode        passthrough | silence | sine | constant | notes | throw
//               (default silence)
//   value       constant output (constant mode, notes mode while a key is
//               held) or sine amplitude; parsed with strtof, so "nan", "inf",
//               "-inf" and "1e-40" are accepted (default 0.25)
//   per_key     1: in notes mode every held key adds `value`, so that the
//               level tells how many keys sound
//   frequency   sine frequency in Hz (default 440)
//   inputs      main audio inputs the engine reports (default 2 in
//               passthrough mode, else 0)
//   block       preferred engine block size (default 44)
//   min_rate    lowest supported sample rate (default 44100)
//   max_rate    highest supported sample rate (default 384000)
//   fail_init   1: Initialize answers false
//   throw_after blocks processed normally before every later block throws
//               (throw mode; default 0)
//   dump        bytes the processor hands to its host's Dump call when it
//               initialises (default 0: no dump)
//   delay_ms    milliseconds every Process call waits before it answers: an
//               engine slow enough to hold the audio thread (default 0)
//   report      a file to which the processor appends one line per life-cycle
//               call ("create", "initialize", "setup <rate> <block>",
//               "terminate", "destroy"); never written on the audio path
//   level_param the name of the processor's first parameter; when given, the
//               constant, sine and notes outputs are multiplied by that
//               parameter's value (which starts at 1), so that a preset's
//               value of the parameter can be heard
//   display_param the name of the processor's second parameter, a value the
//               engine reports back and that changes nothing it plays
//   async_load_while  a file path: the processor reports a background load
//               (IsAsyncLoading) while that file exists
//   feedback    feedback outputs the engine reports (default 0); output k
//               carries the first main output times k + 1
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "interface/IProcessor.h"

namespace {

using namespace Korvane::Processor;

enum class Mode { Passthrough, Silence, Sine, Constant, Notes, Throw };

struct StubConfig {
    Mode mode = Mode::Silence;
    float value = 0.25f;
    float frequency = 440.0f;
    int inputs = -1;
    std::uint32_t block = 44;
    float minRate = 44100.0f;
    float maxRate = 384000.0f;
    bool failInit = false;
    long throwAfter = 0;
    std::size_t dump = 0;
    long delayMs = 0;
    std::string report;
    std::string levelParam;
    std::string displayParam;
    std::string asyncLoadWhile;
    int feedback = 0;
    bool perKey = false;
};

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

void Apply(std::map<std::string, std::string>& entries, const std::string& item)
{
    const auto cut = item.find('=');
    if (cut == std::string::npos)
        return;
    const std::string key = Trim(item.substr(0, cut));
    if (!key.empty() && key[0] != '#')
        entries[key] = Trim(item.substr(cut + 1));
}

std::string LibraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&LibraryFolder), &info) == 0 || info.dli_fname == nullptr)
        return {};
    std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

StubConfig ReadConfig()
{
    std::map<std::string, std::string> entries;
    std::ifstream file(LibraryFolder() + "/stubengine.conf");
    for (std::string line; std::getline(file, line);)
        Apply(entries, line);
    if (const char* env = std::getenv("QV_STUB_ENGINE")) {
        std::stringstream list(env);
        for (std::string item; std::getline(list, item, ';');)
            Apply(entries, item);
    }

    StubConfig config;
    static const std::map<std::string, Mode> modes{{"passthrough", Mode::Passthrough}, {"silence", Mode::Silence},
                                                   {"sine", Mode::Sine},               {"constant", Mode::Constant},
                                                   {"notes", Mode::Notes},             {"throw", Mode::Throw}};
    auto get = [&](const char* key) -> const std::string* {
        const auto it = entries.find(key);
        return it == entries.end() ? nullptr : &it->second;
    };
    if (const auto* v = get("mode"); v != nullptr && modes.count(*v) != 0)
        config.mode = modes.at(*v);
    if (const auto* v = get("value"))
        config.value = std::strtof(v->c_str(), nullptr);
    if (const auto* v = get("frequency"))
        config.frequency = std::strtof(v->c_str(), nullptr);
    if (const auto* v = get("inputs"))
        config.inputs = std::atoi(v->c_str());
    if (const auto* v = get("block"))
        config.block = static_cast<std::uint32_t>(std::strtoul(v->c_str(), nullptr, 10));
    if (const auto* v = get("min_rate"))
        config.minRate = std::strtof(v->c_str(), nullptr);
    if (const auto* v = get("max_rate"))
        config.maxRate = std::strtof(v->c_str(), nullptr);
    if (const auto* v = get("fail_init"))
        config.failInit = *v == "1";
    if (const auto* v = get("throw_after"))
        config.throwAfter = std::strtol(v->c_str(), nullptr, 10);
    if (const auto* v = get("dump"))
        config.dump = static_cast<std::size_t>(std::strtoul(v->c_str(), nullptr, 10));
    if (const auto* v = get("delay_ms"))
        config.delayMs = std::max(0L, std::strtol(v->c_str(), nullptr, 10));
    if (const auto* v = get("report"))
        config.report = *v;
    if (const auto* v = get("level_param"))
        config.levelParam = *v;
    if (const auto* v = get("display_param"))
        config.displayParam = *v;
    if (const auto* v = get("async_load_while"))
        config.asyncLoadWhile = *v;
    if (const auto* v = get("feedback"))
        config.feedback = std::max(0, std::atoi(v->c_str()));
    if (const auto* v = get("per_key"))
        config.perKey = *v == "1";
    if (config.inputs < 0)
        config.inputs = config.mode == Mode::Passthrough ? 2 : 0;
    return config;
}

class StubProcessor final : public IProcessor_V9 {
public:
    static constexpr std::uint32_t kParameters = 2;
    static constexpr std::size_t kMaxEvents = 1024;

    explicit StubProcessor(const StubConfig& c) : IProcessor_V9(new Info_V6()), config(c)
    {
        auto* info = static_cast<Info_V6*>(mInfo);
        info->mVersion = 9;
        info->mOutputNumber = 2;
        info->mInputNumber = config.inputs;
        info->mAuxOutputNumber = config.feedback;
        info->mAuxInputNumber = 0;
        info->mBlockSize = static_cast<std::int32_t>(config.block);
        info->mMidiOutputInProcessData = 1;
        info->mMidiOutputBusNumber = 0;
        info->mMinSampleRate = config.minRate;
        info->mMaxSampleRate = config.maxRate;
        if (!config.levelParam.empty())
            parameters[0] = 1.0f;
        Report("create");
    }
    ~StubProcessor() override { Report("destroy"); }

    bool OnInitialize() override
    {
        Report("initialize");
        if (config.dump > 0 && mHandler != nullptr) {
            const std::string bytes(config.dump, 'Q');
            mHandler->Dump(bytes.data(), bytes.size());
        }
        return !config.failInit;
    }
    bool OnTerminate() override
    {
        Report("terminate");
        return true;
    }

    std::uint32_t GetParameterCount() override { return kParameters; }
    bool GetParameter(std::uint32_t index, float* value) override
    {
        if (index >= kParameters || value == nullptr)
            return false;
        *value = parameters[index];
        return true;
    }
    bool SetParameter(std::uint32_t index, float value) override
    {
        if (index >= kParameters)
            return false;
        parameters[index] = value;
        return true;
    }
    bool GetParameterDescription(std::uint32_t index, ParameterDescription* description) override
    {
        if (index >= kParameters || description == nullptr)
            return false;
        if (index == 0 && !config.levelParam.empty())
            std::snprintf(description->name, sizeof(description->name), "%s", config.levelParam.c_str());
        else if (index == 1 && !config.displayParam.empty())
            std::snprintf(description->name, sizeof(description->name), "%s", config.displayParam.c_str());
        else
            std::snprintf(description->name, sizeof(description->name), "StubParam%u", index);
        return true;
    }

    std::uint32_t GetPreferredBlockSize(float) override { return config.block; }

    bool IsAsyncLoading() override
    {
        return !config.asyncLoadWhile.empty() && ::access(config.asyncLoadWhile.c_str(), F_OK) == 0;
    }

    bool SetupProcessing(const ProcessSetup* setup) override
    {
        if (setup == nullptr)
            return false;
        sampleRate = setup->sampleRate;
        Report("setup " + std::to_string(static_cast<long>(std::lround(sampleRate))) + " " +
               std::to_string(mInfo->mBlockSize));
        return true;
    }

    bool PushMidiEvent(const KorvaneMIDIPacket* packet) override
    {
        if (packet != nullptr && eventCount < kMaxEvents)
            events[eventCount++] = *packet;
        return true;
    }

    bool ProcessV6(KorvaneProcessData* data) override { return Process(data); }

    bool Process(KorvaneProcessData* data) override
    {
        if (data == nullptr)
            return false;
        if (config.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(config.delayMs));
        const std::size_t pending = eventCount;
        eventCount = 0;
        const std::uint32_t frames = data->audio.numFrames;
        float** out = data->audio.outputs;
        const std::uint32_t outs = out != nullptr ? data->audio.numOutputs : 0;
        switch (config.mode) {
        case Mode::Throw:
            if (blocks++ >= config.throwAfter)
                throw std::runtime_error("stub engine: requested failure");
            Fill(out, outs, frames, 0.0f);
            break;
        case Mode::Silence:
            Fill(out, outs, frames, 0.0f);
            break;
        case Mode::Constant:
            Fill(out, outs, frames, config.value * Level());
            break;
        case Mode::Passthrough:
            for (std::uint32_t c = 0; c < outs; ++c) {
                const bool haveInput = data->audio.inputs != nullptr && c < data->audio.numInputs &&
                                       data->audio.inputs[c] != nullptr;
                for (std::uint32_t i = 0; i < frames; ++i)
                    out[c][i] = haveInput ? data->audio.inputs[c][i] : 0.0f;
            }
            break;
        case Mode::Sine: {
            const double step = 2.0 * M_PI * config.frequency / (sampleRate > 0.0f ? sampleRate : 48000.0f);
            for (std::uint32_t i = 0; i < frames; ++i) {
                const auto x = static_cast<float>(config.value * Level() * std::sin(phase));
                phase = std::fmod(phase + step, 2.0 * M_PI);
                for (std::uint32_t c = 0; c < outs; ++c)
                    out[c][i] = x;
            }
            break;
        }
        case Mode::Notes: {
            std::size_t next = 0;
            for (std::uint32_t i = 0; i < frames; ++i) {
                for (; next < pending && events[next].sampleOffset <= static_cast<std::int32_t>(i); ++next)
                    Note(events[next]);
                for (std::uint32_t c = 0; c < outs; ++c)
                    out[c][i] = held > 0 ? config.value * Level() * (config.perKey ? static_cast<float>(held) : 1.0f)
                                         : 0.0f;
            }
            for (; next < pending; ++next)
                Note(events[next]);
            break;
        }
        }
        Feedback(data, out, outs, frames);
        return true;
    }

    Info_V6* GetInfoObjectV6() override { return static_cast<Info_V6*>(mInfo); }

private:
    float Level() const { return config.levelParam.empty() ? 1.0f : parameters[0]; }

    static void Feedback(KorvaneProcessData* data, float** out, std::uint32_t outs, std::uint32_t frames)
    {
        if (data->auxOutput.channels == nullptr)
            return;
        for (std::uint32_t k = 0; k < data->auxOutput.count; ++k) {
            float* channel = data->auxOutput.channels[k];
            if (channel == nullptr)
                continue;
            for (std::uint32_t i = 0; i < frames; ++i)
                channel[i] = outs > 0 ? out[0][i] * static_cast<float>(k + 1) : 0.0f;
        }
    }

    static void Fill(float** out, std::uint32_t outs, std::uint32_t frames, float value)
    {
        for (std::uint32_t c = 0; c < outs; ++c)
            for (std::uint32_t i = 0; i < frames; ++i)
                out[c][i] = value;
    }

    // A key sounds from its note-on to its note-off; a note-off of a key
    // that is not down does nothing.
    void Note(const KorvaneMIDIPacket& event)
    {
        const int kind = event.status & 0xF0;
        int& key = keys[event.data1 & 0x7F];
        if (kind == 0x90 && event.data2 > 0)
        {
            ++key;
            ++held;
        }
        else if ((kind == 0x80 || kind == 0x90) && key > 0)
        {
            --key;
            --held;
        }
    }

    void Report(const std::string& line) const
    {
        if (config.report.empty())
            return;
        std::ofstream file(config.report, std::ios::app);
        file << line << '\n';
    }

    StubConfig config;
    float parameters[kParameters] = {0.0f, 0.0f};
    float sampleRate = 48000.0f;
    double phase = 0.0;
    long blocks = 0;
    int held = 0;
    int keys[128] = {};
    KorvaneMIDIPacket events[kMaxEvents] = {};
    std::size_t eventCount = 0;
};

class StubFactory final : public IProcessorFactory {
public:
    StubFactory()
    {
        std::snprintf(mVersionText, kTextSize, "%s", "1.0.0");
        std::snprintf(mVendorText, kTextSize, "%s", "Quirvel tests");
        std::snprintf(mNameText, kTextSize, "%s", "Stub engine");
    }
    std::int32_t GetInterfaceVersion() override { return 9; }
    IProcessor* CreateProcessor() override
    {
        try {
            return new StubProcessor(ReadConfig());
        } catch (...) {
            return nullptr;
        }
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) Korvane::Processor::IProcessorFactory* GetProcessorFactory()
{
    return new (std::nothrow) StubFactory();
}
