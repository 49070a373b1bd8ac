// The driver-based interfaces of units under the vendor USB-audio driver,
// against a scripted driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "ScriptedUsbAudioDriver.h"
#include "basictools/Log.h"
#include "korvaneusblib/DriverInterfaces.h"
#include "korvaneusblib/TUSBDeviceManager.h"
#include "korvaneusblib/UsbAudioDriverSupport.h"
#include "testsupport/WaitFor.h"

namespace {
using namespace Korvane;
using namespace Korvane::USB;
using Driver = Platform::IUsbAudioDriver;
using Testing::ScriptedUsbAudioDriver;

constexpr uint32_t kDfuAndAudio = 0x312; // high speed, DFU, audio

// The uid gets a "libusb-" prefix, so it differs from the driver's own path for the unit, such as
// USB\A\SN1. Vendor, product and serial are what the two descriptions of a unit have in common.
UniqueDeviceIdentifier EventOf(uint16_t productId, const std::string& serial)
{
    return UniqueDeviceIdentifier(kMakerVendorId, productId, "libusb-" + serial, serial);
}

// The index fills the upper 32 bits and the selector the lower ones, so Address(0, 1) is
// 0x100000000. The cast has to come before the shift, since shifting a 32-bit value by 32 is
// undefined.
uint64_t Address(uint32_t selector, uint32_t index) { return (static_cast<uint64_t>(index) << 32) | selector; }

// Each word takes four bytes in the order PutWord writes them, so Bytes({77, 300, 1}) is 12 bytes
// long. This keeps the expected messages in the same layout the scripted driver uses.
std::vector<uint8_t> Bytes(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> out(words.size() * 4);
    size_t at = 0;
    for (uint32_t w : words)
    {
        ScriptedUsbAudioDriver::PutWord(out, at, w);
        at += 4;
    }
    return out;
}

TEST(VendorDriverInterfaces, ManagerHandsOutDriverInterfacesAndReopensThemOnReindex)
{
    auto owned = std::make_unique<ScriptedUsbAudioDriver>();
    // The reference is taken before the driver moves into the manager, and it lets the test change
    // the script afterwards. It is valid while the manager owns the driver.
    ScriptedUsbAudioDriver& driver = *owned;
    driver.units = {{kMakerVendorId, 0x0602, u"USB\\A\\SN1", kDfuAndAudio}};
    // The product's forced data interface has no road through the driver:
    // it is listed but cannot be opened.
    TUSBDeviceManager manager(3, {{0x0602, "Quirvel", kInterfaceCobwire}}, std::move(owned), false);
    // The identifier is copied because the set it comes from is a temporary that ends with this
    // statement.
    const UniqueDeviceIdentifier unit = *manager.GetDevices().begin();

    auto audio = std::dynamic_pointer_cast<TUSBAudioInterface>(manager.GetAudioInterface(unit).lock());
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->IsOpen());
    EXPECT_TRUE(audio->HasDriverFeatures());
    EXPECT_NE(std::dynamic_pointer_cast<TUSBDfuInterface>(manager.GetDfuInterface(unit).lock()), nullptr);
    EXPECT_EQ(manager.GetDataInterface(unit).lock(), nullptr);
    EXPECT_EQ(manager.GetLoaderInterface(unit).lock(), nullptr);
    EXPECT_EQ(manager.GetAudioInterface(EventOf(0x0602, "nobody")).lock(), nullptr);
    // A second look-up hands out the same open interface.
    EXPECT_EQ(manager.GetAudioInterface(unit).lock(), audio);

    std::vector<uint32_t> rates;
    driver.sampleRates = {48000};
    // This read, made before the second unit arrives, is recorded with handle 100. It is the
    // reference point for the handle check after the arrival.
    ASSERT_EQ(audio->GetSampleRates(rates), kUsbSuccess);

    // A unit without audio arrives ahead of the first one in the driver's
    // enumeration: the first unit's interfaces now reach it at index 1.
    driver.units = {{kMakerVendorId, 0x0602, u"USB\\B\\SN2", 0}, driver.units[0]};
    const int key = 0;
    manager.HandleArrival(&key, EventOf(0x0602, "SN2"), 0x0602);
    EXPECT_EQ(manager.IndexOf("USB\\A\\SN1"), std::optional<uint32_t>(1));
    ASSERT_EQ(audio->GetSampleRates(rates), kUsbSuccess);
    // The caller still holds the same audio object, but its second read went out with handle 101.
    // The interface was reopened in place, so pointers handed out earlier stay usable when the
    // driver's numbering shifts.
    EXPECT_EQ(driver.rateHandles, (std::vector<uint32_t>{100, 101}));
    EXPECT_EQ(manager.GetAudioInterface(EventOf(0x0602, "SN2")).lock(), nullptr);
    EXPECT_EQ(manager.GetAudioInterface(unit).lock(), audio);
}

// One audio interface over the scripted driver, outside any manager.
class DriverAudio : public ::testing::Test
{
protected:
    // The unit and the mixer answers must be in place before an interface opens. The first word of
    // answer 42 is the mixer version, here 2, and answers 100 to 105 are channel counts that add
    // up to 7.
    void SetUp() override
    {
        driver.units = {{kMakerVendorId, 0x0602, u"USB\\A\\SN1", kDfuAndAudio}};
        driver.dspAnswers = {{42, {2, 7}}, {100, {2}}, {101, {2}}, {102, {1}},
                             {103, {1}}, {104, {0}}, {105, {1}}};
        info->identifier = EventOf(0x0602, "SN1");
    }
    // Opening is kept out of SetUp so that a test can change the script first, as the clock and
    // mixer version tests do. The assertion leaves only this helper when it fails; the calling
    // test runs on.
    void Open()
    {
        audio = std::make_unique<TUSBAudioInterface>(InterfaceDescriptor(), info);
        ASSERT_EQ(audio->Open(Access()), kUsbSuccess);
    }
    // Each call builds a fresh record that points at the fixture's driver and names the unit at
    // index 0. Interfaces opened with it therefore talk to the same scripted unit.
    AccessRecord Access() { return AccessRecord{nullptr, &driver, 0, kDriverManagerKind, kInterfaceNone}; }

    // The order of these members matters. They are destroyed in reverse, so the audio interface
    // goes first, and while it closes it still sends the message that disables the mixer to this
    // driver.
    ScriptedUsbAudioDriver driver;
    DeviceInfoPtr info = std::make_shared<DeviceInfo>();
    std::unique_ptr<TUSBAudioInterface> audio;
};

TEST_F(DriverAudio, ClockSourceNamesAndSelection)
{
    // The fields used here are the id, a kind, a valid mark, the number and the name. The explicit
    // length of 23 keeps the text behind the embedded zero, 18 characters plus the zero plus
    // "junk"; without it the string would end at the zero and the cut would go untested.
    driver.clockSources = {{7, 3, 0, 2, u"KORVANE S/PDIF"},
                           {9, 2, 1, 48, std::u16string(u"Word KORVANE Clock\0junk", 23)},
                           {5, 1, 1, 1, u"KORVANE Internal"}};
    Open();
    // Before any listing the selection lists the sources itself.
    EXPECT_EQ(audio->SetClockSource(2), kUsbSuccess);
    std::vector<std::string> names;
    ASSERT_EQ(audio->GetClockSources(names), kUsbSuccess);
    // The sources come out by their second field, 1, 2, 3, which puts ids 5, 9 and 7 in that
    // order. The maker's name is removed, the text ends at the embedded zero, and the number in
    // brackets gives way to "Invalid" where the third field is 0.
    EXPECT_EQ(names, (std::vector<std::string>{"Internal (1)", "Word Clock (48)", "S/PDIF (Invalid)"}));
    EXPECT_EQ(audio->SetClockSource(1), kUsbSuccess);
    // Positions count from zero, so 3 is one past the end of three sources. The call fails and
    // nothing goes to the driver: only ids 7 and 9, for positions 2 and 1, are recorded.
    EXPECT_EQ(audio->SetClockSource(3), kUsbGenericFailure);
    EXPECT_EQ(driver.clockSelections, (std::vector<uint32_t>{7, 9}));

    uint8_t index = 0xAA;
    EXPECT_EQ(audio->GetClockSourceIndex(index), kUsbBadResponse); // no current source
    // The current source is matched by its id. Id 9 is second in the listing, so the index is 1,
    // and the empty name here plays no part. The number is the fourth field, 48.
    driver.currentClock = {9, 2, 1, 48, u""};
    ASSERT_EQ(audio->GetClockSourceIndex(index), kUsbSuccess);
    EXPECT_EQ(index, 1);
    uint32_t number = 0;
    ASSERT_EQ(audio->GetClockSourceNumber(number), kUsbSuccess);
    EXPECT_EQ(number, 48u);
}

TEST_F(DriverAudio, SampleRates)
{
    struct Case
    {
        std::vector<uint32_t> rates;
        uint32_t status;
        UsbStatus result;
        std::vector<uint32_t> expected;
    };
    // Twenty rates are offered and 16 come back, the most one query returns. Round brackets are
    // needed for these vectors, since braces would make a list of the two values 20 and 44100.
    std::vector<uint32_t> many(20, 44100);
    const std::vector<Case> cases = {
        {{44100, 48000, 96000}, 0, kUsbSuccess, {44100, 48000, 96000}},
        {{}, 0, kUsbSuccess, {}},
        {many, 0, kUsbSuccess, std::vector<uint32_t>(16, 44100)},
        {{48000}, 0xEE000003, kUsbTimeout, {}},
        {{48000}, 0xEE000071, kUsbInvalidDevice, {}},
    };
    Open();
    for (const auto& c : cases)
    {
        driver.sampleRates = c.rates;
        driver.sampleRateStatus = c.status;
        // The list starts with two stale entries. That shows that a successful call replaces the
        // contents instead of adding to them, and that a failed call leaves the list empty.
        std::vector<uint32_t> rates = {1, 2};
        EXPECT_EQ(audio->GetSampleRates(rates), c.result) << c.status;
        EXPECT_EQ(rates, c.expected) << c.status;
    }
}

TEST_F(DriverAudio, ControlRanges)
{
    // The high byte of the code is the width of a value in bytes. A reply starts with a two-byte
    // count, low byte first, and each entry holds three values of that width. For 0x0205 with two
    // entries this makes 2 + 2 * 3 * 2 = 14 bytes. With code 0x04FF and a count of 0xFFFF it would
    // be 786422 bytes, more than the 16-bit length of a control request can state.
    struct Case
    {
        const char* name;
        uint16_t code;
        std::vector<uint8_t> reply;
        UsbStatus result;
        std::vector<RangeEntry> expected;
    };
    const std::vector<Case> cases = {
        {"two 16-bit entries, no sign extension", 0x0205,
         {2, 0, 0x10, 0, 0x20, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0},
         kUsbSuccess,
         {{16, 32, 1}, {0xFFFF, 0xFFFF, 1}}},
        {"32-bit values keep their sign", 0x0401,
         {1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 1, 0, 0, 0},
         kUsbSuccess,
         {{-1, INT32_MIN, 1}}},
        {"width 0 gives zero entries", 0x0003, {3, 0}, kUsbSuccess, {{}, {}, {}}},
        {"header cut short", 0x0201, {1}, kUsbBadResponse, {}},
        {"entries cut short", 0x0101, {2, 0, 1, 2}, kUsbBadResponse, {}},
        {"count too large for one request", 0x04FF, {0xFF, 0xFF}, kUsbBadResponse, {}},
        {"code above 0x4FF", 0x0500, {1, 0, 1, 2, 3, 4, 5}, kUsbNotSupported, {}},
    };
    Open();
    for (const auto& c : cases)
    {
        // The scripted driver keeps its replies by request number: 2 answers the range queries
        // here, and 1 answers the current-value queries at the end of this test.
        driver.controlReplies[2] = c.reply;
        std::vector<RangeEntry> out = {{9, 9, 9}};
        EXPECT_EQ(audio->GetRange(0, 10, c.code, 0, out, 100), c.result) << c.name;
        // The contents are compared after a success only. What a failed call leaves in the list is
        // not fixed by this test, so callers should go by the result.
        if (c.result == kUsbSuccess)
        {
            EXPECT_EQ(out, c.expected) << c.name;
        }
    }

    ASSERT_EQ(audio->SetRange(0, 10, 0x0101, 0, {{1, 2, 3}, {4, 5, 6}}, 100), kUsbSuccess);
    // Width 3 sends the three low bytes of the value, low byte first, so 0xAABBCCDD goes out as DD
    // CC BB and the top byte is dropped. The call with width 5 is refused before anything is
    // written, which is why two writes are expected.
    ASSERT_EQ(audio->SetCurrent(0, 10, 0x0302, 0, 0xAABBCCDD, 100), kUsbSuccess);
    EXPECT_EQ(audio->SetCurrent(0, 10, 0x0500, 0, 1, 100), kUsbNotSupported);
    EXPECT_EQ(driver.controlWrites,
              (std::vector<std::vector<uint8_t>>{{2, 0, 1, 2, 3, 4, 5, 6}, {0xDD, 0xCC, 0xBB}}));

    // Two bytes, low one first, give 0x1234 for a code of width 2. The same reply is too short for
    // width 3, so the last query fails instead of filling in a zero.
    driver.controlReplies[1] = {0x34, 0x12};
    uint32_t value = 0;
    ASSERT_EQ(audio->GetCurrent(0, 10, 0x0201, 0, value, 100), kUsbSuccess);
    EXPECT_EQ(value, 0x1234u);
    EXPECT_EQ(audio->GetCurrent(0, 10, 0x0301, 0, value, 100), kUsbBadResponse);
}

TEST_F(DriverAudio, MixerChannelsAndGains)
{
    Open();
    const DspMixer* mixer = audio->GetMixer();
    ASSERT_NE(mixer, nullptr);
    EXPECT_TRUE(mixer->IsEnabled());
    // Opening the interface also switches the mixer on, and that message is the last one sent. Its
    // counterpart with a final 0 is expected when the interface is destroyed.
    EXPECT_EQ(driver.dspWrites.back(), Bytes({77, 300, 1}));
    // Header and 1 + 2 + 0 + 2 + 1 + 1 channel entries.
    EXPECT_EQ(mixer->GetChannelMap().size(), 8u * 8u);

    // Until the map has been read back, a channel that exists answers with id 0. That is a
    // different answer from kNoChannel, which means that there is no such channel.
    EXPECT_EQ(audio->GetOutputChannelId(Address(0, 1)), 0u); // ids not read yet
    audio->ReadChannelMap();
    struct Lookup
    {
        bool output;
        uint64_t address;
        uint32_t id;
    };
    // Ids run on from 0x4001 in the order of the map, which holds groups 0, 1, 2, 5, 4 and 6.
    // Group 1 takes 0x4002 and 0x4003, empty group 2 takes none, and group 5 continues with 0x4004
    // and 0x4005. Selectors do not equal group numbers: input selector 1 means group 0, and output
    // selectors 0, 1 and 2 mean groups 5, 4 and 6.
    const std::vector<Lookup> lookups = {
        {false, Address(1, 0), 0x4001}, // group 0
        {false, Address(0, 1), 0x4003}, // group 1, second channel
        {false, Address(2, 0), DspMixer::kNoChannel}, // group 2 is empty
        {true, Address(0, 1), 0x4005},  // group 5
        {true, Address(1, 0), 0x4006},  // group 4
        {true, Address(2, 0), 0x4007},  // group 6
        {true, Address(0, 2), DspMixer::kNoChannel}, // index equal to the count
    };
    for (const auto& l : lookups)
        EXPECT_EQ(l.output ? audio->GetOutputChannelId(l.address) : audio->GetInputChannelId(l.address), l.id)
            << std::hex << l.address;

    driver.dspWrites.clear();
    audio->SetMixerGain(Address(0, 1), Address(0, 1), 0.5);
    audio->SetMixerGain(Address(0, 2), Address(0, 1), 0.5); // no such source channel
    audio->SetMixerGain(Address(0, 0), Address(1, 0), -0.25);
    // Three gains were set but two messages went out, because the call with an unknown source
    // channel is dropped without a message.
    ASSERT_EQ(driver.dspWrites.size(), 2u);
    // The gain travels as a whole number in which 1.0 is 0x01000000, so 0.5 becomes 0x00800000.
    // The third word is left at 0 here and its four bytes are filled in one by one, since it packs
    // source and destination together.
    std::vector<uint8_t> expected = Bytes({77, 200, 0, 0x00800000});
    expected[8] = 1;  // group 1
    expected[9] = 1;  // source index
    expected[10] = 1; // group 5 & 3
    expected[11] = 1; // destination index
    EXPECT_EQ(driver.dspWrites[0], expected);
    // Halves and quarters have exact binary forms, so the values survive the conversion to whole
    // numbers and back unchanged. A pair with an unknown channel reads as 0.0.
    EXPECT_DOUBLE_EQ(audio->GetMixerGain(Address(0, 1), Address(0, 1)), 0.5);
    EXPECT_DOUBLE_EQ(audio->GetMixerGain(Address(0, 0), Address(1, 0)), -0.25);
    EXPECT_DOUBLE_EQ(audio->GetMixerGain(Address(0, 2), Address(0, 1)), 0.0);

    driver.dspWrites.clear();
    audio->SetOutputGain(Address(2, 0), 1.0);
    audio->SetOutputGain(Address(3, 0), 1.0); // no such destination
    ASSERT_EQ(driver.dspWrites.size(), 1u);
    // An output gain uses another format than the mixer gains: the last two bytes, 0 and 1, form
    // 0x0100, so 1.0 is 256 here. The byte 2 is the destination group 6 & 3, followed by channel
    // index 0.
    EXPECT_EQ(driver.dspWrites[0], (std::vector<uint8_t>{77, 0, 0, 0, 201, 0, 0, 0, 2, 0, 0, 0, 0, 1}));

    // Closing the interface for good disables the mixer.
    audio.reset();
    EXPECT_EQ(driver.dspWrites.back(), Bytes({77, 300, 0}));
}

TEST_F(DriverAudio, MixerOfAnotherVersionOffersNoChannel)
{
    // This replaces the fixture's version 2 with 3. It has to happen before Open, because the
    // mixer is set up while the interface opens.
    driver.dspAnswers[42] = {3, 0};
    Open();
    EXPECT_EQ(audio->GetMixer()->GetHandle(), 0u);
    // The map is just its 8-byte header with no channels behind it. The mixer object still exists,
    // so a gain reads as 0.0, while an interface with no mixer at all answers -1.0 below. The two
    // cases can be told apart by that value.
    EXPECT_EQ(audio->GetMixer()->GetChannelMap().size(), 8u);
    EXPECT_EQ(audio->GetOutputChannelId(Address(0, 0)), DspMixer::kNoChannel);
    EXPECT_DOUBLE_EQ(audio->GetMixerGain(Address(0, 0), Address(0, 0)), 0.0);
    // Without any mixer (never opened) the lookups answer "none".
    TUSBAudioInterface closed(InterfaceDescriptor(), info);
    EXPECT_EQ(closed.GetOutputChannelId(Address(0, 0)), 0xFFFFFFFFu);
    EXPECT_DOUBLE_EQ(closed.GetMixerGain(Address(0, 0), Address(0, 0)), -1.0);
}

TEST_F(DriverAudio, AsioBufferSizesAndNotifications)
{
    Open();
    uint32_t size = 99;
    ASSERT_EQ(audio->GetLastBufferSize(size), kUsbSuccess);
    EXPECT_EQ(size, 0u); // empty list
    // The third field is the current size, 128, and the fourth counts the sizes in the list. First
    // and last size come from the ends of that list, not from the current size.
    driver.asio = {11, 0, 128, 3, {64, 128, 256}};
    ASSERT_EQ(audio->GetFirstBufferSize(size), kUsbSuccess);
    EXPECT_EQ(size, 64u);
    ASSERT_EQ(audio->GetLastBufferSize(size), kUsbSuccess);
    EXPECT_EQ(size, 256u);
    ASSERT_EQ(audio->SetAsioFlag(true), kUsbSuccess);
    bool set = false;
    ASSERT_EQ(audio->IsAsioFlagSet(set), kUsbSuccess);
    EXPECT_TRUE(set);
    ASSERT_EQ(audio->SetBufferSize(512), kUsbSuccess);
    // Both setters write the whole setting. Setting the flag repeats the current size 128, and
    // setting the size keeps the flag 0x10000 from before. The size 512 is passed on although the
    // driver's list does not contain it.
    EXPECT_EQ(driver.asioWrites, (std::vector<std::vector<uint32_t>>{{0, 11, 128, 0x10000}, {0, 11, 512, 0x10000}}));

    struct Listener : AudioNotificationListener
    {
        void OnAudioNotification(uint8_t unit, uint8_t first, uint32_t kind, uint8_t second, int32_t value) override
        {
            // The value is stored unsigned so that a notification fits into one vector of equal
            // elements. The expected -2 is cast in the same way for the comparison.
            seen.push_back({unit, first, kind, second, static_cast<uint32_t>(value)});
        }
        std::vector<std::vector<uint32_t>> seen;
    } listener;
    audio->AddNotificationListener(&listener);
    // Kind 3 carries a two-byte signed value, so FE FF arrives as -2. Kind 4 carries one unsigned
    // byte, so 200 stays 200 and does not turn negative. Kind 9 reaches no listener, which leaves
    // two entries for three polls.
    for (const auto& n : std::vector<Driver::Notification>{{3, {1, 2, 0xFE, 0xFF}}, {4, {3, 4, 200}}, {9, {5}}})
    {
        driver.notification = n;
        audio->PollNotifications();
    }
    EXPECT_EQ(listener.seen, (std::vector<std::vector<uint32_t>>{{0, 1, 0x202, 2, static_cast<uint32_t>(-2)},
                                                                  {0, 3, 0x101, 4, 200}}));
}

// Collects the lines of one log category while it exists.
class DriverLogLines : public CLog::Output
{
public:
    // The log is one shared object with a single output, so a new collector takes the place of the
    // one before. Keep one alive at a time; the level and release settings made here stay in force
    // after it is gone.
    explicit DriverLogLines(const char* category)
    {
        CLog& log = CLog::GetInstance();
        log.SetLogInRelease(true);
        log.SetCategoryLevel(category, kLogDebug);
        log.SetOutput(this);
    }
    // The log holds a plain pointer to this object, so it must be detached before the object goes
    // away. Otherwise the next line would be delivered to a destroyed collector.
    ~DriverLogLines() override { CLog::GetInstance().SetOutput(nullptr); }
    // Lines can come from another thread, as in the test whose poll thread logs while the test
    // thread waits. The lock covers the write here and the copy made in Lines.
    void OnNewLine(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }

private:
    std::mutex mutex;
    std::vector<std::string> lines;
};

// A failed driver call of a unit's interface is logged once, with the
// driver's own text; the plain table translation the manager uses logs
// nothing, and the statuses of a unit gone away are not logged at all.
TEST_F(DriverAudio, FailedDriverCallsAreLoggedOnce)
{
    TUsbInterface generic(info, Access());
    ASSERT_EQ(generic.Open(), kUsbSuccess);
    uint8_t data[4] = {};
    int transferred = 0;
    struct Case
    {
        uint32_t status;
        UsbStatus result;
        size_t lines;
    };
    // The last two statuses give the same result as the first one but log nothing. The result
    // alone therefore does not tell whether a line was written; that depends on the driver's
    // status.
    const std::vector<Case> cases = {
        {0xEE000099, kUsbGenericFailure, 1},
        {0xEE000003, kUsbTimeout, 1},
        {0xEF000011, kUsbGenericFailure, 0},
        {0xEE000049, kUsbGenericFailure, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.status);
        driver.requestStatus = c.status;
        std::vector<std::string> lines;
        {
            DriverLogLines log("usb");
            EXPECT_EQ(generic.SendControlRequest(0xA1, 1, 0, 0, data, 4, transferred, 10), c.result);
            // The lines are copied out while the collector still exists. The inner block then ends
            // it, so each case starts with an empty list and the log is free for the collector
            // used after the loop.
            lines = log.Lines();
        }
        ASSERT_EQ(lines.size(), c.lines);
        if (c.lines == 1)
        {
            EXPECT_NE(lines[0].find("TUSB Command failed: "), std::string::npos) << lines[0];
        }
    }
    DriverLogLines log("usb");
    EXPECT_EQ(TranslateDriverStatus(0xEE000099), kUsbGenericFailure);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(DriverAudio, GenericRequestsOverTheDriver)
{
    TUsbInterface generic(info, Access());
    ASSERT_EQ(generic.Open(), kUsbSuccess);
    EXPECT_TRUE(generic.IsHighSpeed());
    uint8_t data[4] = {};
    struct Case
    {
        uint8_t requestType;
        UsbStatus result;
        std::vector<uint32_t> call; // in, handle, recipient, class, request, index, value, length
    };
    // The request type splits into direction in the top bit, type in the next two and recipient in
    // the low five. 0xA1 is therefore in, class, interface, and 0x40 is out, vendor, device. A
    // standard request is refused before the driver is called, hence the empty record.
    const std::vector<Case> cases = {
        {0x80, kUsbNotSupported, {}},                         // standard request
        {0xA1, kUsbSuccess, {1, 100, 1, 1, 0x22, 0x0501, 0x0100, 4}}, // class, in, interface
        {0x40, kUsbSuccess, {0, 100, 0, 0, 0x22, 0x0501, 0x0100, 4}}, // vendor, out, device
    };
    for (const auto& c : cases)
    {
        driver.requests.clear();
        int transferred = 0;
        // The call takes the value before the index, while the driver's record lists the index
        // first. That is why 0x0100 and 0x0501 appear here in the opposite order to the table.
        EXPECT_EQ(generic.SendControlRequest(c.requestType, 0x22, 0x0100, 0x0501, data, 4, transferred, 10), c.result);
        EXPECT_EQ(driver.requests, c.call.empty() ? std::vector<std::vector<uint32_t>>{}
                                                  : std::vector<std::vector<uint32_t>>{c.call});
    }
    // A unit gone from the driver is opened again for the next request.
    driver.requestStatus = 0xEE000048;
    // The failing status stays set, so the request itself still ends in kUsbInvalidDevice. The
    // count shows exactly one more open, which means the unit is not reopened over and over while
    // it keeps failing.
    const size_t opens = driver.opened.size();
    int transferred = 0;
    EXPECT_EQ(generic.SendControlRequest(0xA1, 1, 0, 0, data, 4, transferred, 10), kUsbInvalidDevice);
    EXPECT_EQ(driver.opened.size(), opens + 1);

    // A second interface of the unit reads the properties it never read.
    TUsbInterface second(info, Access());
    libusb_device_descriptor descriptor{};
    // This object was never opened itself. It works because the handle is kept in the device
    // record that both interfaces share.
    ASSERT_EQ(second.GetDeviceDescriptor(descriptor), kUsbSuccess);
    EXPECT_EQ(descriptor.idVendor, kMakerVendorId);
    EXPECT_EQ(descriptor.idProduct, 0x0602);
    EXPECT_EQ(descriptor.bcdDevice, 0x0123);

    ConfigDescriptor config;
    // The first byte announces 9 bytes but three arrive, so the descriptor is rejected instead of
    // being read past its end. In the full one, bytes 2 and 3 give the total length 9 and byte 5
    // the configuration value 1.
    driver.configDescriptor = {9, 2, 9};
    EXPECT_EQ(generic.GetConfigDescriptor(config), kUsbBadResponse);
    driver.configDescriptor = {9, 2, 9, 0, 0, 1, 0, 0x80, 50};
    ASSERT_EQ(generic.GetConfigDescriptor(config), kUsbSuccess);
    EXPECT_EQ(config.wTotalLength, 9);
    EXPECT_EQ(config.bConfigurationValue, 1);

    EXPECT_EQ(generic.Close(), kUsbSuccess);
    // Closing sets the handle in the shared record to 0, and later reads are refused because of
    // it.
    EXPECT_EQ(info->driverHandle.load(), 0u);
    TUsbInterface::Properties properties;
    EXPECT_EQ(generic.ReadDeviceProperties(properties), kUsbInvalidDevice);
}

// The audio function's own request wrappers, sent as raw control requests
// through a generic interface over the driver (which records each request).
TEST_F(DriverAudio, RequestWrappersSendTheirRequestBytes)
{
    // The wrappers build their requests in the audio base class and send them through its generic
    // interface. This small class does no more than create that interface, so the bytes recorded
    // by the driver come from the wrappers themselves.
    struct RawAudio : AudioInterface
    {
        using AudioInterface::AudioInterface;
        UsbStatus Open(const AccessRecord& access) override
        {
            mGeneric = std::make_unique<TUsbInterface>(mDevice, access);
            return mGeneric->Open();
        }
    } raw(InterfaceDescriptor(), info);
    ASSERT_EQ(raw.Open(Access()), kUsbSuccess);

    using Send = std::function<UsbStatus(AudioInterface&, uint8_t*, uint32_t&)>;
    struct Case
    {
        const char* name;
        Send send;
        // The value packs the selector above the channel, 1 and 2 into 0x0102, and the index packs
        // the entity above the interface, 5 and 3 into 0x0503. Some wrappers take the packed value
        // and others the two halves, and both must give the same request.
        std::vector<uint32_t> call; // in, handle, recipient, class, request, index, value, length
    };
    // Interface 3, entity 5, selector 1, channel 2, request 0x22, 4 bytes.
    const std::vector<Case> cases = {
        {"ClassGet",
         [](AudioInterface& a, uint8_t* d, uint32_t& t) { return a.ClassGet(3, 5, 0x0102, 4, d, t, 10, 0x22); },
         {1, 100, 1, 1, 0x22, 0x0503, 0x0102, 4}},
        {"ClassSet",
         [](AudioInterface& a, uint8_t* d, uint32_t& t) { return a.ClassSet(3, 5, 1, 2, 4, d, t, 10, 0x22); },
         {0, 100, 1, 1, 0x22, 0x0503, 0x0102, 4}},
        {"ClassSetValue",
         [](AudioInterface& a, uint8_t* d, uint32_t& t) { return a.ClassSetValue(3, 5, 0x0102, 4, d, t, 10, 0x22); },
         {0, 100, 1, 1, 0x22, 0x0503, 0x0102, 4}},
        {"TypedSet vendor",
         [](AudioInterface& a, uint8_t* d, uint32_t& t) { return a.TypedSet(3, 5, 1, 2, 4, d, t, 10, 0x22, 2); },
         {0, 100, 1, 0, 0x22, 0x0503, 0x0102, 4}},
        {"TypedSet class",
         [](AudioInterface& a, uint8_t* d, uint32_t& t) { return a.TypedSet(3, 5, 1, 2, 4, d, t, 10, 0x22, 1); },
         {0, 100, 1, 1, 0x22, 0x0503, 0x0102, 4}},
        // The request type keeps only its recipient: a class request to
        // the interface turns into a vendor request in the wrapper's direction.
        {"VendorIn",
         [](AudioInterface& a, uint8_t* d, uint32_t& t) { return a.VendorIn(0x21, 0x33, 0x0102, 0x0503, 4, d, t, 10); },
         {1, 100, 1, 0, 0x33, 0x0503, 0x0102, 4}},
        {"VendorOut",
         [](AudioInterface& a, uint8_t* d, uint32_t& t) {
             // 0xA2 has the direction bit set to in, yet the request is recorded as out: the
             // wrapper decides the direction. Only the low bits survive, which give recipient 2.
             return a.VendorOut(0xA2, 0x33, 0x0102, 0x0503, 4, d, t, 10);
         },
         {0, 100, 2, 0, 0x33, 0x0503, 0x0102, 4}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        driver.requests.clear();
        uint8_t data[4] = {};
        uint32_t transferred = 0;
        EXPECT_EQ(c.send(raw, data, transferred), kUsbSuccess);
        EXPECT_EQ(transferred, 4u);
        EXPECT_EQ(driver.requests, std::vector<std::vector<uint32_t>>{c.call});
    }

    // Without a generic interface nothing is sent.
    RawAudio closed(InterfaceDescriptor(), info);
    uint8_t data[4] = {};
    // The starting value of 7 makes the reset visible. After the two refused calls the count reads
    // 0, so a caller does not mistake an old number for bytes that were moved.
    uint32_t transferred = 7;
    driver.requests.clear();
    EXPECT_EQ(closed.VendorIn(0, 1, 0, 0, 4, data, transferred, 10), kUsbInvalidDevice);
    EXPECT_EQ(closed.ClassGet(3, 5, 0x0102, 4, data, transferred, 10, 0x22), kUsbInvalidDevice);
    EXPECT_EQ(transferred, 0u);
    EXPECT_TRUE(driver.requests.empty());
}

TEST_F(DriverAudio, DriverInterfacesAreOpenWithTheUnitsHandleAndIdentity)
{
    Open();
    TUSBDfuInterface dfu(InterfaceDescriptor(), info);
    ASSERT_EQ(dfu.Open(Access()), kUsbSuccess);
    // Neither interface keeps an open state of its own: both answer from the shared device record.
    // That is why one change to the record, or one Close, shows in both at once.
    const std::vector<ICommunicationInterface*> interfaces = {audio.get(), &dfu};
    for (ICommunicationInterface* i : interfaces)
        EXPECT_TRUE(i->IsOpen()) << i->GetType();

    // A unit record without identity is not an open unit, whatever its handle.
    const std::string uid = info->identifier.mUid;
    info->identifier.mUid.clear();
    for (ICommunicationInterface* i : interfaces)
        EXPECT_FALSE(i->IsOpen()) << i->GetType();
    // The uid is put back before the close. With an empty uid both interfaces would already count
    // as closed, and the last check would pass without Close doing anything.
    info->identifier.mUid = uid;

    // Closing the audio interface closes the unit for every interface on it.
    audio->Close();
    for (ICommunicationInterface* i : interfaces)
        EXPECT_FALSE(i->IsOpen()) << i->GetType();
}

TEST_F(DriverAudio, FirmwareImagesThroughTheDfuInterface)
{
    TUSBDfuInterface dfu(InterfaceDescriptor(), info);
    ASSERT_EQ(dfu.Open(Access()), kUsbSuccess);
    // The narrow path is read as UTF-8 and handed to the driver as UTF-16, so the two bytes C3 A9
    // become the single character U+00E9. The wide overload must end in the same form.
    EXPECT_EQ(dfu.SetFirmwareFile(std::string("/tmp/\xc3\xa9.bin")), kUsbSuccess);
    EXPECT_EQ(driver.loadedFirmware, u"/tmp/\u00e9.bin");
    EXPECT_EQ(dfu.SetFirmwareFile(std::wstring(L"/tmp/x.bin")), kUsbSuccess);
    EXPECT_EQ(driver.loadedFirmware, u"/tmp/x.bin");
    bool inDfu = false;
    // Switching to DFU mode is not available through this interface, and the call says so with a
    // failure.
    EXPECT_EQ(dfu.EnterDfuMode(inDfu), kUsbGenericFailure);

    // The process id in the folder name keeps test runs that go on at the same time from using
    // each other's files.
    const auto folder = std::filesystem::temp_directory_path() / ("dfu-image-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    driver.firmwareImage = {1, 2, 3, 4, 5};
    // Saving does not create the parent folder, so this path cannot be opened and the call fails.
    EXPECT_EQ(dfu.SaveUploadedImage((folder / "missing" / "image.bin").string()), kUsbGenericFailure);
    // The driver now delivers one byte less than the image has. The save must report this as a
    // failure, so that a cut image is not taken for a complete one.
    driver.firmwareShortBy = 1;
    EXPECT_EQ(dfu.SaveUploadedImage((folder / "short.bin").string()), kUsbGenericFailure);
    driver.firmwareShortBy = 0;
    ASSERT_EQ(dfu.SaveUploadedImage((folder / "image.bin").string()), kUsbSuccess);
    std::ifstream file(folder / "image.bin", std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {}), driver.firmwareImage);
    std::filesystem::remove_all(folder);
}

TEST_F(DriverAudio, StringDescriptorsFillTheCallersBuffer)
{
    driver.stringDescriptors = {{2, u"Quirvel"}, {3, std::u16string(200, u'x')}};
    TUsbInterface generic(info, Access());
    ASSERT_EQ(generic.Open(), kUsbSuccess);
    char16_t buffer[8];
    // The buffer is filled with question marks so that the checks can see which places were
    // written and which were left alone.
    std::fill(std::begin(buffer), std::end(buffer), u'?');
    ASSERT_EQ(generic.ReadStringDescriptorText(2, 0x409, buffer, 8), kUsbSuccess);
    EXPECT_EQ(std::u16string(buffer), u"Quirvel") << "with its terminating zero";
    std::fill(std::begin(buffer), std::end(buffer), u'?');
    // With room for 4 characters the text is cut to "Quir" and no terminating zero is written. A
    // caller whose buffer may be too short has to go by the length, as the next check does by
    // reading exactly five characters.
    ASSERT_EQ(generic.ReadStringDescriptorText(2, 0x409, buffer, 4), kUsbSuccess);
    EXPECT_EQ(std::u16string(buffer, 5), u"Quir?") << "cut at the length, nothing written past it";
    EXPECT_EQ(generic.ReadStringDescriptorText(2, 0x409, nullptr, 8), kUsbInvalidParameter);
    EXPECT_EQ(generic.ReadStringDescriptorText(2, 0x409, buffer, 0), kUsbInvalidParameter);
    EXPECT_EQ(generic.ReadStringDescriptorText(9, 0x409, buffer, 8), kUsbResourceInUse) << "the driver's status";

    std::string text;
    ASSERT_EQ(generic.GetStringDescriptor(text, 2, 0x409), kUsbSuccess);
    EXPECT_EQ(text, "Quirvel");
    ASSERT_EQ(generic.GetStringDescriptor(text, 3, 0x409), kUsbSuccess);
    EXPECT_EQ(text, std::string(128, 'x')) << "a long text is kept to 128 characters";
    EXPECT_EQ(generic.GetStringDescriptor(text, 9, 0x409), kUsbResourceInUse);
}

// A notification event that is set makes one call handle the waiting
// notifications until it is found cleared.
class EventedAudio : public TUSBAudioInterface
{
public:
    using TUSBAudioInterface::TUSBAudioInterface;
    // The base class creates no event here, so the test installs one that starts cleared. Signal
    // may be called only after this, since the pointer is empty before.
    void InstallEvent() { mNotificationEvent = std::make_shared<std::atomic<bool>>(false); }
    void Signal() { mNotificationEvent->store(true); }
};

TEST_F(DriverAudio, NotificationEventRepeatsThePollWhileSet)
{
    struct Listener : AudioNotificationListener
    {
        void OnAudioNotification(uint8_t, uint8_t, uint32_t, uint8_t, int32_t) override { ++count; }
        int count = 0;
    } listener;
    EventedAudio evented(InterfaceDescriptor(), info);
    ASSERT_EQ(evented.Open(Access()), kUsbSuccess);
    evented.AddNotificationListener(&listener);
    // The script keeps returning the same notification, so the listener's count equals the number
    // of passes made.
    driver.notification = {4, {1, 2, 3}};
    evented.PollNotifications();
    EXPECT_EQ(listener.count, 1) << "without an event one notification per call";
    evented.InstallEvent();
    evented.PollNotifications();
    EXPECT_EQ(listener.count, 2) << "an event that is not set adds nothing";
    evented.Signal();
    evented.PollNotifications();
    // The last call made two passes: the first found the event set and cleared it, the second
    // found it cleared and ended the loop. That takes the count from 2 to 4.
    EXPECT_EQ(listener.count, 4) << "the set event gives one more pass and is cleared by it";
}

// The poll thread, started here the way a driver build would start it: it
// polls until the interface is destroyed.
class PolledAudio : public TUSBAudioInterface
{
public:
    using TUSBAudioInterface::TUSBAudioInterface;
    // pass runs after each poll and returns true when it destroyed the
    // interface; ended is set when the thread leaves.
    void StartPolling(bool stopping, std::atomic<bool>& ended, std::function<bool(PolledAudio*)> pass = {})
    {
        // These fields must be set before the thread starts. The loop tests mPollRunning at once,
        // so a thread started earlier could see 0 and leave without a single poll.
        mPollStarted = true;
        mPollRunning.store(1);
        mPollStopping.store(stopping ? 1 : 0);
        mPollThread = std::thread([this, pass, &ended] {
            while (mPollRunning.load() != 0)
            {
                passes.fetch_add(1);
                PollNotifications();
                // When pass has destroyed the interface, the loop must be left without touching a
                // member again. Evaluating the loop condition would read mPollRunning of an object
                // that is gone.
                if (pass && pass(this))
                    break;
                std::this_thread::yield();
            }
            // The flag belongs to the test and not to the interface, so it can still be set after
            // the interface has been deleted. It must outlive the thread, because the lambda holds
            // it by reference.
            ended.store(true);
        });
    }
    bool IsPollStarted() const { return mPollStarted; }
    std::atomic<int> passes{0};
};

TEST_F(DriverAudio, DestroyingTheInterfaceStopsAndJoinsItsPollThread)
{
    for (const bool stopping : {false, true})
    {
        auto polled = std::make_unique<PolledAudio>(InterfaceDescriptor(), info);
        ASSERT_EQ(polled->Open(Access()), kUsbSuccess);
        std::atomic<bool> ended{false};
        polled->StartPolling(stopping, ended);
        // Waiting for more than two passes makes sure that the thread is really polling when the
        // interface is destroyed. Without it the destructor could run before the first poll.
        ASSERT_TRUE(Korvane::TestSupport::WaitFor([&] { return polled->passes.load() > 2; }));
        // Destruction returns only once the thread has ended, whether or not
        // a stop was under way, so nothing of the interface is polled after it.
        polled.reset();
        EXPECT_TRUE(ended.load()) << stopping;
    }
    // An interface that never started the thread is destroyed as it is.
    PolledAudio idle(InterfaceDescriptor(), info);
    EXPECT_FALSE(idle.IsPollStarted());
}

TEST_F(DriverAudio, PollThreadThatDestroysItsInterfaceLogsThatItCannotJoinItself)
{
    DriverLogLines log("usb");
    std::atomic<bool> ended{false};
    // A plain pointer is used because the callback deletes the object on the poll thread. An
    // owning pointer here would delete it a second time.
    auto* polled = new PolledAudio(InterfaceDescriptor(), info);
    ASSERT_EQ(polled->Open(Access()), kUsbSuccess);
    // The delete runs the destructor on the very thread it would have to join. A thread cannot
    // join itself, so the destructor logs a line instead, and returning true makes the loop stop.
    polled->StartPolling(false, ended, [](PolledAudio* self) {
        delete self;
        return true;
    });
    // The flag is set as the last step of the thread. Waiting for it keeps the flag and the
    // collector alive for as long as the thread uses them, and the log line has been delivered by
    // then.
    ASSERT_TRUE(Korvane::TestSupport::WaitFor([&] { return ended.load(); }));
    const auto lines = log.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("Cannot close Poll Thread. Error occured. ") != std::string::npos;
    }));
}

TEST(AudioInterface, FurtherQueriesAnswerNoAndTheHookDoesNothing)
{
    // This is the plain base class over an empty device record, never opened. The last two calls
    // have no result to check; the test passes if they return without an interface behind them.
    AudioInterface audio(InterfaceDescriptor(), std::make_shared<DeviceInfo>());
    EXPECT_FALSE(audio.HasFurtherFeature1());
    EXPECT_FALSE(audio.HasFurtherFeature2());
    EXPECT_FALSE(audio.HasFurtherFeature3());
    EXPECT_FALSE(audio.HasFurtherFeature4());
    audio.OnNotificationHook();
    audio.PollNotifications();
}

} // namespace
