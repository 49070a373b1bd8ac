#include "unitsim/services/UnitResourceStorage.h"

#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "cobwire/protocol/MessagePriorityRegistry.h"
#include "cobwire/protocol/ServiceSend.h"
#include "unitsim/services/UnitProtocolService.h"

namespace Korvane::UnitSim {

using namespace Korvane::Cobwire;
namespace bfs = boost::filesystem;

namespace {
// How long the unit's own requests wait for the host's answers. The wait ends
// as soon as they are all in; two seconds were too few for a flood of forty
// reads on a loaded two-core machine.
constexpr auto kAnswerWait = std::chrono::milliseconds(10000);

std::string Hex(const std::string& bytes)
{
    static const char* const kDigits = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes)
    {
        text += kDigits[c >> 4];
        text += kDigits[c & 15];
    }
    return text;
}

std::string Unhex(const std::string& text)
{
    if (text.size() % 2 != 0)
        throw std::invalid_argument("odd hex text");
    std::string bytes;
    for (size_t i = 0; i < text.size(); i += 2)
        bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return bytes;
}

uint64_t Number(const std::string& text) { return std::stoull(text, nullptr, 0); }

// The preset slot a resource of the preset or metadata location names (low
// byte first); -1 for any other resource.
int32_t SlotOf(const std::string& name, Protobuf::ResourceLocation location)
{
    if ((location != Protobuf::RESOURCE_LOCATION_PRESET && location != Protobuf::RESOURCE_LOCATION_METADATA) ||
        name.size() != 2)
        return -1;
    return static_cast<uint8_t>(name[0]) | static_cast<uint8_t>(name[1]) << 8;
}

// How long a held read waits at most for its release.
constexpr auto kHoldLimit = std::chrono::seconds(30);

// The bytes of a preset record that make its metadata (name, pack, type,
// designer and the resource it plays).
constexpr std::size_t kPresetMetadataBytes = 128;

// Presets and their metadata are named by their slot index, two raw bytes
// (low byte first): any byte may occur, also a zero byte or a separator,
// which no file name can hold. Those bytes, and '%' itself, are kept as "%XX";
// a name made only of dots is spelled out. Other names stay as they are.
std::string SlotFileName(const std::string& name, Protobuf::ResourceLocation location)
{
    if (location != Protobuf::RESOURCE_LOCATION_PRESET && location != Protobuf::RESOURCE_LOCATION_METADATA)
        return name;
    const bool onlyDots = !name.empty() && name.find_first_not_of('.') == std::string::npos;
    std::string file;
    for (const char c : name)
        if (c == '\0' || c == '/' || c == '%' || onlyDots)
            file += "%" + Hex(std::string(1, c));
        else
            file += c;
    return file;
}

// Partial files of transfers that a restart cut.
void RemoveLeftovers(const bfs::path& root)
{
    boost::system::error_code ec;
    std::vector<bfs::path> leftovers;
    for (bfs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == IoTable::kPartialSuffix)
            leftovers.push_back(it->path());
    for (const auto& path : leftovers)
        bfs::remove(path, ec);
}
} // namespace

UnitResourceStorage::UnitResourceStorage(UnitProtocolService& services, const std::string& storageFolder)
    : ResourceControl(&mQuiet, 3000, 3000), mServices(services)
{
    SetHighestWritableLocation(Protobuf::RESOURCE_LOCATION_LOG);
    const bfs::path root = bfs::path(storageFolder.empty() ? bfs::temp_directory_path().string() : storageFolder) /
                          "resources";
    SetRootFolder(root);
    RemoveLeftovers(root);
    mResourceHandler = std::make_unique<ResourceHandler>(this);
    mServices.GetDispatcher().AddResourceHandler(mResourceHandler.get());
}

UnitResourceStorage::~UnitResourceStorage() = default;

void UnitResourceStorage::Trip(std::atomic<int64_t>& countdown)
{
    if (countdown.load() > 0 && --countdown == 0)
        std::_Exit(3); // as at a power loss: nothing is finished or flushed
}

Protobuf::ResourceResult UnitResourceStorage::OnStoreRequest(const std::string& name,
                                                             Protobuf::ResourceLocation location,
                                                             bool isStartOfResource, const std::string& content,
                                                             uint32_t totalSize)
{
    Trip(mStoreCountdown);
    // A preset resource is named by its slot, low byte first.
    if (const int32_t refused = mRefusedPresetSlot.load();
        refused >= 0 && location == Protobuf::RESOURCE_LOCATION_PRESET && SlotOf(name, location) == refused)
        return Protobuf::RESOURCE_RESULT_IO_ERROR;
    const Protobuf::ResourceResult result = ResourceControl::OnStoreRequest(
        SlotFileName(name, location), location, isStartOfResource, content, totalSize);
    // As on the unit, the head of a stored preset is that slot's metadata:
    // a listing of the slots reads what was stored, not an older record.
    if (location == Protobuf::RESOURCE_LOCATION_PRESET && isStartOfResource &&
        result == Protobuf::RESOURCE_RESULT_SUCCESS && content.size() >= kPresetMetadataBytes)
        (void)ResourceControl::OnStoreRequest(SlotFileName(name, Protobuf::RESOURCE_LOCATION_METADATA),
                                              Protobuf::RESOURCE_LOCATION_METADATA, true,
                                              content.substr(0, kPresetMetadataBytes), kPresetMetadataBytes);
    return result;
}

bool UnitResourceStorage::CopyPreset(uint16_t from, uint16_t to)
{
    const auto nameOf = [](uint16_t index) {
        return std::string{static_cast<char>(index & 0xFF), static_cast<char>(index >> 8)};
    };
    boost::system::error_code ec;
    bool copied = false;
    for (const auto location : {Protobuf::RESOURCE_LOCATION_PRESET, Protobuf::RESOURCE_LOCATION_METADATA})
    {
        const auto source = LocalPath(SlotFileName(nameOf(from), location), location);
        const auto target = LocalPath(SlotFileName(nameOf(to), location), location);
        if (!source || !target || !bfs::is_regular_file(*source, ec))
            return copied;
        bfs::create_directories(target->parent_path(), ec);
        bfs::copy_file(*source, *target, bfs::copy_options::overwrite_existing, ec);
        if (ec)
            return false;
        copied = true;
    }
    return copied;
}

Protobuf::ResourceResult UnitResourceStorage::OnRemoveRequest(const std::string& name,
                                                              Protobuf::ResourceLocation location)
{
    const Protobuf::ResourceResult result = ResourceControl::OnRemoveRequest(SlotFileName(name, location), location);
    if (location == Protobuf::RESOURCE_LOCATION_PRESET)
        (void)ResourceControl::OnRemoveRequest(SlotFileName(name, Protobuf::RESOURCE_LOCATION_METADATA),
                                               Protobuf::RESOURCE_LOCATION_METADATA);
    return result;
}

Protobuf::ResourceResult UnitResourceStorage::OnRetrieveRequest(Channel& channel, const Channel::Options& options,
                                                                const std::string& name,
                                                                Protobuf::ResourceLocation location, uint32_t offset,
                                                                uint32_t size, uint32_t messageId,
                                                                std::string& content, uint32_t& offsetOut,
                                                                uint32_t& totalSizeOut, RetrieveResponseSender sender)
{
    if (const int32_t slot = SlotOf(name, location); slot >= 0)
    {
        std::unique_lock<std::mutex> lock(mHoldMutex);
        if (slot == mHeldReadSlot)
        {
            ++mHeldReads;
            mHoldChanged.notify_all();
            mHoldChanged.wait_for(lock, kHoldLimit, [&] { return mHeldReadSlot != slot; });
            --mHeldReads;
        }
    }
    if (sender)
    {
        // A streamed answer goes out in pieces of the size the host asked
        // for: the host chose it so that each answer fits one of its frames.
        sender = [this, inner = std::move(sender), piece = size](Channel& c, const Channel::Options& o, uint32_t id,
                                                                 Protobuf::ResourceResult r, std::string& bytes,
                                                                 uint32_t at, uint32_t total, uint32_t extra) {
            if (piece == 0 || bytes.size() <= piece)
            {
                Result sent = inner(c, o, id, r, bytes, at, total, extra);
                Trip(mRetrieveCountdown);
                return sent;
            }
            Result sent;
            for (size_t from = 0; from < bytes.size() && sent.IsOk(); from += piece)
            {
                std::string part = bytes.substr(from, piece);
                sent = inner(c, o, id, r, part, at + static_cast<uint32_t>(from), total, extra);
                Trip(mRetrieveCountdown);
            }
            return sent;
        };
    }
    return ResourceControl::OnRetrieveRequest(channel, options, SlotFileName(name, location), location, offset, size,
                                              messageId, content, offsetOut, totalSizeOut, std::move(sender));
}

void UnitResourceStorage::Record(uint32_t messageId, int result, const std::string& content, uint32_t total,
                                 size_t items)
{
    std::lock_guard<std::mutex> lock(mAnswerMutex);
    auto it = mAnswers.find(messageId);
    if (it == mAnswers.end())
        return; // not asked by a control command
    Answer& answer = it->second;
    answer.result = result;
    answer.content += content;
    answer.total = total;
    answer.items = items;
    ++answer.responses;
    mAnswered.notify_all();
}

Protobuf::ResourceResult UnitResourceStorage::OnListResponse(uint32_t messageId, Protobuf::ResourceResult result,
                                                             const Items& items)
{
    Record(messageId, result, {}, 0, items.size());
    return Protobuf::RESOURCE_RESULT_SUCCESS;
}

Protobuf::ResourceResult UnitResourceStorage::OnStoreResponse(uint32_t messageId, Protobuf::ResourceResult result)
{
    Record(messageId, result, {}, 0, 0);
    return Protobuf::RESOURCE_RESULT_SUCCESS;
}

Protobuf::ResourceResult UnitResourceStorage::OnRetrieveResponse(uint32_t messageId,
                                                                 Protobuf::ResourceResult result,
                                                                 const std::string& content, uint32_t,
                                                                 uint32_t totalSize)
{
    Record(messageId, result, content, totalSize, 0);
    return Protobuf::RESOURCE_RESULT_SUCCESS;
}

Protobuf::ResourceResult UnitResourceStorage::OnRemoveResponse(uint32_t messageId, Protobuf::ResourceResult result)
{
    Record(messageId, result, {}, 0, 0);
    return Protobuf::RESOURCE_RESULT_SUCCESS;
}

std::vector<std::string> UnitResourceStorage::Ask(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        throw std::invalid_argument("resource-ask KIND NAME ...");
    const std::string& kind = args[0];
    const std::string& name = args[1];
    auto location = [&](size_t i) {
        return static_cast<Protobuf::ResourceLocation>(args.size() > i ? Number(args[i]) : 0);
    };
    Protobuf::Top top;
    auto* request = top.mutable_control()->mutable_resource()->mutable_request();
    bool fast = false;
    if (kind == "list")
    {
        request->mutable_list()->set_name(name);
        request->mutable_list()->set_location(location(2));
    }
    else if (kind == "store" && args.size() >= 5)
    {
        auto* store = request->mutable_store();
        store->set_name(name);
        store->set_location(location(2));
        if (Number(args[3]) != 0)
            store->set_total_size(Number(args[3]));
        store->set_content(Unhex(args[4]));
        store->set_is_start_of_resource(!(args.size() > 5 && args[5] == "cont"));
    }
    else if (kind == "read" && args.size() >= 5)
    {
        auto* read = request->mutable_retrieve();
        read->set_name(name);
        read->set_location(location(2));
        read->set_offset(Number(args[3]));
        read->set_size(Number(args[4]));
        fast = args.size() > 5 && args[5] == "fast";
        read->set_options(fast ? Protobuf::RESOURCE_OPTION_FAST : Protobuf::RESOURCE_OPTION_NONE);
    }
    else if (kind == "remove")
    {
        request->mutable_remove()->set_name(name);
        request->mutable_remove()->set_location(location(2));
    }
    else
    {
        throw std::invalid_argument("unknown resource-ask form");
    }
    const uint32_t id = NextMessageId();
    top.set_message_id(id);
    {
        std::lock_guard<std::mutex> lock(mAnswerMutex);
        mAnswers[id] = Answer();
    }
    EnvelopeSendOptions how;
    if (!SendEnvelope(mServices.GetChannel(), {}, top, how).IsOk())
        throw std::invalid_argument("send failed");

    std::unique_lock<std::mutex> lock(mAnswerMutex);
    // A fast read ends with its total or its first failure.
    mAnswered.wait_for(lock, kAnswerWait, [&] {
        const Answer& a = mAnswers[id];
        if (a.responses == 0)
            return false;
        return !fast || a.result != 0 || a.content.size() >= a.total;
    });
    Answer answer = mAnswers[id];
    mAnswers.erase(id);
    if (answer.responses == 0)
        return {"result none"};
    return {"result " + std::to_string(answer.result), "bytes " + std::to_string(answer.content.size()),
            "content " + Hex(answer.content.substr(0, 256)), "items " + std::to_string(answer.items)};
}

std::vector<std::string> UnitResourceStorage::Flood(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        throw std::invalid_argument("resource-flood COUNT NAME");
    const uint64_t count = std::min<uint64_t>(Number(args[0]), 1000);
    std::vector<uint32_t> ids;
    for (uint64_t i = 0; i < count; ++i)
    {
        Protobuf::Top top;
        auto* read = top.mutable_control()->mutable_resource()->mutable_request()->mutable_retrieve();
        read->set_name(args[1]);
        read->set_size(1 << 20);
        read->set_options(Protobuf::RESOURCE_OPTION_FAST);
        const uint32_t id = NextMessageId();
        top.set_message_id(id);
        {
            std::lock_guard<std::mutex> lock(mAnswerMutex);
            mAnswers[id] = Answer();
        }
        ids.push_back(id);
        EnvelopeSendOptions how;
        SendEnvelope(mServices.GetChannel(), {}, top, how);
    }
    std::unique_lock<std::mutex> lock(mAnswerMutex);
    mAnswered.wait_for(lock, kAnswerWait, [&] {
        for (uint32_t id : ids)
        {
            const Answer& a = mAnswers[id];
            if (a.responses == 0 || (a.result == 0 && a.content.size() < a.total))
                return false;
        }
        return true;
    });
    size_t answers = 0;
    size_t refused = 0;
    for (uint32_t id : ids)
    {
        const Answer& a = mAnswers[id];
        answers += a.responses != 0;
        refused += a.responses != 0 && a.result != 0;
        mAnswers.erase(id);
    }
    return {"answers " + std::to_string(answers), "refused " + std::to_string(refused)};
}

std::vector<std::string> UnitResourceStorage::Control(const std::string& name, const std::vector<std::string>& args)
{
    if (name == "resource-restart-after")
    {
        if (args.size() != 2 || (args[0] != "store" && args[0] != "retrieve"))
            throw std::invalid_argument("resource-restart-after store|retrieve N");
        (args[0] == "store" ? mStoreCountdown : mRetrieveCountdown) = static_cast<int64_t>(Number(args[1]));
        return {};
    }
    if (name == "resource-refuse-preset")
    {
        if (args.size() != 1)
            throw std::invalid_argument("resource-refuse-preset SLOT|none");
        mRefusedPresetSlot = args[0] == "none" ? -1 : static_cast<int32_t>(Number(args[0]) & 0xFFFF);
        return {};
    }
    if (name == "resource-hold-read")
    {
        if (args.size() != 1)
            throw std::invalid_argument("resource-hold-read SLOT");
        std::lock_guard<std::mutex> lock(mHoldMutex);
        mHeldReadSlot = static_cast<int32_t>(Number(args[0]) & 0xFFFF);
        mHoldChanged.notify_all();
        return {};
    }
    if (name == "resource-release")
    {
        std::lock_guard<std::mutex> lock(mHoldMutex);
        mHeldReadSlot = -1;
        mHoldChanged.notify_all();
        return {};
    }
    if (name == "resource-held")
    {
        std::lock_guard<std::mutex> lock(mHoldMutex);
        return {"held " + std::to_string(mHeldReads)};
    }
    if (name == "resource-ask")
        return Ask(args);
    if (name == "resource-flood")
        return Flood(args);
    throw std::invalid_argument("unknown resource command " + name);
}

void UnitResourceStorage::RegisterCommands(UnitSimulator& unit)
{
    unit.RegisterCommands({"resource-restart-after", "resource-refuse-preset", "resource-hold-read",
                           "resource-release", "resource-held", "resource-ask", "resource-flood"},
                          [this](const std::string& name, const std::vector<std::string>& args) {
                              return Control(name, args);
                          });
}

std::shared_ptr<UnitResourceStorage> RegisterResourceStorage(UnitSimulator& unit, UnitProtocolService& services,
                                                             const std::string& storageFolder)
{
    auto storage = std::make_shared<UnitResourceStorage>(services, storageFolder);
    storage->RegisterCommands(unit);
    return storage;
}

} // namespace Korvane::UnitSim
