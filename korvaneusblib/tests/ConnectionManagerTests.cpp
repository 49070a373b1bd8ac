// The known-device table, connection ids and the connection managers over a
// scripted device manager.
#include <gtest/gtest.h>

#include <sstream>

#include "FakeLibusb.h"
#include "korvaneusblib/CommUsb.h"
#include "korvaneusblib/connection/ConnectionManager.h"

namespace {
using namespace Korvane;
using namespace Korvane::Pansync;

// Lookups return references, so the test compares addresses. Equal addresses prove that two
// lookups reach the same row, or the one shared fallback object, where equal contents would prove
// less.
TEST(DeviceDescriptions, LookupsAnswerARowOrTheFallback)
{
    // The key of a row and its productId field are not interchangeable. This row is found under
    // 0x330C but carries product id 0x0702, and it has the same firmware patterns as the row found
    // under 0x0702.
    const auto& recovery = FindDeviceDescriptionById(0x330C);
    EXPECT_EQ(recovery.name, "Zorvik61_RECOVERY");
    EXPECT_EQ(recovery.productId, 0x0702);
    EXPECT_TRUE(recovery.mdnsService.empty());
    EXPECT_EQ(&FindDeviceDescriptionByName("Zorvik61_RECOVERY"), &recovery);
    EXPECT_EQ(recovery.firmwareFilePatterns, FindDeviceDescriptionById(0x0702).firmwareFilePatterns);

    struct Case
    {
        const DeviceDescription* found;
        const DeviceDescription* expected;
    };
    // Names must match exactly: a lower-case first letter or one trailing space already gives the
    // fallback. Comparing pointers also shows that a service or name lookup ends at the same row
    // as the lookup by id.
    const std::vector<Case> cases = {
        {&FindDeviceDescriptionById(0x0601), &kFallbackDeviceDescription},
        {&FindDeviceDescriptionByName("zorvik61"), &kFallbackDeviceDescription},
        {&FindDeviceDescriptionByName("Zorvik61 "), &kFallbackDeviceDescription},
        {&FindDeviceDescriptionByService("_zorvik88-companion._tcp.local"), &FindDeviceDescriptionById(0x0704)},
        {&FindDeviceDescriptionByService("_zorvik37-companion._tcp.local"), &FindDeviceDescriptionById(0x0706)},
        {&FindDeviceDescriptionByName("Quirvel"), &FindDeviceDescriptionById(0x0602)},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].found, cases[i].expected) << i;
    EXPECT_EQ(kFallbackDeviceDescription.name, "Unknown");
    EXPECT_EQ(kFallbackDeviceDescription.mdnsService, "Unknown");
    EXPECT_EQ(kFallbackDeviceDescription.transferChunkSize, 131072u);

    // This loop visits each row of the table, so a new row has to fit it too. Rows 0x0602 and
    // 0x0605 move 240 bytes per chunk and skip the API version check, while a row under another
    // key must use 131072 and make the check.
    for (const auto& [key, d] : kDeviceDescriptions)
    {
        EXPECT_EQ(d.writeProtocol, 1) << key;
        EXPECT_EQ(d.readProtocol, 0) << key;
        const bool quirvel = key == 0x0602 || key == 0x0605;
        EXPECT_EQ(d.transferChunkSize, quirvel ? 240u : 131072u) << key;
        EXPECT_EQ(d.checksApiVersion, !quirvel) << key;
    }
}

TEST(ConnectionIds, TextFormsAndEquality)
{
    struct Case
    {
        ConnectionId id;
        const char* text;
    };
    // The product id prints as hex without padding, so 0x0702 becomes 0x702. An empty serial
    // leaves its place blank, and a type value outside the named ones, here 7, still prints as
    // None.
    const std::vector<Case> cases = {
        {{0x2a, "ab", ConnectionType::USB}, "{pid: 0x2a, serial: ab, type: USB}"},
        {{0x0702, "SN1", ConnectionType::Wifi}, "{pid: 0x702, serial: SN1, type: Wifi}"},
        {{0, "", ConnectionType::Local}, "{pid: 0x0, serial: , type: Local}"},
        {{1, "x", static_cast<ConnectionType>(7)}, "{pid: 0x1, serial: x, type: None}"},
    };
    for (const auto& c : cases)
    {
        std::ostringstream os;
        os << c.id;
        EXPECT_EQ(os.str(), c.text);
    }
    // Equality ignores the case of the serial but compares its whole length, so "AbC" equals "abc"
    // and differs from "abcd". Product id and connection type must match as well, which keeps the
    // USB and Wifi connections of one unit apart.
    const ConnectionId a{0x0602, "AbC", ConnectionType::USB};
    EXPECT_EQ(a, (ConnectionId{0x0602, "abc", ConnectionType::USB}));
    EXPECT_NE(a, (ConnectionId{0x0602, "abcd", ConnectionType::USB}));
    EXPECT_NE(a, (ConnectionId{0x0602, "abc", ConnectionType::Wifi}));
    EXPECT_NE(a, (ConnectionId{0x0605, "abc", ConnectionType::USB}));
}

// A device manager whose devices and interfaces the test sets.
class ScriptedDeviceManager : public USB::NullDeviceManager
{
public:
    ScriptedDeviceManager() : NullDeviceManager(0) {}

    // The interface is stored under the uid made from the serial, so two units added with the same
    // serial would share one entry. It is built with a null device record, so no unit owns it, and
    // the transport test below depends on that.
    void Add(uint16_t productId, const std::string& serial, bool withData)
    {
        USB::UniqueDeviceIdentifier id(USB::kMakerVendorId, productId, "uid-" + serial, serial);
        devices.insert(id);
        if (withData)
            data[id.mUid] = std::make_shared<USB::BulkInterface>(USB::InterfaceDescriptor(), nullptr);
    }
    std::set<USB::UniqueDeviceIdentifier> GetDevices() override { return devices; }
    // The map holds the owning pointer and callers get a weak one, so an interface lives as long
    // as this manager keeps its entry. For a unit added without data the result is an empty weak
    // pointer, which reads as expired.
    std::weak_ptr<USB::BulkInterface> GetDataInterface(const USB::UniqueDeviceIdentifier& id) override
    {
        auto it = data.find(id.mUid);
        return it == data.end() ? std::weak_ptr<USB::BulkInterface>() : it->second;
    }
    // The flag alone is not enough: the caller must also ask for the exact recovery product and
    // vendor pair. Asking for another product gets false even while recovery is set.
    bool IsProductConnected(uint16_t productId, uint16_t vendorId) override
    {
        return recovery && productId == kRecoveryProductId && vendorId == kRecoveryVendorId;
    }

    // The set iterates in the order of the identifiers, not in the order of the Add calls.
    std::set<USB::UniqueDeviceIdentifier> devices;
    std::map<std::string, std::shared_ptr<USB::BulkInterface>> data;
    bool recovery = false;
};

struct ConnectionRecordingListener : IConnectionManager::ConnectionListener
{
    // Whether the device is still there is tested inside the callback, because the weak pointer
    // could expire later. A live unit is recorded as "Quirvel/Q1+dev", and one without a device as
    // "Quirvel/Q1".
    void ConnectionChanged(const ConnectionInfo& info, bool connected) override
    {
        events.emplace_back(info.name + "/" + info.serialNumber + (info.device.expired() ? "" : "+dev"), connected);
    }
    std::vector<std::pair<std::string, bool>> events;
};

TEST(ConnectionManagers, ListsUsbUnitsAndTheRecoveryEntry)
{
    auto devices = std::make_unique<ScriptedDeviceManager>();
    // Ownership moves into the connection manager below, so this plain pointer is the way left to
    // reach the script. It may be used only while that manager lives.
    auto* scripted = devices.get();
    scripted->Add(0x0602, "Q1", true);
    scripted->Add(0x0601, "U1", true);
    scripted->Add(0x0605, "NODATA", false);
    scripted->recovery = true;
    ConnectionManager manager({{0x0602, true}, {0x0702, false}}, {}, std::move(devices));
    EXPECT_TRUE(manager.GetServices().empty()); // browse flag clear, Quirvel has no service
    EXPECT_FALSE(manager.IsScanning());

    auto list = manager.ListConnections();
    // The three entries are Q1, U1 and the recovery entry. NODATA has no data interface and is
    // left out, while U1 is listed although its product 0x0601 is not among the products given to
    // the constructor.
    ASSERT_EQ(list.size(), 3u);
    // The recovery entry comes last; the others in the device manager's order.
    EXPECT_EQ(list[2].name, "Zorvik61_RECOVERY");
    EXPECT_EQ(list[2].serialNumber, "Zorvik61_RECOVERY");
    EXPECT_EQ(list[2].productId, kRecoveryProductId);
    EXPECT_TRUE(list[2].device.expired());
    // The order of the two units follows from how identifiers compare, which this test does not
    // want to fix. The swap puts Q1 first so that the checks below can use constant positions.
    if (list[0].serialNumber != "Q1")
        std::swap(list[0], list[1]);
    EXPECT_EQ(list[0].name, "Quirvel");
    EXPECT_EQ(list[0].serialNumber, "Q1");
    EXPECT_EQ(list[0].deviceUid, "uid-Q1");
    EXPECT_EQ(list[0].maxFrameSize, 240);
    EXPECT_FALSE(list[0].device.expired());
    // Product 0x0601 has no row in the table, so the entry takes its name and its frame size of
    // 131072 from the fallback description.
    EXPECT_EQ(list[1].name, "Unknown");
    EXPECT_EQ(list[1].maxFrameSize, 131072);

    // The description is looked up through the connected units, with the serial compared without
    // case. Q9 is not connected, so it gets the fallback even though its product 0x0602 has a row
    // of its own.
    EXPECT_EQ(&manager.GetDeviceDescription({0x0602, "q1", ConnectionType::USB}), &FindDeviceDescriptionById(0x0602));
    EXPECT_EQ(&manager.GetDeviceDescription({0x0602, "Q9", ConnectionType::USB}), &kFallbackDeviceDescription);

    // The USB connection of a listed unit gets a transport over its interface.
    Connection connection(list[0], list[0].AddressKey(), list[0].serialNumber, list[0].device, list[0].maxFrameSize);
    EXPECT_EQ(connection.type, ConnectionType::USB);
    EXPECT_EQ(connection.addressKey, "uid-Q1");
    auto transport = std::dynamic_pointer_cast<Cobwire::CommUsb>(connection.transport);
    ASSERT_NE(transport, nullptr);
    EXPECT_EQ(transport->GetProductId(), 0xFFFF) << "an interface that no unit owns";
    // An empty device pointer still yields a transport, and that one reports product 0. The value
    // differs from the 0xFFFF above, which stands for a live interface that no unit owns.
    Connection gone(list[0], list[0].AddressKey(), list[0].serialNumber, {}, list[0].maxFrameSize);
    EXPECT_EQ(std::dynamic_pointer_cast<Cobwire::CommUsb>(gone.transport)->GetProductId(), 0);
}

TEST(ConnectionManagers, AUnitOfferingOnlyItsLoaderIsListed)
{
    // Declared first, so it is destroyed last: the manager below is gone before the fake library
    // it works on.
    USB::Testing::HeldFake usb;
    usb.fake->Add(USB::kMakerVendorId, 0x0602, "LOADER", USB::Testing::MakeConfig({{0xFF, 6, 5}}));
    USB::DeviceManagerSettings settings;
    settings.kind = 2;
    // The refusal is set before the first listing, so the first check of the loader fails. The
    // same manager is asked again later, which shows that a failed check is not remembered.
    usb.fake->openStatus = LIBUSB_ERROR_ACCESS;
    ConnectionManager manager({{0x0602, false}}, {}, USB::CreateDeviceManager(settings));
    EXPECT_TRUE(manager.ListConnections().empty()) << "a loader that cannot be opened is not offered";

    usb.fake->openStatus = 0;
    const auto list = manager.ListConnections();
    ASSERT_EQ(list.size(), 1u) << "the loader is tried again once it can be opened";
    EXPECT_EQ(list[0].name, "Quirvel");
    EXPECT_EQ(list[0].serialNumber, "LOADER");
    auto loader = std::dynamic_pointer_cast<USB::LoaderInterface>(list[0].device.lock());
    ASSERT_NE(loader, nullptr);
    // One open is counted after two checks, so the refused attempt does not count. The third
    // listing further down leaves the number at one, because a successful check is remembered.
    EXPECT_EQ(usb.fake->opens.load(), 1);
    EXPECT_EQ(usb.fake->closes.load(), 1) << "the check leaves the unit closed";
    EXPECT_EQ(manager.ListConnections().size(), 1u);
    EXPECT_EQ(usb.fake->opens.load(), 1) << "a loader checked once is handed out as it is";
    Connection connection(list[0], list[0].AddressKey(), list[0].serialNumber, list[0].device, list[0].maxFrameSize);
    EXPECT_EQ(std::dynamic_pointer_cast<Cobwire::CommUsb>(connection.transport)->GetProductId(), 0x0602)
        << "the product of the unit that owns the interface";
}

TEST(ConnectionManagers, ListenersSeeArrivalsAndDepartures)
{
    auto devices = std::make_unique<ScriptedDeviceManager>();
    auto* scripted = devices.get();
    scripted->Add(0x0602, "Q1", true);
    ConnectionManager manager({{0x0602, false}}, {}, std::move(devices));
    ConnectionRecordingListener twice;
    ConnectionRecordingListener once;
    // A listener is called once per registration, so the one added twice hears each event twice.
    // The three events below give it 6 entries and the other listener 3.
    manager.AddConnectionListener(&twice);
    manager.AddConnectionListener(nullptr); // skipped with a warning
    manager.AddConnectionListener(&once);
    manager.AddConnectionListener(&twice);
    const auto id = *scripted->devices.begin();
    scripted->NotifyListeners(id, true);
    // The script still holds the data interface at this point, yet the recorded departure has no
    // "+dev": a departure is reported without a device.
    scripted->NotifyListeners(id, false);
    // A network event is fed in directly, without a unit in the device manager. Its service string
    // is passed on unchanged as the name, not turned into a name from the device table.
    manager.OnDeviceEvent("_zorvik61-companion._tcp.local", "SN", "127.0.0.1", 4000, {{"SerialNumber", "SN"}}, 0,
                          true);
    const std::vector<std::pair<std::string, bool>> expected = {
        {"Quirvel/Q1+dev", true}, {"Quirvel/Q1", false}, {"_zorvik61-companion._tcp.local/SN", true}};
    EXPECT_EQ(once.events, expected);
    ASSERT_EQ(twice.events.size(), 2 * expected.size());
    // One removal drops both registrations: this listener stays at 6 entries while the other goes
    // from 3 to 4.
    manager.RemoveConnectionListener(&twice);
    scripted->NotifyListeners(id, true);
    EXPECT_EQ(twice.events.size(), 2 * expected.size());
    EXPECT_EQ(once.events.size(), expected.size() + 1);
}

TEST(ConnectionManagers, FactoryTypes)
{
    struct Case
    {
        int type;
        bool null;
    };
    // The factory returns an object for each of these types, never a null pointer. Types 3, 5 and
    // -1 give the manager that lists nothing, and type 2 gives a different class whose list is
    // empty here.
    for (const Case& c : std::vector<Case>{{3, true}, {5, true}, {-1, true}, {2, false}})
    {
        auto manager = ConnectionManagerFactory({{0x0602, false}}, c.type, L"driver");
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(dynamic_cast<NullConnectionManager*>(manager.get()) != nullptr, c.null) << c.type;
        // No vendor driver on this system: nothing is listed.
        EXPECT_TRUE(manager->ListConnections().empty()) << c.type;
    }
    // This type works with an empty product map and has a manager class of its own.
    auto any = ConnectionManagerFactory({}, kAnyUsb);
    EXPECT_NE(dynamic_cast<AnyUsbConnectionManager*>(any.get()), nullptr);
    EXPECT_TRUE(any->ListConnections().empty());
}

} // namespace
