/*
 * Writes values as blank-separated text tokens and reads them back under strict checks. Tokens
 * carry no name or type, so a reader must ask for the same values in the same order as they were
 * written. Both sides remember which class types they have met, since a type's preamble stands in
 * the archive once. The reader counts down the bytes left to judge announced sizes, and its errors
 * pass through Fail, which marks the stream failed and throws.
 */
#include "jucekorvanelib/Preset/TextArchive.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kSignature = "serialization::archive";
constexpr size_t kMaxNumberToken = 32;
// Raw string bytes are taken in pieces of this size, so memory follows the
// bytes actually present and never a length announced by the file.
constexpr size_t kStringChunk = 64 * 1024;

// A fixed set that does not depend on the locale. The writer separates with a plain space; the
// reader accepts any of these between tokens.
bool IsBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
} // namespace

// ------------------------------------------------------------------ writer

TextArchiveWriter::TextArchiveWriter(std::ostream& os) : mStream(os)
{
    WriteString(kSignature);
    WriteU32(kLibraryVersion);
}

TextArchiveWriter::~TextArchiveWriter()
{
    // Covers a writer that was never finished. No error is reported from here, so a caller that
    // must know whether the write succeeded calls Finish first.
    if (!mFinished && mStream.good())
        mStream.put('\n');
}

void TextArchiveWriter::Finish()
{
    if (mFinished)
        return;
    // Set before the write, so that the destructor adds no second line feed when Check throws.
    mFinished = true;
    mStream.put('\n');
    mStream.flush();
    Check();
}

void TextArchiveWriter::Check()
{
    if (!mStream.good())
        throw ArchiveError("output stream error");
}

void TextArchiveWriter::Token(const char* text, size_t length)
{
    Check();
    // The blank goes before each token except the first, so none trails at the end of the line.
    if (!mFirst)
        mStream.put(' ');
    mFirst = false;
    mStream.write(text, static_cast<std::streamsize>(length));
    Check();
}

void TextArchiveWriter::WriteBool(bool value) { Token(value ? "1" : "0", 1); }
// Written as a number, not as a character: 65 becomes "65", not "A".
void TextArchiveWriter::WriteU8(uint8_t value) { WriteU32(value); }

void TextArchiveWriter::WriteI32(int32_t value)
{
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    Token(buf, static_cast<size_t>(r.ptr - buf));
}

void TextArchiveWriter::WriteU32(uint32_t value) { WriteU64(value); }

void TextArchiveWriter::WriteU64(uint64_t value)
{
    // Room for the 20 digits of the largest value. to_chars adds no terminating zero, so the
    // length comes from r.ptr.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    Token(buf, static_cast<size_t>(r.ptr - buf));
}

void TextArchiveWriter::WriteFloat(float value)
{
    // 8 significant digits, shortest of fixed and exponent form, '.' whatever
    // the locale: to_chars with a precision follows the C "%.8g" rules.
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 8);
    Token(buf, static_cast<size_t>(r.ptr - buf));
}

// The length prefix lets the bytes hold blanks and line feeds without escaping: "a b" is written
// as "3 a b". An empty string leaves "0 " and then the next token's own blank, which the reader
// skips.
void TextArchiveWriter::WriteString(const std::string& value)
{
    WriteU64(value.size());
    mStream.put(' ');
    mStream.write(value.data(), static_cast<std::streamsize>(value.size()));
    Check();
}

void TextArchiveWriter::WritePreamble(ArchiveClass type, uint32_t version)
{
    // The version passed on the first call is the one stored; later calls for the type write
    // nothing.
    if (!mSeen.insert(type).second)
        return;
    WriteU32(0);
    WriteU32(version);
}

void TextArchiveWriter::WriteCollectionHeader(uint64_t count, uint32_t itemVersion)
{
    WriteU64(count);
    WriteU32(itemVersion);
}

// ------------------------------------------------------------------ reader

TextArchiveReader::TextArchiveReader(std::istream& is) : mStream(is)
{
    if (!mStream.good())
        Fail("input stream error");
    // The maximum stands for an unknown length and stays in place when the stream cannot tell its
    // position. Get and ReadString then leave it unchanged.
    mLeft = std::numeric_limits<uint64_t>::max();
    const std::streampos here = mStream.tellg();
    if (here != std::streampos(-1))
    {
        mStream.seekg(0, std::ios::end);
        const std::streampos end = mStream.tellg();
        mStream.seekg(here);
        if (end != std::streampos(-1) && end >= here)
            mLeft = static_cast<uint64_t>(end - here);
        // A failed seek would leave the stream in a failed state and stop the first NextToken.
        mStream.clear();
    }
    std::string signature;
    try
    {
        signature = ReadString();
    }
    catch (const ArchiveError&)
    {
        Fail("invalid signature");
    }
    if (signature != kSignature)
        Fail("invalid signature");
    mLibraryVersion = ReadU32();
    // Older library versions are accepted; ReadCollectionHeader allows for their shorter header.
    if (mLibraryVersion > TextArchiveWriter::kLibraryVersion)
        Fail("unsupported version");
}

void TextArchiveReader::Fail(const std::string& what)
{
    mStream.setstate(std::ios::failbit);
    throw ArchiveError(what);
}

int TextArchiveReader::Get()
{
    // Works on the stream buffer directly, so reaching the end sets no state flag on the stream.
    // The end shows as the eof value, which callers must test.
    const int c = mStream.rdbuf()->sbumpc();
    if (c != std::char_traits<char>::eof() && mLeft != std::numeric_limits<uint64_t>::max() && mLeft > 0)
        --mLeft;
    return c;
}

int TextArchiveReader::Peek() { return mStream.rdbuf()->sgetc(); }

std::string TextArchiveReader::NextToken()
{
    if (!mStream.good())
        Fail("input stream error");
    int c = Peek();
    while (c != std::char_traits<char>::eof() && IsBlank(c))
    {
        Get();
        c = Peek();
    }
    std::string token;
    while (c != std::char_traits<char>::eof() && !IsBlank(c))
    {
        // Stops at 32 bytes, so a long run without blanks cannot grow the token without limit.
        if (token.size() >= kMaxNumberToken)
            Fail("input stream error");
        token.push_back(static_cast<char>(Get()));
        c = Peek();
    }
    if (token.empty())
        Fail("input stream error");
    return token;
}

int64_t TextArchiveReader::ReadSigned(int64_t low, int64_t high)
{
    const std::string t = NextToken();
    const char* b = t.data();
    const char* e = b + t.size();
    // from_chars does not accept a leading plus sign, so it is skipped here.
    if (*b == '+')
        ++b;
    int64_t v = 0;
    auto r = std::from_chars(b, e, v);
    // The whole token must be used up: "12x" parses as 12 but is refused because r.ptr stops at
    // the x.
    if (r.ec != std::errc() || r.ptr != e || v < low || v > high)
        Fail("input stream error");
    return v;
}

uint64_t TextArchiveReader::ReadUnsigned(uint64_t high)
{
    const std::string t = NextToken();
    const char* b = t.data();
    const char* e = b + t.size();
    if (*b == '+')
        ++b;
    uint64_t v = 0;
    // An unsigned from_chars takes no minus sign, so "-1" is refused and does not wrap to a large
    // value.
    auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e || v > high)
        Fail("input stream error");
    return v;
}

bool TextArchiveReader::ReadBool()
{
    return ReadUnsigned(1) != 0;
}

uint8_t TextArchiveReader::ReadU8()
{
    // Stored as a small number; read as unsigned 16 bits, low byte taken.
    return static_cast<uint8_t>(ReadUnsigned(0xFFFF) & 0xFF);
}

int32_t TextArchiveReader::ReadI32()
{
    return static_cast<int32_t>(ReadSigned(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

uint32_t TextArchiveReader::ReadU32()
{
    return static_cast<uint32_t>(ReadUnsigned(std::numeric_limits<uint32_t>::max()));
}

uint64_t TextArchiveReader::ReadU64() { return ReadUnsigned(std::numeric_limits<uint64_t>::max()); }

float TextArchiveReader::ReadFloat()
{
    const std::string t = NextToken();
    const char* b = t.data();
    const char* e = b + t.size();
    if (*b == '+')
        ++b;
    float v = 0.f;
    auto r = std::from_chars(b, e, v, std::chars_format::general);
    // from_chars also understands "inf" and "nan", so they have to be refused separately.
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v))
        Fail("input stream error");
    return v;
}

std::string TextArchiveReader::ReadString()
{
    const uint64_t size = ReadU64();
    // the one separator between the length and the bytes
    if (Get() == std::char_traits<char>::eof())
    {
        // An empty string at the very end of the data may lack its separator.
        if (size == 0)
            return {};
        Fail("input stream error");
    }
    // Has no effect when the length is unknown; there the reading in pieces below keeps memory in
    // step with the data.
    if (size > mLeft)
        Fail("input stream error");
    std::string s;
    uint64_t remaining = size;
    while (remaining > 0)
    {
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(remaining, kStringChunk));
        const size_t at = s.size();
        s.resize(at + piece);
        const std::streamsize got = mStream.rdbuf()->sgetn(s.data() + at, static_cast<std::streamsize>(piece));
        if (got != static_cast<std::streamsize>(piece))
            Fail("input stream error");
        if (mLeft != std::numeric_limits<uint64_t>::max())
            mLeft -= static_cast<uint64_t>(got);
        remaining -= piece;
    }
    return s;
}

uint32_t TextArchiveReader::ReadPreamble(ArchiveClass type)
{
    // A type's first call consumes two tokens and later calls none, which mirrors WritePreamble.
    auto it = mVersions.find(type);
    if (it != mVersions.end())
        return it->second;
    const uint32_t tracking = ReadU32();
    // Objects are never tracked in these archives; a tracked object would
    // carry object ids this reader does not follow.
    if (tracking != 0)
        Fail("input stream error");
    const uint32_t version = ReadU32();
    mVersions.emplace(type, version);
    return version;
}

// Dividing the bytes left avoids the overflow that count times minItemBytes could cause: with 100
// bytes left and 4 per item, 25 items pass and 26 are refused. A minItemBytes of 0 is treated as
// 1.
uint64_t TextArchiveReader::ReadCollectionHeader(uint32_t* itemVersion, uint64_t maxItems, uint64_t minItemBytes)
{
    const uint64_t count = ReadU64();
    // Stays 0 for library versions up to 3, whose collections have no item version.
    uint32_t item = 0;
    if (mLibraryVersion > 3)
        item = ReadU32();
    if (itemVersion)
        *itemVersion = item;
    // every element takes at least minItemBytes of text
    if (count > mLeft / std::max<uint64_t>(minItemBytes, 1))
        Fail("input stream error");
    if (count > maxItems)
        Fail("a collection of " + std::to_string(count) + " elements is more than the " + std::to_string(maxItems) +
             " an archive may hold");
    return count;
}

} // namespace Korvane::JuceKorvaneLib
