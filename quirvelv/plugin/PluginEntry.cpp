// Entry points of the plug-in module: the VST3 class factory with the
// instrument and the compatibility classes, and the module's load and unload
// calls.
#include <atomic>
#include <cstring>
#include <exception>

#include "QuirvelController.h"
#include "VST3/PluginCompatibility.h"
#include "basictools/Log.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "vst3support/PluginFactory.h"

using namespace Steinberg;

namespace {

std::atomic<int32_t> gModuleUsers{0};
CPluginFactory* gFactory = nullptr;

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
        auto* controller = new Korvane::Quirvel::QuirvelController();
        return static_cast<Vst::IEditController*>(controller);
    }
    catch (const std::exception& e)
    {
        CLog::Log("internal", kLogError, "could not create instance of controller\n");
        CLog::Log("internal", kLogError, e.what());
    }
    catch (...)
    {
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
        if (gFactory != nullptr)
        {
            gFactory->addRef();
            return gFactory;
        }
        PFactoryInfo info("Korvane", "https://www.korvane.com", "mailto:support@korvane.com", PFactoryInfo::kUnicode);
        auto* factory = new CPluginFactory(info);
        TUID instrument;
        std::memcpy(instrument, Korvane::WrapperLib::PluginIdentity::kInstrumentClassId, sizeof(TUID));
        factory->registerClass(MakeClass(instrument, kVstAudioEffectClass), &CreateInstrument);
        TUID compatibility;
        std::memcpy(compatibility, IPluginCompatibility::iid, sizeof(TUID));
        factory->registerClass(MakeClass(compatibility, "Plugin Compatibility Class"), &CreateCompatibility);
        gFactory = factory;
        return gFactory;
    }
    catch (...)
    {
        return nullptr;
    }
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
