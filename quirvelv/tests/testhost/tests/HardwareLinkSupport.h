// Shared set-up of the hardware-link suites of the test host: two plug-in
// instances of the stub-engine bundle, simulated units of the product on the
// virtual USB link (the library beside the program stands in for libusb),
// and the first instance's hardware console, reached through the IPC client
// as the standalone application reaches it.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PluginTestSupport.h"
#include "RuntimeFolder.h"
#include "platform/LocalIpc.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "testsupport/WaitFor.h"
#include "unitsim/testsupport/UnitSimProcess.h"
#include "unitsim/usb/VirtualUsbWire.h"

namespace hwlinktests {

// The message of the standalone application asking an instance for its
// console: host data with the key 2.
class ConsoleRequest : public testhost::HostObject<Steinberg::Vst::IMessage, Steinberg::Vst::IAttributeList> {
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        using namespace Steinberg;
        using namespace Steinberg::Vst;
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
    Steinberg::FIDString PLUGIN_API getMessageID() override { return "StandaloneHostData"; }
    void PLUGIN_API setMessageID(Steinberg::FIDString) override {}
    Steinberg::Vst::IAttributeList* PLUGIN_API getAttributes() override { return this; }
    Steinberg::tresult PLUGIN_API setInt(AttrID, Steinberg::int64) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API getInt(AttrID id, Steinberg::int64& value) override
    {
        value = 2;
        return std::string(id) == "key" ? Steinberg::kResultOk : Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API setFloat(AttrID, double) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API getFloat(AttrID, double&) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API setString(AttrID, const Steinberg::Vst::TChar*) override
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API getString(AttrID, Steinberg::Vst::TChar*, Steinberg::uint32) override
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API setBinary(AttrID, const void*, Steinberg::uint32) override
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API getBinary(AttrID, const void*&, Steinberg::uint32&) override
    {
        return Steinberg::kResultFalse;
    }
};

// "Instance State" as an instance's host state carries it, decoded as the
// console does: 0 unit chosen, 1 synchronised, 2 no unit; -1 when the chunk
// has no such entry. The chunk is a text archive: a name is written as its
// length and its characters, followed by the normalised value (index / 2 for
// the three states).
inline const std::string kInstanceStateEntry = "14 Instance State ";

inline int ChunkInstanceState(const std::vector<std::uint8_t>& chunk)
{
    const std::string text(chunk.begin(), chunk.end());
    const auto at = text.find(kInstanceStateEntry);
    if (at == std::string::npos)
        return -1;
    try {
        return static_cast<int>(std::lround(std::stod(text.substr(at + kInstanceStateEntry.size(), 32)) * 2.0));
    } catch (const std::exception&) {
        return -1;
    }
}

// The chunk with "Instance State" set to `state`, as a project saved in that
// state holds it (an empty chunk when it has no such entry).
inline std::vector<std::uint8_t> WithChunkInstanceState(const std::vector<std::uint8_t>& chunk, int state)
{
    std::string text(chunk.begin(), chunk.end());
    const auto at = text.find(kInstanceStateEntry);
    if (at == std::string::npos)
        return {};
    const auto from = at + kInstanceStateEntry.size();
    const auto to = text.find_first_of(" \n", from);
    text.replace(from, to == std::string::npos ? std::string::npos : to - from, state == 1 ? "0.5" : std::to_string(state / 2));
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Units take a while to start, enumerate and be listed.
template <typename F>
bool WaitLong(F&& condition)
{
    using namespace std::chrono_literals;
    return Korvane::TestSupport::WaitFor(std::forward<F>(condition), 10000ms, 50ms);
}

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
        Steinberg::Vst::IConnectionPoint* point = nullptr;
        ASSERT_EQ(first->controller->queryInterface(Steinberg::Vst::IConnectionPoint::iid,
                                                    reinterpret_cast<void**>(&point)),
                  Steinberg::kResultOk);
        ConsoleRequest request;
        ASSERT_EQ(point->notify(&request), Steinberg::kResultOk);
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
    Korvane::UnitSim::Testing::UnitSimProcess& StartUnit(const std::string& serial)
    {
        Korvane::UnitSim::Testing::UnitSimProcess::Options options;
        options.productId = 0x0602;
        options.serialNumber = serial;
        options.extraArguments = {"--firmware", "5.0.7"};
        units.push_back(std::make_unique<Korvane::UnitSim::Testing::UnitSimProcess>(options));
        EXPECT_TRUE(units.back()->Start()) << serial;
        return *units.back();
    }

    // One line to the first instance's console and its reply.
    std::string Ask(const std::string& line)
    {
        EXPECT_EQ(client.SendRequest(line, true).code, Korvane::IPC::IPCErrorCode::Ok) << line;
        std::string reply;
        EXPECT_EQ(client.GetReply(reply).code, Korvane::IPC::IPCErrorCode::Ok) << line;
        return reply;
    }

    // Waits until the console lists the unit of that serial number.
    bool WaitListed(const std::string& serial)
    {
        return WaitLong([&] { return Ask("ld").find("ConnectionKey: 1538-" + serial + "-USB {") != std::string::npos; });
    }

    static std::filesystem::path* usbFolder;
    remotetests::RuntimeFolder runtime;
    Korvane::IPC::IPCClient client{"hwlink-test", nullptr};
    std::unique_ptr<testhost::RawInstance> first;
    std::unique_ptr<testhost::RawInstance> second;
    std::vector<std::unique_ptr<Korvane::UnitSim::Testing::UnitSimProcess>> units;
};

inline std::filesystem::path* HardwareLink::usbFolder = nullptr;

}  // namespace hwlinktests
