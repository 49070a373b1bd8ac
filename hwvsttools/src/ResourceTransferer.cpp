/*
 * Links the plug-in to one unit over a communication channel: it moves files, presets and metadata
 * in chunks, runs commands in both directions and exchanges parameter values. The constructor
 * wires the handlers to the channel and then starts a reception thread that feeds them. Requests
 * leave on the caller's thread, and their answers come back through the Event and On callbacks. A
 * download waits on a semaphore that its end callback signals, with the outcome in a shared
 * member, so downloads must not overlap. Stop ends transfers, commands and reception once, and the
 * destructor relies on it before it takes the handlers apart.
 */
#include "ResourceTransferer.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "IPresetHwVstConverter.h"

#include "basictools/Log.h"
#include "basictools/SystemTools.h"
#include "cobwire/TextForms.h"

namespace Korvane::HwVstTools {

using namespace Korvane::Cobwire;

namespace {

constexpr const char* kInit = "hwvst.init";
constexpr const char* kEvent = "hwvst.comm.event";
constexpr const char* kRequest = "hwvst.comm.request";

// Writes a value for the log. The 8-bit types come out as one character, so 65 is logged as "A",
// and a blank value writes nothing.
struct ValueWriter : boost::static_visitor<void>
{
    std::ostream& os;
    explicit ValueWriter(std::ostream& o) : os(o) {}
    void operator()(const boost::blank&) const {}
    void operator()(uint8_t v) const { os << static_cast<char>(v); }
    void operator()(int8_t v) const { os << static_cast<char>(v); }
    template <typename T>
    void operator()(const T& v) const
    {
        os << v;
    }
};

// The library's text forms of ids, data results and parameter statuses. A
// unit may report any status or result number: one that has no text is
// written as its number instead of ending the log line with an error.
template <typename Value>
std::string FormText(const Value& value, uint32_t number)
{
    std::ostringstream os;
    try
    {
        os << value;
    }
    catch (const std::invalid_argument& e)
    {
        os << number << " (" << e.what() << ")";
    }
    return os.str();
}

std::string IdText(const DataParameterId& id)
{
    uint32_t number = 0;
    // The success flag is not needed here: the number only serves as a fallback for an id that has
    // no text form.
    id.GetNumber(number);
    return FormText(id, number);
}

std::string DataResultName(uint8_t result) { return FormText(static_cast<DataResult>(result), result); }

std::string StatusName(uint8_t status) { return FormText(static_cast<DataParameterStatus>(status), status); }

} // namespace

// Runs a registered command on the thread its entry asks for. The exit code is -1 when the command
// is not found or has no function, 0 when the function returns true and 1 when it returns false. A
// thread mode that matches neither branch runs nothing and also ends with 1.
Result ResourceTransferer::CommandExecution::Execute(const std::string& command,
                                                     const std::vector<std::string>& arguments,
                                                     std::string& stdOut, std::string& stdErr, int32_t& exitCode)
{
    const auto entry = mOwner->GetCommandDispatcher().FindCommand(command);
    if (!entry || !entry->function)
    {
        KLOG("hwvst.cmd", kLogError, "ExecuteCommand: could not find command ", command);
        exitCode = -1;
        return Result(Result::kError);
    }
    bool ok = false;
    if (entry->threadMode == HwCommand::kCallingThread)
    {
        KLOG("hwvst.cmd", kLogInfo, "ExecuteCommand: invoke  ", command, " in current thread");
        ok = entry->function(arguments, stdOut, stdErr);
    }
    else if (entry->threadMode == HwCommand::kMessageThread)
    {
        // The lambda refers to `ok` and to the caller's strings, so it must have finished before
        // this call returns.
        mOwner->RunOnMessageThreadAndWait([&] {
            KLOG("hwvst.cmd", kLogInfo, "ExecuteCommand: invoke  ", command, " in message thread");
            ok = entry->function(arguments, stdOut, stdErr);
            if (!stdErr.empty())
                KLOG("app_comm", kLogError, "Error during command ", command, ": [|", stdErr, "] ");
        });
    }
    exitCode = ok ? 0 : 1;
    return ok ? Result() : Result(Result::kError);
}

ResourceTransferer::ResourceTransferer(ITransfererOwner* owner, std::weak_ptr<IComm> comm, int32_t chunkSize,
                                       int32_t presetSize, int32_t metadataSize, int32_t chunksPerAck,
                                       const std::string& rootFolder, bool requireAuthentication)
    : mOwner(owner),
      mComm(std::move(comm)),
      mChunkSize(chunkSize),
      mPresetSize(presetSize),
      mMetadataSize(metadataSize),
      mCommandExecution(owner)
{
    mMessageHandler = std::make_unique<MessageHandler>();
    // Without a transport the channel stays null, and the methods that send or retrieve test for
    // that and return an error. The message handler is made before this exit because the
    // destructor uses it in either case.
    if (mComm.expired())
    {
        KLOG(kInit, kLogError, "ResourceTransferer: failed to init the resource transferer");
        return;
    }
    try
    {
        KLOG(kInit, kLogDebug, "ResourceTransferer: init communication channel");
        mChannel = std::make_shared<Channel>(mComm, &mCodec);
        mChannel->SetAuthenticationRequired(requireAuthentication);
        KLOG(kInit, kLogDebug, "ResourceTransferer: init resource control");
        mResourceControl = std::make_unique<ResourceControl>(this, 3000, 3000);
        // Zero or a negative count becomes 1; cast directly, -1 would turn into an interval of
        // 4294967295 chunks.
        mResourceControl->SetAckInterval(static_cast<uint32_t>(std::max(chunksPerAck, 1)));
        mResourceControl->SetRootFolder(rootFolder);
        KLOG(kInit, kLogDebug, "ResourceTransferer: init resource handler");
        mResourceHandler = std::make_unique<ResourceHandler>(mResourceControl.get());
        KLOG(kInit, kLogDebug, "ResourceTransferer: add resource handler to message handlers");
        mMessageHandler->AddResourceHandler(mResourceHandler.get());
        KLOG(kInit, kLogDebug, "ResourceTransferer: init command manager channel");
        mCommandManager.SetChannel(mChannel);
        KLOG(kInit, kLogDebug, "ResourceTransferer: init system handler");
        mSystemHandler = std::make_unique<SystemHandler>();
        mSystemHandler->implementation = &mCommandManager;
        mMessageHandler->AddSystemHandler(mSystemHandler.get());
        KLOG(kInit, kLogDebug, "ResourceTransferer: init system handler sync");
        mSystemHandlerSync = std::make_unique<SystemHandlerSync>(&mCommandExecution);
        if (auto strong = mComm.lock())
            mSystemHandlerSync->AttachComm(*mChannel, strong);
        mMessageHandler->AddSystemHandler(mSystemHandlerSync.get());
        KLOG(kInit, kLogDebug, "ResourceTransferer: init data handler");
        mDataHandler = std::make_unique<DataHandler>(this, &mData);
        mMessageHandler->AddDataHandler(mDataHandler.get());
        KLOG(kInit, kLogDebug, "ResourceTransferer: init security handler");
        mSecurityHandler = std::make_unique<SecurityHandler>(this);
        mMessageHandler->AddSecurityHandler(mSecurityHandler.get());

        // The transport may have gone during the set-up. No thread is started then, which Stop
        // handles through its joinable test.
        auto strong = mComm.lock();
        if (!strong)
            return;
        KLOG(kInit, kLogDebug, "ResourceTransferer: resume IComm");
        // A failed resume is only logged, and the reception starts all the same.
        if (strong->Resume(500).GetCode() != 0)
            KLOG(kInit, kLogWarning, "ResourceTransferer: failed to resume communication");
        KLOG(kInit, kLogDebug, "ResourceTransferer: start reception thread");
        // Started last, because the loop uses the channel, the message handler and the synchronous
        // system handler from its first pass on.
        mReceptionThread = std::thread([this] { ReceptionLoop(); });
    }
    catch (const std::exception& e)
    {
        KLOG(kInit, kLogError, e.what());
    }
}

ResourceTransferer::~ResourceTransferer()
{
    // Joins the reception thread first, so that it no longer uses the members released below. When
    // Stop was already called, this returns at once.
    Stop(2000);
    mTransferDone.Signal();
    // Stop signals only the transfer semaphore, so a thread waiting for an authentication verdict
    // is woken here.
    mAuthenticationSemaphore.Signal();
    if (auto strong = mComm.lock())
    {
        {
            std::lock_guard<std::mutex> lock(mListenersLock);
            for (auto* listener : mListeners)
                strong->RemoveListener(listener);
        }
        // A transferer replaced by one on another unit leaves no transport open.
        strong->Close();
    }
    if (mResourceHandler)
        mMessageHandler->RemoveResourceHandler(mResourceHandler.get());
    // The dispatcher goes first: its thread calls into the handlers below.
    mMessageHandler.reset();
    {
        std::lock_guard<std::mutex> lock(mListenersLock);
        mListeners.clear();
    }
    mResourceControl.reset();
}

void ResourceTransferer::Stop(uint32_t transferStopTimeoutMs)
{
    // The exchange lets exactly one call do the work, so an explicit Stop followed by the
    // destructor is fine.
    if (mStopped.exchange(true))
        return;
    if (mResourceControl)
    {
        Result result;
        mResourceControl->Abort(result, transferStopTimeoutMs);
    }
    mCommandManager.TerminateAll(transferStopTimeoutMs);
    // A retrieval waiting for its end returns now (and sees the stop).
    mTransferDone.Signal();
    mReceptionStop = true;
    // The loop blocks at most one receive time-out; joining is bounded.
    if (mReceptionThread.joinable())
    {
        // Stop may be reached from a callback on the reception thread itself. A thread cannot join
        // itself, std::thread would throw, so it is detached and leaves the loop through the stop
        // flag.
        if (mReceptionThread.get_id() == std::this_thread::get_id())
            mReceptionThread.detach();
        else
            mReceptionThread.join();
    }
}

// Receives until Stop sets the flag or the channel fails. The receive time-out bounds how long the
// flag can go unnoticed and also lets an idle link reach the clean-up of outdated processes. The
// end is signalled on either way out.
void ResourceTransferer::ReceptionLoop()
{
    SetCurrentThreadName("HwVstTools.ReceptionThread");
    while (!mReceptionStop.load())
    {
        const Result result = mMessageHandler->Receive(*mChannel, kReceiveTimeoutMs);
        // A message that cannot be read, or that finds the pending queue
        // full, is lost alone: the link goes on listening. Any other failure
        // is the channel's own and ends the reception.
        const int32_t code = result.GetCode();
        if (!result.IsOk() && code != Result::kCommunicationTimeout && code != Result::kCodecError &&
            code != Result::kResourceError)
            break;
        mSystemHandlerSync->CleanOutdatedProcesses();
    }
    mReceptionEnded.Signal();
}

// Registers the listener twice: in the own list, which Deliver serves with parameter values, and
// with the transport. Null is ignored. The pointer is not owned, so a listener has to be removed
// before it is destroyed. One added twice receives each value twice.
void ResourceTransferer::AddListener(IResourceXferListener* listener)
{
    if (listener == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(mListenersLock);
        mListeners.push_back(listener);
    }
    if (auto strong = mComm.lock())
        strong->AddListener(listener);
}

void ResourceTransferer::RemoveListener(IResourceXferListener* listener)
{
    {
        std::lock_guard<std::mutex> lock(mListenersLock);
        // Removes every entry of this listener, also when it was added more than once.
        mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
    }
    if (auto strong = mComm.lock())
        strong->RemoveListener(listener);
}

Channel::Options ResourceTransferer::Options(uint8_t destination, uint32_t timeoutMs, uint8_t priority) const
{
    Channel::Options options;
    options.sourceId = 6;
    options.destinationId = destination;
    options.timeoutMs = timeoutMs;
    options.priority = priority;
    return options;
}

// Starts the download and blocks until OnDownloadDone signals its end or the transfer time-out
// passes. A start that fails is reported as a plain kError, without the reason the resource
// control gave.
Result ResourceTransferer::Download(const std::string& remotePath, const std::string& localPath)
{
    if (!mChannel || mStopped.load())
        return Result(Result::kError);
    Result result;
    uint32_t context = 0;
    const Result start = mResourceControl->Download(
        result, mChannel, Options(static_cast<uint8_t>(mOwner->GetRemoteEndpoint()), kTransferTimeoutMs, 0),
        remotePath, localPath, 0, context, static_cast<uint32_t>(mChunkSize), 0, 0, {});
    if (!start.IsOk())
        return Result(Result::kError);
    if (!mTransferDone.Wait(kTransferTimeoutMs))
        return Result(Result::kCommunicationTimeout);
    // Stop signals the same semaphore, so waking up does not yet mean that the transfer ended.
    // Without this test the result of an earlier transfer could be returned.
    if (mStopped.load())
        return Result(Result::kError);
    return mLastTransferResult;
}

// Returns what the resource control answers and does not wait on the transfer semaphore. The end
// of the upload arrives in OnUploadDone, which only logs it.
Result ResourceTransferer::UploadFile(const std::string& localPath, const std::string& remoteName)
{
    if (!mChannel || mStopped.load())
        return Result(Result::kError);
    Result result;
    return mResourceControl->Upload(result, mChannel,
                                    Options(static_cast<uint8_t>(mOwner->GetRemoteEndpoint()), 100, 0), localPath,
                                    remoteName, 0, static_cast<uint32_t>(mChunkSize), 1, 1000, 0, {});
}

std::string ResourceTransferer::ValueText(const DataValue& value)
{
    std::ostringstream os;
    boost::apply_visitor(ValueWriter(os), value);
    return os.str();
}

// The name is the index as two raw bytes, low byte first: 300 is 0x012C and gives the bytes 0x2C
// and 0x01. An index below 256 has a zero second byte, so the name must be passed on with its
// length and not as a C string.
std::string ResourceTransferer::MakePresetResourceName(uint16_t index)
{
    std::string name(2, '\0');
    name[0] = static_cast<char>(index & 0xFF);
    name[1] = static_cast<char>(index >> 8);
    return name;
}

// Downloads one record into memory and waits for its end, for RetrievePreset and RetrieveMetadata.
// `record` is written only on success. `size` merely reserves space here, and the callers check
// the length that really arrived.
Result ResourceTransferer::RetrieveRecord(const std::string& remoteName, int location, int32_t size,
                                          uint32_t chunkSize, std::vector<uint8_t>& record)
{
    if (size <= 0 || mStopped.load())
        return Result(Result::kError);
    // Shared with the transfer: when the wait below times out, a late chunk still has a live
    // buffer to go to, and the caller's record is not touched.
    auto buffer = std::make_shared<std::vector<uint8_t>>();
    buffer->reserve(static_cast<size_t>(size));
    mTransferDone.Wait(0); // forget the end of an earlier transfer that was given up
    Result result;
    uint32_t context = 0;
    const Result start = mResourceControl->DownloadMemory(
        result, mChannel, Options(static_cast<uint8_t>(mOwner->GetRemoteEndpoint()), kTransferTimeoutMs, 0),
        remoteName, buffer, location, context, chunkSize, 0, 0, {});
    if (!start.IsOk())
        return start;
    if (!mTransferDone.Wait(kTransferTimeoutMs))
        return Result(Result::kCommunicationTimeout);
    if (mStopped.load())
        return Result(Result::kError);
    // A refused or cut transfer is a failure, whatever the buffer holds.
    if (!mLastTransferResult.IsOk())
        return mLastTransferResult;
    record = *buffer;
    return start;
}

uint32_t ResourceTransferer::RetrieveChunk(int32_t recordSize) const
{
    // Each answer carries its piece of the record inside its own envelope,
    // and the whole answer must fit one frame of the transport: the piece
    // asked for leaves that room. A record smaller than that is read at once.
    const int32_t room = std::max(mChunkSize - kRetrieveAnswerEnvelope, 1);
    return static_cast<uint32_t>(std::min(room, recordSize));
}

// Reads a preset record from the unit and converts it into `preset`. A missing converter or
// channel is refused before anything is sent.
Result ResourceTransferer::RetrievePreset(const std::string& remoteName, JuceKorvaneLib::PresetData& preset,
                                          IPresetHwVstConverter* converter)
{
    if (converter == nullptr || !mChannel)
        return Result(Result::kError);
    std::vector<uint8_t> record;
    const Result result =
        RetrieveRecord(remoteName, Protobuf::RESOURCE_LOCATION_PRESET, mPresetSize, RetrieveChunk(mPresetSize), record);
    if (!result.IsOk())
        return result;
    // The length is tested first, so the converter is only given a record of exactly the preset
    // size.
    if (record.size() != static_cast<size_t>(mPresetSize) || !converter->ConvertPresetFromDataToSDK(record, preset))
    {
        KLOG(kRequest, kLogError, "Failed to retrieve preset ", remoteName);
        return Result(Result::kError);
    }
    return result;
}

// Works like RetrievePreset, with the metadata location and size. Here the length alone decides
// between success and failure, as no outcome is taken from the converter.
Result ResourceTransferer::RetrieveMetadata(const std::string& remoteName, JuceKorvaneLib::PresetData& preset,
                                            IPresetHwVstConverter* converter)
{
    if (converter == nullptr || !mChannel)
        return Result(Result::kError);
    std::vector<uint8_t> record;
    const Result result = RetrieveRecord(remoteName, Protobuf::RESOURCE_LOCATION_METADATA, mMetadataSize,
                                         RetrieveChunk(mMetadataSize), record);
    if (!result.IsOk())
        return result;
    if (record.size() != static_cast<size_t>(mMetadataSize))
    {
        KLOG(kRequest, kLogError, "Failed to retrieve metadata ", remoteName);
        return Result(Result::kError);
    }
    converter->ConvertMetadataFromDataToSDK(record, preset);
    return result;
}

Result ResourceTransferer::StorePreset(const std::string& remoteName, const JuceKorvaneLib::PresetData& preset,
                                       IPresetHwVstConverter* converter)
{
    if (converter == nullptr || !mChannel || mStopped.load())
        return Result(Result::kError);
    std::vector<uint8_t> record;
    // Converted before anything is sent, so a preset that cannot be converted leaves the one on
    // the unit as it is.
    if (!converter->ConvertPresetFromSDKToData(preset, record))
        return Result(Result::kError);
    Result result;
    return mResourceControl->UploadMemory(
        result, mChannel, Options(static_cast<uint8_t>(mOwner->GetRemoteEndpoint()), kTransferTimeoutMs, 0), record,
        remoteName, Protobuf::RESOURCE_LOCATION_PRESET, static_cast<uint32_t>(mChunkSize), 1, 1000, 0, {});
}

// Runs a command on the unit and waits for its end. Failure can come from two levels: the exchange
// itself, whose result is passed on unchanged, or the remote process, whose status is turned into
// a result below. The two output strings are set only on success.
Result ResourceTransferer::ExecuteRemoteCommand(const std::string& command, const std::vector<std::string>& arguments,
                                                std::string& stdOut, std::string& stdErr, uint8_t destination,
                                                uint8_t priority, uint32_t timeoutMs, uint32_t pollPeriodMs)
{
    // Holding the strong pointer keeps the transport alive for the whole wait.
    auto comm = mComm.lock();
    if (!mChannel || mStopped.load() || !comm || comm->IsExpired())
        return Result(Result::kError);
    auto cobwireCommand = std::make_shared<CobwireCommand>(command, arguments, 0);
    const Result result = mCommandManager.Execute(cobwireCommand, Options(destination, timeoutMs, priority),
                                                  CobwireCommandManager::kModeWaitForEnd, pollPeriodMs);
    if (!result.IsOk())
        return result;
    const int status = cobwireCommand->GetStatus();
    // A time-out of the remote process gets its own code, so that a caller can tell it from a
    // command that ran and failed.
    if (status == Protobuf::SYSTEM_PROCESS_STATUS_TIMEOUT_KILLED)
        return Result(Result::kProcessExecutionTimeout, "Remote command execution timeout");
    if (status != Protobuf::SYSTEM_PROCESS_STATUS_FINISHED_OK)
        return Result(Result::kProcessExecutionError,
                      "Remote failed to execute command, with status " + std::to_string(status));
    stdOut = cobwireCommand->GetStdOut();
    stdErr = cobwireCommand->GetStdErr();
    return result;
}

// A ping is an ordinary parameter set with a single entry under a fixed hardware id.
Result ResourceTransferer::SendPing(const DataValue& value)
{
    ParamEntry entry;
    entry.hardwareId = 0x7001;
    entry.value = value;
    return SendParameters({entry});
}

// Sends the whole batch as one request, in the protocol the link's device description names for
// writing. The unit's verdict on the entries arrives later in EventResponseParameterSet, which
// only logs it.
Result ResourceTransferer::SendParameters(const std::vector<ParamEntry>& batch)
{
    if (!mChannel)
        return Result(Result::kError);
    std::vector<DataParameter> parameters;
    parameters.reserve(batch.size());
    for (const auto& entry : batch)
    {
        DataParameter parameter;
        parameter.id = DataParameterId(DataParameterId::SINGLE, entry.hardwareId);
        const int kind = entry.value.which();
        // Empty and 64-bit values travel without a value.
        if (kind != 0 && kind != 1 && kind != 2)
            parameter.value = entry.value;
        parameters.push_back(std::move(parameter));
    }
    Data client(0xFFFFFFFFu, mOwner->GetLinkDeviceDescription().writeProtocol);
    uint32_t messageId = 0;
    // The parameter and authentication requests share this lock, so they go out one at a time.
    // File transfers and remote commands do not take it here.
    std::lock_guard<std::mutex> lock(mRequestLock);
    return client.ParameterSet(*mChannel, Options(1, kParamRequestTimeoutMs, 0), parameters, messageId);
}

// Asks for one value. The result only concerns the request: the value itself arrives in
// EventResponseParameterGet, which hands it to the listeners and the owner.
Result ResourceTransferer::RequestParameter(uint32_t hardwareId)
{
    if (!mChannel)
        return Result(Result::kError);
    Data client(0xFFFFFFFFu, mOwner->GetLinkDeviceDescription().readProtocol);
    uint32_t messageId = 0;
    // The lock is held during the unlimited wait described below, so the other requests queue
    // behind this one meanwhile.
    std::lock_guard<std::mutex> lock(mRequestLock);
    // A request for a value waits for room in the transmit queue as long as
    // it takes: nothing asks again for a value whose request the transport
    // refused, so a link that was busy for a moment would never learn it.
    return client.ParameterGet(*mChannel, Options(1, Channel::Options::kNoTimeout, 0),
                               {DataParameterId(DataParameterId::SINGLE, hardwareId)}, messageId);
}

// Sends one mask id with all bits set instead of a list of single ids. The answer goes to
// EventResponseParameterSubscribe, and values the unit then announces arrive in
// EventNotificationParameter.
Result ResourceTransferer::SubscribeAll()
{
    if (!mChannel)
        return Result(Result::kError);
    Data client(0xFFFFFFFFu);
    uint32_t messageId = 0;
    std::lock_guard<std::mutex> lock(mRequestLock);
    return client.ParameterSubscribe(*mChannel,
                                     Options(static_cast<uint8_t>(mOwner->GetRemoteEndpoint()), 120000, 0),
                                     {DataParameterId(DataParameterId::MASK, 0xFFFFFFFFu)}, messageId);
}

// The returned result is not the verdict. That arrives in EventResponseAuthentication, which
// stores it and signals the authentication semaphore.
Result ResourceTransferer::RequestAuthentication(const std::string& host)
{
    if (!mChannel)
        return Result(Result::kError);
    Security client(0xFFFFFFFFu);
    uint32_t messageId = 0;
    std::lock_guard<std::mutex> lock(mRequestLock);
    return client.RequestAuthentication(*mChannel, Options(1, 2000, 0), host, messageId);
}

// As RequestAuthentication, with the PIN added; the verdict arrives by the same path.
Result ResourceTransferer::RequestAuthenticationWithPin(const std::string& host, const std::string& pin)
{
    if (!mChannel)
        return Result(Result::kError);
    Security client(0xFFFFFFFFu);
    uint32_t messageId = 0;
    std::lock_guard<std::mutex> lock(mRequestLock);
    return client.RequestAuthenticationWithPin(*mChannel, Options(1, 2000, 0), host, pin, messageId);
}

void ResourceTransferer::OnUploadDone(const Result& result, std::string, std::string localPath, int,
                                      uint32_t bytesSent)
{
    if (result.IsOk())
        KLOG(kEvent, kLogInfo, "Upload Success (", bytesSent, " bytes", ")", " File: ", localPath);
    else
        KLOG(kEvent, kLogError, "Upload: Remote returned an error (", result.ToString(), ")", " File: ", localPath);
}

void ResourceTransferer::OnDownloadDone(uint32_t, const Result& result, std::string, std::string, int,
                                        uint32_t bytesReceived)
{
    if (result.IsOk())
        KLOG(kEvent, kLogInfo, "Download Success (", bytesReceived, " bytes", ")");
    else
        KLOG(kEvent, kLogError, "Download: Remote returned an error (", result.ToString(), ")");
    // Stored before the signal, because the waiting thread reads the result as soon as it wakes.
    mLastTransferResult = result;
    mTransferDone.Signal();
}

void ResourceTransferer::Deliver(uint32_t id, const DataValue& value)
{
    // The listeners are called on a copy, outside the lock, so that ParamReceived may add or
    // remove listeners without a deadlock. Such a change takes effect from the next value on.
    std::vector<IResourceXferListener*> listeners;
    {
        std::lock_guard<std::mutex> lock(mListenersLock);
        listeners = mListeners;
    }
    for (auto* listener : listeners)
        listener->ParamReceived(id, value);
}

namespace {
// Logs a refused answer or its invalid entries; nothing is retried.
template <typename Entry>
uint8_t CheckAnswer(const char* errorPrefix, const char* entryPrefix, uint8_t result, const std::vector<Entry>& entries)
{
    if (result != 0)
    {
        KLOG(kEvent, kLogError, errorPrefix, DataResultName(result), ")");
        return result;
    }
    // An entry counts as accepted only with status 1. A rejected entry is logged but does not
    // change the return value: three entries with one rejected still give 0.
    for (const auto& entry : entries)
        if (entry.status != 1)
            KLOG(kEvent, kLogError, entryPrefix, IdText(entry.id), " is invalid (", StatusName(entry.status), ")");
    return 0;
}
} // namespace

uint8_t ResourceTransferer::EventResponseParameterSubscribe(uint32_t, uint8_t result,
                                                            const std::vector<DataParameterSubscribeResponse>& entries)
{
    return CheckAnswer("ParameterSubscribe: Error: remote returned an error (", "ParameterSubscribe: Parameter ", result,
                       entries);
}

uint8_t ResourceTransferer::EventNotificationParameter(uint32_t, const std::vector<DataParameterNotification>& parameters)
{
    if (parameters.empty())
    {
        KLOG(kEvent, kLogError, "NotificationParameter: No parameter(s)...");
        return 0;
    }
    for (const auto& parameter : parameters)
    {
        KLOG(kEvent, kLogInfo, "NotificationParameter: Parameter #", IdText(parameter.id), ": ",
             ValueText(parameter.value));
        uint32_t number = 0;
        // An id without a number ends the whole message. Of three parameters with a bad second
        // one, the first has been delivered and the third is dropped.
        if (!parameter.id.GetNumber(number))
        {
            KLOG(kEvent, kLogError, "NotificationParameter: Unsupported param id type");
            return DataResults::kNotImplemented;
        }
        Deliver(number, parameter.value);
    }
    return 0;
}

// Answers the unit's request for plug-in values, which the owner supplies. Each entry carries its
// id, because skipped ids make the list shorter than the request and positions then no longer
// match. An empty request returns 1, while one with only unusable ids returns 0 and no entries.
uint8_t ResourceTransferer::EventRequestParameterGet(const std::vector<DataParameterId>& ids,
                                                     std::vector<DataParameterGetResponse>& answers)
{
    if (ids.empty())
    {
        KLOG(kEvent, kLogError, "EventRequestParameterGet: No parameter(s)...");
        return 1;
    }
    for (const auto& id : ids)
    {
        uint32_t number = 0;
        // The type is tested before GetNumber, so an id of a type beyond MASK is skipped without
        // being read further.
        if (id.type > DataParameterId::MASK || !id.GetNumber(number))
            continue; // an id that names no parameter gets no answer entry
        DataParameterGetResponse answer;
        answer.id = id;
        answer.value = mOwner->GetFloatParamValue(number);
        answer.status = 1;
        KLOG(kEvent, kLogInfo, "EventRequestParameterGet: Parameter #", IdText(id), ": ", ValueText(answer.value));
        answers.push_back(std::move(answer));
    }
    return 0;
}

uint8_t ResourceTransferer::EventResponseParameterGet(uint32_t, uint8_t result,
                                                      const std::vector<DataParameterGetResponse>& entries)
{
    if (result != 0)
    {
        KLOG(kEvent, kLogError, "EventResponseParameterGet: Remote returned an error (", DataResultName(result), ")");
        return result;
    }
    if (entries.empty())
        KLOG(kEvent, kLogError, "EventResponseParameterGet: No parameter(s)...");
    // An entry without a number is skipped alone, and the others are still delivered. With no
    // entries at all, the loop does nothing and 0 is returned.
    for (const auto& entry : entries)
    {
        KLOG(kEvent, kLogInfo, "EventResponseParameterGet: Parameter #", IdText(entry.id), ": ",
             ValueText(entry.value));
        uint32_t number = 0;
        if (entry.id.GetNumber(number))
        {
            Deliver(number, entry.value);
            // The owner is told as well as the listeners, which lets it tell the answer to a
            // request from a value the unit sent by itself.
            mOwner->OnParameterAnswer(number, entry.value);
        }
    }
    return result;
}

// Takes values the unit sets and passes them to the listeners. Each parameter gets an answer entry
// that repeats its id and value, also one whose id has no number and therefore reaches no
// listener.
uint8_t ResourceTransferer::EventRequestParameterSet(const std::vector<DataParameter>& parameters,
                                                     std::vector<DataParameterSetResponse>& answers)
{
    if (parameters.empty())
    {
        KLOG(kEvent, kLogError, "EventRequestParameterSet: No parameter(s)...");
        return 1;
    }
    for (const auto& parameter : parameters)
    {
        KLOG(kEvent, kLogInfo, "EventRequestParameterSet: Parameter #", IdText(parameter.id), ": ",
             ValueText(parameter.value));
        uint32_t number = 0;
        if (parameter.id.GetNumber(number))
            Deliver(number, parameter.value);
        DataParameterSetResponse answer;
        answer.id = parameter.id;
        answer.value = parameter.value;
        answers.push_back(std::move(answer));
    }
    // The status is set for the complete list in one pass, after every value has been delivered.
    for (auto& answer : answers)
        answer.status = 1;
    return 0;
}

uint8_t ResourceTransferer::EventResponseParameterSet(uint32_t, uint8_t result,
                                                      const std::vector<DataParameterSetResponse>& entries)
{
    return CheckAnswer("ParameterSet: Remote returned an error (", "ParameterSet: Parameter ", result, entries);
}

// The owner decides on the request; this overload serves a unit that sends no PIN, the next one a
// unit that does.
ResourceTransferer::SecurityResult ResourceTransferer::EventRequestAuthentication(const std::string& userId)
{
    KLOG(kEvent, kLogDebug, "EventResponseAuthentication: Received authentication request for uid ", userId);
    return mOwner->CheckAuthentication(userId);
}

ResourceTransferer::SecurityResult ResourceTransferer::EventRequestAuthentication(const std::string& userId,
                                                                                  const std::string& code)
{
    // Only the user id is logged; the PIN must stay out of the log.
    KLOG(kEvent, kLogDebug, "EventResponseAuthentication: Received authentication request for uid ", userId);
    return mOwner->CheckAuthenticationWithPin(userId, code);
}

ResourceTransferer::SecurityResult ResourceTransferer::EventResponseAuthentication(uint32_t, SecurityResult result)
{
    KLOG(kEvent, kLogDebug, "EventResponseAuthentication: Received result", static_cast<int>(result));
    // The unit is trusted on this channel only once it accepted us.
    if (mChannel && result == Protobuf::SECURITY_RESULT_SUCCESS)
        mChannel->SetAuthenticated(true);
    // Stored before the signal, so the woken thread reads this verdict. A refusal signals too,
    // which spares the waiter its time-out, but leaves the channel's authenticated flag as it was.
    mAuthenticationStatus = static_cast<int32_t>(result);
    mAuthenticationSemaphore.Signal();
    return result;
}

} // namespace Korvane::HwVstTools
