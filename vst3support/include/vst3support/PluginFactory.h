#pragma once
// The class factory a plug-in module hands to its host: factory information
// and a list of registered classes, each with a create function. Answers the
// ANSI, extended and UTF-16 class queries (IPluginFactory, 2 and 3).
#include <vector>

#include "pluginterfaces/base/ipluginbase.h"

namespace Steinberg {

class CPluginFactory : public IPluginFactory3
{
public:
    using CreateFunction = FUnknown* (*)(void* context);

    explicit CPluginFactory(const PFactoryInfo& info);
    virtual ~CPluginFactory();
    CPluginFactory(const CPluginFactory&) = delete;
    CPluginFactory& operator=(const CPluginFactory&) = delete;

    // Registers a class; the UTF-16 record is derived from the extended one.
    bool registerClass(const PClassInfo2& info, CreateFunction createFunc, void* context = nullptr);
    bool isClassRegistered(const FUID& cid) const;

    // FUnknown
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override;
    uint32 PLUGIN_API release() override;

    // IPluginFactory
    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override;
    int32 PLUGIN_API countClasses() override;
    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override;
    tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override;
    // IPluginFactory2
    tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override;
    // IPluginFactory3
    tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override;
    tresult PLUGIN_API setHostContext(FUnknown* context) override;

private:
    struct ClassEntry
    {
        PClassInfo2 info2;
        PClassInfoW infoW;
        CreateFunction createFunc;
        void* context;
    };

    int32 mRefCount = 1;
    PFactoryInfo mFactoryInfo;
    std::vector<ClassEntry> mClasses;
    FUnknown* mHostContext = nullptr;
};

} // namespace Steinberg
