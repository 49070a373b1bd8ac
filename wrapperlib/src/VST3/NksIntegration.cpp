// NKS hosts: key colours of the host keyboard, the parameter metadata and
// navigation pages, the host's vendor calls, and the VST2 host hand-over.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "wrapperlib/Params/ParamDescriptor.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/VST3/BaseController.h"
#include "wrapperlib/VST3/EditorThreads.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "basictools/Log.h"
#include "platform/KnownFolders.h"

namespace Korvane::WrapperLib {

namespace {

std::optional<uint32_t> SlotParam(const BaseController& c, std::string_view name) { return c.FindReservedSlotParam(name); }

int32_t NksRoundHalfAway(float v) { return static_cast<int32_t>(std::lround(v)); }

// The VST parameters of the main slot that NKS hosts see: not skipped by
// the debug flag, saved in the state or in presets.
bool ShownToNks(const ParamDescriptor& d) { return d.mVstFlags != 1024 && (d.mFlags & 0x3u) != 0; }

} // namespace

// One-shot: the host's keyboard gets the key colours once the editor had
// time to open.
class BaseController::NKSColorUpdaterTimer final : public juce::Timer
{
public:
    explicit NKSColorUpdaterTimer(BaseController* controller) : mController(controller) {}
    ~NKSColorUpdaterTimer() override { stopTimer(); }

    void timerCallback() override
    {
        stopTimer();
        mController->UpdateNKSKeyColours(-1);
    }

private:
    BaseController* mController;
};

void BaseController::NKSColorUpdaterTimerDeleter::operator()(NKSColorUpdaterTimer* timer) const
{
    // The timer belongs to the message thread, where its callback runs.
    bool deleted = false;
    RunOnGuiThread([&] {
        delete timer;
        deleted = true;
    });
    if (!deleted)
        delete timer;
}

void BaseController::StartNKSColourTimer()
{
    if (!mNksNotifier.IsNKSHost())
        return;
    mNksColourTimer.reset(new NKSColorUpdaterTimer(this));
    mNksColourTimer->startTimer(500);
}

void BaseController::SetNKSHost(Steinberg::FUnknown* context)
{
    nks::INKSHost* host = nullptr;
    if (context == nullptr ||
        context->queryInterface(nks::INKSHost::iid, reinterpret_cast<void**>(&host)) != Steinberg::kResultOk)
        host = nullptr;
    // The answer carries the reference the controller keeps.
    mNksHost = Steinberg::owned(host);
    mNksNotifier.SetNksHost(host);
}

Steinberg::int32 PLUGIN_API BaseController::onVendorCall(int32 opcode, Steinberg::int64 size, void* data)
{
    return OnNKSVendorCall(opcode, size, data);
}

Steinberg::int32 PLUGIN_API BaseController::writeMetadata(Steinberg::IBStream* stream)
{
    return WriteNKSMetadata(stream);
}

void BaseController::UpdateNKSKeyColours(int32_t id)
{
    NKSHostNotifier& n = mNksNotifier;
    auto keys = [&n](int32_t from, int32_t to, uint8_t colour) {
        for (int32_t k = std::max(from, 0); k < std::min(to, 128); ++k)
            n.SetKeyColour(static_cast<uint8_t>(k), colour);
    };
    auto value = [this](uint32_t pid) { return GetFloatParamValue(pid); };
    auto is = [id](const std::optional<uint32_t>& p) { return p && static_cast<int32_t>(*p) == id; };

    if (const auto first = SlotParam(*this, "FirstPlayableNote"); first && (is(first) || id == -1))
    {
        const auto count = static_cast<int32_t>(GetParamDescriptor(*first, 0).GetItemList().mNames.size());
        const int32_t last = std::clamp(static_cast<int32_t>(static_cast<float>(count) * value(*first)), 0,
                                        std::max(count - 1, 0));
        keys(0, last, 17);
        return;
    }
    if (const auto colour = SlotParam(*this, "NoteColor1");
        colour && id >= static_cast<int32_t>(*colour) && id < static_cast<int32_t>(*colour) + 128)
    {
        n.SetKeyColour(static_cast<uint8_t>(id - static_cast<int32_t>(*colour)),
                       static_cast<uint8_t>(value(static_cast<uint32_t>(id))));
        return;
    }
    const auto splitMode = SlotParam(*this, "Split Mode");
    const auto splitPoint = SlotParam(*this, "Split Point");
    if (is(splitMode) || is(splitPoint) || id == -1)
    {
        if (splitPoint && splitMode && value(*splitMode) != 0.0f)
        {
            const auto i = static_cast<int32_t>(value(*splitPoint) * 128.0f);
            keys(0, i, 1);
            keys(i, 128, 6);
        }
        else
        {
            keys(0, 128, 16);
        }
        return;
    }
    const auto bass = SlotParam(*this, "Bass On/Off");
    const auto grey = SlotParam(*this, "Grey Keys");
    if (is(bass) || is(grey))
    {
        keys(0, 21, 17);
        if (bass && value(*bass) != 0.0f)
        {
            const int32_t i = grey && value(*grey) != 0.0f ? 60 : 48;
            keys(21, i, 1);
            keys(i, 109, 6);
        }
        else
        {
            keys(21, 109, 16);
        }
        keys(109, 128, 17);
        return;
    }
    const auto mode = SlotParam(*this, "MIDI Mode");
    const auto lower = SlotParam(*this, "Lower Split");
    const auto upper = SlotParam(*this, "Upper Split");
    if (mode && lower && upper && (is(mode) || is(lower) || is(upper)))
    {
        const int32_t m = NksRoundHalfAway(value(*mode) * 4.0f);
        if (m == 1)
        {
            keys(0, 128, 17);
            auto lo = static_cast<uint8_t>(NksRoundHalfAway(value(*lower) * 129.0f) - 1);
            const auto up = static_cast<uint8_t>(NksRoundHalfAway(value(*upper) * 129.0f) - 1);
            if (lo > 35)
                keys(36, std::min<int32_t>(lo, 49), 10);
            else
                lo = 36;
            const int32_t u = std::clamp<int32_t>(up, 36, 85);
            keys(lo, u, 1);
            keys(u, 85, 6);
            return;
        }
        if (!is(mode))
            return;
        keys(0, 128, 17);
        if (m == 0 || m == 4)
            keys(36, 85, 6);
        else if (m == 2)
            keys(36, 49, 10);
        else if (m == 3)
            keys(36, 85, 1);
        else
            keys(0, 128, 16);
    }
}

std::vector<std::pair<uint32_t, std::string>> BaseController::GetNKSPerformanceParams()
{
    std::vector<std::pair<uint32_t, std::string>> params;
    // The keyboard's configuration: a factory one, else the controller one.
    ControllerMidiAssignments& midi = GetMidiConfigManager();
    const MidiAssignmentConfig* config = nullptr;
    if (midi.ConfigExists({"Pocklet 3", true}))
        config = &midi.GetConfig({"Pocklet 3", true});
    else if (midi.FallbackConfigExists("Pocklet 3"))
        config = &midi.GetConfig({"Pocklet 3", true}, midi.GetConfigList(true));
    if (config == nullptr)
        return params;
    for (int32_t cc : {74, 71, 76, 77, 93, 18, 19, 16})
    {
        if (params.size() >= 8)
            break;
        const int32_t id = config->GetParamId(cc, 0);
        if (id < 0)
            continue;
        const ParamDescriptor& d = GetParamDescriptor(static_cast<uint32_t>(id), 0);
        params.emplace_back(static_cast<uint32_t>(id), d.mShortDisplayName.empty() ? d.mDisplayName : d.mShortDisplayName);
    }
    return params;
}

std::vector<Nks::Group> BaseController::GetNKSGroups()
{
    std::vector<Nks::ParamInfo> infos;
    const InstrumentParamDescArray& store = InstrumentParamDescArray::Get();
    const int32_t instrument = mSlotInfo[0].mInstrumentId;
    if (!store.HasInstrumentParamDesc(instrument))
        return {};
    const InstrumentParamDesc& desc = store.GetInstrumentParamDesc(instrument);
    for (uint32_t i = 0; i < desc.GetVstParamCount(); ++i)
    {
        const ParamDescriptor& d = desc.GetDescriptor(i);
        if (ShownToNks(d))
            infos.push_back({i, d.mDisplayName, d.mParentGroupName, d.mGroupName});
    }
    return Nks::BuildGroups(infos);
}

int32_t BaseController::WriteNKSMetadata(Steinberg::IBStream* stream)
{
    if (stream == nullptr)
        return 1;
    Nks::Metadata m;
    Nks::Section performance{"Main", {}};
    for (const auto& [id, name] : GetNKSPerformanceParams())
    {
        CLog::Log("parameters", kLogInfo, "[NKS] Performance: ", name);
        performance.parameters.emplace_back(id, name);
    }
    m.navigation.performanceMode.push_back(std::move(performance));
    m.navigation.groups = GetNKSGroups();
    for (const Nks::Group& g : m.navigation.groups)
        for (const Nks::Section& s : g.sections)
            for (const auto& p : s.parameters)
                CLog::Log("parameters", kLogInfo, "[NKS] Group: ", g.name, " Section:", s.name, " Parameter:", p.second);
    const InstrumentParamDescArray& store = InstrumentParamDescArray::Get();
    const int32_t instrument = mSlotInfo[0].mInstrumentId;
    if (store.HasInstrumentParamDesc(instrument))
    {
        const InstrumentParamDesc& desc = store.GetInstrumentParamDesc(instrument);
        for (uint32_t i = 0; i < desc.GetVstParamCount(); ++i)
        {
            const ParamDescriptor& d = desc.GetDescriptor(i);
            if (!ShownToNks(d))
                continue;
            Nks::AttributeInput in;
            in.minimum = d.mMapping.min;
            in.maximum = d.mMapping.max;
            in.items = d.GetItemList().mNames;
            in.isList = !in.items.empty();
            in.name = d.mName;
            in.displayName = d.mDisplayName;
            Nks::ParamAttributes a;
            if (Nks::MakeAttributes(in, a))
                m.attributes.emplace(i, std::move(a));
        }
    }
    Nks::WriteResult result = Nks::Write(m);
    if (result.code != 0)
    {
        CLog::Log("parameters", kLogError, "[NKS] Failed to write");
        return 1;
    }
    Steinberg::int32 written = 0;
    const auto size = static_cast<Steinberg::int32>(result.bytes.size());
    if (stream->write(result.bytes.data(), size, &written) != Steinberg::kResultOk || written != size)
    {
        CLog::Log("parameters", kLogError, "[NKS] Failed to write");
        return 1;
    }
    return 0;
}

int32_t BaseController::OnNKSVendorCall(int32_t opcode, int64_t size, void* reply)
{
    const auto upper = static_cast<uint32_t>(opcode) >> 16;
    const auto lower = static_cast<uint32_t>(opcode) & 0xFFFFu;
    auto write = [reply](const void* data, std::size_t n) {
        if (reply != nullptr)
            std::memcpy(reply, data, n);
    };
    auto writeSizeFlag = [&write](int64_t bytes, bool flag) {
        uint8_t record[9];
        std::memcpy(record, &bytes, 8);
        record[8] = flag ? 1 : 0;
        write(record, sizeof record);
    };
    if (upper == 0x4E49)
    {
        switch (lower)
        {
        case 12: { const int32_t v = 3; write(&v, 4); return 1; }
        case 13: { const int32_t v = 0; write(&v, 4); return 1; }
        case 28: { const uint8_t v = 1; write(&v, 1); return 1; }
        case 32: { const int64_t v = 2; write(&v, 8); return 1; }
        default: return 0;
        }
    }
    if (upper == 0x4E69)
    {
        switch (lower)
        {
        case 12: writeSizeFlag(4, false); return 1;
        case 13: writeSizeFlag(4, true); return 1;
        case 22:
        case 28: writeSizeFlag(1, false); return 1;
        case 32: writeSizeFlag(8, true); return 1;
        default: return 0;
        }
    }
    if (upper == 0x6E69)
    {
        if (lower == 13 && size == 4)
        {
            int32_t mode = 0;
            if (reply != nullptr)
                std::memcpy(&mode, reply, 4);
            CLog::ModuleOut() << "Set the plugin to " << (mode == 2 ? "compact" : mode == 1 ? "big" : "not embedded")
                      << " view" << std::endl;
            mNksNotifier.SetViewModeReceived();
            return 1;
        }
        if (lower == 32 && size == 8)
        {
            int64_t version = 0;
            if (reply != nullptr)
                std::memcpy(&version, reply, 8);
            CLog::ModuleOut() << "Current host version is: " << version << std::endl;
            return 1;
        }
    }
    return 0;
}

std::string BaseController::DumpNKSNavigation(const std::string& folder)
{
    std::string text = "# PERFORMANCE\n";
    for (const auto& [id, name] : GetNKSPerformanceParams())
        text += "--- " + std::to_string(id) + " " + name + "\n";
    text += "# GROUPS\n";
    for (const Nks::Group& g : GetNKSGroups())
    {
        text += "# " + g.name + "\n";
        for (const Nks::Section& s : g.sections)
        {
            text += "=== " + s.name + "\n";
            for (const auto& [id, name] : s.parameters)
                text += "----- " + std::to_string(id) + " " + name + "\n";
        }
    }
    std::string dir = folder;
    if (dir.empty())
        Platform::GetKnownFolder(Platform::KnownFolder::Desktop, dir);
    if (!dir.empty())
    {
        const std::string product = mProductName.empty() ? std::string("Quirvel V") : mProductName;
        std::ofstream os(std::filesystem::path(dir) / (product + "_NKS2.txt"), std::ios::binary | std::ios::trunc);
        os << text;
    }

    // The same tree as a menu at the mouse: the performance page, then one
    // submenu per group, with one per section when the group has several.
    int itemId = 1;
    auto addParams = [&itemId](juce::PopupMenu& menu, const std::vector<std::pair<uint32_t, std::string>>& params) {
        for (const auto& [id, name] : params)
            menu.addItem(itemId++, juce::String(std::to_string(id) + " " + name));
    };
    juce::PopupMenu menu;
    juce::PopupMenu performance;
    addParams(performance, GetNKSPerformanceParams());
    menu.addSubMenu("Performance", performance);
    for (const Nks::Group& g : GetNKSGroups())
    {
        juce::PopupMenu group;
        if (g.sections.size() > 1)
        {
            for (const Nks::Section& s : g.sections)
            {
                juce::PopupMenu section;
                addParams(section, s.parameters);
                group.addSubMenu(juce::String(s.name), section);
            }
        }
        else
        {
            for (const Nks::Section& s : g.sections)
                addParams(group, s.parameters);
        }
        menu.addSubMenu(juce::String(g.name), group);
    }
    RunOnGuiThread([&menu] {
        JuceKorvaneLib::DeclarativeUI::ShowPopupMenuAsync(menu, juce::PopupMenu::Options().withMousePosition(),
                                                          nullptr);
    });
    return text;
}

void BaseController::SetVst2Host(vst3support::vst2::AEffect* effect, vst3support::vst2::HostCallback host)
{
    if (effect == nullptr || host == nullptr)
    {
        mNksNotifier.SetVst2Host({});
        return;
    }
    mNksNotifier.SetVst2Host([effect, host](int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
        return host(effect, opcode, index, value, ptr, opt);
    });
}

vst3support::vst2::VstIntPtr BaseController::OnVst2VendorSpecific(vst3support::vst2::VstInt32 index,
                                                                  vst3support::vst2::VstIntPtr value, void* ptr,
                                                                  float)
{
    return OnNKSVendorCall(index, value, ptr);
}

} // namespace Korvane::WrapperLib
