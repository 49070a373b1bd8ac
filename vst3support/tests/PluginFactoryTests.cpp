#include <gtest/gtest.h>

#include <cstring>

#include "base/source/fobject.h"
#include "pluginterfaces/base/ustring.h"
#include "vst3support/PluginFactory.h"

using namespace Steinberg;

namespace {

class Thing : public FObject
{
};

FUnknown* MakeThing(void*)
{
    return static_cast<FUnknown*>(new Thing());
}
FUnknown* MakeNothing(void*)
{
    return nullptr;
}

TEST(PluginFactory, ClassesInOrderWithUtf16Texts)
{
    auto* f = new CPluginFactory(PFactoryInfo("Vendor", "https://example.com", "mailto:a@example.com",
                                              PFactoryInfo::kUnicode));
    TUID a = {'a'};
    TUID b = {'b'};
    f->registerClass(PClassInfo2(a, PClassInfo::kManyInstances, "Audio Module Class", "Name A", 0, "Instrument|Synth",
                                 "", "1.2.3", "VST 3.7.5"),
                     &MakeThing);
    f->registerClass(PClassInfo2(b, PClassInfo::kManyInstances, "Other", "Name B", 0, "", "", "1", "VST 3.7.5"),
                     &MakeNothing);
    EXPECT_EQ(f->countClasses(), 2);
    PFactoryInfo fi;
    ASSERT_EQ(f->getFactoryInfo(&fi), kResultOk);
    EXPECT_STREQ(fi.vendor, "Vendor");
    EXPECT_EQ(fi.flags, PFactoryInfo::kUnicode);
    PClassInfoW w;
    ASSERT_EQ(f->getClassInfoUnicode(0, &w), kResultOk);
    char8 name[128];
    UString(w.name, 64).toAscii(name, 128);
    EXPECT_STREQ(name, "Name A");
    EXPECT_STREQ(w.subCategories, "Instrument|Synth");
    PClassInfo2 c2;
    ASSERT_EQ(f->getClassInfo2(1, &c2), kResultOk);
    EXPECT_STREQ(c2.category, "Other");
    EXPECT_EQ(f->getClassInfo2(2, &c2), kInvalidArgument);

    TUID unknownTuid;
    FUnknown::iid.toTUID(unknownTuid);
    const FIDString unknownIid = reinterpret_cast<FIDString>(unknownTuid);
    void* obj = nullptr;
    EXPECT_EQ(f->createInstance(reinterpret_cast<FIDString>(a), unknownIid, &obj),
              kResultOk);
    ASSERT_NE(obj, nullptr);
    static_cast<FUnknown*>(obj)->release();
    EXPECT_NE(f->createInstance(reinterpret_cast<FIDString>(b), unknownIid, &obj),
              kResultOk);
    EXPECT_EQ(obj, nullptr);
    TUID none = {'z'};
    EXPECT_EQ(f->createInstance(reinterpret_cast<FIDString>(none), unknownIid, &obj),
              kNoInterface);
    f->release();
}

} // namespace
