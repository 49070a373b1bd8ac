// Plug-in instances in one host beside simulated units on the virtual USB
// link (the library beside this program stands in for libusb): the first
// instance's hardware console lists, links and unlinks the units while a
// second instance is registered with the same process-wide manager, and a
// unit that goes away and comes back is followed.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PluginTestSupport.h"
#include "RuntimeFolder.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "platform/LocalIpc.h"
#include "testsupport/WaitFor.h"
#include "unitsim/testsupport/UnitSimProcess.h"
#include "unitsim/usb/VirtualUsbWire.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using Korvane::IPC::IPCClient;
using Korvane::IPC::IPCErrorCode;
using Korvane::TestSupport::WaitFor;
using Korvane::UnitSim::Testing::UnitSimProcess;
using namespace std::chrono_literals;

namespace {

// The message of the standalone application asking an instance for its
// console: host data with the key 2.
class ConsoleRequest : public testhost::HostObject<IMessage, IAttributeList> {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IMessage::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
            *obj = static_cast<IMessage*>(this);
        else if (FUnknownPrivate::iidEqual(iid, IAttributeList::iid))
            *obj = static_cast<IAttributeList*>(this);
        else {
            *obj = nullptr;
            return kNoInterface;
        }
        addRef();
        return kResultOk;
    }
    FIDString PLUGIN_API getMessageID() override { return "StandaloneHostData"; }
    void PLUGIN_API setMessageID(FIDString) override {}
    IAttributeList* PLUGIN_API getAttributes() override { return this; }
    tresult PLUGIN_API setInt(AttrID, int64) override { return kResultFalse; }
    tresult PLUGIN_API getInt(AttrID id, int64& value) override
    {
        value = 2;
        return std::string(id) == "key" ? kResultOk : kResultFalse;
    }
    tresult PLUGIN_API setFloat(AttrID, double) override { return kResultFalse; }
    tresult PLUGIN_API getFloat(AttrID, double&) override { return kResultFalse; }
    tresult PLUGIN_API setString(AttrID, const TChar*) override { return kResultFalse; }
    tresult PLUGIN_API getString(AttrID, TChar*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API setBinary(AttrID, const void*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API getBinary(AttrID, const void*&, uint32&) override { return kResultFalse; }
};

class HardwareLink : public plugintests::StubPlugin {
protected:
    static void SetUpTestSuite()
    {
        usbFolder = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                              ("qv_hwlink_vusb_" + std::to_string(::getpid())));
        std::filesystem::create_directories(*usbFolder);
        ::setenv(Korvane::UnitSim::VirtualUsb::kFolderVariable, usbFolder->c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        std::error_code ec;
        std::filesystem::remove_all(*usbFolder, ec);
        delete usbFolder;
        usbFolder = nullptr;
    }

    void SetUp() override
    {
        StubPlugin::SetUp();
        if (HasFatalFailure())
            return;
        first = Make("");
        second = Make("");
        ASSERT_TRUE(first->controller != nullptr && second->controller != nullptr);
        // The first instance's console: the standalone application's request.
        IConnectionPoint* point = nullptr;
        ASSERT_EQ(first->controller->queryInterface(IConnectionPoint::iid, reinterpret_cast<void**>(&point)),
                  kResultOk);
        ConsoleRequest request;
        ASSERT_EQ(point->notify(&request), kResultOk);
        point->release();
    }

    void TearDown() override
    {
        first.reset();
        second.reset();
        for (auto& unit : units)
            unit->Stop();
        units.clear();
        StubPlugin::TearDown();
    }

    // A unit of the product (model 0x0602, a supported firmware) on the
    // virtual USB link; its console key is "1538-<serial>-USB".
    UnitSimProcess& StartUnit(const std::string& serial)
    {
        UnitSimProcess::Options options;
        options.productId = 0x0602;
        options.serialNumber = serial;
        options.extraArguments = {"--firmware", "5.0.7"};
        units.push_back(std::make_unique<UnitSimProcess>(options));
        EXPECT_TRUE(units.back()->Start()) << serial;
        return *units.back();
    }

    std::string Ask(const std::string& line)
    {
        EXPECT_EQ(client.SendRequest(line, true).code, IPCErrorCode::Ok) << line;
        std::string reply;
        EXPECT_EQ(client.GetReply(reply).code, IPCErrorCode::Ok) << line;
        return reply;
    }

    static std::filesystem::path* usbFolder;
    remotetests::RuntimeFolder runtime;
    IPCClient client{"hwlink-test", nullptr};
    std::unique_ptr<testhost::RawInstance> first;
    std::unique_ptr<testhost::RawInstance> second;
    std::vector<std::unique_ptr<UnitSimProcess>> units;
};

std::filesystem::path* HardwareLink::usbFolder = nullptr;

}  // namespace

TEST_F(HardwareLink, ConsoleListsLinksAndUnlinksUnitsBesideASecondInstance)
{
    StartUnit("QVSHAREA");
    StartUnit("QVSHAREB");
    ASSERT_TRUE(WaitFor([&] {
        const std::string listed = Ask("ld");
        return listed.find("ConnectionKey: 1538-QVSHAREA-USB {") != std::string::npos &&
               listed.find("ConnectionKey: 1538-QVSHAREB-USB {") != std::string::npos;
    }, 10000ms, 50ms)) << Ask("ld");
    EXPECT_EQ(Ask("link 1538-QVSHAREA-USB"), "Link with connection: 1538-QVSHAREA-USB Status: OK");
    EXPECT_EQ(Ask("unlink"), "Unklink with connection: QVSHAREA-USB");
}

TEST_F(HardwareLink, AUnitThatDisappearsAndComesBackIsFollowed)
{
    UnitSimProcess& unit = StartUnit("QVRETURN");
    ASSERT_TRUE(WaitFor([&] { return Ask("ld").find("1538-QVRETURN-USB") != std::string::npos; }, 10000ms, 50ms));
    ASSERT_EQ(Ask("link 1538-QVRETURN-USB"), "Link with connection: 1538-QVRETURN-USB Status: OK");

    // Gone while bound: no unit is listed any more.
    ASSERT_TRUE(unit.Stop());
    EXPECT_TRUE(WaitFor([&] { return Ask("ld").empty(); }, 10000ms, 50ms));

    // Back: listed again, and it links again.
    ASSERT_TRUE(unit.Start());
    ASSERT_TRUE(WaitFor([&] { return Ask("ld").find("1538-QVRETURN-USB") != std::string::npos; }, 10000ms, 50ms));
    EXPECT_EQ(Ask("link 1538-QVRETURN-USB"), "Link with connection: 1538-QVRETURN-USB Status: OK");
}
