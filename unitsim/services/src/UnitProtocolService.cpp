#include "unitsim/services/UnitProtocolService.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <sstream>
#include <stdexcept>

#include "cobwire/Conversion.h"
#include "cobwire/IComm.h"
#include "cobwire/protocol/MessagePriorityRegistry.h"
#include "cobwire/protocol/ServiceSend.h"

namespace Korvane::UnitSim {

using namespace Korvane::Cobwire;

// The unit's end of the link as a transport: frames that the unit's reader
// hands over wait in a bounded inbox; sending writes through the unit.
class LinkComm : public IComm
{
public:
    static constexpr size_t kInboxLimit = 1024;

    explicit LinkComm(uint32_t maxPayload) : IComm(maxPayload) {}

    void Attach(IUnitLink& link) { mLink.store(&link); }

    // The largest payload one frame to the peer may carry: this end's own
    // limit or the peer's, whichever is smaller.
    uint32_t PeerMaxPayload() const
    {
        IUnitLink* link = mLink.load();
        return std::min(GetMaxPayloadSize(), link != nullptr ? link->PeerMaxPayload() : UINT32_MAX);
    }

    // False when the inbox is full (the frame is dropped).
    bool Deliver(const Buffer& frame)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mInbox.size() >= kInboxLimit)
            return false;
        mInbox.push_back(frame);
        mChanged.notify_all();
        return true;
    }

    Result Open(int32_t, bool, uint32_t) override { return Result(); }
    Result Close() override { return Result(); }
    bool IsConnected() override { return mLink.load() != nullptr; }
    bool IsExpired() override { return false; }
    Result Send(Buffer& buffer, int32_t) override
    {
        IUnitLink* link = mLink.load();
        if (link == nullptr || !link->SendFrame(buffer))
            return Result(Result::kCommunicationError, "no host attached");
        return Result();
    }
    Result Receive(Buffer& buffer, uint32_t timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(mMutex);
        if (!mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !mInbox.empty(); }))
            return Result(Result::kCommunicationTimeout);
        const Buffer frame = std::move(mInbox.front());
        mInbox.pop_front();
        lock.unlock();
        const uint32_t size = std::min(frame.GetSize(), buffer.GetMaxPayloadSize());
        std::copy(frame.Payload(), frame.Payload() + size, buffer.Payload());
        buffer.SetSize(size);
        buffer.SetPacketType(frame.GetPacketType());
        buffer.SetHasTrailer(frame.HasTrailer());
        buffer.SetSourceId(frame.GetSourceId());
        buffer.SetDestinationId(frame.GetDestinationId());
        return Result();
    }
    Result Pause(uint32_t) override { return Result(); }
    Result Resume(int32_t) override { return Result(); }
    Result WaitTxEmpty(uint32_t) override { return Result(); }

private:
    std::atomic<IUnitLink*> mLink{nullptr};
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<Buffer> mInbox;
};

namespace {
// "int N", "float F", "text T" or "empty", for control replies.
struct ValueTextVisitor : boost::static_visitor<std::string>
{
    std::string operator()(const boost::blank&) const { return "empty"; }
    std::string operator()(const std::string& s) const { return "text " + s; }
    std::string operator()(float f) const
    {
        std::ostringstream os;
        os << "float " << f;
        return os.str();
    }
    template <typename T>
    std::string operator()(T v) const
    {
        return "int " + std::to_string(static_cast<long long>(v));
    }
};

std::string ValueText(const DataValue& value)
{
    const ValueTextVisitor visitor;
    return boost::apply_visitor(visitor, value);
}

DataValue ParseValue(const std::string& text)
{
    try
    {
        size_t used = 0;
        const long long integer = std::stoll(text, &used);
        // The unit's parameters are signed 16-bit values; a number outside
        // that range stays a 32-bit value, as a unit with wider parameters
        // would send it.
        if (used == text.size())
            return integer >= INT16_MIN && integer <= INT16_MAX ? DataValue(static_cast<int16_t>(integer))
                                                                 : DataValue(static_cast<int32_t>(integer));
        const float number = std::stof(text, &used);
        if (used == text.size())
            return number;
    }
    catch (const std::exception&)
    {
    }
    return text;
}

uint32_t ParseId(const std::string& text)
{
    size_t used = 0;
    const unsigned long id = std::stoul(text, &used, 0);
    if (used != text.size() || id > 0xFFFFFFFFul)
        throw std::invalid_argument("bad parameter id " + text);
    return static_cast<uint32_t>(id);
}

// The unit's application runs its own commands that the host sends in clear
// text (the product's "fs::" commands), besides the "[tag]..." ones the
// shared handler accepts: such a request reaches the command table under the
// tag kAppTag, which the table removes again.
constexpr const char* kAppTag = "[app]";

class AppCommandHandler : public SystemHandlerSync
{
public:
    AppCommandHandler(ICommandExecution* execution, std::function<bool(const std::string&)> isAppCommand)
        : SystemHandlerSync(execution), mIsAppCommand(std::move(isAppCommand))
    {
    }
    Result RequestCommandExecute(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                 const Protobuf::SystemCommandExecuteRequest& request, bool& handled) override
    {
        if (request.encryption() != Protobuf::SYSTEM_PROCESS_ENCRYPTION_NONE || !mIsAppCommand(request.command()))
            return SystemHandlerSync::RequestCommandExecute(channel, options, messageId, request, handled);
        Protobuf::SystemCommandExecuteRequest tagged = request;
        tagged.set_command(kAppTag + request.command());
        return SystemHandlerSync::RequestCommandExecute(channel, options, messageId, tagged, handled);
    }

private:
    std::function<bool(const std::string&)> mIsAppCommand;
};
} // namespace

// What the unit saw of a host's synchronisation, in arrival order:
// "auth", "auth-pin", "subscribe", "ping", "version ARG". A subscription is
// noted when the next entry arrives after it was filed.
class UnitProtocolService::SyncLog
{
public:
    explicit SyncLog(Data& data) : mData(data) {}
    void Note(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        NoteSubscription();
        mEntries.push_back(entry);
    }
    std::vector<std::string> Entries()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        NoteSubscription();
        return mEntries;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mEntries.clear();
        mSubscriptionNoted = !mData.GetSubscription().Masks().Entries().empty() ||
                             !mData.GetSubscription().Single().Entries().empty();
    }

private:
    void NoteSubscription()
    {
        const bool subscribed = !mData.GetSubscription().Masks().Entries().empty() ||
                                !mData.GetSubscription().Single().Entries().empty();
        if (subscribed && !mSubscriptionNoted)
            mEntries.push_back("subscribe");
        mSubscriptionNoted = subscribed;
    }
    Data& mData;
    std::mutex mMutex;
    std::vector<std::string> mEntries;
    bool mSubscriptionNoted = false;
};

// The unit's parameters: ids 1 to 32 with signed 16-bit values at start.
class UnitProtocolService::Parameters : public IDataHandlerImplementation
{
public:
    static constexpr uint32_t kCount = 32;

    Parameters()
    {
        for (uint32_t id = 1; id <= kCount; ++id)
            mValues[id] = static_cast<int16_t>(id * 10);
    }

    uint8_t EventRequestParameterGet(const std::vector<DataParameterId>& ids,
                                     std::vector<DataParameterGetResponse>& answers) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const auto& id : ids)
        {
            uint32_t number = 0;
            id.GetNumber(number);
            if (id.type == DataParameterId::MASK)
            {
                for (const auto& [key, value] : mValues)
                    if ((key & number) != 0 || number == 0xFFFFFFFFu)
                        answers.push_back(Answer<DataParameterGetResponse>(key, value, 1));
                continue;
            }
            auto it = mValues.find(number);
            // A not-found entry still carries a value: the receiving side
            // refuses parameter answers without one.
            answers.push_back(it == mValues.end() ? Answer<DataParameterGetResponse>(number, int32_t{0}, 3)
                                                  : Answer<DataParameterGetResponse>(number, it->second, 1));
            if (onGet && it != mValues.end())
                onGet(number, it->second);
        }
        return DataResults::kSuccess;
    }

    uint8_t EventRequestParameterSet(const std::vector<DataParameter>& parameters,
                                     std::vector<DataParameterSetResponse>& answers) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const auto& parameter : parameters)
        {
            uint32_t number = 0;
            parameter.id.GetNumber(number);
            auto it = mValues.find(number);
            if (it == mValues.end())
            {
                answers.push_back(Answer<DataParameterSetResponse>(number, parameter.value, 3));
                continue;
            }
            it->second = parameter.value;
            ++mSetCount;
            answers.push_back(Answer<DataParameterSetResponse>(number, it->second, 1));
            if (onSet)
                onSet(number, parameter.value);
        }
        return DataResults::kSuccess;
    }

    uint8_t EventResponseParameterGet(uint32_t messageId, uint8_t result,
                                      const std::vector<DataParameterGetResponse>& entries) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::ostringstream os;
        os << "get-response " << messageId << " result " << int(result);
        for (const auto& entry : entries)
        {
            uint32_t number = 0;
            entry.id.GetNumber(number);
            os << " | " << number << " " << ValueText(entry.value);
        }
        mSeen.push_back(os.str());
        return DataResults::kSuccess;
    }

    std::string Get(uint32_t id)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        auto it = mValues.find(id);
        if (it == mValues.end())
            throw std::invalid_argument("unknown parameter");
        return ValueText(it->second);
    }
    void Set(uint32_t id, const DataValue& value)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mValues[id] = value;
    }
    std::vector<std::string> Seen()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mSeen;
    }
    uint64_t SetCount()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mSetCount;
    }
    void Add(uint32_t first, uint32_t last, const DataValue& value)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (uint64_t id = first; id <= last; ++id)
            mValues.emplace(static_cast<uint32_t>(id), value);
    }

    // Called with the store's lock held; set before the host links.
    ParameterObserver onSet;
    ParameterObserver onGet;

private:
    template <typename Entry>
    static Entry Answer(uint32_t id, const DataValue& value, uint8_t status)
    {
        Entry entry;
        entry.id = DataParameterId(DataParameterId::SINGLE, id);
        entry.value = value;
        entry.status = status;
        return entry;
    }

    std::mutex mMutex;
    std::map<uint32_t, DataValue> mValues;
    std::vector<std::string> mSeen;
    uint64_t mSetCount = 0;
};

class UnitProtocolService::Authentication : public ISecurityHandlerImplementation
{
public:
    enum class Mode
    {
        kSuccess,
        kCode,
        kRefuse,
        kSilent
    };

    void SetMode(Mode mode, std::string code = {})
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mMode = mode;
        mCode = std::move(code);
    }

    SecurityResult EventRequestAuthentication(const std::string&) override
    {
        if (log != nullptr && !mInPinCheck)
            log->Note("auth");
        std::lock_guard<std::mutex> lock(mMutex);
        switch (mMode)
        {
        case Mode::kSuccess:
            return Protobuf::SECURITY_RESULT_SUCCESS;
        case Mode::kCode:
            return Protobuf::SECURITY_RESULT_NEED_CODE;
        case Mode::kRefuse:
            return Protobuf::SECURITY_RESULT_INVALID;
        default:
            return Protobuf::SECURITY_RESULT_NOT_IMPLEMENTED;
        }
    }
    SecurityResult EventRequestAuthentication(const std::string& userId, const std::string& code) override
    {
        if (log != nullptr)
            log->Note("auth-pin");
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (mMode == Mode::kCode)
                return code == mCode ? Protobuf::SECURITY_RESULT_SUCCESS : Protobuf::SECURITY_RESULT_INVALID;
        }
        mInPinCheck = true;
        const SecurityResult result = EventRequestAuthentication(userId);
        mInPinCheck = false;
        return result;
    }

    SyncLog* log = nullptr;

private:
    std::atomic<bool> mInPinCheck{false};
    std::mutex mMutex;
    Mode mMode = Mode::kSuccess;
    std::string mCode;
};

// The unit's named commands. Nothing outside this table runs.
class UnitProtocolService::Commands : public ICommandExecution
{
public:
    static constexpr size_t kMaxGeneratedBytes = 16u << 20;

    Result Execute(const std::string& command, const std::vector<std::string>& arguments, std::string& stdOut,
                   std::string& stdErr, int32_t& exitCode) override
    {
        ++mRuns;
        if (command == "[sync].Ping")
        {
            if (log != nullptr)
                log->Note("ping");
            // A silent unit's application does not answer: the command fails.
            if (mPingSilent.load())
                return Result(Result::kNotFound);
            stdOut = "[sync].Pong";
            return Result();
        }
        if (command == "[sync].VersionRequest")
        {
            if (log != nullptr)
                log->Note("version " + (arguments.empty() ? std::string() : arguments[0]));
            std::lock_guard<std::mutex> lock(mMutex);
            stdOut = "[sync].VersionResponse " + mVersion;
            return Result();
        }
        if (command == "[sync].Lines" || command == "[sync].Bytes")
        {
            size_t count = 0;
            try
            {
                count = arguments.empty() ? 0 : std::stoul(arguments[0]);
            }
            catch (const std::exception&)
            {
                stdErr = "bad count";
                exitCode = 2;
                return Result();
            }
            if (command == "[sync].Bytes")
            {
                stdOut.assign(std::min(count, kMaxGeneratedBytes), 'x');
                return Result();
            }
            for (size_t i = 0; i < count && stdOut.size() < kMaxGeneratedBytes; ++i)
                stdOut += "line " + std::to_string(i) + "\n";
            stdErr = "lines done";
            exitCode = 0;
            return Result();
        }
        if (command == "[sync].Exit")
        {
            exitCode = arguments.empty() ? 1 : std::stoi(arguments[0]);
            stdErr = "exit " + std::to_string(exitCode);
            return Result();
        }
        const std::string name = command.rfind(kAppTag, 0) == 0 ? command.substr(std::string(kAppTag).size()) : command;
        for (const auto& [prefix, handler] : Handlers())
            if (name.compare(0, prefix.size(), prefix) == 0)
                return handler(name, arguments, stdOut, stdErr, exitCode);
        stdErr = "unknown command";
        return Result(Result::kNotFound);
    }

    void AddHandler(const std::string& prefix, CommandHandler handler)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mHandlers.emplace_back(prefix, std::move(handler));
    }
    bool HasHandlerFor(const std::string& name)
    {
        for (const auto& entry : Handlers())
            if (name.compare(0, entry.first.size(), entry.first) == 0)
                return true;
        return false;
    }
    std::vector<std::pair<std::string, CommandHandler>> Handlers()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mHandlers;
    }

    void SetVersion(std::string version)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mVersion = std::move(version);
    }
    uint64_t Runs() const { return mRuns.load(); }
    void SetPingSilent(bool silent) { mPingSilent = silent; }

    SyncLog* log = nullptr;

private:
    std::atomic<bool> mPingSilent{false};
    std::mutex mMutex;
    std::string mVersion = "0.0.0";
    std::atomic<uint64_t> mRuns{0};
    std::vector<std::pair<std::string, CommandHandler>> mHandlers;
};

UnitProtocolService::UnitProtocolService(uint32_t maxPayload)
    : mComm(std::make_shared<LinkComm>(maxPayload)),
      mChannel(std::make_shared<Channel>(mComm, &mCodec)),
      mParameters(std::make_unique<Parameters>()),
      mAuthentication(std::make_unique<Authentication>()),
      mCommands(std::make_unique<Commands>()),
      mData(0xFFFFFFFFu),
      mRequests(0xFFFFFFFFu)
{
    mSyncLog = std::make_unique<SyncLog>(mData);
    mAuthentication->log = mSyncLog.get();
    mCommands->log = mSyncLog.get();
    mDataHandler = std::make_unique<DataHandler>(mParameters.get(), &mData);
    mSecurityHandler = std::make_unique<SecurityHandler>(mAuthentication.get());
    mSystemHandler.implementation = &mManager;
    mSyncHandler = std::make_unique<AppCommandHandler>(
        mCommands.get(), [this](const std::string& name) { return mCommands->HasHandlerFor(name); });
    mSyncHandler->AttachComm(*mChannel, mComm);
    mManager.SetChannel(mChannel);
    mDispatcher = std::make_unique<MessageHandler>();
    mDispatcher->AddDataHandler(mDataHandler.get());
    mDispatcher->AddSecurityHandler(mSecurityHandler.get());
    // The command table's handler first: it takes the unit's own clear-text
    // commands, which the command manager's handler would refuse.
    mDispatcher->AddSystemHandler(mSyncHandler.get());
    mDispatcher->AddSystemHandler(&mSystemHandler);
    mReception = std::thread([this] { ReceptionLoop(); });
}

UnitProtocolService::~UnitProtocolService()
{
    mRunning = false;
    if (mReception.joinable())
        mReception.join();
    mManager.TerminateAll(1000);
    mDispatcher.reset();
    mSyncHandler.reset();
}

void UnitProtocolService::AttachLink(IUnitLink& link) { mComm->Attach(link); }

void UnitProtocolService::AddCommandHandler(const std::string& prefix, CommandHandler handler)
{
    mCommands->AddHandler(prefix, std::move(handler));
}

bool UnitProtocolService::OnFrame(const Buffer& frame, IUnitLink& link)
{
    mComm->Attach(link);
    mComm->Deliver(frame);
    return true;
}

void UnitProtocolService::ReceptionLoop()
{
    while (mRunning.load())
    {
        mDispatcher->Receive(*mChannel, 20);
        mSyncHandler->CleanOutdatedProcesses();
    }
}

std::vector<std::string> UnitProtocolService::ExecuteOnHost(const std::vector<std::string>& args)
{
    // unit-exec [--enc] [--timeout MS] NAME [ARGS...]
    int encryption = Protobuf::SYSTEM_PROCESS_ENCRYPTION_NONE;
    uint32_t timeoutMs = 3000;
    size_t i = 0;
    for (; i < args.size(); ++i)
    {
        if (args[i] == "--enc")
            encryption = Protobuf::SYSTEM_PROCESS_ENCRYPTION_CHACHA20;
        else if (args[i] == "--timeout" && i + 1 < args.size())
            timeoutMs = static_cast<uint32_t>(std::stoul(args[++i]));
        else
            break;
    }
    if (i >= args.size())
        throw std::invalid_argument("unit-exec needs a command name");
    auto command = std::make_shared<CobwireCommand>(
        args[i], std::vector<std::string>(args.begin() + static_cast<long>(i) + 1, args.end()), encryption);
    Channel::Options options;
    options.timeoutMs = timeoutMs;
    const Result result = mManager.Execute(command, options, CobwireCommandManager::kModeWaitForEnd, 0);
    return {"result " + std::to_string(result.GetCode()), "status " + std::to_string(command->GetStatus()),
            "exit " + std::to_string(command->GetExitCode()), "stdout " + command->GetStdOut(),
            "stderr " + command->GetStdErr(), "execute " + std::to_string(command->GetExecuteResult())};
}

std::vector<std::string> UnitProtocolService::Control(const std::string& name, const std::vector<std::string>& args)
{
    if (name == "param-set")
    {
        if (args.size() != 2)
            throw std::invalid_argument("param-set ID VALUE");
        return {"notified " + std::to_string(Notify(ParseId(args[0]), ParseValue(args[1])))};
    }
    if (name == "param-get")
    {
        if (args.size() != 1)
            throw std::invalid_argument("param-get ID");
        return {mParameters->Get(ParseId(args[0]))};
    }
    if (name == "auth-mode")
    {
        if (args.empty())
            throw std::invalid_argument("auth-mode success|code CODE|refuse|silent");
        if (args[0] == "success")
            mAuthentication->SetMode(Authentication::Mode::kSuccess);
        else if (args[0] == "code" && args.size() == 2)
            mAuthentication->SetMode(Authentication::Mode::kCode, args[1]);
        else if (args[0] == "refuse")
            mAuthentication->SetMode(Authentication::Mode::kRefuse);
        else if (args[0] == "silent")
            mAuthentication->SetMode(Authentication::Mode::kSilent);
        else
            throw std::invalid_argument("unknown auth mode");
        return {};
    }
    if (name == "version-set")
    {
        if (args.size() > 1)
            throw std::invalid_argument("version-set [TEXT]");
        mCommands->SetVersion(args.empty() ? std::string() : args[0]);
        return {};
    }
    if (name == "unit-exec")
        return ExecuteOnHost(args);
    if (name == "unit-data-get")
    {
        std::vector<DataParameterId> ids;
        for (const auto& arg : args)
            ids.emplace_back(DataParameterId::SINGLE, ParseId(arg));
        uint32_t messageId = 0;
        std::lock_guard<std::mutex> lock(mClientLock);
        const Result result = mRequests.ParameterGet(*mChannel, {}, ids, messageId);
        if (!result.IsOk())
            throw std::invalid_argument("send failed: " + result.GetMessage());
        return {"mid " + std::to_string(messageId)};
    }
    if (name == "ping-mode")
    {
        if (args.size() != 1 || (args[0] != "answer" && args[0] != "silent"))
            throw std::invalid_argument("ping-mode answer|silent");
        mCommands->SetPingSilent(args[0] == "silent");
        return {};
    }
    if (name == "sync-log")
    {
        if (!args.empty() && args[0] == "clear")
        {
            mSyncLog->Clear();
            return {};
        }
        return mSyncLog->Entries();
    }
    if (name == "param-push")
        return PushParameters(args);
    if (name == "data-seen")
        return mParameters->Seen();
    if (name == "protocol-stats")
        return {"records " + std::to_string(mSyncHandler->RecordCount()),
                "running " + std::to_string(mSyncHandler->RunningCount()),
                "runs " + std::to_string(mCommands->Runs()), "sets " + std::to_string(mParameters->SetCount())};
    throw std::invalid_argument("unknown services command " + name);
}

void UnitProtocolService::AddParameters(uint32_t first, uint32_t last, const DataValue& value)
{
    mParameters->Add(first, last, value);
}

void UnitProtocolService::SetParameterObservers(ParameterObserver onSet, ParameterObserver onGet)
{
    mParameters->onSet = std::move(onSet);
    mParameters->onGet = std::move(onGet);
}

size_t UnitProtocolService::Notify(uint32_t id, const DataValue& value)
{
    mParameters->Set(id, value);
    // Tell the subscribers. The store is read on the dispatch thread too,
    // so the notification is built from a copy of the subscriber list.
    Protobuf::Top top;
    top.set_message_id(NextMessageId());
    auto* entry = top.mutable_data()->mutable_notification()->mutable_parameter()->add_parameters();
    entry->mutable_id()->set_single(id);
    Conversion::ToProtobufValue(value, *entry);
    size_t sent = 0;
    if (!mData.GetSubscription().SubscribersOf(id).empty())
    {
        EnvelopeSendOptions how;
        if (SendEnvelope(*mChannel, {}, top, how).IsOk())
            ++sent;
    }
    return sent;
}

std::vector<std::string> UnitProtocolService::PushParameters(const std::vector<std::string>& args)
{
    // param-push VALUE FIRST LAST [FIRST LAST ...]: notifies the subscribers
    // of every id of the ranges with the signed 16-bit value, as a unit whose
    // knobs moved or that pushes its whole state: up to 64 values per
    // message, fewer when a message would not fit the peer's frames.
    constexpr int kValuesPerMessage = 64;
    if (args.size() < 3 || args.size() % 2 == 0)
        throw std::invalid_argument("param-push VALUE FIRST LAST [FIRST LAST ...]");
    const int16_t value = static_cast<int16_t>(std::stoi(args[0]));
    std::vector<uint32_t> ids;
    for (size_t i = 1; i + 1 < args.size(); i += 2)
        for (uint32_t id = ParseId(args[i]), last = ParseId(args[i + 1]); id <= last && ids.size() < 65536; ++id)
            ids.push_back(id);
    const uint32_t limit = mComm->PeerMaxPayload();
    size_t messages = 0;
    for (size_t next = 0; next < ids.size();)
    {
        Protobuf::Top top;
        top.set_message_id(NextMessageId());
        auto* list = top.mutable_data()->mutable_notification()->mutable_parameter();
        for (int inMessage = 0; next < ids.size() && inMessage < kValuesPerMessage; ++inMessage, ++next)
        {
            auto* entry = list->add_parameters();
            entry->mutable_id()->set_single(ids[next]);
            Conversion::ToProtobufValue(DataValue(value), *entry);
            // The value that makes the message too long opens the next one.
            if (inMessage > 0 && top.ByteSizeLong() > limit)
            {
                list->mutable_parameters()->RemoveLast();
                break;
            }
        }
        EnvelopeSendOptions how;
        if (!SendEnvelope(*mChannel, {}, top, how).IsOk())
            throw std::invalid_argument("send failed");
        ++messages;
    }
    return {"pushed " + std::to_string(ids.size()) + " in " + std::to_string(messages)};
}

void UnitProtocolService::RegisterCommands(UnitSimulator& unit)
{
    unit.RegisterCommands({"param-set", "param-get", "auth-mode", "version-set", "unit-exec", "unit-data-get",
                           "data-seen", "protocol-stats", "ping-mode", "sync-log", "param-push"},
                          [this](const std::string& name, const std::vector<std::string>& args) {
                              return Control(name, args);
                          });
}

std::shared_ptr<UnitProtocolService> RegisterProtocolServices(UnitSimulator& unit, uint32_t maxPayload)
{
    auto service = std::make_shared<UnitProtocolService>(maxPayload);
    service->AttachLink(unit);
    service->RegisterCommands(unit);
    unit.RegisterService(service);
    return service;
}

} // namespace Korvane::UnitSim
