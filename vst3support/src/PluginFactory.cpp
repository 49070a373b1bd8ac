/*
 * Keeps a list of plug-in classes and creates instances of them on request. registerClass stores
 * each class's description in an 8-bit and a UTF-16 form together with its create function; the
 * info queries copy these out by index, and createInstance looks a class up by its id. The factory
 * counts its own references and holds one on the host context, which it gives back when replaced
 * or destroyed.
 */
#include "vst3support/PluginFactory.h"

#include <atomic>
#include <cstring>

#include "pluginterfaces/base/ustring.h"

namespace Steinberg {

namespace {

// N is deduced from the destination array, so the conversion is given the real room of each field.
template <size_t N>
void CopyToUtf16(char16 (&dest)[N], const char8* src)
{
    UString(dest, N).fromAscii(src);
}

} // namespace

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : mFactoryInfo(info) {}

CPluginFactory::~CPluginFactory()
{
    if (mHostContext != nullptr)
        mHostContext->release();
}

// Returns false without a create function, so createInstance can call the stored pointer
// unchecked. Ids are not compared with earlier entries; when two share an id, createInstance uses
// the one registered first.
bool CPluginFactory::registerClass(const PClassInfo2& info, CreateFunction createFunc, void* context)
{
    if (createFunc == nullptr)
        return false;
    ClassEntry entry{};
    entry.info2 = info;
    // The id, category and subcategories are plain bytes in both forms and are copied as they are;
    // only name, vendor, version and SDK version need widening.
    std::memcpy(entry.infoW.cid, info.cid, sizeof(TUID));
    entry.infoW.cardinality = info.cardinality;
    std::memcpy(entry.infoW.category, info.category, sizeof(entry.infoW.category));
    CopyToUtf16(entry.infoW.name, info.name);
    entry.infoW.classFlags = info.classFlags;
    std::memcpy(entry.infoW.subCategories, info.subCategories, sizeof(entry.infoW.subCategories));
    CopyToUtf16(entry.infoW.vendor, info.vendor);
    CopyToUtf16(entry.infoW.version, info.version);
    CopyToUtf16(entry.infoW.sdkVersion, info.sdkVersion);
    entry.createFunc = createFunc;
    entry.context = context;
    mClasses.push_back(entry);
    return true;
}

bool CPluginFactory::isClassRegistered(const FUID& cid) const
{
    for (const ClassEntry& c : mClasses)
        if (FUID::fromTUID(c.info2.cid) == cid)
            return true;
    return false;
}

// The factory interfaces form a single inheritance chain, so one IPluginFactory3 pointer answers
// for all four ids. The reference added here is the caller's to release.
tresult CPluginFactory::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, IPluginFactory3::iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory2::iid) ||
        FUnknownPrivate::iidEqual(iid, IPluginFactory::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
    {
        addRef();
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 CPluginFactory::addRef()
{
    return static_cast<uint32>(FUnknownPrivate::atomicAdd(mRefCount, 1));
}

uint32 CPluginFactory::release()
{
    // atomicAdd returns the new count, so exactly one caller sees 0 and deletes. Members must not
    // be touched after that, hence the literal 0.
    const int32 left = FUnknownPrivate::atomicAdd(mRefCount, -1);
    if (left == 0)
    {
        delete this;
        return 0;
    }
    return static_cast<uint32>(left);
}

tresult CPluginFactory::getFactoryInfo(PFactoryInfo* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    std::memcpy(info, &mFactoryInfo, sizeof(PFactoryInfo));
    return kResultOk;
}

int32 CPluginFactory::countClasses()
{
    return static_cast<int32>(mClasses.size());
}

// Fills the oldest, smallest record, which has no vendor, version or subcategory fields, by
// copying just the four members it shares with PClassInfo2.
tresult CPluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
    if (info == nullptr || index < 0 || index >= countClasses())
        return kInvalidArgument;
    const PClassInfo2& c = mClasses[static_cast<size_t>(index)].info2;
    std::memcpy(info->cid, c.cid, sizeof(TUID));
    info->cardinality = c.cardinality;
    std::memcpy(info->category, c.category, sizeof(info->category));
    std::memcpy(info->name, c.name, sizeof(info->name));
    return kResultOk;
}

tresult CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
    if (info == nullptr || index < 0 || index >= countClasses())
        return kInvalidArgument;
    std::memcpy(info, &mClasses[static_cast<size_t>(index)].info2, sizeof(PClassInfo2));
    return kResultOk;
}

tresult CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
    if (info == nullptr || index < 0 || index >= countClasses())
        return kInvalidArgument;
    std::memcpy(info, &mClasses[static_cast<size_t>(index)].infoW, sizeof(PClassInfoW));
    return kResultOk;
}

tresult CPluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (cid == nullptr || iid == nullptr)
        return kInvalidArgument;
    for (const ClassEntry& c : mClasses)
    {
        // Despite its string type, cid is the raw 16-byte id and may contain zero bytes, so it is
        // compared with memcmp and not as text.
        if (std::memcmp(c.info2.cid, cid, sizeof(TUID)) != 0)
            continue;
        FUnknown* instance = c.createFunc(c.context);
        if (instance == nullptr)
            return kOutOfMemory;
        // The create function hands over one reference. queryInterface takes another for the
        // caller, then release drops the first; if the interface was refused, that release is the
        // last one and frees the instance.
        const tresult r = instance->queryInterface(iid, obj);
        instance->release();
        if (r != kResultOk)
        {
            *obj = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    return kNoInterface;
}

tresult CPluginFactory::setHostContext(FUnknown* context)
{
    // The new context is referenced before the old one is released, so setting the same context
    // again cannot drop its last reference in between. Null just clears it.
    if (context != nullptr)
        context->addRef();
    if (mHostContext != nullptr)
        mHostContext->release();
    mHostContext = context;
    return kResultOk;
}

} // namespace Steinberg
