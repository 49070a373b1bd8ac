// A minimal VST2 host for tests: loads a plug-in module with dlopen, finds
// its VST2 entry, creates effects and drives them through the dispatcher,
// processReplacing and the parameter calls, answering the plug-in's host
// callback with chosen values and recording what the plug-in asked.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "testhost/Signal.h"
#include "vst3support/Vst2Abi.h"

namespace vst2host {

namespace vst2 = Korvane::vst3support::vst2;

// What the host answers, and the calls it received (audioMasterGetTime is
// answered but not recorded: it comes with every block).
class HostState {
public:
    struct Call {
        vst2::VstInt32 opcode;
        vst2::VstInt32 index;
        vst2::VstIntPtr value;
        float opt;
    };

    std::string product = "Quirvel VST2 Test Host";
    vst2::VstIntPtr version = 2400;
    vst2::VstIntPtr nksAnswer = 0;  // answer to canDo "NIMKPIVendorSpecificCallbacks"
    vst2::VstIntPtr sizeWindowAnswer = 1;
    vst2::VstTimeInfo time{};

    std::vector<Call> Calls(vst2::VstInt32 opcode) const;
    void Clear();
    vst2::VstIntPtr Answer(vst2::VstInt32 opcode, vst2::VstInt32 index, vst2::VstIntPtr value, void* ptr, float opt);

private:
    mutable std::mutex mutex;
    std::vector<Call> calls;
};

// A loaded module file (any path: a bundle's module, or a link to one).
class Vst2Module {
public:
    using Entry = vst2::AEffect* (*)(vst2::HostCallback);

    explicit Vst2Module(const std::string& path);
    ~Vst2Module();
    Vst2Module(const Vst2Module&) = delete;
    Vst2Module& operator=(const Vst2Module&) = delete;

    bool Loaded() const { return handle != nullptr; }
    const std::string& Error() const { return error; }
    // The exported entries ("VSTPluginMain" and the legacy "main"); null
    // when missing.
    Entry Main() const { return main; }
    Entry Legacy() const { return legacy; }

private:
    void* handle = nullptr;
    Entry main = nullptr;
    Entry legacy = nullptr;
    std::string error;
};

// MIDI bytes at an absolute frame of a render.
struct MidiAt {
    int frame;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
};

// One effect made through an entry of a module.
class Vst2Plugin {
public:
    // `configure` runs on the host state before the entry is called, so that
    // the answers given during creation can be chosen.
    Vst2Plugin(Vst2Module::Entry entry, void (*configure)(HostState&) = nullptr);
    ~Vst2Plugin();
    Vst2Plugin(const Vst2Plugin&) = delete;
    Vst2Plugin& operator=(const Vst2Plugin&) = delete;

    bool Created() const { return effect != nullptr; }

    vst2::VstIntPtr Call(vst2::VstInt32 opcode, vst2::VstInt32 index = 0, vst2::VstIntPtr value = 0,
                         void* ptr = nullptr, float opt = 0.0f);
    // A text answer (names, labels, value texts, vendor ...).
    std::string Text(vst2::VstInt32 opcode, vst2::VstInt32 index = 0);
    // The index of the parameter named `name`, or -1.
    int ParamIndex(const std::string& name);

    // Rate and block size, then resume.
    void Start(double rate, int block);
    void Stop();
    // Renders `total` frames in host blocks of `block` with `midi` events.
    testhost::Channels Render(int total, int block, const std::vector<MidiAt>& midi = {});

    std::vector<std::uint8_t> GetChunk();
    bool SetChunk(const std::vector<std::uint8_t>& chunk);

    // Closes the effect now (the destructor does it otherwise).
    void Close();

    HostState host;
    vst2::AEffect* effect = nullptr;
};

}  // namespace vst2host
