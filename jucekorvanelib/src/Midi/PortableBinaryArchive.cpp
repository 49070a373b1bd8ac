#include "jucekorvanelib/Midi/PortableBinaryArchive.h"

#include <cstring>

namespace Korvane::JuceKorvaneLib {

namespace {
// Boost's archive exception texts for the faults a reader can meet.
constexpr const char* kStreamError = "input stream error";
constexpr const char* kInvalidSignature = "invalid signature";
constexpr const char* kIntegerSize = "integer cannot be represented";
constexpr const char* kUnsupportedClassVersion = "unsupported class version";
constexpr const char* kUnsupportedVersion = "unsupported version";
} // namespace

PortableBinaryOArchive::PortableBinaryOArchive(std::string& out, unsigned flags) : mOut(out)
{
    if ((flags & PortableArchive::kNoHeader) == 0)
    {
        SaveString(PortableArchive::kSignature);
        SaveInteger(PortableArchive::kLibraryVersion);
    }
    // The endian flags are never set: the magnitude bytes stay least significant first.
    SaveByte(0);
}

void PortableBinaryOArchive::SaveInteger(int64_t value)
{
    if (value == 0)
    {
        SaveByte(0);
        return;
    }
    const bool negative = value < 0;
    // The magnitude in unsigned arithmetic, so that the lowest int64 has one too.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    uint8_t bytes[8] = {};
    int size = 0;
    while (magnitude != 0)
    {
        bytes[size++] = static_cast<uint8_t>(magnitude & 0xFF);
        magnitude >>= 8;
    }
    SaveByte(static_cast<uint8_t>(static_cast<int8_t>(negative ? -size : size)));
    SaveBytes(bytes, static_cast<std::size_t>(size));
}

void PortableBinaryOArchive::SaveByte(uint8_t value)
{
    mOut.push_back(static_cast<char>(value));
}

void PortableBinaryOArchive::SaveBytes(const void* bytes, std::size_t count)
{
    mOut.append(static_cast<const char*>(bytes), count);
}

void PortableBinaryOArchive::SaveString(std::string_view text)
{
    SaveInteger(static_cast<int64_t>(text.size()));
    SaveBytes(text.data(), text.size());
}

void PortableBinaryOArchive::BeginClass(std::string_view classKey, uint32_t version)
{
    if (mClasses.find(classKey) != mClasses.end())
        return;
    mClasses.emplace(classKey);
    SaveInteger(0); // not tracked
    SaveInteger(version);
}

PortableBinaryIArchive::PortableBinaryIArchive(std::string_view in, unsigned flags) : mIn(in)
{
    if ((flags & PortableArchive::kNoHeader) == 0)
    {
        if (LoadString() != PortableArchive::kSignature)
            throw PortableArchiveError(kInvalidSignature);
        const int64_t version = LoadInteger(2);
        if (version < 0)
            throw PortableArchiveError(kIntegerSize);
        if (version > PortableArchive::kLibraryVersion && version != PortableArchive::kEarlierLibraryVersion)
            throw PortableArchiveError(kUnsupportedVersion);
        mLibraryVersion = static_cast<uint16_t>(version);
    }
    LoadByte(); // flags: the endian flags only, never set by a writer of this form
}

int64_t PortableBinaryIArchive::LoadInteger(int maxBytes)
{
    const int8_t sizeByte = static_cast<int8_t>(LoadByte());
    if (sizeByte == 0)
        return 0;
    const bool negative = sizeByte < 0;
    const int size = negative ? -static_cast<int>(sizeByte) : static_cast<int>(sizeByte);
    if (size > maxBytes || size > 8)
        throw PortableArchiveError(kIntegerSize);
    uint8_t bytes[8] = {};
    LoadBytes(bytes, static_cast<std::size_t>(size));
    uint64_t magnitude = 0;
    for (int i = size - 1; i >= 0; --i)
        magnitude = (magnitude << 8) | bytes[i];
    return static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
}

uint8_t PortableBinaryIArchive::LoadByte()
{
    uint8_t value = 0;
    LoadBytes(&value, 1);
    return value;
}

void PortableBinaryIArchive::LoadBytes(void* bytes, std::size_t count)
{
    if (count > Remaining())
        throw PortableArchiveError(kStreamError);
    std::memcpy(bytes, mIn.data() + mPos, count);
    mPos += count;
}

std::string PortableBinaryIArchive::LoadString()
{
    const int64_t length = LoadInteger(8);
    if (length < 0 || static_cast<uint64_t>(length) > PortableArchive::kMaxStringBytes ||
        static_cast<uint64_t>(length) > Remaining())
        throw PortableArchiveError(kStreamError);
    std::string text(static_cast<std::size_t>(length), '\0');
    LoadBytes(text.data(), text.size());
    return text;
}

uint32_t PortableBinaryIArchive::BeginClass(std::string_view classKey, uint32_t currentVersion)
{
    if (mClasses.find(classKey) != mClasses.end())
        return currentVersion;
    mClasses.emplace(classKey);
    const int64_t tracking = LoadInteger(1);
    const int64_t version = LoadInteger(4);
    // A tracked object would carry an object id this form does not hold.
    if (tracking != 0 || version < 0 || static_cast<uint64_t>(version) > currentVersion)
        throw PortableArchiveError(kUnsupportedClassVersion);
    return static_cast<uint32_t>(version);
}

} // namespace Korvane::JuceKorvaneLib
