// Shared set-up of the plug-in suites: the bundles of this build, the
// instrument's class id, a fixture that makes instances over the stub-engine
// bundle with chosen engine behaviour and one over the real bundle with the
// parameter list the host sees.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pluginterfaces/vst/ivstmessage.h"
#include "testhost/RawVst3.h"
#include "testhost/TestEnv.h"

namespace plugintests {

// The instrument's class id, as its 16 bytes.
inline const std::uint8_t* InstrumentCid()
{
    static const auto bytes = testhost::ClassIdBytes("vroKVASIQrvVProc");
    return bytes.data();
}

// The compatibility class id: the module registers the class under the
// compatibility interface's own id.
inline const std::uint8_t* CompatibilityCid()
{
    return reinterpret_cast<const std::uint8_t*>(Steinberg::IPluginCompatibility::iid.toTUID());
}

inline std::string RealBundle() { return testhost::FindBundle(QV_TEST_BUNDLE_DIR); }
inline std::string StubBundle() { return testhost::FindBundle(QV_TEST_STUB_BUNDLE_DIR); }

// The exit status of `body` run in a host process of its own (a child),
// 128 + the signal when a signal ended it; -1 when it could not be run.
template <typename Body>
int InHostProcess(Body&& body)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int status = body();
        std::fflush(nullptr);
        _exit(status);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class StubPlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        testhost::UseTempProgramData();
        bundle = StubBundle();
        ASSERT_FALSE(bundle.empty()) << "no stub-engine bundle in " << QV_TEST_STUB_BUNDLE_DIR;
        module = std::make_unique<testhost::RawModule>(bundle);
        ASSERT_TRUE(module->Loaded()) << module->Error();
    }
    void TearDown() override { testhost::SetStubEngine(""); }

    // A started instance whose engine behaves as `settings` say.
    std::unique_ptr<testhost::RawInstance> Make(const std::string& settings)
    {
        testhost::SetStubEngine(settings);
        auto instance = std::make_unique<testhost::RawInstance>(*module, InstrumentCid());
        EXPECT_TRUE(instance->Created());
        if (instance->Created()) {
            EXPECT_TRUE(instance->Start()) << "initialize failed with engine settings " << settings;
        }
        return instance;
    }

    // Made, set up at `rate` for `block` frames and active.
    std::unique_ptr<testhost::RawInstance> MakeRunning(const std::string& settings, double rate = 48000.0,
                                                       int block = 512)
    {
        auto instance = Make(settings);
        EXPECT_EQ(instance->SetupProcessing(rate, block), Steinberg::kResultOk);
        EXPECT_EQ(instance->SetActive(true), Steinberg::kResultOk);
        EXPECT_EQ(instance->SetProcessing(true), Steinberg::kResultOk);
        return instance;
    }

    std::string bundle;
    std::unique_ptr<testhost::RawModule> module;
};

// A started instance of the real bundle and the parameters the host lists.
class RealPlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        testhost::UseTempProgramData();
        module = std::make_unique<testhost::RawModule>(RealBundle());
        ASSERT_TRUE(module->Loaded()) << module->Error();
        instance = Make();
        ASSERT_TRUE(instance && instance->controller != nullptr);
        for (Steinberg::int32 i = 0; i < instance->controller->getParameterCount(); ++i) {
            Steinberg::Vst::ParameterInfo info{};
            ASSERT_EQ(instance->controller->getParameterInfo(i, info), Steinberg::kResultOk);
            infos.push_back(info);
            ids[testhost::ToAscii(info.title)] = info.id;
        }
    }

    std::unique_ptr<testhost::RawInstance> Make()
    {
        auto made = std::make_unique<testhost::RawInstance>(*module, InstrumentCid());
        EXPECT_TRUE(made->Start());
        return made;
    }

    // The id of the parameter with that title (0, and a failure, when none).
    Steinberg::Vst::ParamID Id(const std::string& title)
    {
        auto it = ids.find(title);
        EXPECT_NE(it, ids.end()) << title;
        return it == ids.end() ? 0 : it->second;
    }

    std::unique_ptr<testhost::RawModule> module;
    std::unique_ptr<testhost::RawInstance> instance;
    std::vector<Steinberg::Vst::ParameterInfo> infos;
    std::map<std::string, Steinberg::Vst::ParamID> ids;
};


// --- host-data messages --------------------------------------------------
namespace hostdata_detail {
using namespace Steinberg;
using namespace Steinberg::Vst;
// The attributes of the standalone application's host-data message: its key.
class HostDataAttributes : public testhost::HostObject<IAttributeList> {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IAttributeList::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = this;
            addRef();
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    tresult PLUGIN_API setInt(AttrID id, int64 value) override
    {
        if (std::string(id) != "key")
            return kResultFalse;
        key = value;
        return kResultOk;
    }
    tresult PLUGIN_API getInt(AttrID id, int64& value) override
    {
        if (std::string(id) != "key")
            return kResultFalse;
        value = key;
        return kResultOk;
    }
    tresult PLUGIN_API setFloat(AttrID, double) override { return kResultFalse; }
    tresult PLUGIN_API getFloat(AttrID, double&) override { return kResultFalse; }
    tresult PLUGIN_API setString(AttrID, const TChar*) override { return kResultFalse; }
    tresult PLUGIN_API getString(AttrID, TChar*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API setBinary(AttrID, const void*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API getBinary(AttrID, const void*&, uint32&) override { return kResultFalse; }
    int64 key = 0;
};

// The standalone application's host-data message with one key.
class HostDataMessage : public testhost::HostObject<IMessage> {
public:
    explicit HostDataMessage(int64 key) { attributes.key = key; }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IMessage::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = this;
            addRef();
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    FIDString PLUGIN_API getMessageID() override { return "StandaloneHostData"; }
    void PLUGIN_API setMessageID(FIDString) override {}
    IAttributeList* PLUGIN_API getAttributes() override { return &attributes; }
    HostDataAttributes attributes;
};

// Hands the controller the stand-alone application's host-data message with
// this key, through its connection point.
inline tresult SendHostData(FUnknown* controller, int64 key)
{
    IConnectionPoint* point = nullptr;
    if (controller->queryInterface(IConnectionPoint::iid, reinterpret_cast<void**>(&point)) != kResultOk)
        return kNoInterface;
    HostDataMessage message(key);
    const tresult result = point->notify(&message);
    point->release();
    return result;
}

}  // namespace hostdata_detail
using hostdata_detail::HostDataMessage;
using hostdata_detail::SendHostData;

}  // namespace plugintests
