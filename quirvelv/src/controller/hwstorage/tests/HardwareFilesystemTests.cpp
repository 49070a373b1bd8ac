// The unit's file system seen through a scripted link: the bytes of the
// commands' arguments, the reading of CBOR answers (also malformed and
// hostile ones), listings and the errors of transfers.
#include <gtest/gtest.h>

#include "StorageTestSupport.h"
#include "hwstorage/CommandQueue.h"
#include "hwstorage/HardwareFilesystem.h"

using namespace Korvane::Quirvel::Hardware;
using namespace Korvane::Quirvel::Hardware::Testing;
using Korvane::Cobwire::Result;

namespace {

// The runner is declared before the file system that refers to it, so it is built first and
// destroyed last. The empty name makes samples the folder "fsp" itself.
class HardwareFilesystemTest : public ::testing::Test
{
protected:
    ScriptedRunner runner;
    HardwareFilesystem filesystem{runner};
    const RemotePath samples{ContentKind::Sample, ""};
};

} // namespace

// The cases sit on the borders of CBOR's head sizes. Up to 23 the value is part of the first byte;
// 24 needs 0x18 and one more byte, 300 (0x012C) needs 0x19 and two, 2^32 needs 0x1B and eight. A
// negative n is sent as -1 - n under another major type, so -25 becomes 24: 0x38 0x18.
TEST_F(HardwareFilesystemTest, IntegerArgumentsAreShortestCbor)
{
    struct Case
    {
        int64_t value;
        std::string bytes;
    };
    const Case cases[] = {
        {5, Bytes({0x05})},
        {23, Bytes({0x17})},
        {24, Bytes({0x18, 0x18})},
        {300, Bytes({0x19, 0x01, 0x2C})},
        {1000000, Bytes({0x1A, 0x00, 0x0F, 0x42, 0x40})},
        {-1, Bytes({0x20})},
        {-25, Bytes({0x38, 0x18})},
        {int64_t{1} << 32, Bytes({0x1B, 0, 0, 0, 1, 0, 0, 0, 0})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HardwareFilesystem::EncodeInteger(c.value), c.bytes) << c.value;
}

TEST_F(HardwareFilesystemTest, CommandsNamesArgumentsAndTimeouts)
{
    // One answer per call, in call order: 0x00100000 as the size, true, false, 256, and nothing
    // for the removal, which needs no answer to succeed.
    runner.answers = {Bytes({0x1A, 0x00, 0x10, 0x00, 0x00}), Bytes({0xF5}), Bytes({0xF4}), Bytes({0x19, 0x01, 0x00}),
                      ""};
    EXPECT_EQ(filesystem.MaxSize(), 0x100000u);
    EXPECT_TRUE(filesystem.IsSizeAvailable(1000000));
    EXPECT_FALSE(filesystem.IsSizeAvailable(-1));
    EXPECT_EQ(filesystem.DirSize(samples), 256u);
    filesystem.Remove(RemotePath(ContentKind::Wavetable, "USR Pad"));

    ASSERT_EQ(runner.calls.size(), 5u);
    // Integers travel as CBOR bytes, paths as plain text. The timeouts differ by command:
    // measuring a folder gets 30000 ms, the size query 1000.
    const std::vector<std::tuple<std::string, std::vector<std::string>, uint32_t>> expected = {
        {"fs::max_size", {}, 5000},
        {"fs::is_size_available", {Bytes({0x1A, 0x00, 0x0F, 0x42, 0x40})}, 1000},
        {"fs::is_size_available", {Bytes({0x20})}, 1000},
        {"fs::dir_size", {"fsp"}, 30000},
        {"fs::rm", {"fwt/USR Pad"}, 5000},
    };
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(runner.calls[i].command, std::get<0>(expected[i]));
        EXPECT_EQ(runner.calls[i].arguments, std::get<1>(expected[i]));
        EXPECT_EQ(runner.calls[i].timeoutMs, std::get<2>(expected[i]));
    }
}

TEST_F(HardwareFilesystemTest, ListingSendsIndexAsCborAndBuildsChildPaths)
{
    // An entry is name, size, type: 0x68 announces 8 bytes of text, 0x19 0x03 0xE8 is 1000, and
    // the last 0x00 stands for a file.
    const std::string entry = Bytes({0x68}) + "USR Kick" + Bytes({0x19, 0x03, 0xE8, 0x00});
    runner.answer = [&](const std::string& command, const std::vector<std::string>&, std::string& out, std::string&) {
        out = command == "fs::count" ? Bytes({0x19, 0x01, 0x2D}) : entry; // 301 entries
        return Result();
    };
    DirectoryListing listing = filesystem.ListDirectory(samples);
    EXPECT_EQ(listing.count, 301u);
    // Calls alternate between the two objects below. With separate positions each would start at 0
    // and the run of 301 entries would repeat indexes.
    DirectoryListing copy = listing; // copies share the position
    for (uint64_t i = 0; i < 301; ++i)
    {
        auto next = (i % 2 == 0 ? listing : copy).next();
        ASSERT_TRUE(next.has_value()) << i;
        if (i == 0)
        {
            EXPECT_EQ(next->path.ToString(), "fsp/USR Kick");
            EXPECT_FALSE(next->path.IsFactory());
            EXPECT_EQ(next->type, EntryType::File);
            EXPECT_EQ(next->size, 1000u);
        }
    }
    EXPECT_FALSE(listing.next().has_value());
    // One count plus 301 fetches. The call past the end is answered from the known count and sends
    // nothing.
    ASSERT_EQ(runner.calls.size(), 302u);
    EXPECT_EQ(runner.calls[0].command, "fs::count");
    EXPECT_EQ(runner.calls[0].timeoutMs, 30000u);
    struct Case
    {
        size_t index;
        std::string bytes;
    };
    for (const Case& c : {Case{5, Bytes({0x05})}, Case{24, Bytes({0x18, 0x18})}, Case{300, Bytes({0x19, 0x01, 0x2C})}})
    {
        // Call 0 is the count, so the entry with index i was fetched by call i + 1. The chosen
        // indexes cover one, two and three byte encodings.
        const auto& call = runner.calls[1 + c.index];
        EXPECT_EQ(call.command, "fs::ls");
        EXPECT_EQ(call.arguments, (std::vector<std::string>{"fsp", c.bytes})) << c.index;
        EXPECT_EQ(call.timeoutMs, 10000u);
    }
}

// With a count of 0, next() ends at once, and the count stays the one command sent.
TEST_F(HardwareFilesystemTest, EmptyFolderSendsNoListCommand)
{
    runner.answers = {Bytes({0x00})};
    DirectoryListing listing = filesystem.ListDirectory(samples);
    EXPECT_EQ(listing.count, 0u);
    EXPECT_FALSE(listing.next().has_value());
    EXPECT_EQ(runner.calls.size(), 1u);
}

// A good answer would be the name "Kick", a size and a type, for instance size 1 and type 0. Each
// case spoils one thing: the type, a length, the kind of a value or the end of the data. The last
// four are well-formed CBOR whose names are not plain item names, of the sort IsSafeItemName
// refuses.
TEST_F(HardwareFilesystemTest, MalformedListAnswersRaiseReadError)
{
    const std::string kick = Bytes({0x64}) + "Kick";
    struct Case
    {
        const char* what;
        std::string answer;
    };
    const Case cases[] = {
        {"type 5", kick + Bytes({0x01, 0x05})},
        {"type -1", kick + Bytes({0x01, 0x20})},
        {"type from 2^31", kick + Bytes({0x01, 0x1A, 0x80, 0x00, 0x00, 0x00})},
        {"empty answer", ""},
        {"name longer than the answer", Bytes({0x7A, 0x7F, 0xFF, 0xFF, 0xFF}) + "Kick" + Bytes({0x01, 0x00})},
        {"name of 2^64-1 bytes", Bytes({0x7B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) + "Kick"},
        {"indefinite-length name", Bytes({0x7F, 0x64}) + "Kick" + Bytes({0xFF, 0x01, 0x00})},
        {"name is an array", Bytes({0x81, 0x81, 0x81, 0x64}) + "Kick" + Bytes({0x01, 0x00})},
        {"name is a map", Bytes({0xA1, 0x00, 0x00, 0x01, 0x00})},
        {"tagged size", kick + Bytes({0xC2, 0x01, 0x00})},
        {"size cut short", kick + Bytes({0x1A, 0x00, 0x01})},
        {"reserved size head", kick + Bytes({0x1C, 0x00})},
        {"type missing", kick + Bytes({0x01})},
        {"bytes after the entry", kick + Bytes({0x01, 0x00, 0x00})},
        {"name with a separator", Bytes({0x67}) + "../Kick" + Bytes({0x01, 0x00})},
        {"name is ..", Bytes({0x62}) + ".." + Bytes({0x01, 0x01})},
        {"name with a drive", Bytes({0x66}) + "C:Kick" + Bytes({0x01, 0x00})},
        {"empty name", Bytes({0x60, 0x01, 0x00})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        runner.calls.clear();
        // The count of 1 comes first so that next() really asks for an entry; the second answer is
        // the malformed one.
        runner.answers = {Bytes({0x01}), c.answer};
        DirectoryListing listing = filesystem.ListDirectory(samples);
        try
        {
            // Creating the listing succeeds, as the count is readable. The error appears when the
            // entry is fetched.
            listing.next();
            ADD_FAILURE() << "no error";
        }
        catch (const FilesystemError& e)
        {
            EXPECT_EQ(e.kind, FilesystemErrorKind::ReadError);
            // The message and the path name the listed folder and not the item, whose name cannot
            // be relied on here. The text is the same for each case.
            EXPECT_EQ(std::string(e.what()),
                      "Filesystem error: \"fsp\": Read error: Failed to get item: ls returned malformed data");
            ASSERT_TRUE(e.path.has_value());
            EXPECT_EQ(*e.path, L"fsp");
        }
    }
}

// A count that cannot be decoded is taken as 0 and raises nothing, unlike a malformed entry. Bytes
// after a readable count are ignored, so 0x02 0x02 counts as 2, while an entry with extra bytes is
// refused.
TEST_F(HardwareFilesystemTest, CountsThatCannotBeReadListAnEmptyFolder)
{
    struct Case
    {
        const char* what;
        std::string answer;
        uint64_t count;
    };
    const Case cases[] = {
        {"negative", Bytes({0x20}), 0},
        {"text", Bytes({0x61, 0x35}), 0},
        {"null", Bytes({0xF6}), 0},
        {"reserved head 0x1C", Bytes({0x1C}), 0},
        {"cut short", Bytes({0x19, 0x01}), 0},
        {"empty", "", 0},
        {"trailing bytes", Bytes({0x02, 0x02}), 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        runner.calls.clear();
        runner.answers = {c.answer};
        DirectoryListing listing = filesystem.ListDirectory(samples);
        EXPECT_EQ(listing.count, c.count);
        if (c.count == 0)
        {
            EXPECT_FALSE(listing.next().has_value());
        }
        EXPECT_EQ(runner.calls.size(), 1u) << "nothing but the count was asked";
    }
}

// The first answer is 65537, one above the cap of 65536; the second is 2^64 - 1. Both must fail
// inside ListDirectory, after the count and before any entry is requested.
TEST_F(HardwareFilesystemTest, HugeCountsRaiseReadErrorBeforeAnyListing)
{
    for (const std::string& answer : {Bytes({0x1A, 0x00, 0x01, 0x00, 0x01}),
                                      Bytes({0x1B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})})
    {
        runner.calls.clear();
        runner.answers = {answer};
        try
        {
            filesystem.ListDirectory(samples);
            ADD_FAILURE() << "no error";
        }
        catch (const FilesystemError& e)
        {
            EXPECT_EQ(e.kind, FilesystemErrorKind::ReadError);
        }
        EXPECT_EQ(runner.calls.size(), 1u);
    }
    // 0x00010000 is 65536: the cap itself is still allowed.
    runner.answers = {Bytes({0x1A, 0x00, 0x01, 0x00, 0x00})}; // exactly the cap
    EXPECT_EQ(filesystem.ListDirectory(samples).count, HardwareFilesystem::kMaxListingCount);
}

// Both size queries read their answer the same way: an unsigned integer of any width, or 0 when it
// cannot be decoded.
TEST_F(HardwareFilesystemTest, SizeAnswersThatCannotBeReadCountAsZero)
{
    struct Case
    {
        const char* what;
        std::string answer;
        uint64_t value;
    };
    const Case cases[] = {
        {"one byte", Bytes({0x17}), 23},
        {"eight bytes", Bytes({0x1B, 0, 0, 0, 1, 0, 0, 0, 2}), (uint64_t{1} << 32) + 2},
        {"reserved head 0x1C", Bytes({0x1C}), 0},
        {"negative", Bytes({0x20}), 0},
        {"cut short", Bytes({0x1A, 0x00}), 0},
        {"empty", "", 0},
    };
    for (const auto& c : cases)
    {
        // The answer is given twice because each case makes two calls, one for MaxSize and one for
        // DirSize.
        runner.answers = {c.answer, c.answer};
        EXPECT_EQ(filesystem.MaxSize(), c.value) << c.what;
        EXPECT_EQ(filesystem.DirSize(samples), c.value) << c.what;
    }
}

// Answers have the same layout as list entries, but an unreadable one gives no entry instead of an
// error. A size of 0 also counts as not found, so StorageController::ExistsOnRemote treats an
// empty file on the unit as absent.
TEST_F(HardwareFilesystemTest, StatReturnsEntriesOnlyForFilesAndFoldersWithSize)
{
    struct Case
    {
        const char* what;
        std::string answer;
        bool found;
        EntryType type;
        uint64_t size;
    };
    const std::string name = Bytes({0x63}) + "Pad";
    const Case cases[] = {
        {"file", name + Bytes({0x19, 0x10, 0x00, 0x00}), true, EntryType::File, 4096},
        {"folder", name + Bytes({0x03, 0x01}), true, EntryType::Folder, 3},
        {"size 0", name + Bytes({0x00, 0x00}), false, EntryType::File, 0},
        {"type 2", name + Bytes({0x05, 0x02}), false, EntryType::File, 0},
        {"missing type", name + Bytes({0x05}), false, EntryType::File, 0},
        {"bad name still reads", Bytes({0x40, 0x05, 0x00}), false, EntryType::File, 0},
        {"huge name length", Bytes({0x7B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), false, EntryType::File, 0},
    };
    const RemotePath pad(ContentKind::Wavetable, "Pad");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        runner.answers = {c.answer};
        const auto entry = filesystem.Stat(pad);
        // Fatal on a mismatch, because the checks below depend on whether there is an entry.
        ASSERT_EQ(entry.has_value(), c.found);
        if (entry)
        {
            EXPECT_EQ(entry->type, c.type);
            EXPECT_EQ(entry->size, c.size);
            EXPECT_EQ(entry->path.ToString(), "fwt/Pad");
        }
    }
    EXPECT_EQ(runner.calls.back().arguments, (std::vector<std::string>{"fwt/Pad"}));
}

// A command that fails raises CommandFailedError with result and standard error kept apart, in
// contrast to the FilesystemError for answers that arrive but cannot be used.
TEST_F(HardwareFilesystemTest, FailedCommandsRaiseCommandFailedError)
{
    runner.answer = [](const std::string&, const std::vector<std::string>&, std::string&, std::string& err) {
        err = "no such folder";
        return Result(Result::kProcessExecutionError, "status 5");
    };
    try
    {
        filesystem.ListDirectory(samples);
        ADD_FAILURE() << "no error";
    }
    catch (const CommandFailedError& e)
    {
        EXPECT_EQ(e.mStdErr, "no such folder");
        EXPECT_EQ(e.mResult.GetCode(), Result::kProcessExecutionError);
    }
    // The scripted failure answers each command, so the remaining queries are checked against the
    // same result.
    EXPECT_THROW(filesystem.MaxSize(), CommandFailedError);
    EXPECT_THROW(filesystem.Stat(samples), CommandFailedError);
    EXPECT_THROW(filesystem.Remove(samples), CommandFailedError);
    EXPECT_THROW(filesystem.IsSizeAvailable(1), CommandFailedError);
}

// Results of transfers become FilesystemError kinds. Several codes share a kind, such as -2, -3
// and -22 for Unsupported; -1 and -20 show the fallback to Unknown. Both directions must map
// alike.
TEST_F(HardwareFilesystemTest, TransferFailuresMapToErrorKinds)
{
    struct Case
    {
        int32_t code;
        FilesystemErrorKind kind;
    };
    const Case cases[] = {
        {-6, FilesystemErrorKind::NotFound},     {-2, FilesystemErrorKind::Unsupported},
        {-3, FilesystemErrorKind::Unsupported},  {-22, FilesystemErrorKind::Unsupported},
        {-7, FilesystemErrorKind::AlreadyExists}, {-21, FilesystemErrorKind::Timeout},
        {-31, FilesystemErrorKind::Timeout},     {-1, FilesystemErrorKind::Unknown},
        {-20, FilesystemErrorKind::Unknown},
    };
    // Quotes and an ampersand in the name show that the message uses the escaping of QuotedText,
    // while the transfer itself, checked at the end, gets the name unchanged.
    const RemotePath remote(ContentKind::Sample, "USR \"A&B\"");
    const LocalPath local(ContentKind::Sample, false, "USR A");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        runner.transferResult = Result(c.code);
        for (int upload = 0; upload < 2; ++upload)
        {
            try
            {
                upload ? filesystem.Upload(remote, local) : filesystem.Download(remote, local);
                ADD_FAILURE() << "no error";
            }
            catch (const FilesystemError& e)
            {
                EXPECT_EQ(e.kind, c.kind);
                const std::string message = e.what();
                // rfind with position 0 can match at the start only, so this is a prefix test; the
                // rest of the message is left open.
                EXPECT_EQ(message.rfind("Filesystem error: \"fsp/USR &\"A&&B&\"\": ", 0), 0u) << message;
            }
        }
    }
    // kIgnore does not raise, so both calls below return normally.
    runner.transferResult = Result(Result::kIgnore);
    // Drops what the failing attempts may have recorded, leaving the two transfers that follow.
    runner.transfers.clear();
    filesystem.Download(remote, local);
    filesystem.Upload(remote, local);
    // The local side is passed to the link as a full path: the samples folder, the user folder for
    // samples and the name with its added extension.
    const std::string file = (SamplesFolder() / "User/Samples/Imported/USR A.raw12b").string();
    EXPECT_EQ(runner.transfers, (std::vector<std::string>{"down fsp/USR \"A&B\" -> " + file,
                                                          "up " + file + " -> fsp/USR \"A&B\""}));
}

// -200 is encoded as 199, the bytes 0x38 0xC7. Bytes from 0x80 on appear sign-extended to 32 bits,
// so 0xC7 reads ffffffc7, while 0x38 stays short. The answer line follows the same format, with
// 0xF5 as fffffff5.
TEST_F(HardwareFilesystemTest, CommandTraceShowsBytesAsSignedHex)
{
    StorageLogCapture log;
    runner.answers = {Bytes({0x19, 0x01, 0x2C})};
    filesystem.IsSizeAvailable(-200);
    EXPECT_TRUE(log.Contains("Executing command:fs::is_size_available [38 ffffffc7 ]")) << log.All();
    runner.answers = {Bytes({0xF5})};
    filesystem.IsSizeAvailable(128);
    EXPECT_TRUE(log.Contains("[18 ffffff80 ]")) << log.All();
    EXPECT_TRUE(log.Contains("   -> [fffffff5 ]")) << log.All();
}

TEST_F(HardwareFilesystemTest, ErrorKindTexts)
{
    // The position in this table is the numeric value of the kind, so reordering the enumerators
    // breaks the test.
    const char* texts[] = {"Not found", "Not a directory", "Not a file", "Read error",
                           "Unsupported", "Timeout",         "Already exists", "Unknown"};
    for (int32_t kind = 0; kind < 8; ++kind)
        EXPECT_STREQ(FilesystemErrorKindText(static_cast<FilesystemErrorKind>(kind)), texts[kind]);
    // Without a path the message goes straight from the prefix to the kind, with no empty quotes
    // in between.
    const FilesystemError withoutPath(FilesystemErrorKind::Timeout, "late");
    EXPECT_STREQ(withoutPath.what(), "Filesystem error: Timeout: late");
    EXPECT_FALSE(withoutPath.path.has_value());
}
