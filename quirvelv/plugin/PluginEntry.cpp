// Entry points of the plug-in module: the VST3 class factory with the
// instrument and the compatibility classes, the module's load and unload
// calls, and the VST2 entry, which wraps the instrument class in a VST2
// effect.
#include <atomic>
#include <cstring>
#include <exception>

#include "QuirvelController.h"
#include "wrapperlib/VST3/PluginCompatibility.h"
#include "basictools/Log.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "vst3support/PluginFactory.h"
#include "vst3support/Vst2Wrapper.h"

using namespace Steinberg;

namespace {

namespace vst2 = Korvane::vst3support::vst2;

std::atomic<int32_t> gModuleUsers{0};

// The VST2 identity of the instrument.
constexpr vst2::VstInt32 kVst2UniqueId = vst2::FourCC('Q', 'r', 'V', 'x');

// Module counters for the host: how many times the module was entered.
bool InitDll()
{
    ++gModuleUsers;
    return true;
}

bool ExitDll()
{
    --gModuleUsers;
    return true;
}

FUnknown* CreateInstrument(void*)
{
    try
    {
        // Logs and answers null itself when the construction throws a
        // standard exception.
        return Korvane::Quirvel::QuirvelController::CreateInstance();
    }
    catch (...)
    {
        // Anything else must not reach the host either.
        CLog::Log("internal", kLogError, "could not create instance of controller\n");
    }
    return nullptr;
}

FUnknown* CreateCompatibility(void*)
{
    try
    {
        return static_cast<IPluginCompatibility*>(new Korvane::WrapperLib::PluginCompatibility());
    }
    catch (...)
    {
        return nullptr;
    }
}

PClassInfo2 MakeClass(const TUID cid, const char* category)
{
    return PClassInfo2(cid, PClassInfo::kManyInstances, category, Korvane::WrapperLib::PluginIdentity::kDisplayName, 0,
                       "Instrument|Synth", "", "5.0.0.6875", "VST 3.7.5");
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) IPluginFactory* PLUGIN_API GetPluginFactory()
{
    try
    {
        // Made once; the module keeps a reference of its own, so a host that
        // releases every reference it was given and asks again gets the same
        // live factory.
        static CPluginFactory* const factory = [] {
            PFactoryInfo info("Korvane", "https://www.korvane.com", "mailto:support@korvane.com",
                              PFactoryInfo::kUnicode);
            auto* made = new CPluginFactory(info);
            TUID instrument;
            std::memcpy(instrument, Korvane::WrapperLib::PluginIdentity::kInstrumentClassId, sizeof(TUID));
            made->registerClass(MakeClass(instrument, kVstAudioEffectClass), &CreateInstrument);
            TUID compatibility;
            std::memcpy(compatibility, IPluginCompatibility::iid, sizeof(TUID));
            made->registerClass(MakeClass(compatibility, "Plugin Compatibility Class"), &CreateCompatibility);
            return made;
        }();
        factory->addRef();
        return factory;
    }
    catch (...)
    {
        return nullptr;
    }
}

// The VST2 entry: the instrument class behind a VST2 effect record, or null
// when the host does not answer the version query or the instance cannot be
// made.
__attribute__((visibility("default"))) vst2::AEffect* VSTPluginMain(vst2::HostCallback host)
{
    try
    {
        IPluginFactory* factory = GetPluginFactory();
        if (factory == nullptr)
            return nullptr;
        TUID instrument;
        std::memcpy(instrument, Korvane::WrapperLib::PluginIdentity::kInstrumentClassId, sizeof(TUID));
        vst2::AEffect* effect = Korvane::vst3support::Vst2Wrapper::Create(factory, instrument, kVst2UniqueId, host);
        factory->release();
        return effect;
    }
    catch (...)
    {
        return nullptr;
    }
}

// The older name of the same entry, which Linux VST2 hosts look up when
// "VSTPluginMain" is missing. A C++ function cannot be called main, so the
// symbol name is given to the assembler.
__attribute__((visibility("default"))) vst2::AEffect* VstLegacyMain(vst2::HostCallback host) __asm__("main");
vst2::AEffect* VstLegacyMain(vst2::HostCallback host)
{
    return VSTPluginMain(host);
}

__attribute__((visibility("default"))) bool ModuleEntry(void*)
{
    return InitDll();
}

__attribute__((visibility("default"))) bool ModuleExit()
{
    return ExitDll();
}

} // extern "C"
