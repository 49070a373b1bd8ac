// Broken and hostile frames fed to the receive path: each gives its error,
// reaches no handler and leaves the dispatcher ready for the next frame. The
// inputs are the replay corpus in tests/corpus (one frame per file), kept as
// seeds for a fuzzer.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "CobwireDispatch.h"
#include "TestHelpers.h"

using namespace CobwireTest;

namespace {
std::vector<uint8_t> LoadCorpus(const std::string& name)
{
    const std::filesystem::path file = std::filesystem::path(COBWIRE_CORPUS_DIR) / (name + ".bin");
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST_F(CobwireDispatch, HostileFramesFailAndTheNextFrameIsHandled)
{
    struct Case
    {
        const char* file;
        int32_t code;
        const char* message;
    };
    const Case cases[] = {
        {"truncated_header", Result::kCommunicationError, "reception failed"},
        {"bad_version", Result::kIncompatibleVersion, "reception failed"},
        {"length_above_maximum", Result::kCommunicationError, "reception failed"},
        {"packet_type_2", Result::kCommunicationError, "reception failed"},
        {"shorter_than_length", Result::kCommunicationError, "reception failed"},
        {"trailer_without_payload", Result::kCommunicationError, "reception failed"},
        {"garbage_protobuf", Result::kCodecError, "parsing failed"},
        {"truncated_protobuf", Result::kCodecError, "parsing failed"},
        {"invalid_utf8_text", Result::kCodecError, "parsing failed"},
        {"raw_too_short", Result::kCodecError, "failed to deserialize"},
        {"raw_kind_4", Result::kCodecError, "failed to deserialize"},
        {"raw_id_kind_2", Result::kCodecError, "failed to deserialize"},
        {"raw_value_kind_3", Result::kCodecError, "failed to deserialize"},
        {"raw_text_32", Result::kCodecError, "failed to deserialize"},
        {"raw_count_13", Result::kCodecError, "failed to deserialize"},
        {"raw_count_past_end", Result::kCodecError, "failed to deserialize"},
        {"raw_id_past_end", Result::kCodecError, "failed to deserialize"},
        {"raw_text_past_end", Result::kCodecError, "failed to deserialize"},
    };
    Journal journal;
    RecordingDataHandler handler(journal);
    RecordingSecurityHandler security(journal);
    dispatcher->AddDataHandler(&handler);
    dispatcher->AddSecurityHandler(&security);
    uint32_t nextId = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> frame = LoadCorpus(c.file);
        ASSERT_FALSE(frame.empty());
        SendRawFrame(frame);
        Result r = ReceiveOne();
        EXPECT_EQ(r.GetCode(), c.code);
        EXPECT_EQ(r.GetMessage(), c.message);
        EXPECT_EQ(dispatcher->PendingCount(), 0u);

        const uint32_t id = nextId++;
        Send(DataGet(id));
        ASSERT_TRUE(ReceiveOne().IsOk());
        ASSERT_TRUE(journal.WaitFor(id));
        EXPECT_EQ(journal.All().back().messageId, id);
    }
    // Nothing but the valid frames reached a handler.
    EXPECT_EQ(journal.All().size(), std::size(cases));
}

TEST_F(CobwireDispatch, RawRecordOfTwelveEntriesIsTheLargestAccepted)
{
    Journal journal;
    RecordingDataHandler handler(journal);
    dispatcher->AddDataHandler(&handler);
    std::vector<uint8_t> record = {0, 0, 3, 12};
    for (int i = 0; i < 12; ++i)
    {
        record.insert(record.end(), {0x12, 1, 0, 0, 0, 31});
        record.insert(record.end(), 31, 'z');
    }
    std::vector<uint8_t> frame = {0x12, static_cast<uint8_t>(record.size()), static_cast<uint8_t>(record.size() >> 8),
                                  0, 0};
    frame.insert(frame.end(), record.begin(), record.end());
    SendRawFrame(frame);
    ASSERT_TRUE(ReceiveOne().IsOk());
    ASSERT_EQ(journal.All().size(), 1u);
    EXPECT_EQ(journal.All()[0].messageId, 12u);
}
