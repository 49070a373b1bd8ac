#pragma once
// Helpers of the resource service tests: a scratch folder, file access, a
// recording ResourceControlHandler and a scripted stand-in of the unit's side.
#include <boost/filesystem.hpp>

#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "cobwire/Buffer.h"
#include "cobwire/Frame.h"
#include "cobwire/protocol/Handlers.h"
#include "cobwire/protocol/control/resource/ResourceControl.h"

namespace ResourceTest {
using namespace Korvane::Cobwire;
namespace fs = boost::filesystem;

struct TempFolder
{
    fs::path path;
    TempFolder() : path(fs::temp_directory_path() / fs::unique_path("qv-resource-%%%%-%%%%-%%%%"))
    {
        fs::create_directories(path);
    }
    ~TempFolder()
    {
        boost::system::error_code ec;
        fs::remove_all(path, ec);
    }
};

inline void WriteFile(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path.string(), std::ios::binary | std::ios::trunc) << content;
}

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Deterministic bytes of every value.
inline std::string Pattern(size_t size, unsigned seed = 7)
{
    std::string bytes(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes)
    {
        x = x * 1103515245u + 12345u;
        b = static_cast<char>(x >> 24);
    }
    return bytes;
}

struct Done
{
    uint32_t contextId = 0;
    int32_t code = 0;
    std::string message;
    std::string remoteName;
    std::string localPath;
    int location = 0;
    uint32_t bytes = 0;
};

class RecordingControlHandler : public ResourceControlHandler
{
public:
    void OnUploadDone(const Result& result, std::string remoteName, std::string localPath, int location,
                      uint32_t bytesSent) override
    {
        Add(uploads, Done{0, result.GetCode(), result.GetMessage(), remoteName, localPath, location, bytesSent});
    }
    void OnDownloadDone(uint32_t contextId, const Result& result, std::string remoteName, std::string localPath,
                        int location, uint32_t bytesReceived) override
    {
        Add(downloads,
            Done{contextId, result.GetCode(), result.GetMessage(), remoteName, localPath, location, bytesReceived});
    }
    void OnRemoveDone(uint32_t messageId, const Result& result) override
    {
        Add(removes, Done{messageId, result.GetCode(), result.GetMessage(), {}, {}, 0, 0});
    }

    // Waits (bounded) until count downloads were reported.
    bool WaitDownloads(size_t count, int timeoutMs = 5000)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return downloads.size() >= count; });
    }
    std::vector<Done> Downloads()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return downloads;
    }
    std::vector<Done> Uploads()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return uploads;
    }

private:
    void Add(std::vector<Done>& list, Done done)
    {
        std::lock_guard<std::mutex> lock(mutex);
        list.push_back(std::move(done));
        changed.notify_all();
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Done> uploads;
    std::vector<Done> downloads;
    std::vector<Done> removes;
};

struct StoreRecord
{
    std::string name;
    int location = 0;
    bool start = false;
    std::string content;
    uint32_t total = 0;
    Protobuf::AckType ack = Protobuf::ACK_REQUIRED;
};

// The unit's side as the tests script it: records store requests (with their
// ack type) and answers a fast retrieve with a list of responses.
class ScriptedUnit : public IResourceHandlerImplementation
{
public:
    struct Response
    {
        std::string content;
        uint32_t offset = 0;
        uint32_t total = 0;
        Protobuf::ResourceResult result = Protobuf::RESOURCE_RESULT_SUCCESS;
    };

    Protobuf::ResourceResult OnStoreRequest(const std::string& name, Protobuf::ResourceLocation location,
                                            bool start, const std::string& content, uint32_t total) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        Protobuf::AckType ack = Protobuf::ACK_REQUIRED;
        if (!sentAcks.empty())
        {
            ack = sentAcks.front();
            sentAcks.pop_front();
        }
        stores.push_back(StoreRecord{name, location, start, content, total, ack});
        return storeAnswer ? storeAnswer(stores.size() - 1) : Protobuf::RESOURCE_RESULT_SUCCESS;
    }
    Protobuf::ResourceResult OnRetrieveRequest(Channel& channel, const Channel::Options& options, const std::string&,
                                               Protobuf::ResourceLocation, uint32_t, uint32_t size, uint32_t messageId,
                                               std::string&, uint32_t&, uint32_t&,
                                               RetrieveResponseSender sender) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            retrieveSizes.push_back(size);
            retrieveIds.push_back(messageId);
        }
        for (auto response : responses)
            if (sender)
                sender(channel, options, messageId, response.result, response.content, response.offset,
                       response.total, 0);
        return Protobuf::RESOURCE_RESULT_SUCCESS;
    }
    // A tap for the transport of the side that sends the store requests: it
    // reads the ack type of each one off the wire, and the record that
    // OnStoreRequest makes of that request carries it.
    std::function<void(const std::vector<uint8_t>&)> AckTap()
    {
        return [this](const std::vector<uint8_t>& frame) {
            Buffer buffer(kFrameHeaderSize, static_cast<uint32_t>(frame.size()));
            Protobuf::Top top;
            if (!ReadFrame(frame.data(), frame.size(), buffer).IsOk() ||
                buffer.GetPacketType() != kPacketTypeProtobuf ||
                !top.ParseFromArray(buffer.Payload(), static_cast<int>(buffer.GetSize())) ||
                !top.control().resource().request().has_store())
                return;
            std::lock_guard<std::mutex> lock(mutex);
            sentAcks.push_back(top.ack_type());
        };
    }
    std::vector<StoreRecord> Stores()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return stores;
    }

    std::mutex mutex;
    std::vector<StoreRecord> stores;
    std::vector<uint32_t> retrieveSizes;
    std::vector<uint32_t> retrieveIds;
    std::function<Protobuf::ResourceResult(size_t index)> storeAnswer;
    std::vector<Response> responses;
    std::deque<Protobuf::AckType> sentAcks; // read off the wire, not yet served
};

} // namespace ResourceTest
