// Processor handler: initialisation tables, block-size limits, module loading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <string>
#include <utility>

#include "FakeEngine.h"
#include "wrapperlib/KorvaneProcessor/AudioThreadReport.h"
#include "wrapperlib/KorvaneProcessor/MultiProcessorHandler.h"
#include "wrapperlib/Params/tests/LogCapture.h"
#include "basictools/CException.h"

namespace Korvane::WrapperLib {
namespace {

using Testing::FakeEngine;
using Testing::FakeFactory;

// The dump file is named from the C library's date text without its blanks:
// a day below 10 is not padded with a zero.
TEST(ProcessorHandler, DumpFilesAreNamedFromTheDateText)
{
    // The fields follow the C convention: years count from 1900, months from 0, and weekday 0 is
    // Sunday. The date text "Sun Jan  3 02:10:27 2027" loses its blanks but keeps its colons, so
    // day 3 runs straight into hour 02.
    std::tm t{};
    t.tm_year = 2027 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 3;
    t.tm_wday = 0;
    t.tm_hour = 2;
    t.tm_min = 10;
    t.tm_sec = 27;
    EXPECT_EQ(ProcessorHandler::DumpFileName(t), "SunJan302:10:272027.dumplog");
    t.tm_mday = 24;
    // The weekday name comes from this field and is not worked out from the date: 24 November 2027
    // is a Wednesday, yet the expected name begins with Sun.
    t.tm_wday = 0;
    t.tm_mon = 10;
    t.tm_hour = 23;
    EXPECT_EQ(ProcessorHandler::DumpFileName(t), "SunNov2423:10:272027.dumplog");
}

TEST(ProcessorHandler, InitBuildsTablesByIdAndName)
{
    FakeFactory factory({});
    // The handler takes the factory as a plain pointer, so the factory is declared first and
    // outlives it.
    ProcessorHandler h("Fake", 66, &factory);
    ASSERT_TRUE(h.Initialize(false));
    EXPECT_EQ(h.FindParamId("B"), 1);
    EXPECT_FALSE(h.FindParamId("Z").has_value());
    EXPECT_EQ(h.GetParameterDescriptions(0).size(), 3u);
    EXPECT_EQ(h.GetInfo().mVersion, 9);
    EXPECT_FLOAT_EQ(h.GetInfo().mMaxSampleRate, 192000.0f);
}

TEST(ProcessorHandler, DuplicateNameThrowsAfterTheWholeTable)
{
    FakeEngine::Config c;
    // The name A stands at positions 0 and 2. The exception leaves Initialize itself, and the
    // handler must then still count as uninitialised.
    c.names = {"A", "B", "A"};
    FakeFactory factory(c);
    ProcessorHandler h("Fake", 66, &factory);
    EXPECT_THROW(h.Initialize(false), CException);
    EXPECT_FALSE(h.IsInitialised());
}

TEST(ProcessorHandler, DuplicateIdKeepsTheFirst)
{
    FakeEngine::Config c;
    // Unlike a repeated name, a repeated id is no failure: the second 0 is dropped, ids 0 and 2
    // remain, and id 0 still carries the name A.
    c.ids = {0, 0, 2};
    FakeFactory factory(c);
    ProcessorHandler h("Fake", 66, &factory);
    ASSERT_TRUE(h.Initialize(false));
    EXPECT_EQ(h.GetParameterDescriptions(0).size(), 2u);
    EXPECT_STREQ(h.GetParameterDescriptions(0).at(0).name, "A");
}

TEST(ProcessorHandler, EmptyParameterTableStillInitialises)
{
    FakeEngine::Config c;
    // With no names the engine has no parameters; that is a valid engine with an empty table, not
    // a failed initialisation.
    c.names.clear();
    FakeFactory factory(c);
    ProcessorHandler h("Fake", 66, &factory);
    EXPECT_TRUE(h.Initialize(false));
    EXPECT_TRUE(h.GetParameterDescriptions(0).empty());
}

TEST(ProcessorHandler, LegacyInformationReportsVersionZero)
{
    FakeFactory factory({});
    ProcessorHandler h("Fake", 66, &factory);
    // The flag selects the legacy information: the version reads 0 where the same fake engine
    // gives 9 with false, and the block size is 0.
    ASSERT_TRUE(h.Initialize(true));
    EXPECT_EQ(h.GetInfo().mVersion, 0);
    EXPECT_EQ(h.GetInfo().mOutputNumber, 2);
    EXPECT_EQ(h.GetInfo().mBlockSize, 0);
}

TEST(ProcessorHandler, EngineBlockSizeLimits)
{
    struct Case
    {
        int32_t block;
        bool accepted;
    };
    // 4095 is the largest engine block accepted and 4096 the first refused; 44 shows that a size
    // need not be a power of two. Initialize succeeds for all three, because the limit is applied
    // only in SetUpProcessing.
    for (const Case& c : {Case{4095, true}, Case{4096, false}, Case{44, true}})
    {
        FakeEngine::Config config;
        config.blockSize = c.block;
        FakeFactory factory(config);
        ProcessorHandler h("Fake", 66, &factory);
        ASSERT_TRUE(h.Initialize(false));
        EXPECT_EQ(h.SetUpProcessing(Processor::ProcessSetup{48000.0f}), c.accepted) << c.block;
        if (c.accepted)
        {
            // An accepted set-up reaches both sides: the rebufferizer learns the engine's block
            // size and the engine gets the sample rate.
            EXPECT_EQ(h.GetRebufferizer().GetEngineBlockSize(), static_cast<uint32_t>(c.block));
            EXPECT_FLOAT_EQ(factory.last->mRate, 48000.0f);
        }
    }
}

TEST(ProcessorHandler, FixedHostBlockSizeLimit)
{
    FakeFactory factory({});
    ProcessorHandler h("Fake", 66, &factory);
    ASSERT_TRUE(h.Initialize(false));
    EXPECT_TRUE(h.SetHostBufferSize(4095u));
    EXPECT_EQ(h.GetRebufferizer().GetFixedHostBlockSize(), 4095u);
    // A refused size does not leave the earlier 4095 in force: the fixed host block size is
    // cleared, so a caller must set a valid one again.
    EXPECT_FALSE(h.SetHostBufferSize(4096u));
    EXPECT_FALSE(h.GetRebufferizer().GetFixedHostBlockSize().has_value());
}

TEST(ProcessorHandler, UninitialisedHandlerRefusesWork)
{
    FakeEngine::Config c;
    // The engine's own initialisation fails, so Initialize returns false and each later call must
    // report failure through its return value, Terminate included.
    c.initOk = false;
    FakeFactory factory(c);
    ProcessorHandler h("Fake", 66, &factory);
    EXPECT_FALSE(h.Initialize(false));
    EXPECT_FALSE(h.SetUpProcessing(Processor::ProcessSetup{48000.0f}));
    float v = 0.0f;
    EXPECT_FALSE(h.GetParameter(0, &v));
    EXPECT_FALSE(h.Terminate());
    ProcessDataWithBuffers record;
    EXPECT_FALSE(h.Process(record));
}

TEST(LoadProcessorFactories, MissingFileAndModuleWithoutFactory)
{
    // The same library object serves both loads; a failed load must leave it usable for the next
    // one.
    SharedLibrary library;
    ProcessorFactories none = LoadProcessorFactories(library, "/nonexistent/libquirvelvProcessor.so");
    EXPECT_FALSE(none.processor);
    // A real shared library that does not export the factory.
    ProcessorFactories other = LoadProcessorFactories(library, QV_LIBRARY_WITHOUT_FACTORY);
    EXPECT_FALSE(other.processor);
    EXPECT_FALSE(other.preProcessor);
}

TEST(LoadProcessorFactories, EngineModuleGivesItsFactory)
{
    // Declared before the factories and the handler, so it is destroyed after them: both depend on
    // code in the loaded module.
    SharedLibrary library;
    ProcessorFactories f = LoadProcessorFactories(library, QUIRVEL_PROCESSOR_LIBRARY);
    ASSERT_TRUE(f.processor);
    EXPECT_FALSE(f.preProcessor);
    EXPECT_EQ(f.processor->GetInterfaceVersion(), 9);
    std::unique_ptr<PreProcessorHandler> shared;
    auto handler = CreateProcessorHandler("engine", 66, f, shared);
    ASSERT_TRUE(handler->Initialize(false));
    EXPECT_GT(handler->GetParameterDescriptions(0).size(), 2000u);
    ASSERT_TRUE(handler->SetUpProcessing(Processor::ProcessSetup{48000.0f}));
    handler.reset();  // processor first, then factory, then module
}

} // namespace
} // namespace Korvane::WrapperLib

namespace Korvane::WrapperLib {
namespace {

// Refills the caller's list and returns a descriptor that points at it, so the list must outlive
// the descriptor. Calling it again with the same list also changes what earlier descriptors see;
// the explicit engine values and the automatic flag are left alone.
ParamDescriptor Discrete(ItemList& items, size_t count)
{
    items.mNames.clear();
    for (size_t i = 0; i < count; ++i)
        items.mNames.push_back("item" + std::to_string(i));
    ParamDescriptor d;
    d.mIsDiscrete = true;
    d.mItemList = &items;
    return d;
}

TEST(ProcessorHandlerScaling, FourAutomaticItems)
{
    ItemList items;
    const ParamDescriptor d = Discrete(items, 4);
    struct Case
    {
        float in;
        float out;
    };
    // The input is snapped to one of items 0 to 3 and the result is item / 3: 0.25 gives item 1,
    // hence 1/3. Both 0.99 and 1.0 give the last item, so the top of the range does not run past
    // the list.
    for (const Case& c : {Case{0.0f, 0.0f}, Case{0.25f, 1.0f / 3.0f}, Case{0.5f, 2.0f / 3.0f}, Case{0.99f, 1.0f},
                          Case{1.0f, 1.0f}})
    {
        float out = -1.0f;
        EXPECT_TRUE(ProcessorHandler::ScaleParamValueToIProcessor(d, c.in, 0, &out));
        EXPECT_FLOAT_EQ(out, c.out) << c.in;
    }
}

TEST(ProcessorHandlerScaling, SingleValueAndExplicitValues)
{
    ItemList items;
    ParamDescriptor d = Discrete(items, 1);
    float out = -1.0f;
    // With one item, item / (count - 1) would divide by zero; the result is 0 whatever the input.
    EXPECT_TRUE(ProcessorHandler::ScaleParamValueToIProcessor(d, 0.7f, 0, &out));
    EXPECT_EQ(out, 0.0f);

    d = Discrete(items, 3);
    items.mAutomaticValues = false;
    items.mProcessorValues = {0, 4, 9};
    // Automatic values are off, so the item picks its engine value from the list: 0.5 selects item
    // 1, whose value is 4, and 10 engine values span 0 to 9, giving 4/9.
    EXPECT_TRUE(ProcessorHandler::ScaleParamValueToIProcessor(d, 0.5f, 10, &out));
    EXPECT_FLOAT_EQ(out, 4.0f / 9.0f);
    // An engine value at or beyond the engine's value count keeps the value.
    EXPECT_FALSE(ProcessorHandler::ScaleParamValueToIProcessor(d, 1.0f, 5, &out));
    EXPECT_FLOAT_EQ(out, 1.0f);
    // Back from the engine: value 4 of 10 is item 1 of 3; an unknown value gives 0.
    EXPECT_FLOAT_EQ(ProcessorHandler::ScaleIProcessorValueToParam(d, 4.0f / 10.0f + 0.01f, 10), 0.5f);
    // 0.75 with 10 engine values stands for 7, which is not among 0, 4 and 9.
    EXPECT_EQ(ProcessorHandler::ScaleIProcessorValueToParam(d, 0.75f, 10), 0.0f);
}

TEST(ProcessorHandlerScaling, ContinuousParametersPassUnchanged)
{
    ParamDescriptor d;
    float out = -1.0f;
    // A descriptor is not discrete by default, so the engine value count of 0 plays no part and
    // the value comes back exactly equal.
    EXPECT_TRUE(ProcessorHandler::ScaleParamValueToIProcessor(d, 0.37f, 0, &out));
    EXPECT_EQ(out, 0.37f);
    EXPECT_EQ(ProcessorHandler::ScaleIProcessorValueToParam(d, 0.37f, 0), 0.37f);
}

TEST(ProcessorHandler, PacketForAnUnknownEngineParameterIsRefused)
{
    Testing::FakeFactory factory({});
    ProcessorHandler h("Fake", 66, &factory);
    ASSERT_TRUE(h.Initialize(false));
    ParamDescriptor d;
    // This index must be an id the engine listed at initialisation: 1 is one of the fake's, 77 is
    // not.
    d.mProcessorParamIndex = 1;
    Processor::ParameterPacket p{};
    EXPECT_TRUE(h.CreateParameterPacket(d, 0.3f, p));
    EXPECT_EQ(p.id, 1);
    EXPECT_FLOAT_EQ(p.value, 0.3f);
    d.mProcessorParamIndex = 77;
    EXPECT_FALSE(h.CreateParameterPacket(d, 0.3f, p));
}

// What the audio thread meets is written later by the message thread, with
// the particulars of the latest occurrence: the engine parameter, its
// descriptor and the handler of a refused packet, the values that did not
// map, and where the located ones were met.
TEST(ProcessorHandlerReport, FailuresAreWrittenWithTheirParticulars)
{
    // The report is shared by the whole process, so records from other tests could otherwise mix
    // with the ones checked here.
    AudioThreadReport& report = AudioThreadReport::Instance();
    report.Flush();  // what earlier tests left
    FakeFactory factory({});
    ProcessorHandler h("Fake", 66, &factory);
    ASSERT_TRUE(h.Initialize(false));
    ParamDescriptor ghost;
    ghost.mName = "Ghost";
    ghost.mProcessorParamIndex = 77;
    Processor::ParameterPacket packet{};
    EXPECT_FALSE(h.CreateParameterPacket(ghost, 0.3f, packet));
    // Read from the handler through the descriptor's own binding, since the expected message
    // quotes the size of that map.
    const std::size_t mapSize = h.GetParameterDescriptions(static_cast<int32_t>(ghost.mProcessorBinding)).size();

    ItemList items;
    ParamDescriptor wave = Discrete(items, 3);
    wave.mName = "Wave";
    wave.mProcessorParamIndex = 1;
    items.mAutomaticValues = false;
    items.mProcessorValues = {0, 4, 9};
    // The last item's engine value is beyond the engine's: the packet keeps
    // the value, and both the scaling and the packet report it.
    EXPECT_TRUE(h.CreateParameterPacket(wave, 1.0f, packet));
    float out = 0.0f;
    // The packet above already met value 9 as out of range, so this is the second occurrence. The
    // report keeps one record with a count of 2 and the latest particulars, hence 5 as the
    // engine's value count.
    EXPECT_FALSE(ProcessorHandler::ScaleParamValueToIProcessor(wave, 1.0f, 5, &out));
    EXPECT_EQ(ProcessorHandler::ScaleIProcessorValueToParam(wave, 0.75f, 10), 0.0f);
    // Three items now share two values: input 1.0 selects item 2, which has no entry in a list of
    // size 2. This is recorded apart from the out-of-range value.
    items.mProcessorValues = {0, 4};
    EXPECT_FALSE(ProcessorHandler::ScaleParamValueToIProcessor(wave, 1.0f, 5, &out));

    // The capture must be in place before Flush, because the lines are written there and not when
    // the failures occur.
    Testing::LogCapture log;
    report.Flush();
    const std::string lines[] = {
        "processor param id 77 (Ghost) not found on audio engine (map size is " + std::to_string(mapSize) + ") 'Fake'",
        "couldnot map",
        "wrong value to map (2 times)\n[LOG] ## desc.mName = Wave\n[LOG] ## desc_value_mapped = 9\n"
        "[LOG] ## inProcessorValueNb = 5",
        "wrong value to map\n[LOG] ## inDesc.mName = Wave\n[LOG] ## processor_values_size = 3\n"
        "[LOG] ## processor_int = 7\n[LOG] ## inProcessorValueNb = 10",
        "wrong value to map\n[LOG] ## desc_value_mapped = 2\n[LOG] ## processor_values_size = 2",
    };
    for (const std::string& line : lines)
        EXPECT_EQ(log.Count(line), 1) << line << "\n" << log.All();
    const std::pair<const char*, const char*> located[] = {
        {"CreateParameterPacket", "processor param id 77"},
        {"CreateParameterPacket", "couldnot map"},
        {"ScaleParamValueToIProcessor", "desc.mName = Wave"},
        {"ScaleIProcessorValueToParam", "inDesc.mName = Wave"},
    };
    for (const auto& [function, text] : located)
    {
        // The tag in brackets must name the function that met the failure, not the one that
        // flushed the report.
        const auto line = std::find_if(log.lines.begin(), log.lines.end(),
                                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
        // This must stop the test when nothing matches, as the checks below dereference the
        // iterator.
        ASSERT_NE(line, log.lines.end()) << text;
        EXPECT_NE(line->find(std::string("[") + function + "]"), std::string::npos) << *line;
        EXPECT_NE(line->find("ProcessorHandler.cpp:"), std::string::npos) << *line;
    }
}

} // namespace
} // namespace Korvane::WrapperLib

