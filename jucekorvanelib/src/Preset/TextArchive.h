#pragma once
// Token writer and reader of the text archives that hold presets, companions
// and file lists: one line of blank-separated tokens opened by the header
// "22 serialization::archive 10". Class types carry a preamble (tracking level
// and class version) the first time they appear in an archive.
//
// The reader is meant for files from anywhere: every count and string length
// is checked against the bytes left in the stream before anything is
// allocated, and any malformed token ends the read with an ArchiveError.
#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>

namespace Korvane::JuceKorvaneLib {

// Failure of the archive layer itself (stream, signature, version, token).
class ArchiveError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Identifies one class type of the archive for its preamble.
enum class ArchiveClass
{
    PresetData,
    PresetDataId,
    PresetDataFactoryModified,
    FileToImport,
    VectorOfString,
    VectorOfPresetDataId,
    VectorOfVectorOfPresetDataId,
    VectorOfFileToImport,
    MapStringFloat,
    MapStringString,
    PairStringFloat,
    PairStringString,
};

class TextArchiveWriter
{
public:
    static constexpr uint32_t kLibraryVersion = 10;

    // Writes the header at once.
    explicit TextArchiveWriter(std::ostream& os);
    // Ends the line (the archive's single line feed).
    ~TextArchiveWriter();
    TextArchiveWriter(const TextArchiveWriter&) = delete;
    TextArchiveWriter& operator=(const TextArchiveWriter&) = delete;

    void WriteBool(bool value);
    void WriteU8(uint8_t value);
    void WriteI32(int32_t value);
    void WriteU32(uint32_t value);
    void WriteU64(uint64_t value);
    void WriteFloat(float value);
    void WriteString(const std::string& value);
    // Tracking level 0 and the class version, the first time only.
    void WritePreamble(ArchiveClass type, uint32_t version);
    // Count and item version of a collection.
    void WriteCollectionHeader(uint64_t count, uint32_t itemVersion);

    // Writes the line feed now; throws when the stream has failed.
    void Finish();

private:
    void Token(const char* text, size_t length);
    void Check();

    std::ostream& mStream;
    bool mFirst = true;
    bool mFinished = false;
    std::set<ArchiveClass> mSeen;
};

class TextArchiveReader
{
public:
    // Reads and verifies the header.
    explicit TextArchiveReader(std::istream& is);
    TextArchiveReader(const TextArchiveReader&) = delete;
    TextArchiveReader& operator=(const TextArchiveReader&) = delete;

    uint32_t LibraryVersion() const { return mLibraryVersion; }

    bool ReadBool();
    uint8_t ReadU8();
    int32_t ReadI32();
    uint32_t ReadU32();
    uint64_t ReadU64();
    float ReadFloat();
    std::string ReadString();
    // Class version of the type: read from the preamble the first time,
    // remembered afterwards.
    uint32_t ReadPreamble(ArchiveClass type);
    // Element count and, for library versions above 3, the item version. The
    // count is refused above maxItems and above what the bytes left can hold
    // at minItemBytes per element, before anything is allocated for it.
    uint64_t ReadCollectionHeader(uint32_t* itemVersion = nullptr, uint64_t maxItems = kMaxCollectionItems,
                                  uint64_t minItemBytes = 1);

    // Elements any one collection may hold unless its reader says less.
    static constexpr uint64_t kMaxCollectionItems = uint64_t(1) << 18;

    // Bytes not yet consumed.
    uint64_t BytesLeft() const { return mLeft; }

private:
    // Next blank-separated token (leading white space skipped), at most 24 bytes.
    std::string NextToken();
    int64_t ReadSigned(int64_t low, int64_t high);
    uint64_t ReadUnsigned(uint64_t high);
    [[noreturn]] void Fail(const std::string& what);
    int Get();
    int Peek();

    std::istream& mStream;
    uint64_t mLeft = 0;
    uint32_t mLibraryVersion = 0;
    std::map<ArchiveClass, uint32_t> mVersions;
};

} // namespace Korvane::JuceKorvaneLib
