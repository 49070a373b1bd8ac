#pragma once
// The portable binary archive: a byte stream that Boost.Serialization's
// portable binary archives read and write, built here byte for byte (Boost
// ships no compiled portable archive).
//
// Layout:
// - header (unless kNoHeader): the signature as a string, the library
//   version as an integer, then one flags byte (the endian flags >> 8);
// - integers: one signed size byte (number of significant bytes, 0 for the
//   value 0, negative for a negative value) and that many bytes of the
//   magnitude, least significant first;
// - strings: the length as an integer, then the bytes;
// - single bytes and byte blocks: as they are;
// - a class with default serialization traits is preceded, the first time it
//   appears in an archive, by its preamble: the tracking flag and the class
//   version, both as integers (binary archives leave out the optional class id).
//
// Reading errors throw PortableArchiveError with the text Boost's archive
// exception gives for the same fault.
#include <cstddef>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Korvane::JuceKorvaneLib {

class PortableArchiveError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace PortableArchive {
inline constexpr const char* kSignature = "serialization::archive";
// The library version written in headers; a reader refuses a newer one.
inline constexpr uint16_t kLibraryVersion = 10;
// The version this product's earlier builds wrote: still read, so that the
// samples named in presets and projects saved by them are kept.
inline constexpr uint16_t kEarlierLibraryVersion = 18;
// Constructor flag: no header.
inline constexpr unsigned kNoHeader = 1;
// Longest string a reader accepts (a guard against lengths read from damaged data).
inline constexpr std::size_t kMaxStringBytes = 1u << 20;
} // namespace PortableArchive

class PortableBinaryOArchive
{
public:
    // Appends to `out`; writes the header unless flags hold kNoHeader.
    explicit PortableBinaryOArchive(std::string& out, unsigned flags = 0);

    void SaveInteger(int64_t value);
    void SaveByte(uint8_t value);
    void SaveBytes(const void* bytes, std::size_t count);
    void SaveString(std::string_view text);
    // The class preamble, written the first time a class key appears.
    void BeginClass(std::string_view classKey, uint32_t version);

private:
    std::string& mOut;
    std::set<std::string, std::less<>> mClasses;
};

class PortableBinaryIArchive
{
public:
    // Reads from `in` (which must outlive the archive); checks the header
    // unless flags hold kNoHeader.
    explicit PortableBinaryIArchive(std::string_view in, unsigned flags = 0);

    // An integer whose magnitude has at most maxBytes bytes.
    int64_t LoadInteger(int maxBytes);
    uint8_t LoadByte();
    void LoadBytes(void* bytes, std::size_t count);
    std::string LoadString();
    // Reads the class preamble the first time a class key appears; gives the
    // stored class version (refused above currentVersion).
    uint32_t BeginClass(std::string_view classKey, uint32_t currentVersion);

    uint16_t GetLibraryVersion() const noexcept { return mLibraryVersion; }
    std::size_t Remaining() const noexcept { return mIn.size() - mPos; }

private:
    std::string_view mIn;
    std::size_t mPos = 0;
    uint16_t mLibraryVersion = PortableArchive::kLibraryVersion;
    std::set<std::string, std::less<>> mClasses;
};

} // namespace Korvane::JuceKorvaneLib
