/*
 * Loads an engine library, creates its processor and drives it through the successive versions of
 * its interface. Init fills the parameter tables and mInfo, and the version stored there decides
 * how later calls cast the engine and whether blocks pass through the rebufferizer. The expected
 * order is Initialize, SetUpProcessing, Process, Terminate, with mInitialised telling whether the
 * engine may be used. Discrete parameter values are converted between item positions and engine
 * steps by a pair of scaling functions. Parameter code that runs on the audio thread counts its
 * failures in AudioThreadReport instead of logging them.
 */
#include "wrapperlib/KorvaneProcessor/ProcessorHandler.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "wrapperlib/KorvaneProcessor/AudioThreadReport.h"
#include "wrapperlib/KorvaneProcessor/MultiProcessorHandler.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"

namespace Korvane::WrapperLib {

using namespace Processor;

namespace {

constexpr const char* kProcess = "process";

// The steady clock does not jump when the system time is changed, so the difference of two
// readings is a true duration.
int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Where the engine's dumps go: the log file's folder when logging to a file,
// else the maker's log folder under the program-data folder.
std::filesystem::path DumpFolder()
{
    const std::string& logFile = CLog::GetInstance().GetOutputFileName();
    // A log file name without a folder part gives an empty path here, which Dump treats as a
    // failure.
    if (!logFile.empty())
        return std::filesystem::path(logFile).parent_path();
    return std::filesystem::path(Resources::GetInstance().GetProgramDataPath()) / "Korvane" / "Logs";
}

} // namespace

// Failure is signalled by an empty processor factory in the result, never by an exception from the
// loading steps. The pre-processor factory is optional: a library without that symbol still loads,
// and CreateProcessorHandler then builds a plain handler.
ProcessorFactories LoadProcessorFactories(SharedLibrary& library, const std::string& path)
{
    try
    {
        // Objects created from the previously loaded library must be gone by now, because their
        // code belongs to it.
        if (library.IsLoaded())
            library.FreeLib();
        CLog::Log(kProcess, kLogNotice, "Loading PlugIn ", path, "...");
        {
            // Opening the file first separates a missing path from a library that exists but will
            // not load. The inner scope closes the stream before the load.
            std::ifstream probe(path, std::ios::binary);
            if (!probe.is_open())
            {
                CLog::Log(kProcess, kLogError, "Library not found - Path = ", path);
                return {};
            }
        }
        if (!library.LoadLib(path))
        {
            CLog::Log(kProcess, kLogError, "Library not loaded - Path = ", path, " Error : ", library.GetLastError());
            return {};
        }
        CLog::Log(kProcess, kLogInfo, "Loaded.");
        auto getProcessor = reinterpret_cast<GetProcessorFactoryFunction>(library.GetSymbol("GetProcessorFactory"));
        auto getPre = reinterpret_cast<GetProcessorFactoryFunction>(library.GetSymbol("GetPreProcessorFactory"));
        if (getProcessor == nullptr)
        {
            CLog::Log(kProcess, kLogError, "Factory Create Error : ", library.GetLastError());
            return {};
        }
        CLog::Log(kProcess, kLogInfo, "Factory Create Ptr found.");
        ProcessorFactories f;
        if (getPre != nullptr)
            f.preProcessor.reset(getPre());
        f.processor.reset(getProcessor());
        if (!f.processor)
        {
            CLog::Log(kProcess, kLogError, "ERROR : Factory could not be created");
            return {};
        }
        CLog::Log(kProcess, kLogInfo, "Factory loaded");
        // The engine's texts are fixed-size fields that may be full to the last character, so
        // strnlen bounds the read where no terminator is present.
        CLog::Log(kProcess, kLogInfo, " -- Version : ", std::string(f.processor->mVersionText, strnlen(f.processor->mVersionText, IProcessorFactory::kTextSize)));
        CLog::Log(kProcess, kLogInfo, " -- Vendor  : ", std::string(f.processor->mVendorText, strnlen(f.processor->mVendorText, IProcessorFactory::kTextSize)));
        CLog::Log(kProcess, kLogInfo, " -- Name    : ", std::string(f.processor->mNameText, strnlen(f.processor->mNameText, IProcessorFactory::kTextSize)));
        return f;
    }
    catch (...)
    {
        CLog::Log(kProcess, kLogError, "ERROR : exception caught");
        return {};
    }
}

// Creates the engine without initialising it. The handler owns the created processor and deletes
// it in the destructor, while the factory is used just during this call.
ProcessorHandler::ProcessorHandler(std::string name, int32_t productId, IProcessorFactory* factory,
                                   JuceKorvaneLib::Performance::IPerformanceManager* performance)
    : mName(std::move(name)), mProductId(productId), mPerformanceManager(performance)
{
    mInfo.mMinSampleRate = 44100.0f;
    mInfo.mMaxSampleRate = 384000.0f;
    if (factory != nullptr)
        mProcessor = factory->CreateProcessor();
}

ProcessorHandler::~ProcessorHandler()
{
    if (mInitialised)
    {
        // The qualified name makes plain that this class's Terminate runs: in a destructor,
        // overrides of derived classes are no longer reachable. The engine is deleted afterwards
        // even if it refuses to terminate.
        ProcessorHandler::Terminate();
        CLog::Log(kProcess, kLogInfo, "Dtor (call terminate) for plugins ", mName, "...");
    }
    delete mProcessor;
    mProcessor = nullptr;
}

void ProcessorHandler::Log(const char* text, int32_t type)
{
    // Type 1 is a warning and 2 an error; any other value becomes a notice.
    const int32_t level = type == 1 ? kLogWarning : type == 2 ? kLogError : kLogNotice;
    CLog::Log("external", level, text != nullptr ? text : "");
}

std::string ProcessorHandler::DumpFileName(const std::tm& time)
{
    // The C library's 24-character date text (a blank-padded day), without
    // its spaces and line end.
    char text[32] = {};
    // The day is padded with a blank by %e, so day 5 loses its padding in the loop below and
    // appears as a single digit. The colons of the time stay in the name.
    std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y\n", &time);
    std::string name;
    for (const char* c = text; *c != 0; ++c)
        if (*c != ' ' && *c != '\n')
            name += *c;
    return name + ".dumplog";
}

void ProcessorHandler::Dump(const void* data, uint64_t size)
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    const std::string name = DumpFileName(tm);
    CLog::Log("external", kLogNotice, "Dump data in file ", name);
    std::error_code ec;
    const std::filesystem::path folder = DumpFolder();
    // The error code is not examined: a folder that could not be made shows up as the failed open
    // below.
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = folder / name;
    std::ofstream out(file, std::ios::binary);
    if (!out.is_open() || folder.empty())
    {
        CLog::Log("external", kLogError, "File failed to open", file.string());
        return;
    }
    // Null data or a size of 0 leaves an empty file, not an error.
    if (data != nullptr && size > 0)
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Starts the engine, reads its parameters into the two given tables, then builds mInfo and sizes
// what depends on it. The tables and rebufferizer come from the caller, but mInfo, mAllContinuous,
// mPanicIndex and the feedback buffers belong to the handler and are overwritten by each completed
// call. mInitialised is set last, so a first call that fails or throws leaves the handler
// unusable.
bool ProcessorHandler::Init(IProcessor& processor, Rebufferizer& rebufferizer, uint32_t idOffset,
                            bool legacyInformation, ParameterDescriptions& descriptions, ParameterIdsByName& idsByName)
{
    if (!processor.Initialize(this))
    {
        CLog::Log(kProcess, kLogError, "Processor init failed");
        return false;
    }
    const InfoData* engineInfo = processor.GetInfo();
    // No information, or a negative count, is treated as an engine without parameters.
    const int32_t n = engineInfo != nullptr ? std::max(engineInfo->mParameterNumber, 0) : 0;
    idsByName.clear();
    descriptions.clear();
    // The load factor is set before reserve because reserve derives its bucket count from it; the
    // tables then take n entries without rehashing.
    idsByName.max_load_factor(1.0f);
    descriptions.max_load_factor(1.0f);
    idsByName.reserve(static_cast<size_t>(n));
    descriptions.reserve(static_cast<size_t>(n));
    // Stays true while every parameter read has callerField1 equal to 0. GetEngineValueCount uses
    // it to skip the table lookup.
    mAllContinuous = true;
    bool duplicateName = false;
    for (int32_t i = 0; i < n; ++i)
    {
        ParameterDescription d{};
        // These defaults stand for whatever the engine does not fill in.
        d.callerField0 = 0;
        d.callerScale = 1.0f;
        d.callerField1 = 0;
        d.callerField2 = 0;
        d.valueKind = ParameterDescription::kFloatValue;
        d.dataSize = 0;
        uint32_t engineId = static_cast<uint32_t>(-1);
        if (!processor.GetParameterInfo(static_cast<uint32_t>(i), &engineId, &d))
        {
            CLog::Log(kProcess, kLogError, "ERROR : Processor Parameters info can not be accessed for idx ", i);
            return false;
        }
        // The string built from this field reads up to a terminator, so one is forced into the
        // last place.
        d.name[sizeof d.name - 1] = 0;
        mAllContinuous = mAllContinuous && d.callerField1 == 0;
        // Table ids are the engine's ids shifted by the offset: engine id 5 with an offset of 1000
        // is stored as 1005.
        const uint32_t id = idOffset + engineId;
        const std::string name(d.name);
        // The first holder of a name keeps it. The loop carries on so that all duplicates are
        // logged before the throw below. A duplicate id, in contrast, is merely logged, and the
        // first description stays.
        if (!idsByName.emplace(name, id).second)
        {
            CLog::Log(kProcess, kLogError, "Duplicate param name: ", name, ", idx: ", i, ", paramId:", id);
            duplicateName = true;
        }
        if (!descriptions.emplace(id, d).second)
            CLog::Log(kProcess, kLogError, "Duplicate param id: ", id, " for param: ", name, ", idx: ", i);
    }
    if (duplicateName)
        throw CException("[ProcessorHandler] Duplicate param name found in processor during initialisation", __FILE__,
                         __LINE__);
    if (n == 0)
        CLog::Log(kProcess, kLogError, "Condition failed  => inProcessor.GetInfo().mParameterNumber != 0\nin file : ",
                  CLog::ShortName(__FILE__, "/\\"), ":", __LINE__,
                  "\nERROR : inProcessor.GetInfo().mParameterNumber empty !");

    InfoData info{};
    info.mMinSampleRate = 44100.0f;
    info.mMaxSampleRate = 384000.0f;
    // Asking for legacy information forces version 1 whatever the engine reports. That path copies
    // just the three leading counts, so mVersion keeps its initial value in mInfo.
    const int32_t version = legacyInformation || engineInfo == nullptr ? 1 : engineInfo->mVersion;
    // Works on any information type that has these field names. The number of fields is tested at
    // run time, so a source must have all six names even when three are copied.
    auto copyFirst = [&](const auto& src, int fields) {
        info.mParameterNumber = src.mParameterNumber;
        info.mOutputNumber = src.mOutputNumber;
        info.mInputNumber = src.mInputNumber;
        if (fields >= 6)
        {
            info.mAuxOutputNumber = src.mAuxOutputNumber;
            info.mBlockSize = src.mBlockSize;
            info.mVersion = src.mVersion;
        }
    };
    if (version == 9)
    {
        // The cast is unchecked and relies on the reported version: an engine that says 9 must
        // really derive from IProcessor_V9. If it returns no information object, info keeps its
        // initial values, mVersion included.
        auto* v9 = static_cast<IProcessor_V9*>(&processor);
        if (Info_V6* o = v9->GetInfoObjectV6())
        {
            copyFirst(*o, 6);
            info.mAuxInputNumber = o->mAuxInputNumber;
            info.mMidiOutputInProcessData = o->mMidiOutputInProcessData;
            info.mMidiOutputBusNumber = o->mMidiOutputBusNumber;
            info.mMinSampleRate = o->mMinSampleRate;
            info.mMaxSampleRate = o->mMaxSampleRate;
        }
    }
    else if (version >= 6 && version <= 8)
    {
        auto* v6 = static_cast<IProcessor_V6*>(&processor);
        // Versions 6 to 8 share this object type. A null object or one of another type fails the
        // cast and leaves info at its initial values.
        if (auto* o = dynamic_cast<Info_V5*>(v6->GetInfoObject()))
        {
            copyFirst(*o, 6);
            info.mAuxInputNumber = o->mAuxInputNumber;
            info.mMidiOutputInProcessData = o->mMidiOutputInProcessData;
            info.mMidiOutputBusNumber = o->mMidiOutputBusNumber;
        }
    }
    else if (version == 5)
    {
        copyFirst(*engineInfo, 6);
        info.mAuxInputNumber = engineInfo->mAuxInputNumber;
        info.mMidiOutputInProcessData = engineInfo->mMidiOutputInProcessData;
    }
    else if (version == 4)
    {
        copyFirst(*engineInfo, 6);
        info.mAuxInputNumber = engineInfo->mAuxInputNumber;
    }
    else if (version == 2 || version == 3)
    {
        copyFirst(*engineInfo, 6);
    }
    else if (engineInfo != nullptr)
    {
        copyFirst(*engineInfo, 3);
    }
    mInfo = info;

    const size_t feedback = static_cast<size_t>(std::max(mInfo.mAuxOutputNumber, 0));
    // One buffer for each auxiliary output. The pointers are collected after the assignment,
    // because it may replace the storage they refer to; any later resizing would require
    // collecting them again.
    mFeedbackBuffers.assign(feedback, std::vector<float>(kFeedbackBufferSize, 0.0f));
    mFeedbackPointers.resize(feedback);
    for (size_t i = 0; i < feedback; ++i)
        mFeedbackPointers[i] = mFeedbackBuffers[i].data();

    // Engines below version 2 are called directly by Process and need no rebufferizing.
    if (mInfo.mVersion > 1)
        rebufferizer.SetUp(mInfo, idOffset);
    // The engine's control that resets all of it, for the start of a render.
    mPanicIndex.reset();
    // The offset is taken off again because StartRender talks to the engine directly: 1005 with an
    // offset of 1000 becomes 5. The comparison prevents the unsigned subtraction from wrapping.
    if (auto it = idsByName.find("Panic"); it != idsByName.end() && it->second >= idOffset)
        mPanicIndex = it->second - idOffset;
    mInitialised = true;
    return true;
}

bool ProcessorHandler::Initialize(bool legacyInformation)
{
    if (mProcessor == nullptr)
    {
        CLog::Log(kProcess, kLogError, "Processor has not been initialized");
        return false;
    }
    // With an offset of 0, the ids in this handler's tables equal the engine's own.
    return Init(*mProcessor, mRebufferizer, 0, legacyInformation, mDescriptions, mIdsByName);
}

void ProcessorHandler::ResetRebufferizer()
{
    mRebufferizer.Reset();
}

// True means the priming ran to its end. An exception from the engine is absorbed here, and the
// rebufferizer is reset so that no half-finished block state remains.
bool ProcessorHandler::PrimeRebufferizer()
{
    if (!mInitialised || mProcessor == nullptr || mInfo.mVersion < 2)
        return false;
    try
    {
        PrimeEngine(mInfo.mVersion, mRebufferizer, mProcessor, mRebufferizer.GetIdOffset());
        return true;
    }
    catch (...)
    {
        mRebufferizer.Reset();
        return false;
    }
}

void ProcessorHandler::SettleIfDue(bool notes)
{
    // The exchange takes the pending request whether or not notes is set: with the flag up and
    // notes false, the flag is cleared and nothing runs, and a following call with notes finds
    // nothing due. Reading and clearing in one atomic step lets a single caller win.
    if (!mSettleDue.exchange(false, std::memory_order_acq_rel) || !notes)
        return;
    if (!mInitialised || mProcessor == nullptr || mInfo.mVersion < 2)
        return;
    try
    {
        WarmUpEngine(mInfo.mVersion, mRebufferizer, mProcessor, mRebufferizer.GetIdOffset());
    }
    catch (...)
    {
        mRebufferizer.Reset();
    }
}

void ProcessorHandler::StartRender()
{
    if (!mInitialised || mProcessor == nullptr || mInfo.mVersion < 2)
        return;
    if (mPanicIndex)
    {
        // Sends the control as a pulse, leaving it at 0 so that it is not still engaged when the
        // render begins.
        mProcessor->SetParameter(*mPanicIndex, 1.0f);
        mProcessor->SetParameter(*mPanicIndex, 0.0f);
    }
    // The block after a reset takes no notes: a silent one, forgotten, and
    // the engine blocks start again with the host's next sample.
    WarmUpEngine(mInfo.mVersion, mRebufferizer, mProcessor, mRebufferizer.GetIdOffset());
    // The warm-up above has already done what a pending settle would do. An exception from it
    // reaches the caller, unlike in SettleIfDue, and leaves the flag as it was.
    mSettleDue.store(false, std::memory_order_release);
}

// The argument is ignored because this class has a single table. CreateParameterPacket passes the
// parameter's binding through this call.
const ParameterDescriptions& ProcessorHandler::GetParameterDescriptions(int32_t)
{
    return mDescriptions;
}

// Settles the engine's block size, writes it back to newer engines, hands it to the rebufferizer,
// and then sets up the engine and runs a first silent block. The rebufferizer must know the size
// before that block runs.
bool ProcessorHandler::SetUpProcessing(const ProcessSetup& setup)
{
    if (!mInitialised)
    {
        CLog::Log("init", kLogError, "ProcessorHandler : audio engine not yet initialized");
        return false;
    }
    const int32_t version = mInfo.mVersion;
    uint32_t b = static_cast<uint32_t>(std::max(mInfo.mBlockSize, 0));
    if (version >= 2 && mProcessor != nullptr)
    {
        auto* v2 = static_cast<IProcessor_V2*>(mProcessor);
        // The preferred size may depend on the sample rate, so it is asked for at each set-up and
        // replaces the size read during Init.
        b = v2->GetPreferredBlockSize(setup.sampleRate);
        if (version >= 4)
        {
            // Versions 2 and 3 skip this step: their new size goes to the rebufferizer while mInfo
            // keeps the earlier one.
            mInfo.mBlockSize = static_cast<int32_t>(b);
            if (version == 4)
            {
                // The engine holds its own copy of the information, in a layout that differs by
                // version, so the matching structure has to be written.
                InfoDataV4& r = mProcessor->mInfoV4;
                r = InfoDataV4{mInfo.mParameterNumber, mInfo.mOutputNumber, mInfo.mInputNumber, mInfo.mAuxOutputNumber,
                               mInfo.mBlockSize, mInfo.mVersion, mInfo.mAuxInputNumber};
            }
            else if (version == 5)
            {
                InfoDataV5& r = mProcessor->mInfoV5;
                r = InfoDataV5{mInfo.mParameterNumber, mInfo.mOutputNumber, mInfo.mInputNumber, mInfo.mAuxOutputNumber,
                               mInfo.mBlockSize, mInfo.mVersion, mInfo.mAuxInputNumber, mInfo.mMidiOutputInProcessData};
            }
            else if (auto* o = dynamic_cast<Info_V5*>(mProcessor->mInfo))
            {
                o->mParameterNumber = mInfo.mParameterNumber;
                o->mOutputNumber = mInfo.mOutputNumber;
                o->mInputNumber = mInfo.mInputNumber;
                o->mAuxOutputNumber = mInfo.mAuxOutputNumber;
                o->mBlockSize = mInfo.mBlockSize;
                o->mVersion = mInfo.mVersion;
                o->mAuxInputNumber = mInfo.mAuxInputNumber;
                o->mMidiOutputInProcessData = mInfo.mMidiOutputInProcessData;
                o->mMidiOutputBusNumber = mInfo.mMidiOutputBusNumber;
                if (version == 9)
                    if (auto* o6 = dynamic_cast<Info_V6*>(o))
                    {
                        o6->mMinSampleRate = mInfo.mMinSampleRate;
                        o6->mMaxSampleRate = mInfo.mMaxSampleRate;
                    }
            }
        }
    }
    // The largest size that passes is 4095; 4096 itself is refused.
    if (b >= 4096)
    {
        CLog::Log(kProcess, kLogError, "New buffer size (", b, ") is bigger than max allowed (4096)");
        return false;
    }
    // An engine below version 2 may report 0, since its blocks are not rebufferized.
    if (b == 0 && version >= 2)
    {
        CLog::Log(kProcess, kLogError, "New buffer size (0) is not a usable engine block");
        return false;
    }
    mRebufferizer.SetEngineBlockSize(b);
    CLog::Log(kProcess, kLogNotice, "Changed rebufferized buffer size to ", b, " samples");
    CLog::Log(kProcess, kLogNotice, "SetUpProcessing to audio engine, samplerate=", setup.sampleRate);
    if (mProcessor == nullptr || !mProcessor->SetupProcessing(&setup))
        return false;
    // The engine resets itself in its first block after a set-up; that block
    // must not be one that carries the host's first notes.
    try
    {
        WarmUpEngine(version, mRebufferizer, mProcessor, mRebufferizer.GetIdOffset());
        mSettleDue.store(false, std::memory_order_release);
    }
    catch (...)
    {
        // An engine that fails here fails its real blocks too, where the
        // output is silenced; the set-up itself succeeded.
        CLog::Log(kProcess, kLogError, "The engine failed its first block after set-up");
        mRebufferizer.Reset();
    }
    return true;
}

// An empty size means that the host's block length is not fixed. A size of 4096 or more falls back
// to that state and returns false, while 512, for instance, is fixed and also clears the fill.
bool ProcessorHandler::SetHostBufferSize(std::optional<uint32_t> size)
{
    if (size && *size >= 4096)
    {
        mRebufferizer.SetFixedHostBlockSize(std::nullopt);
        return false;
    }
    mRebufferizer.SetFixedHostBlockSize(size);
    if (size)
        mRebufferizer.ClearFill();
    return true;
}

bool ProcessorHandler::Terminate()
{
    if (!mInitialised)
    {
        CLog::Log(kProcess, kLogError, "ERROR : Handler is not initialized, always call initialize first");
        return false;
    }
    // If the engine refuses, the tables and mInitialised stay as they are, so the call can be
    // repeated. The engine object itself lives on until the destructor.
    if (mProcessor != nullptr && !mProcessor->Terminate())
        return false;
    mIdsByName.clear();
    mDescriptions.clear();
    mInitialised = false;
    return true;
}

bool ProcessorHandler::SetParameter(const ParamDescriptor& desc, float value)
{
    if (!mInitialised || mProcessor == nullptr)
        return false;
    // The value goes to the engine as given; conversion of discrete items happens in
    // CreateParameterPacket.
    return mProcessor->SetParameter(static_cast<uint32_t>(desc.mProcessorParamIndex), value);
}

// These run on the audio thread as well as on the message thread: failures
// are counted with the particulars of the latest one, and written later by
// the message thread.
bool ProcessorHandler::CreateParameterPacket(const ParamDescriptor& desc, float value, ParameterPacket& packet)
{
    AudioThreadReport& report = AudioThreadReport::Instance();
    // Filled in before any check, so the packet holds defined values even when the result is
    // false.
    packet.id = desc.mProcessorParamIndex;
    packet.reserved = 0;
    packet.value = value;
    if (!mInitialised)
    {
        // A compile-time constant with static lifetime costs the audio thread nothing to build,
        // and its address remains valid after the return.
        static constexpr AudioThreadReport::Place kHere{__FILE__, __LINE__, __func__};
        report.CountAt(AudioThreadReport::kHandlerNotInitialised, kHere);
        return false;
    }
    const ParameterDescriptions& table = GetParameterDescriptions(static_cast<int32_t>(desc.mProcessorBinding));
    auto it = table.find(static_cast<uint32_t>(packet.id));
    if (it == table.end())
    {
        static constexpr AudioThreadReport::Place kHere{__FILE__, __LINE__, __func__};
        report.CountWithParticulars(AudioThreadReport::kUnknownEngineParameter, &kHere, desc.mName, mName,
                                    {packet.id, static_cast<int64_t>(table.size()), 0, 0});
        return false;
    }
    if (it->second.name[0] == 0)
    {
        static constexpr AudioThreadReport::Place kHere{__FILE__, __LINE__, __func__};
        report.CountAt(AudioThreadReport::kUnnamedEngineParameter, kHere);
        return false;
    }
    float scaled = value;
    // A value that cannot be mapped is counted but does not stop the packet: scaled then still
    // holds the unscaled input, and the result is true.
    if (!ScaleParamValueToIProcessor(desc, value, it->second.callerField1, &scaled))
    {
        static constexpr AudioThreadReport::Place kHere{__FILE__, __LINE__, __func__};
        report.CountAt(AudioThreadReport::kPacketValueNotMapped, kHere);
    }
    packet.value = scaled;
    return true;
}

// Turns a 0..1 position in the item list into a 0..1 position among the engine's steps. With 4
// automatic items and x = 0.5, the item is 4 * 0.5 = 2 and the result 2/3. With engine values {0,
// 2, 4, 6} and 8 engine steps, item 2 means step 4 and the result is 4/7. On failure, out keeps x.
bool ProcessorHandler::ScaleParamValueToIProcessor(const ParamDescriptor& desc, float x, int32_t inProcessorValueNb,
                                                   float* out)
{
    *out = x;
    if (!desc.mIsDiscrete || desc.mItemList == nullptr)
        return true;
    const ItemList& items = desc.GetItemList();
    const int64_t c = static_cast<int64_t>(items.mNames.size());
    int64_t i = 0;
    // The clamp matters at the top end: x = 1.0 with 4 items gives 4, which becomes 3.
    if (c > 0)
        i = std::clamp<int64_t>(static_cast<int64_t>(static_cast<float>(c) * x), 0, c - 1);
    if (!items.mAutomaticValues)
    {
        if (i >= static_cast<int64_t>(items.mProcessorValues.size()))
        {
            AudioThreadReport::Instance().CountWithParticulars(
                AudioThreadReport::kItemWithoutEngineValue, nullptr, {}, {},
                {i, static_cast<int64_t>(items.mProcessorValues.size()), 0, 0});
            return false;
        }
        i = items.mProcessorValues[static_cast<size_t>(i)];
    }
    // A step count of 0 from the engine means that the item count is used instead.
    const int64_t n = inProcessorValueNb != 0 ? inProcessorValueNb : c;
    // As unsigned numbers, negative values become huge, so for a positive n this one test rejects
    // values below 0 as well as those at or past n. A single step maps to 0 to avoid dividing by
    // zero.
    if (static_cast<uint64_t>(i) < static_cast<uint64_t>(n))
    {
        *out = n - 1 == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(n - 1);
        return true;
    }
    static constexpr AudioThreadReport::Place kHere{__FILE__, __LINE__, __func__};
    AudioThreadReport::Instance().CountWithParticulars(AudioThreadReport::kEngineValueOutOfRange, &kHere, desc.mName,
                                                       {}, {i, n, 0, 0});
    return false;
}

// The reverse of ScaleParamValueToIProcessor: finds the engine step, then the item that stands for
// it. With engine values {0, 2, 4, 6} and 8 steps, 4/7 gives 8 * 4/7 = 4.57, so step 4, which is
// item 2 and returns 2/3.
float ProcessorHandler::ScaleIProcessorValueToParam(const ParamDescriptor& desc, float x, int32_t inProcessorValueNb)
{
    if (!desc.mIsDiscrete || desc.mItemList == nullptr)
        return x;
    const ItemList& items = desc.GetItemList();
    const int64_t count = static_cast<int64_t>(items.mNames.size());
    const int64_t n = inProcessorValueNb != 0 ? inProcessorValueNb : count;
    const int64_t v = n <= 0 ? 0 : std::clamp<int64_t>(static_cast<int64_t>(static_cast<float>(n) * x), 0, n - 1);
    // When two items share an engine value, the lower index wins. Items beyond the end of the
    // value list stand for their own index.
    for (int64_t k = 0; k < count; ++k)
    {
        const int64_t engineValue =
            items.mAutomaticValues || k >= static_cast<int64_t>(items.mProcessorValues.size())
                ? k
                : items.mProcessorValues[static_cast<size_t>(k)];
        if (engineValue == v)
            return count - 1 == 0 ? 0.0f : static_cast<float>(k) / static_cast<float>(count - 1);
    }
    static constexpr AudioThreadReport::Place kHere{__FILE__, __LINE__, __func__};
    AudioThreadReport::Instance().CountWithParticulars(AudioThreadReport::kEngineValueNotMapped, &kHere, desc.mName,
                                                       {}, {static_cast<int64_t>(items.mProcessorValues.size()), v, n, 0});
    // An engine step that no item stands for falls back to the first item's position.
    return 0.0f;
}

bool ProcessorHandler::GetParameter(uint32_t id, float* value)
{
    // Before initialisation the engine is not asked and value is left untouched.
    return mInitialised && mProcessor != nullptr && mProcessor->GetParameter(id, value);
}

bool ProcessorHandler::SetParameterData(uint32_t id, const void* data, uint32_t* size)
{
    return mInitialised && mProcessor != nullptr && mProcessor->SetParameterData(id, data, size);
}

bool ProcessorHandler::GetParameterData(uint32_t id, void* data, uint32_t* size)
{
    return mInitialised && mProcessor != nullptr && mProcessor->GetParameterData(id, data, size);
}

bool ProcessorHandler::SendParameterPacket(const ParameterPacket& packet)
{
    if (!mInitialised || mProcessor == nullptr)
        return false;
    mProcessor->SetParameter(static_cast<uint32_t>(packet.id), packet.value);
    // The result tells whether this id is a transition trigger, not whether the engine accepted
    // the value. A handler that is not ready also returns false.
    return IsTransitionTrigger(packet.id);
}

void ProcessorHandler::SetSharedParameter(int32_t preProcessorId, int32_t processorId)
{
    mSharedParameters[preProcessorId] = processorId;
}

void ProcessorHandler::AddTransitionTrigger(int32_t id)
{
    mTransitionTriggers.insert(id);
}

std::optional<int32_t> ProcessorHandler::FindParamId(const std::string& name) const
{
    auto it = mIdsByName.find(name);
    if (it == mIdsByName.end())
        return std::nullopt;
    // The id includes the offset used in Init. After Terminate the table is empty and no name is
    // found.
    return static_cast<int32_t>(it->second);
}

int32_t ProcessorHandler::GetEngineValueCount(uint32_t id) const
{
    // A result of 0 means that the engine gives no step count, and an unknown id gives the same
    // answer. The scaling functions take 0 as a request to use the item count.
    if (mAllContinuous)
        return 0;
    auto it = mDescriptions.find(id);
    return it == mDescriptions.end() ? 0 : it->second.callerField1;
}

// Compares the engine's state with that of the previous call. finishedMs is written just on the
// change from loading to idle, so the caller must preset it to recognise that moment. The time
// runs between the calls that noticed the changes, not between the changes themselves.
bool ProcessorHandler::UpdateAsyncLoadState(int64_t& finishedMs)
{
    if (mInfo.mVersion < 7 || mProcessor == nullptr)
        return false;
    const bool s = static_cast<IProcessor_V7*>(mProcessor)->IsAsyncLoading();
    if (s != mLoading)
    {
        if (s)
        {
            mLoadStart = NowNs();
        }
        else
        {
            // Nanoseconds to whole milliseconds, rounded down: 2,500,900,000 becomes 2500.
            finishedMs = (NowNs() - mLoadStart) / 1000000;
        }
    }
    mLoading = s;
    return s;
}

bool ProcessorHandler::Process(KorvaneProcessData& data)
{
    if (!mInitialised || mProcessor == nullptr)
        return false;
    const int32_t version = mInfo.mVersion;
    // Version 0 is included because the legacy path of Init does not copy the engine's version.
    if (version == 0 || version == 1)
        return mProcessor->ProcessLegacy(&data);
    // From version 2 on, the rebufferizer stands between the host's block length and the engine's.
    // Versions above 9 are refused.
    if (version >= 2 && version <= 9)
        return RunHostBlock(version, mRebufferizer, data, mProcessor, mRebufferizer.GetIdOffset());
    return false;
}

uint32_t ProcessorHandler::GetLatencySamples() const
{
    if (mProcessor == nullptr)
        return 0;
    if (mInfo.mVersion >= 4)
        return static_cast<IProcessor_V4*>(mProcessor)->GetLatency();
    // Engines below version 4 are not asked for a latency; their block size is reported instead,
    // with negative sizes taken as 0.
    return static_cast<uint32_t>(std::max(mInfo.mBlockSize, 0));
}

// Handlers that need a pre-processor share one. The first call creates it in sharedPre and makes
// its handler the active one; later calls attach to the same object without activating it. With
// three handlers, the first is made active and the other two just refer to it.
std::unique_ptr<ProcessorHandler> CreateProcessorHandler(const std::string& name, int32_t productId,
                                                         const ProcessorFactories& factories,
                                                         std::unique_ptr<PreProcessorHandler>& sharedPre,
                                                         JuceKorvaneLib::Performance::IPerformanceManager* performance)
{
    if (!factories.preProcessor)
        return std::make_unique<ProcessorHandler>(name, productId, factories.processor.get(), performance);
    auto handler = std::make_unique<MultiProcessorHandler>(name, productId, factories.processor.get(), performance);
    if (sharedPre)
    {
        // The handler receives a raw pointer while sharedPre keeps ownership, so the caller must
        // keep sharedPre alive for as long as any handler uses it.
        handler->SetPreProcessorHandler(sharedPre.get());
    }
    else
    {
        sharedPre = std::make_unique<PreProcessorHandler>(name, productId, factories.preProcessor.get(), performance);
        handler->SetPreProcessorHandler(sharedPre.get());
        handler->SetPreProcessorActive(true);
    }
    return handler;
}

} // namespace Korvane::WrapperLib
