// Pins the binary contract of the processor interface: record sizes and
// field offsets, the order of the virtual operations, and the defaults of the
// interface chain. A change here breaks every host built against an older
// copy of the header.
#include "interface/IProcessor.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

using namespace Korvane::Processor;

namespace {

// Measures the distance on a live object because the types passed here have virtual functions;
// `offsetof` is only guaranteed for standard-layout types, so the plain records use that instead.
template <class T, class M>
std::ptrdiff_t OffsetOf(const T& object, const M& member)
{
    return reinterpret_cast<const char*>(&member) - reinterpret_cast<const char*>(&object);
}

// Vtable slot of a virtual member function under the Itanium C++ ABI: a
// pointer to a virtual member holds 1 + the slot's byte offset.
template <class F>
std::ptrdiff_t SlotOf(F function)
{
    // Mirrors the two words of a member function pointer. `adj` is the adjustment of `this`, which
    // the slot computation does not need.
    struct Representation {
        std::ptrdiff_t ptr;
        std::ptrdiff_t adj;
    };
    // Stops the build where member pointers have another size, since the copy below would then
    // read or fill the wrong number of bytes.
    static_assert(sizeof(F) == sizeof(Representation));
    Representation r{};
    // A member function pointer cannot be cast to an integer, so its bytes are copied out.
    std::memcpy(&r, &function, sizeof r);
    // The set low bit marks a virtual function. The check does not abort, so a slot number is
    // still returned after a failure.
    EXPECT_EQ(r.ptr & 1, 1) << "not a virtual function";
    // With 8-byte pointers slot 39 is stored as 1 + 39 * 8 = 313, and (313 - 1) / 8 gives 39 back.
    // The cast keeps the division signed.
    return (r.ptr - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// Overrides just the pure virtual operations, so the chain can be instantiated while every other
// operation keeps the default that the tests below check.
class MinimalProcessor : public IProcessor_V9 {
public:
    // A null `info` travels down to IProcessor_V7, which creates the object. A non-null one must
    // come from `new`, because the base destructor deletes it.
    explicit MinimalProcessor(Info* info = nullptr) : IProcessor_V9(info) {}
    bool SetupProcessing(const ProcessSetup*) override { return true; }
    bool GetParameter(std::uint32_t, float*) override { return false; }
    bool SetParameter(std::uint32_t, float) override { return false; }
    // The limit must match GetParameterCount: indices 0 to 6 exist and 7 is the first one refused.
    // The description is left unwritten.
    bool GetParameterDescription(std::uint32_t index, ParameterDescription*) override { return index < 7; }
    std::uint32_t GetParameterCount() override { return 7; }
    bool ProcessV6(KorvaneProcessData*) override { return false; }
    bool Process(KorvaneProcessData*) override { return true; }
    // Yields null when the processor holds only an Info_V5, which is what the chain creates by
    // itself.
    Info_V6* GetInfoObjectV6() override { return dynamic_cast<Info_V6*>(mInfo); }
    // The first operation after the interface: its slot counts the interface's slots.
    virtual void FirstOwnOperation() {}
};

struct SlotCase {
    const char* name;
    std::ptrdiff_t slot;
    std::ptrdiff_t expected;
};

}  // namespace

// These checks run at compile time, so a changed record stops the build instead of failing a test.
// The numbers assume 8-byte pointers.
TEST(InterfaceLayout, RecordSizesAndOffsets)
{
    static_assert(sizeof(ParameterPacket) == 12);
    static_assert(offsetof(ParameterPacket, id) == 0 && offsetof(ParameterPacket, reserved) == 4 &&
                  offsetof(ParameterPacket, value) == 8);
    // The 4-byte id is followed by 4 bytes of padding, because `size` needs 8-byte alignment: 4 +
    // 4 + 8 + 8 = 24.
    static_assert(sizeof(DataPacket) == 24);
    static_assert(offsetof(DataPacket, size) == 8 && offsetof(DataPacket, data) == 16);
    // Three single bytes and one of padding put `sampleOffset` at 4; three 4-byte fields then end
    // at 16.
    static_assert(sizeof(KorvaneMIDIPacket) == 16);
    static_assert(offsetof(KorvaneMIDIPacket, data1) == 1 && offsetof(KorvaneMIDIPacket, data2) == 2 &&
                  offsetof(KorvaneMIDIPacket, sampleOffset) == 4 && offsetof(KorvaneMIDIPacket, length) == 8 &&
                  offsetof(KorvaneMIDIPacket, reserved) == 12);
    static_assert(sizeof(TransportInfo) == 16);
    static_assert(offsetof(TransportInfo, sampleRate) == 4 && offsetof(TransportInfo, tempo) == 8 &&
                  offsetof(TransportInfo, playing) == 12);
    // The name and five 4-byte fields end at 256 + 20 = 276. Four bytes of padding bring
    // `dataSize` to 280, and its 8 bytes end the record at 288.
    static_assert(sizeof(ParameterDescription) == 288);
    static_assert(offsetof(ParameterDescription, callerField0) == 256 &&
                  offsetof(ParameterDescription, callerScale) == 260 &&
                  offsetof(ParameterDescription, callerField1) == 264 &&
                  offsetof(ParameterDescription, callerField2) == 268 &&
                  offsetof(ParameterDescription, valueKind) == 272 &&
                  offsetof(ParameterDescription, dataSize) == 280);
    // The one-byte flag at 28 is padded to 32, so the bus number and the two rates follow at 32,
    // 36 and 40.
    static_assert(sizeof(InfoData) == 44);
    static_assert(offsetof(InfoData, mAuxInputNumber) == 24 && offsetof(InfoData, mMidiOutputInProcessData) == 28 &&
                  offsetof(InfoData, mMidiOutputBusNumber) == 32 && offsetof(InfoData, mMinSampleRate) == 36 &&
                  offsetof(InfoData, mMaxSampleRate) == 40);
    // Six 4-byte fields give 24 and a seventh gives 28; the flag byte then makes 29, rounded up to
    // 32.
    static_assert(sizeof(InfoDataV3) == 24 && sizeof(InfoDataV4) == 28 && sizeof(InfoDataV5) == 32);
    static_assert(sizeof(ProcessSetup) == 4);
}

TEST(InterfaceLayout, ProcessRecordGroups)
{
    struct Case {
        const char* group;
        std::size_t offset;
        std::size_t expected;
    };
    // Offsets include the padding of the group before. `audio` uses 28 bytes but occupies 32, so
    // `midiInput` starts at 16 + 32 = 48; `transportV3` ends at 180, and the pointer in `auxInput`
    // moves that group to 184.
    const Case cases[] = {
        {"transport", offsetof(KorvaneProcessData, transport), 0},
        {"audio", offsetof(KorvaneProcessData, audio), 16},
        {"midiInput", offsetof(KorvaneProcessData, midiInput), 48},
        {"parameterInput", offsetof(KorvaneProcessData, parameterInput), 64},
        {"dataInput", offsetof(KorvaneProcessData, dataInput), 80},
        {"parameterOutput", offsetof(KorvaneProcessData, parameterOutput), 96},
        {"dataOutput", offsetof(KorvaneProcessData, dataOutput), 112},
        {"midiOutput", offsetof(KorvaneProcessData, midiOutput), 128},
        {"auxOutput", offsetof(KorvaneProcessData, auxOutput), 144},
        {"transportV3", offsetof(KorvaneProcessData, transportV3), 160},
        {"auxInput", offsetof(KorvaneProcessData, auxInput), 184},
        {"midiOutputBuses", offsetof(KorvaneProcessData, midiOutputBuses), 200},
        {"sync", offsetof(KorvaneProcessData, sync), 216},
        {"audio.inputs", offsetof(ProcessAudio, inputs), 8},
        {"audio.numInputs", offsetof(ProcessAudio, numInputs), 16},
        {"audio.numOutputs", offsetof(ProcessAudio, numOutputs), 20},
        {"audio.numFrames", offsetof(ProcessAudio, numFrames), 24},
        {"midiInput.events", offsetof(ProcessMidiInput, events), 8},
        {"auxOutput.count", offsetof(ProcessAuxOutput, count), 8},
        {"transportV3.songPosition", offsetof(ProcessTransportV3, songPosition), 16},
        {"sync.position", offsetof(ProcessSync, position), 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.offset, c.expected) << c.group;
    // The last group starts at 216 and takes 8 bytes; 224 is already a multiple of 8, so no
    // padding follows.
    EXPECT_EQ(sizeof(KorvaneProcessData), 224u);
}

TEST(InterfaceLayout, InfoObjectChainAndDataView)
{
    Info_V6 info;
    // The vtable pointer fills the first 8 bytes, so the data fields start after it.
    EXPECT_EQ(OffsetOf(info, info.mParameterNumber), 8);
    EXPECT_EQ(OffsetOf(info, info.mVersion), 28);
    EXPECT_EQ(OffsetOf(info, info.mAuxInputNumber), 32);
    // Info_V3 ends its data at 36 but has size 40. The ABI lets a derived class use the tail
    // padding of such a base, so the flag lands at 36 and not at 40.
    EXPECT_EQ(OffsetOf(info, info.mMidiOutputInProcessData), 36);
    EXPECT_EQ(OffsetOf(info, info.mMidiOutputBusNumber), 40);
    // Tail padding is used again here: Info_V5 has size 48 but its data ends at 44, where the
    // first rate goes.
    EXPECT_EQ(OffsetOf(info, info.mMinSampleRate), 44);
    EXPECT_EQ(OffsetOf(info, info.mMaxSampleRate), 48);
    EXPECT_EQ(sizeof(Info_V6), 56u);
    EXPECT_EQ(sizeof(Info_V5), 48u);

    // The plain-record view that GetInfo hands out must line up with the object.
    const auto base = OffsetOf(info, info.mParameterNumber);
    // Both sides are 32: 40 in the object less the 8 bytes before `mParameterNumber`. GetInfo only
    // casts an address, so a mismatch would make the host read wrong fields without any error.
    EXPECT_EQ(OffsetOf(info, info.mMidiOutputBusNumber) - base,
              static_cast<std::ptrdiff_t>(offsetof(InfoData, mMidiOutputBusNumber)));
    EXPECT_EQ(OffsetOf(info, info.mMaxSampleRate) - base, static_cast<std::ptrdiff_t>(offsetof(InfoData, mMaxSampleRate)));
}

TEST(InterfaceLayout, ProcessorBaseMembersAndFactoryTexts)
{
    MinimalProcessor p;
    EXPECT_EQ(OffsetOf(p, p.mInfoV3), 8);
    EXPECT_EQ(OffsetOf(p, p.mHandler), 32);
    EXPECT_EQ(OffsetOf(p, p.mInfoV4), 40);
    // `mInfoV4` takes 28 bytes from 40, so this block starts at 68 with 4-byte alignment. It ends
    // at 100, and the pointer after it is aligned up to 104.
    EXPECT_EQ(OffsetOf(p, p.mInfoV5), 68);
    EXPECT_EQ(OffsetOf(p, p.mInfo), 104);
    // The later levels of the chain add operations but no data, so the size is still that of the
    // base: 104 + 8.
    EXPECT_EQ(sizeof(IProcessor_V9), 112u);

    // IProcessorFactory is abstract, so a small concrete type is needed to measure the text fields
    // it inherits.
    struct Factory : IProcessorFactory {
        std::int32_t GetInterfaceVersion() override { return 9; }
        IProcessor* CreateProcessor() override { return nullptr; }
    } f;
    EXPECT_EQ(OffsetOf(f, f.mVersionText), 8);
    EXPECT_EQ(OffsetOf(f, f.mVendorText), 264);
    EXPECT_EQ(OffsetOf(f, f.mNameText), 520);
    // One vtable pointer and three texts: 8 + 3 * 256 = 776.
    EXPECT_EQ(sizeof(IProcessorFactory), 776u);
}

// The numbers in the header count from 1 and count the destructor once, so they are slot + 1 up to
// GetParameterInfo and equal to the slot from GetVersion on.
TEST(InterfaceLayout, VirtualOperationOrderOfV9)
{
    using P = IProcessor_V9;
    // An override keeps the slot of its first declaration, so Initialize and Terminate stay at 3
    // and 4 although IProcessor_V2 redefines them. A destructor's address cannot be taken; its two
    // entries show only as the gap before slot 15.
    const SlotCase cases[] = {
        {"GetInfo", SlotOf(&P::GetInfo), 0},
        {"ProcessLegacy", SlotOf(&P::ProcessLegacy), 1},
        {"SetupProcessing", SlotOf(&P::SetupProcessing), 2},
        {"Initialize", SlotOf(&P::Initialize), 3},
        {"Terminate", SlotOf(&P::Terminate), 4},
        {"ReservedV1A", SlotOf(&P::ReservedV1A), 5},
        {"ReservedV1B", SlotOf(&P::ReservedV1B), 6},
        {"GetParameter", SlotOf(&P::GetParameter), 7},
        {"SetParameter", SlotOf(&P::SetParameter), 8},
        {"GetParameterData", SlotOf(&P::GetParameterData), 9},
        {"SetParameterData", SlotOf(&P::SetParameterData), 10},
        {"GetParameterDescription", SlotOf(&P::GetParameterDescription), 11},
        {"GetParameterInfo", SlotOf(&P::GetParameterInfo), 12},
        // slots 13 and 14: the destructor (complete and deleting entries)
        {"GetVersion", SlotOf(&P::GetVersion), 15},
        {"GetParameterCount", SlotOf(&P::GetParameterCount), 16},
        {"ProcessV2", SlotOf(&P::ProcessV2), 17},
        {"PushMidiEvent", SlotOf(&P::PushMidiEvent), 18},
        {"OnInitialize", SlotOf(&P::OnInitialize), 19},
        {"OnTerminate", SlotOf(&P::OnTerminate), 20},
        {"ReservedV2", SlotOf(&P::ReservedV2), 21},
        {"BeginBlock", SlotOf(&P::BeginBlock), 22},
        {"ParametersDone", SlotOf(&P::ParametersDone), 23},
        {"GetOutputParameterPackets", SlotOf(&P::GetOutputParameterPackets), 24},
        {"GetOutputDataPackets", SlotOf(&P::GetOutputDataPackets), 25},
        {"GetMidiOutputPackets", SlotOf(&P::GetMidiOutputPackets), 26},
        {"GetPreferredBlockSize", SlotOf(&P::GetPreferredBlockSize), 27},
        {"ProcessV3", SlotOf(&P::ProcessV3), 28},
        {"ProcessV4", SlotOf(&P::ProcessV4), 29},
        {"GetLatency", SlotOf(&P::GetLatency), 30},
        {"GetExtraLatency", SlotOf(&P::GetExtraLatency), 31},
        {"ProcessV6", SlotOf(&P::ProcessV6), 32},
        {"EnterCache", SlotOf(&P::EnterCache), 33},
        {"LeaveCache", SlotOf(&P::LeaveCache), 34},
        {"GetInfoObject", SlotOf(&P::GetInfoObject), 35},
        {"IsAsyncLoading", SlotOf(&P::IsAsyncLoading), 36},
        {"ReservedV7", SlotOf(&P::ReservedV7), 37},
        {"Process", SlotOf(&P::Process), 38},
        {"GetInfoObjectV6", SlotOf(&P::GetInfoObjectV6), 39},
        // The interface ends there: the first operation a processor adds comes next.
        {"(end of interface)", SlotOf(&MinimalProcessor::FirstOwnOperation), 40},
    };
    // An operation inserted in the middle shows up as a run of failures from its slot onward.
    for (const auto& c : cases)
        EXPECT_EQ(c.slot, c.expected) << c.name;
}

TEST(InterfaceLayout, VirtualOperationOrderOfHandlerAndFactory)
{
    // In both classes the destructor is declared after these operations, which is why they start
    // at slot 0.
    EXPECT_EQ(SlotOf(&IProcessorHandler::Log), 0);
    EXPECT_EQ(SlotOf(&IProcessorHandler::Dump), 1);
    EXPECT_EQ(SlotOf(&IProcessorFactory::GetInterfaceVersion), 0);
    EXPECT_EQ(SlotOf(&IProcessorFactory::CreateProcessor), 1);
}

TEST(InterfaceChain, DefaultsWithoutAnInfoObjectFromTheProcessor)
{
    MinimalProcessor p;
    ASSERT_NE(p.mInfo, nullptr);
    auto* v5 = dynamic_cast<Info_V5*>(p.mInfo);
    ASSERT_NE(v5, nullptr);
    // The chain creates an Info_V5 at most, so a processor that must offer the rate range has to
    // pass in its own Info_V6.
    EXPECT_EQ(dynamic_cast<Info_V6*>(p.mInfo), nullptr);
    // The version is 7 although the class is an IProcessor_V9: levels 8 and 9 pass the null on,
    // and IProcessor_V7 creates the object before IProcessor_V6 could make one of version 6.
    EXPECT_EQ(v5->mVersion, 7);
    EXPECT_EQ(v5->mOutputNumber, 2);
    EXPECT_EQ(v5->mInputNumber, 0);
    EXPECT_EQ(v5->mAuxOutputNumber, 2);
    EXPECT_EQ(v5->mBlockSize, 44);
    EXPECT_EQ(v5->mAuxInputNumber, 2);
    EXPECT_EQ(v5->mMidiOutputInProcessData, 1);
    EXPECT_EQ(v5->mMidiOutputBusNumber, 0);

    // The legacy blocks get their values from their own member initializers, independently of
    // `mInfo`.
    EXPECT_EQ(p.mInfoV3.mVersion, 3);
    EXPECT_EQ(p.mInfoV3.mBlockSize, 44);
    EXPECT_EQ(p.mInfoV4.mVersion, 4);
    EXPECT_EQ(p.mInfoV4.mAuxInputNumber, 2);
    EXPECT_EQ(p.mInfoV5.mVersion, 5);
    EXPECT_EQ(p.mInfoV5.mMidiOutputInProcessData, 1);

    // Defaults of the chain's operations.
    EXPECT_EQ(p.GetVersion(), 7);
    // The default ignores the rate and returns the block size of `mInfoV3`, not the one in
    // `mInfo`.
    EXPECT_EQ(p.GetPreferredBlockSize(48000.0f), 44u);
    EXPECT_FALSE(p.IsAsyncLoading());
    EXPECT_TRUE(p.ReservedV1A());
    EXPECT_FALSE(p.ReservedV2());
    // Null is acceptable here because the default returns without touching the record.
    EXPECT_FALSE(p.ProcessLegacy(nullptr));
    // The pointer and the count start with wrong values, so the checks prove that the default
    // writes both. The pointer is never dereferenced.
    ParameterPacket* packets = reinterpret_cast<ParameterPacket*>(&p);
    std::int32_t count = 5;
    EXPECT_TRUE(p.GetOutputParameterPackets(&packets, &count));
    EXPECT_EQ(packets, nullptr);
    EXPECT_EQ(count, 0);
}

TEST(InterfaceChain, InfoObjectFromTheProcessorIsFilledAndInitializeCountsParameters)
{
    // Allocated with `new` because the processor takes ownership and deletes it; the test must not
    // delete it as well.
    auto* info = new Info_V6();
    info->mVersion = 9;
    info->mMinSampleRate = 44100.0f;
    info->mMaxSampleRate = 384000.0f;
    MinimalProcessor p(info);
    EXPECT_EQ(p.mInfo, info);
    EXPECT_EQ(p.GetInfoObjectV6(), info);
    // The IProcessor_V6 constructor fills the channel layout of a supplied object but leaves its
    // version and rates as the caller set them.
    EXPECT_EQ(info->mVersion, 9);
    EXPECT_EQ(info->mOutputNumber, 2);
    EXPECT_EQ(info->mMidiOutputInProcessData, 1);
    // The parameter count is still 0, because only Initialize stores it.
    EXPECT_EQ(p.GetInfo()->mParameterNumber, 0);

    struct NullHandler : IProcessorHandler {
        void Log(const char*, std::int32_t) override {}
        void Dump(const void*, std::uint64_t) override {}
    } handler;
    // Initialize asks GetParameterCount and writes the 7 to the Info object and all three legacy
    // blocks before it returns the result of OnInitialize.
    ASSERT_TRUE(p.Initialize(&handler, nullptr, 0));
    EXPECT_EQ(p.mHandler, &handler);
    // This points into the live Info object and is not a copy, so it is valid only as long as the
    // processor keeps that object.
    const InfoData* data = p.GetInfo();
    EXPECT_EQ(data->mParameterNumber, 7);
    EXPECT_EQ(data->mVersion, 9);
    // The rate is the last field, so reading it correctly shows that the view lines up over its
    // whole length.
    EXPECT_EQ(data->mMaxSampleRate, 384000.0f);
    EXPECT_EQ(p.mInfoV3.mParameterNumber, 7);
    EXPECT_EQ(p.mInfoV4.mParameterNumber, 7);
    EXPECT_EQ(p.mInfoV5.mParameterNumber, 7);

    // The host writes the negotiated block size; the latency follows it.
    info->mBlockSize = 48;
    // The block size is read at each call: 48 plus the default extra latency of 0. The earlier 44
    // is not kept anywhere in the result.
    EXPECT_EQ(p.GetLatency(), 48u);

    ParameterDescription d{};
    std::uint32_t id = 99;
    EXPECT_TRUE(p.GetParameterInfo(3, &id, &d));
    EXPECT_EQ(id, 3u);
    id = 99;
    // Index 7 is one past the end. GetParameterInfo returns before it stores the id, so the 99 set
    // above must survive.
    EXPECT_FALSE(p.GetParameterInfo(7, &id, &d));
    EXPECT_EQ(id, 99u);
}
