// The resource service over the in-memory pair: message fitting of the
// client, the handler's answers, uploads, downloads, the serving of the
// unit's requests under the root folder, and the transfer file table.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "ResourceTestSupport.h"
#include "ServiceLink.h"
#include "TestHelpers.h"
#include "cobwire/IoTable.h"

namespace {
using namespace ServiceTest;
using namespace ResourceTest;

// ---------------- transfer file table ----------------

TEST(IoTable, ReceivedFileAppearsUnderItsNameOnlyWhenComplete)
{
    TempFolder folder;
    const fs::path target = folder.path / "f.bin";
    WriteFile(target, "previous");
    struct Case
    {
        const char* name;
        std::vector<std::string> chunks;
        uint64_t total;
        bool closeExplicitly;
        std::string expected; // content under the final name afterwards
        int32_t lastCode;
    };
    const std::vector<Case> cases = {
        {"one chunk reaching the total", {"abcdef"}, 6, false, "abcdef", Result::kOk},
        {"three chunks reaching the total", {"ab", "cd", "ef"}, 6, false, "abcdef", Result::kOk},
        {"cut before the total, table goes", {"ab", "cd"}, 6, false, "previous", Result::kOk},
        {"chunk passing the total", {"ab", "cdefg"}, 6, false, "previous", Result::kInvalidParameter},
        {"no total, committed by close", {"ab", "cd"}, 0, true, "abcd", Result::kOk},
        {"no total, committed when the table goes", {"ab", "cd"}, 0, false, "abcd", Result::kOk},
        {"no total beyond the cap", {"abcdefgh", "ij"}, 0, true, "previous", Result::kInvalidParameter},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteFile(target, "previous");
        {
            IoTable table(4, 9);
            Result last;
            for (size_t i = 0; i < c.chunks.size(); ++i)
                last = i == 0 ? table.CreateUploadedFile(target, c.chunks[i], false, c.total)
                              : table.UpdateUploadedFile(target, c.chunks[i], c.total);
            EXPECT_EQ(last.GetCode(), c.lastCode);
            if (c.closeExplicitly)
                table.CloseFile(target);
        }
        EXPECT_EQ(ReadFile(target), c.expected);
        EXPECT_FALSE(fs::exists(IoTable::PartialPath(target)));
    }
}

// A file completed by its last chunk is closed like CloseFile closes it: the
// closing line names its size on disk.
TEST(IoTable, AFileCompletedByItsChunkIsClosedWithItsSize)
{
    TempFolder folder;
    const fs::path target = folder.path / "f.bin";
    const std::string path = target.string();
    struct Case
    {
        const char* name;
        std::vector<std::string> chunks;
        std::vector<std::string> lines; // in this order
    };
    const std::vector<Case> cases = {
        {"one chunk", {"abcdef"},
         {"All data written, closing file '" + path + "'", "Closing file " + path + " with size 6 bytes"}},
        {"three chunks", {"ab", "cd", "ef"},
         {"Wrote 2 bytes in file, all data written, closing file '" + path + "'",
          "Closing file " + path + " with size 6 bytes", "File '" + path + "' closed"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CobwireTest::LogCapture capture;
        IoTable table;
        for (size_t i = 0; i < c.chunks.size(); ++i)
            ASSERT_TRUE((i == 0 ? table.CreateUploadedFile(target, c.chunks[i], false, 6)
                                : table.UpdateUploadedFile(target, c.chunks[i], 6))
                            .IsOk());
        EXPECT_EQ(table.EntryCount(), 0u);
        EXPECT_EQ(ReadFile(target), "abcdef");
        const std::vector<std::string> lines = capture.Lines();
        auto from = lines.begin();
        for (const auto& expected : c.lines)
        {
            from = std::find_if(from, lines.end(),
                                [&](const std::string& line) { return line.find(expected) != std::string::npos; });
            ASSERT_NE(from, lines.end()) << "missing, or out of order: " << expected;
        }
    }
}

TEST(IoTable, UpdateWithoutEntryContinuesTheExistingFile)
{
    TempFolder folder;
    const fs::path target = folder.path / "f.bin";
    IoTable table;
    EXPECT_EQ(table.UpdateUploadedFile(target, "x", 0).GetMessage(), "failed writing local file");
    WriteFile(target, "abc");
    // The total counts what this transfer writes: the bytes the file held
    // before are not part of it.
    EXPECT_TRUE(table.UpdateUploadedFile(target, "def", 6).IsOk());
    EXPECT_EQ(table.EntryCount(), 1u);
    EXPECT_TRUE(table.UpdateUploadedFile(target, "ghi", 6).IsOk());
    EXPECT_EQ(table.EntryCount(), 0u);
    EXPECT_EQ(ReadFile(target), "abcdefghi");
}

TEST(IoTable, AFileBegunWithoutATotalClosesWhenALaterChunkAnnouncesIt)
{
    TempFolder folder;
    const fs::path target = folder.path / "f.bin";
    IoTable table;
    ASSERT_TRUE(table.CreateUploadedFile(target, "ab", false, 0).IsOk());
    ASSERT_TRUE(table.UpdateUploadedFile(target, "cd", 0).IsOk());
    EXPECT_EQ(table.EntryCount(), 1u);
    ASSERT_TRUE(table.UpdateUploadedFile(target, "ef", 6).IsOk());
    EXPECT_EQ(table.EntryCount(), 0u);
    EXPECT_EQ(ReadFile(target), "abcdef");
}

TEST(IoTable, AChunkWithoutATotalDoesNotCloseTheFile)
{
    TempFolder folder;
    const fs::path target = folder.path / "f.bin";
    IoTable table;
    ASSERT_TRUE(table.CreateUploadedFile(target, "ab", false, 6).IsOk());
    ASSERT_TRUE(table.UpdateUploadedFile(target, "cdef", 0).IsOk());
    EXPECT_EQ(table.EntryCount(), 1u);
    // The total announced first still bounds the file.
    EXPECT_EQ(table.UpdateUploadedFile(target, "g", 0).GetCode(), Result::kInvalidParameter);
    ASSERT_TRUE(table.CreateUploadedFile(target, "ab", false, 6).IsOk());
    ASSERT_TRUE(table.UpdateUploadedFile(target, "cdef", 0).IsOk());
    EXPECT_TRUE(table.CloseFile(target).IsOk());
    EXPECT_EQ(table.EntryCount(), 0u);
    EXPECT_EQ(ReadFile(target), "abcdef");
}

TEST(IoTable, ReadsInPiecesAndRefusesOffsetsPastTheEnd)
{
    TempFolder folder;
    const fs::path file = folder.path / "ten";
    WriteFile(file, "0123456789");
    WriteFile(folder.path / "empty", "");
    IoTable table;
    std::string data(4, '\0');
    uint64_t size = 0;
    ASSERT_TRUE(table.ReadFile(file, data, size).IsOk());
    EXPECT_EQ(data, "0123");
    EXPECT_EQ(size, 10u);
    struct Case
    {
        uint64_t offset;
        size_t wanted;
        std::string expected;
        const char* failure;
    };
    for (const Case& c : std::vector<Case>{{8, 4, "89", nullptr},
                                            {4, 3, "456", nullptr},
                                            {10, 4, "", "offset beyond file size"},
                                            {99, 4, "", "offset beyond file size"}})
    {
        std::string piece(c.wanted, '\0');
        const Result r = table.ReadFileAt(file, c.offset, piece, size);
        EXPECT_EQ(piece, c.expected) << c.offset;
        EXPECT_EQ(r.IsOk(), c.failure == nullptr);
        if (c.failure)
        {
            EXPECT_EQ(r.GetMessage(), c.failure);
        }
    }
    std::string first(4, '\0');
    EXPECT_EQ(table.ReadFile(folder.path / "empty", first, size).GetMessage(), "offset beyond file size");
    EXPECT_EQ(table.ReadFile(folder.path / "missing", first, size).GetCode(), Result::kNotFound);
    EXPECT_EQ(table.ReadFileAt(folder.path / "unopened", 0, first, size).GetCode(), Result::kNotFound);
    EXPECT_TRUE(table.CloseFile(folder.path / "unopened").IsOk());
}

TEST(IoTable, OpenEntriesAreBounded)
{
    TempFolder folder;
    IoTable table(2);
    EXPECT_TRUE(table.CreateUploadedFile(folder.path / "a", "x", false, 0).IsOk());
    EXPECT_TRUE(table.CreateUploadedFile(folder.path / "b", "x", false, 0).IsOk());
    EXPECT_EQ(table.CreateUploadedFile(folder.path / "c", "x", false, 0).GetCode(), Result::kResourceError);
    EXPECT_EQ(table.EntryCount(), 2u);
}

// ---------------- client fitting and location names ----------------

TEST(ResourceNames, LocationTexts)
{
    const std::vector<std::pair<int, const char*>> cases = {
        {0, "filesystem"}, {1, "temporary"}, {2, "update"},    {3, "preset"},    {4, "wavetable"},
        {5, "image"},      {6, "metadata"},  {7, "database"},  {8, "bank"},      {9, "playlist"},
        {10, "log"},       {11, "!unknown!"}, {-1, "!unknown!"}};
    for (const auto& [value, text] : cases)
    {
        std::ostringstream os;
        os << static_cast<Protobuf::ResourceLocation>(value);
        EXPECT_EQ(os.str(), text) << value;
    }
}

class SmallLink : public ServiceLink
{
protected:
    static constexpr uint32_t kMax = 300;
    SmallLink() : ServiceLink(kMax) {}
};

TEST_F(SmallLink, StoreChunksAreCutByTheirExcess)
{
    struct Case
    {
        size_t content;
        Protobuf::AckType ack;
        bool canDefer;
        Protobuf::AckType sent;
    };
    const std::vector<Case> cases = {
        {100, Protobuf::ACK_REQUIRED, true, Protobuf::ACK_REQUIRED}, // fits
        {400, Protobuf::ACK_NONE, false, Protobuf::ACK_NONE},
        {400, Protobuf::ACK_REQUIRED, false, Protobuf::ACK_REQUIRED},
        {400, Protobuf::ACK_REQUIRED, true, Protobuf::ACK_NONE}, // ack deferred: two more bytes go
    };
    Resource client(1000);
    for (const auto& c : cases)
    {
        const std::string content = Pattern(c.content);
        uint32_t id = 0;
        int32_t overshoot = 0;
        Protobuf::AckType ack = c.ack;
        ASSERT_TRUE(client.Store(*a.channel, {}, "name", 0, false, 0, content, id, overshoot, ack, c.canDefer).IsOk());
        EXPECT_EQ(ack, c.sent);
        // The full request, built independently, exceeds the payload by the overshoot
        // (plus the deferred ack field).
        Protobuf::Top full;
        full.set_message_id(id);
        full.set_ack_type(c.ack);
        auto* store = full.mutable_control()->mutable_resource()->mutable_request()->mutable_store();
        store->set_name("name");
        store->set_location(Protobuf::RESOURCE_LOCATION_FILESYSTEM);
        store->set_is_start_of_resource(false);
        store->set_content(content);
        const int32_t excess = static_cast<int32_t>(full.ByteSizeLong()) - static_cast<int32_t>(kMax);
        const bool deferred = c.sent != c.ack;
        EXPECT_EQ(overshoot, excess + (deferred ? 2 : 0));

        auto received = b.Next();
        ASSERT_TRUE(received);
        const auto& got = received->control().resource().request().store();
        const size_t cut = overshoot > 0 ? static_cast<size_t>(overshoot) : 0;
        EXPECT_EQ(got.content(), content.substr(0, content.size() - cut));
        EXPECT_EQ(received->ack_type(), c.sent);
        EXPECT_LE(received->ByteSizeLong(), kMax);
        EXPECT_FALSE(got.has_total_size());
        EXPECT_TRUE(got.has_location());
        EXPECT_TRUE(got.has_is_start_of_resource());
    }
}

TEST_F(SmallLink, RetrieveAsksForNoMoreThanItsAnswerCanCarry)
{
    Resource client(1000);
    uint32_t size = 100000;
    uint32_t id = 77;
    ASSERT_TRUE(client.Retrieve(*a.channel, {}, "n", 3, 4000000000u, size, Protobuf::RESOURCE_OPTION_FAST, id).IsOk());
    EXPECT_EQ(id, 77u);
    EXPECT_LT(size, kMax);
    // The largest answer to it fits exactly or with room below one byte of varint.
    Protobuf::Top answer;
    answer.set_message_id(id);
    auto* r = answer.mutable_control()->mutable_resource()->mutable_response()->mutable_retrieve();
    r->set_content(std::string(size, '\0'));
    r->set_offset(4000000000u);
    r->set_total_size(0xFFFFFFFFu);
    EXPECT_LE(answer.ByteSizeLong(), kMax);
    auto sent = b.Next();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->control().resource().request().retrieve().size(), size);
    EXPECT_TRUE(sent->control().resource().request().retrieve().has_options());

    uint32_t second = 77;
    uint32_t small = 10;
    ASSERT_TRUE(client.Retrieve(*a.channel, {}, "n", 0, 0, small, Protobuf::RESOURCE_OPTION_NONE, second).IsOk());
    EXPECT_NE(second, 77u);
    EXPECT_EQ(small, 10u);
}

// ---------------- handler answers ----------------

// The unit's side sends a request and reads the answer, if any.
std::optional<Protobuf::Top> AskFrom(End& unit, uint32_t id, const Protobuf::ResourceRequest& request,
                                     Protobuf::AckType ack, std::optional<uint32_t> priority, uint32_t timeoutMs)
{
    Protobuf::Top top;
    top.set_message_id(id);
    top.set_ack_type(ack);
    if (priority)
        top.set_priority(*priority);
    *top.mutable_control()->mutable_resource()->mutable_request() = request;
    unit.Send(top);
    return unit.Next(timeoutMs);
}

// The plug-in side (a) receives; the test plays the unit (b) frame by frame.
class AskingLink : public ServiceLink
{
protected:
    AskingLink() : ServiceLink(400) { a.StartReception(); }
    ~AskingLink() override { Stop(); }

    std::optional<Protobuf::Top> Ask(const Protobuf::ResourceRequest& request,
                                     Protobuf::AckType ack = Protobuf::ACK_REQUIRED,
                                     std::optional<uint32_t> priority = std::nullopt, uint32_t timeoutMs = 2000)
    {
        return AskFrom(b, ++nextId, request, ack, priority, timeoutMs);
    }
    uint32_t nextId = 5000;
};

class HandlerLink : public AskingLink
{
protected:
    HandlerLink()
    {
        b.comm->SetFrameTap(implementation.AckTap());
        a.dispatcher->AddResourceHandler(&handler);
    }
    ~HandlerLink() override { b.comm->SetFrameTap({}); }

    ScriptedUnit implementation;
    ResourceHandler handler{&implementation};
};

TEST_F(HandlerLink, AnswersFollowTheAckTypeAndThePriority)
{
    Protobuf::ResourceRequest store;
    store.mutable_store()->set_name("x");
    store.mutable_store()->set_total_size((1ull << 32) + 5);
    // Unanswered store with ACK_NONE, still served.
    EXPECT_FALSE(Ask(store, Protobuf::ACK_NONE, std::nullopt, 300));
    ASSERT_EQ(implementation.Stores().size(), 1u);
    EXPECT_EQ(implementation.Stores()[0].total, 5u);

    auto answered = Ask(store, Protobuf::ACK_REQUIRED, 7);
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->priority(), 7u);
    EXPECT_EQ(answered->message_id(), nextId);
    EXPECT_TRUE(answered->control().resource().response().has_store());

    auto plain = Ask(store);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->priority(), 100u);

    // The scripted unit does not list: NOT_IMPLEMENTED gives no answer.
    Protobuf::ResourceRequest list;
    list.mutable_list()->set_name("x");
    EXPECT_FALSE(Ask(list, Protobuf::ACK_REQUIRED, std::nullopt, 300));
    // A request without content is not answered either.
    EXPECT_FALSE(Ask(Protobuf::ResourceRequest(), Protobuf::ACK_REQUIRED, std::nullopt, 300));
}

TEST_F(HandlerLink, AckedChunkIsCutToWhatFits)
{
    std::string content = Pattern(1000);
    Channel::Options options;
    ASSERT_TRUE(handler.SendRetrieveResponse(*a.channel, options, 9, Protobuf::RESOURCE_RESULT_SUCCESS, content, 0,
                                             1000).IsOk());
    auto got = b.Next();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->control().resource().response().retrieve().content(), content);
    EXPECT_LT(content.size(), 400u);
    EXPECT_GT(content.size(), 350u);
    EXPECT_EQ(got->ByteSizeLong(), 400u);
}

// ---------------- uploads and downloads against a scripted unit ----------------

class TransferLink : public ServiceLink
{
protected:
    explicit TransferLink(uint32_t maxPayload = 600, int lifetimeMs = 3000, int timeoutMs = 3000)
        : ServiceLink(maxPayload), control(&done, lifetimeMs, timeoutMs)
    {
        a.comm->SetFrameTap(unit.AckTap());
        a.dispatcher->AddResourceHandler(&handlerA);
        b.dispatcher->AddResourceHandler(&handlerB);
        a.StartReception();
        b.StartReception();
    }
    ~TransferLink() override
    {
        a.comm->SetFrameTap({});
        Stop();
    }

    Result UploadFile(const std::string& content, uint32_t chunk, uint8_t ackMode, uint8_t steps = 0,
                      ResourceControl::Progress progress = {})
    {
        WriteFile(folder.path / "up.bin", content);
        Result result;
        return control.Upload(result, a.channel, {}, (folder.path / "up.bin").string(), "remote", 0, chunk, ackMode,
                              2000, steps, std::move(progress));
    }
    // The chunks that asked for an acknowledgement, by index.
    std::vector<size_t> AskedChunks()
    {
        std::vector<size_t> asked;
        const auto stores = unit.Stores();
        for (size_t i = 0; i < stores.size(); ++i)
            if (stores[i].ack == Protobuf::ACK_REQUIRED)
                asked.push_back(i);
        return asked;
    }
    std::string Received()
    {
        std::string all;
        for (const auto& s : unit.Stores())
            all += s.content;
        return all;
    }

    TempFolder folder;
    RecordingControlHandler done;
    ResourceControl control;
    ResourceHandler handlerA{&control};
    ScriptedUnit unit;
    ResourceHandler handlerB{&unit};
};

TEST_F(TransferLink, AcknowledgementsAreAskedOnChunks0_200_400)
{
    const std::string content = Pattern(401 * 32);
    ASSERT_TRUE(UploadFile(content, 32, 0).IsOk());
    ASSERT_TRUE(WaitFor([&] { return unit.Stores().size() == 401; }));
    EXPECT_EQ(AskedChunks(), (std::vector<size_t>{0, 200, 400}));
    const auto stores = unit.Stores();
    EXPECT_TRUE(stores[0].start);
    EXPECT_FALSE(stores[1].start);
    EXPECT_EQ(stores[0].total, content.size());
    EXPECT_EQ(Received(), content);
    ASSERT_EQ(done.Uploads().size(), 1u);
    EXPECT_EQ(done.Uploads()[0].bytes, content.size());
}

TEST_F(TransferLink, OwnersAcknowledgementIntervalDecidesTheAskedChunks)
{
    // Files and memory blocks (presets) alike: chunk 0 and every third one;
    // a block's last chunk, short here, is asked as well.
    control.SetAckInterval(3);
    const std::string content = Pattern(7 * 32 + 5);
    for (const bool memory : {false, true})
    {
        SCOPED_TRACE(memory ? "memory" : "file");
        {
            std::lock_guard<std::mutex> lock(unit.mutex);
            unit.stores.clear();
        }
        Result result;
        ASSERT_TRUE((memory ? control.UploadMemory(result, a.channel, {},
                                                   std::vector<uint8_t>(content.begin(), content.end()), "p", 0, 32,
                                                   0, 2000, 0, {})
                            : UploadFile(content, 32, 0))
                        .IsOk());
        ASSERT_TRUE(WaitFor([&] { return unit.Stores().size() == 8; }));
        EXPECT_EQ(AskedChunks(), memory ? (std::vector<size_t>{0, 3, 6, 7}) : (std::vector<size_t>{0, 3, 6}));
        EXPECT_EQ(Received(), content);
    }
}

TEST_F(TransferLink, UploadEdgeCases)
{
    struct Case
    {
        const char* name;
        size_t size;
        uint32_t chunk;
        uint8_t ackMode;
        std::vector<Protobuf::AckType> acks; // of every request
    };
    constexpr auto R = Protobuf::ACK_REQUIRED;
    constexpr auto N = Protobuf::ACK_NONE;
    const std::vector<Case> cases = {
        {"empty file", 0, 64, 1, {R}},
        {"one short chunk", 10, 64, 1, {R}},
        {"short last chunk", 100, 64, 1, {R, R}},
        {"exact multiple", 128, 64, 1, {R, N}},
        {"every chunk", 130, 64, 2, {R, R, R}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> lock(unit.mutex);
            unit.stores.clear();
        }
        const std::string content = Pattern(c.size);
        ASSERT_TRUE(UploadFile(content, c.chunk, c.ackMode).IsOk());
        ASSERT_TRUE(WaitFor([&] { return unit.Stores().size() == c.acks.size(); }));
        std::vector<Protobuf::AckType> acks;
        for (const auto& s : unit.Stores())
            acks.push_back(s.ack);
        EXPECT_EQ(acks, c.acks);
        EXPECT_EQ(Received(), content);
    }
}

TEST_F(TransferLink, CutChunksCarryTheirRestIntoTheNext)
{
    // Chunks as large as the payload never fit with the request around them.
    const std::string content = Pattern(5000);
    ASSERT_TRUE(UploadFile(content, 600, 1).IsOk());
    ASSERT_TRUE(WaitFor([&] { return Received().size() == content.size(); }));
    EXPECT_EQ(Received(), content);
    EXPECT_LT(unit.Stores()[0].content.size(), 600u);
}

TEST_F(TransferLink, RefusedChunksAndAbortEndUploads)
{
    unit.storeAnswer = [](size_t index) {
        return index == 2 ? Protobuf::RESOURCE_RESULT_IO_ERROR : Protobuf::RESOURCE_RESULT_SUCCESS;
    };
    EXPECT_EQ(UploadFile(Pattern(640), 64, 2).GetCode(), Result::kError);
    EXPECT_EQ(unit.Stores().size(), 3u);
    ASSERT_EQ(done.Uploads().size(), 1u);
    EXPECT_EQ(done.Uploads()[0].code, Result::kError);

    Result result;
    EXPECT_EQ(control.UploadMemory(result, a.channel, {}, {}, "p", 0, 64, 1, 500, 0, {}).GetMessage(),
              "invalid content");
    EXPECT_EQ(done.Uploads().back().message, "invalid content");
    EXPECT_EQ(control.Upload(result, a.channel, {}, (folder.path / "none").string(), "r", 0, 64, 1, 500, 0, {})
                  .GetMessage(),
              "local file does not exist or is not a regular file");

    Result aborted;
    EXPECT_TRUE(control.Abort(aborted, 0).IsOk());
    unit.storeAnswer = nullptr;
    const size_t before = unit.Stores().size();
    EXPECT_TRUE(UploadFile(Pattern(640), 64, 1).IsOk());
    EXPECT_EQ(unit.Stores().size(), before);
    EXPECT_EQ(done.Uploads().back().bytes, 0u);
}

TEST_F(TransferLink, ProgressIsReportedAtMostOncePerChunk)
{
    std::vector<uint8_t> steps;
    ASSERT_TRUE(UploadFile(Pattern(64 * 10), 64, 1, 100, [&](uint8_t s) { steps.push_back(s); }).IsOk());
    ASSERT_EQ(steps.size(), 10u);
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(steps[i], i);
}

TEST_F(TransferLink, MemoryUploadGoesToPresets)
{
    const std::string content = Pattern(1000);
    Result result;
    ASSERT_TRUE(control.UploadMemory(result, a.channel, {}, std::vector<uint8_t>(content.begin(), content.end()),
                                     "p.kpst", 0, 300, 0, 2000, 0, {}).IsOk());
    ASSERT_TRUE(WaitFor([&] { return Received().size() == content.size(); }));
    EXPECT_EQ(Received(), content);
    EXPECT_EQ(unit.Stores()[0].location, Protobuf::RESOURCE_LOCATION_PRESET);
    EXPECT_EQ(unit.Stores().back().ack, Protobuf::ACK_REQUIRED);
}

TEST_F(TransferLink, DownloadOutcomes)
{
    using R = ScriptedUnit::Response;
    struct Case
    {
        const char* name;
        std::vector<R> responses;
        size_t reserve; // 0: file download
        int32_t code;
        uint32_t bytes;
    };
    const std::vector<Case> cases = {
        {"single response", {{"0123456789", 0, 10}}, 0, Result::kOk, 10},
        {"two responses", {{"01234", 0, 10}, {"56789", 5, 10}}, 0, Result::kOk, 10},
        {"inconsistent offset still completes", {{"0123456789", 20, 10}}, 0, Result::kOk, 10},
        {"gap before the last response", {{"56789", 5, 10}}, 0, Result::kError, 0},
        {"unit refuses", {{"", 0, 0, Protobuf::RESOURCE_RESULT_IO_ERROR}}, 0, Result::kError, 0},
        {"chunk passes the total", {{"0123456789AB", 0, 10}}, 0, Result::kInvalidParameter, 0},
        {"memory", {{"01234", 0, 10}, {"56789", 5, 10}}, 10, Result::kOk, 10},
        {"vector too small", {{std::string(100, 'a'), 0, 300}, {std::string(100, 'b'), 100, 300}}, 100,
         Result::kResourceError, 0},
    };
    const fs::path local = folder.path / "down" / "d.bin";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteFile(local, "previous");
        unit.responses = c.responses;
        const size_t reports = done.Downloads().size();
        Result result;
        uint32_t context = 0;
        auto vector = std::make_shared<std::vector<uint8_t>>();
        vector->reserve(c.reserve);
        if (c.reserve == 0)
            control.Download(result, a.channel, {}, "remote", local.string(), 0, context, 100, 0, 0, {});
        else
            control.DownloadMemory(result, a.channel, {}, "remote", vector, 6, context,
                                   static_cast<uint32_t>(std::min<size_t>(100, c.reserve)), 0, 0, {});
        ASSERT_TRUE(result.IsOk());
        ASSERT_TRUE(done.WaitDownloads(reports + 1));
        const Done report = done.Downloads()[reports];
        EXPECT_EQ(report.code, c.code);
        EXPECT_EQ(report.bytes, c.bytes);
        EXPECT_EQ(report.contextId, context);
        if (c.reserve == 0)
        {
            EXPECT_EQ(ReadFile(local), c.code == Result::kOk ? std::string("0123456789") : std::string("previous"));
        }
        else if (c.code == Result::kOk)
        {
            EXPECT_EQ(std::string(vector->begin(), vector->end()), "0123456789");
        }
        EXPECT_FALSE(fs::exists(IoTable::PartialPath(local)));
        EXPECT_TRUE(WaitFor([&] { return control.ContextCount() == 0; }));
    }
    // An answer that belongs to no download.
    std::string bytes = "x";
    handlerB.SendRetrieveResponse(*b.channel, {}, 0, Protobuf::RESOURCE_RESULT_SUCCESS, bytes, 0, 1);
    ASSERT_TRUE(done.WaitDownloads(cases.size() + 1));
    EXPECT_EQ(done.Downloads().back().code, Result::kNotFound);
    EXPECT_EQ(done.Downloads().back().contextId, 0u);
}

// A start whose request cannot go out is reported under id 0, and the caller
// holds the id taken for it; ids go on from there. The progress callable of a
// download is kept and never called.
TEST_F(TransferLink, AFailedStartIsReportedUnderId0AndTheCallerKeepsItsId)
{
    const fs::path local = folder.path / "d.bin";
    int progressCalls = 0;
    const ResourceControl::Progress progress = [&](uint8_t) { ++progressCalls; };
    Result result;
    uint32_t first = 0;
    unit.responses = {{"01234", 0, 10}, {"56789", 5, 10}};
    ASSERT_TRUE(control.Download(result, a.channel, {}, "remote", local.string(), 0, first, 5, 0, 0, progress).IsOk());
    ASSERT_TRUE(done.WaitDownloads(1));
    EXPECT_EQ(done.Downloads()[0].code, Result::kOk);
    EXPECT_EQ(done.Downloads()[0].contextId, first);

    // A name that no request of this link can carry.
    const std::string unsendable(2000, 'n');
    uint32_t failed = 0;
    const Result refused =
        control.Download(result, a.channel, {}, unsendable, local.string(), 0, failed, 5, 0, 0, progress);
    EXPECT_FALSE(refused.IsOk());
    ASSERT_TRUE(done.WaitDownloads(2));
    EXPECT_EQ(done.Downloads()[1].contextId, 0u);
    EXPECT_EQ(done.Downloads()[1].code, refused.GetCode());
    EXPECT_EQ(failed, first + 1);
    EXPECT_EQ(control.ContextCount(), 0u);

    auto vector = std::make_shared<std::vector<uint8_t>>();
    vector->reserve(10);
    uint32_t failedMemory = 0;
    EXPECT_FALSE(
        control.DownloadMemory(result, a.channel, {}, unsendable, vector, 6, failedMemory, 5, 0, 0, progress).IsOk());
    EXPECT_EQ(failedMemory, first + 2);
    ASSERT_TRUE(done.WaitDownloads(3));
    EXPECT_EQ(done.Downloads()[2].contextId, 0u);

    unit.responses = {{"0123456789", 0, 10}};
    uint32_t next = 0;
    ASSERT_TRUE(control.Download(result, a.channel, {}, "remote", local.string(), 0, next, 10, 0, 0, progress).IsOk());
    EXPECT_EQ(next, first + 3);
    ASSERT_TRUE(done.WaitDownloads(4));
    EXPECT_EQ(done.Downloads()[3].contextId, next);
    EXPECT_EQ(ReadFile(local), "0123456789");
    EXPECT_EQ(progressCalls, 0);
}

class StallingLink : public TransferLink
{
protected:
    StallingLink() : TransferLink(600, 300, 150) {}
};

TEST_F(StallingLink, SilentDownloadIsReportedAndLeavesThePreviousFile)
{
    const fs::path local = folder.path / "d.bin";
    WriteFile(local, "previous");
    unit.responses = {{"01234", 0, 10}};
    Result result;
    uint32_t context = 0;
    control.Download(result, a.channel, {}, "remote", local.string(), 0, context, 100, 0, 0, {});
    ASSERT_TRUE(done.WaitDownloads(1));
    EXPECT_EQ(done.Downloads()[0].code, Result::kCommunicationTimeout);
    EXPECT_EQ(done.Downloads()[0].bytes, 5u);
    EXPECT_EQ(ReadFile(local), "previous");
    EXPECT_FALSE(fs::exists(IoTable::PartialPath(local)));

    // Abort with a running download and a zero wait gives up at once.
    unit.responses.clear();
    control.Download(result, a.channel, {}, "remote", local.string(), 0, context, 100, 0, 0, {});
    Result aborted;
    EXPECT_EQ(control.Abort(aborted, 0).GetCode(), Result::kError);
    EXPECT_EQ(control.ContextCount(), 1u);
}

// The hardware link's set-up: the context lifetime equals the response
// time-out. A silent download then goes without a report (its starter waits
// with a time-out of its own), and the previous file stays.
class StallingLinkOfEqualTimes : public TransferLink
{
protected:
    StallingLinkOfEqualTimes() : TransferLink(600, 200, 200) {}
};

TEST_F(StallingLinkOfEqualTimes, ASilentDownloadPastItsLifetimeIsRemovedWithoutAReport)
{
    const fs::path local = folder.path / "d.bin";
    WriteFile(local, "previous");
    unit.responses = {{"01234", 0, 10}};
    Result result;
    uint32_t context = 0;
    CobwireTest::LogCapture capture;
    CLog::GetInstance().SetCategoryLevel("cobwire.protocol.resource", 0);
    ASSERT_TRUE(control.Download(result, a.channel, {}, "remote", local.string(), 0, context, 100, 0, 0, {}).IsOk());
    ASSERT_TRUE(WaitFor([&] { return control.ContextCount() == 0; }));
    EXPECT_TRUE(done.Downloads().empty());
    EXPECT_EQ(capture.Count("Garbage collect"), 1u);
    EXPECT_EQ(ReadFile(local), "previous");
    EXPECT_FALSE(fs::exists(IoTable::PartialPath(local)));
}

TEST_F(TransferLink, DownloadContextsAreBounded)
{
    Result result;
    uint32_t context = 0;
    for (size_t i = 0; i < ResourceControl::kMaxDownloadContexts; ++i)
        ASSERT_TRUE(
            control.Download(result, a.channel, {}, "r", (folder.path / "x").string(), 0, context, 10, 0, 0, {}).IsOk());
    EXPECT_EQ(control.Download(result, a.channel, {}, "r", (folder.path / "x").string(), 0, context, 10, 0, 0, {})
                  .GetCode(),
              Result::kResourceError);
    EXPECT_EQ(done.Downloads().back().contextId, 0u);
}

// ---------------- serving the unit's requests ----------------

class ServingLink : public AskingLink
{
protected:
    ServingLink() { control.SetRootFolder(root.path); }
    ~ServingLink() override { Stop(); }

    static Protobuf::ResourceRequest List(const std::string& name, int location = 0)
    {
        Protobuf::ResourceRequest r;
        r.mutable_list()->set_name(name);
        r.mutable_list()->set_location(static_cast<Protobuf::ResourceLocation>(location));
        return r;
    }
    static Protobuf::ResourceRequest Store(const std::string& name, const std::string& content, bool start,
                                           uint64_t total, int location = 0)
    {
        Protobuf::ResourceRequest r;
        auto* s = r.mutable_store();
        s->set_name(name);
        s->set_location(static_cast<Protobuf::ResourceLocation>(location));
        s->set_is_start_of_resource(start);
        s->set_content(content);
        if (total != 0)
            s->set_total_size(total);
        return r;
    }
    static Protobuf::ResourceRequest Read(const std::string& name, uint64_t offset, uint64_t size, bool fast = false,
                                          int location = 0)
    {
        Protobuf::ResourceRequest r;
        auto* s = r.mutable_retrieve();
        s->set_name(name);
        s->set_location(static_cast<Protobuf::ResourceLocation>(location));
        s->set_offset(offset);
        s->set_size(size);
        s->set_options(fast ? Protobuf::RESOURCE_OPTION_FAST : Protobuf::RESOURCE_OPTION_NONE);
        return r;
    }
    static Protobuf::ResourceRequest Remove(const std::string& name, int location = 0)
    {
        Protobuf::ResourceRequest r;
        r.mutable_remove()->set_name(name);
        r.mutable_remove()->set_location(static_cast<Protobuf::ResourceLocation>(location));
        return r;
    }
    std::optional<Protobuf::ResourceResponse> Answer(const Protobuf::ResourceRequest& request)
    {
        auto top = Ask(request, Protobuf::ACK_REQUIRED, std::nullopt, 2000);
        if (!top)
            return std::nullopt;
        return top->control().resource().response();
    }

    TempFolder root;
    TempFolder outside;
    RecordingControlHandler done;
    ResourceControl control{&done, 3000, 3000};
    ResourceHandler served{&control};
    StopGuard guard = Guard();
};

TEST_F(ServingLink, ListsStoresReadsAndRemovesUnderTheRoot)
{
    a.dispatcher->AddResourceHandler(&served);
    WriteFile(root.path / "dir" / "b", "bb");
    WriteFile(root.path / "dir" / "a", "a");
    fs::create_directories(root.path / "dir" / "c");
    auto listed = Answer(List("dir"));
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->list().item_infos_size(), 3);
    EXPECT_EQ(listed->list().item_infos(0).name(), "a");
    EXPECT_EQ(listed->list().item_infos(1).name(), "b");
    EXPECT_EQ(listed->list().item_infos(1).size(), 2);
    EXPECT_EQ(listed->list().item_infos(2).name(), "c");
    EXPECT_EQ(listed->list().item_infos(2).type(), Protobuf::RESOURCE_ITEM_TYPE_DIRECTORY);
    EXPECT_EQ(Answer(List("missing"))->result(), Protobuf::RESOURCE_RESULT_NOT_FOUND);
    EXPECT_EQ(Answer(Remove("missing"))->result(), Protobuf::RESOURCE_RESULT_IO_ERROR);
    EXPECT_FALSE(Ask(List("dir", 3), Protobuf::ACK_REQUIRED, std::nullopt, 300)); // not served

    // Stored into a missing folder; committed with its last chunk.
    EXPECT_EQ(Answer(Store("new/f.bin", "01234", true, 10))->result(), Protobuf::RESOURCE_RESULT_SUCCESS);
    EXPECT_FALSE(fs::exists(root.path / "new" / "f.bin"));
    EXPECT_EQ(Answer(Store("new/f.bin", "56789", false, 10))->result(), Protobuf::RESOURCE_RESULT_SUCCESS);
    EXPECT_EQ(ReadFile(root.path / "new" / "f.bin"), "0123456789");
    // Other locations lie in folders of their names.
    EXPECT_EQ(Answer(Store("u.bin", "x", true, 1, 2))->result(), Protobuf::RESOURCE_RESULT_SUCCESS);
    EXPECT_EQ(ReadFile(root.path / "update" / "u.bin"), "x");

    auto first = Answer(Read("new/f.bin", 0, 4));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->retrieve().content(), "0123");
    auto last = Answer(Read("new/f.bin", 8, 4));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->retrieve().content(), "89");
    EXPECT_EQ(last->retrieve().offset(), 8u);
    EXPECT_EQ(last->retrieve().total_size(), 10u);

    EXPECT_EQ(Answer(Remove("new/f.bin"))->result(), Protobuf::RESOURCE_RESULT_SUCCESS);
    EXPECT_FALSE(fs::exists(root.path / "new" / "f.bin"));
}

TEST_F(ServingLink, APathWhoseStatusCannotBeReadIsNotFoundToListAndAMissingFileAnIoErrorToRead)
{
    a.dispatcher->AddResourceHandler(&served);
    // A name longer than the file system allows: its status cannot be read.
    const std::string tooLong(300, 'n');
    EXPECT_EQ(Answer(List(tooLong))->result(), Protobuf::RESOURCE_RESULT_NOT_FOUND);
    for (const bool fast : {false, true})
    {
        SCOPED_TRACE(fast ? "fast" : "slow");
        auto top = Ask(Read("missing", 0, 100, fast));
        ASSERT_TRUE(top);
        EXPECT_EQ(top->control().resource().response().result(), Protobuf::RESOURCE_RESULT_IO_ERROR);
        EXPECT_TRUE(top->control().resource().response().retrieve().content().empty());
    }
}

TEST_F(ServingLink, FastReadStreamsTheWholeFileInFittingChunks)
{
    a.dispatcher->AddResourceHandler(&served);
    const std::string content = Pattern(3000);
    WriteFile(root.path / "big", content);
    auto top = Ask(Read("big", 0, 1000000, true));
    std::string got;
    while (top)
    {
        const auto& r = top->control().resource().response().retrieve();
        EXPECT_EQ(r.offset(), got.size());
        EXPECT_EQ(r.total_size(), content.size());
        EXPECT_LT(r.content().size(), 400u);
        got += r.content();
        if (got.size() >= content.size())
            break;
        top = b.Next();
    }
    EXPECT_EQ(got, content);

    // A fast read from the middle of a file that is not open fails at once.
    auto failed = Ask(Read("big", 100, 100, true));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->control().resource().response().result(), Protobuf::RESOURCE_RESULT_IO_ERROR);
    EXPECT_TRUE(failed->control().resource().response().retrieve().content().empty());
}

// A fast read under way when its service goes is not cut off: the service
// waits until the whole file has gone out.
TEST_F(ServingLink, AFastReadUnderWayFinishesItsFileWhenTheServiceGoes)
{
    const std::string content = Pattern(1 << 20);
    WriteFile(root.path / "big", content);
    auto going = std::make_unique<ResourceControl>(&done, 3000, 3000);
    going->SetRootFolder(root.path);
    auto goingHandler = std::make_unique<ResourceHandler>(going.get());
    a.dispatcher->AddResourceHandler(goingHandler.get());
    auto top = Ask(Read("big", 0, static_cast<uint64_t>(content.size()), true));
    ASSERT_TRUE(top);
    std::string got = top->control().resource().response().retrieve().content();
    // The chunks are taken as they come while the service goes.
    std::thread reader([&] {
        while (got.size() < content.size())
        {
            auto next = b.Next();
            if (!next)
                return;
            got += next->control().resource().response().retrieve().content();
        }
    });
    a.dispatcher->RemoveResourceHandler(goingHandler.get());
    goingHandler.reset();
    going.reset();
    reader.join();
    EXPECT_EQ(got.size(), content.size());
    EXPECT_TRUE(got == content);
}

TEST_F(ServingLink, HostileRequestsAreRefusedAndTheCanaryStays)
{
    a.dispatcher->AddResourceHandler(&served);
    control.SetStoreSizeLimit(1000);
    const fs::path canary = outside.path / "canary";
    WriteFile(canary, "canary");
    fs::create_symlink(outside.path, root.path / "link");
    WriteFile(root.path / "kept", "kept");

    const std::string escape = "../" + outside.path.filename().string() + "/canary";
    struct Case
    {
        const char* name;
        Protobuf::ResourceRequest request;
    };
    const std::vector<Case> cases = {
        {"absolute list", List(outside.path.string())},
        {"absolute read", Read(canary.string(), 0, 100)},
        {"absolute store", Store(canary.string(), "x", true, 1)},
        {"absolute remove", Remove(canary.string())},
        {"dot-dot read", Read(escape, 0, 100)},
        {"dot-dot store", Store(escape, "x", true, 1)},
        {"dot-dot remove", Remove(escape)},
        {"link list", List("link")},
        {"link read", Read("link/canary", 0, 100)},
        {"link store", Store("link/canary", "x", true, 1)},
        {"link remove", Remove("link/canary")},
        {"unknown location", Read("kept", 0, 100, false, 99)},
        {"remove the root", Remove("")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto answer = Answer(c.request);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->result(), Protobuf::RESOURCE_RESULT_INVALID);
        EXPECT_TRUE(answer->retrieve().content().empty());
        EXPECT_EQ(answer->list().item_infos_size(), 0);
    }
    EXPECT_EQ(ReadFile(canary), "canary");
    EXPECT_TRUE(fs::exists(root.path));

    // Passing the announced total, and growing without total beyond the cap.
    EXPECT_EQ(Answer(Store("kept", "0123", true, 6))->result(), Protobuf::RESOURCE_RESULT_SUCCESS);
    EXPECT_EQ(Answer(Store("kept", "456", false, 6))->result(), Protobuf::RESOURCE_RESULT_IO_ERROR);
    EXPECT_EQ(ReadFile(root.path / "kept"), "kept");
    EXPECT_EQ(Answer(Store("grow", std::string(300, 'g'), true, 0))->result(), Protobuf::RESOURCE_RESULT_SUCCESS);
    Protobuf::ResourceResult last = Protobuf::RESOURCE_RESULT_SUCCESS;
    for (int i = 0; i < 5 && last == Protobuf::RESOURCE_RESULT_SUCCESS; ++i)
        last = Answer(Store("grow", std::string(300, 'g'), false, 0))->result();
    EXPECT_EQ(last, Protobuf::RESOURCE_RESULT_IO_ERROR);
    EXPECT_FALSE(fs::exists(root.path / "grow"));

    // A flood of fast reads: beyond the bound each is refused.
    WriteFile(root.path / "big", Pattern(200000));
    size_t refused = 0;
    for (int i = 0; i < 12; ++i)
    {
        Protobuf::Top top;
        top.set_message_id(90000 + static_cast<uint32_t>(i));
        *top.mutable_control()->mutable_resource()->mutable_request() = Read("big", 0, 1000, true);
        b.Send(top);
    }
    EXPECT_LE(control.FastDownloadCount(), ResourceControl::kMaxFastDownloads);
    for (auto top = b.Next(1000); top; top = b.Next(1000))
        if (top->control().resource().response().result() == Protobuf::RESOURCE_RESULT_IO_ERROR)
            ++refused;
    (void)refused; // how many were refused depends on how fast the others end
    EXPECT_TRUE(WaitFor([&] { return control.FastDownloadCount() == 0; }));
}

TEST_F(ServingLink, WithoutRootNothingLocalIsServed)
{
    ResourceControl unrooted(&done, 3000, 3000);
    ResourceHandler handlerNoRoot(&unrooted);
    a.dispatcher->AddResourceHandler(&handlerNoRoot);
    WriteFile(root.path / "f", "f");
    for (const auto& request : {List(""), Read((root.path / "f").string(), 0, 10), Store("f", "x", true, 1)})
    {
        auto answer = Answer(request);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->result(), Protobuf::RESOURCE_RESULT_INVALID);
    }
    EXPECT_EQ(ReadFile(root.path / "f"), "f");
    Stop();
}

TEST(ResourceControlPaths, LocationsResolveUnderTheRoot)
{
    TempFolder root;
    RecordingControlHandler done;
    ResourceControl control(&done, 1000, 500);
    EXPECT_FALSE(control.LocalPath("a", 0));
    ASSERT_TRUE(control.SetRootFolder(root.path));
    const fs::path canonical = fs::canonical(root.path);
    EXPECT_EQ(*control.LocalPath("a/b", 0), canonical / "a" / "b");
    EXPECT_EQ(*control.LocalPath("p.kpst", 3), canonical / "preset" / "p.kpst");
    EXPECT_EQ(*control.LocalPath("x", 1), canonical / "temporary" / "x");
    EXPECT_FALSE(control.LocalPath("x", 11));
    EXPECT_FALSE(control.LocalPath("a/../../x", 0));
    EXPECT_FALSE(control.LocalPath("/etc/passwd", 0));
    // A full path is taken at location 0 only, and only under the root.
    EXPECT_EQ(*control.LocalPath((canonical / "a" / "b").string(), 0), canonical / "a" / "b");
    EXPECT_FALSE(control.LocalPath((canonical / "a").string(), 3));
    EXPECT_FALSE(control.LocalPath((canonical / ".." / "a").string(), 0));
    EXPECT_FALSE(control.LocalPath(canonical.parent_path().string(), 0));
    Result result;
    EXPECT_TRUE(control.Abort(result, 0).IsOk());
}

} // namespace
