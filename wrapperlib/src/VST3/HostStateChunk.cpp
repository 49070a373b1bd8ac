#include "wrapperlib/VST3/HostStateChunk.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "jucekorvanelib/Preset/TextArchive.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "platform/PathConversion.h"

namespace Korvane::WrapperLib::HostStateChunk {

using namespace Steinberg;
using JuceKorvaneLib::PresetData;

namespace {

constexpr const char* kChannel = "preset";

int64_t Tell(IBStream& stream)
{
    int64 pos = 0;
    if (stream.tell(&pos) != kResultOk)
        return -1;
    return pos;
}

void SeekTo(IBStream& stream, int64_t pos)
{
    int64 result = 0;
    stream.seek(pos, IBStream::kIBSeekSet, &result);
}

// Bytes from the position to the end; -1 when the stream cannot tell.
int64_t Remaining(IBStream& stream)
{
    const int64_t pos = Tell(stream);
    if (pos < 0)
        return -1;
    int64 end = 0;
    if (stream.seek(0, IBStream::kIBSeekEnd, &end) != kResultOk)
    {
        SeekTo(stream, pos);
        return -1;
    }
    SeekTo(stream, pos);
    return end >= pos ? end - pos : -1;
}

uint32_t BigEndian32(const std::string& bytes, size_t at)
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

bool HasTag(const std::string& bytes, size_t at, const char* tag)
{
    return bytes.size() >= at + 4 && bytes.compare(at, 4, tag) == 0;
}

} // namespace

void LogConditionFailed(const char* file, int line, const std::string& detail)
{
    CLog::Log("state", kLogError, "Condition failed  => false\nin file : ", CLog::ShortName(file, "/\\"), ":", line,
              "\n", detail);
}

std::string Write(PresetData& preset)
{
    std::ostringstream os;
    JuceKorvaneLib::WritePresetArchive(os, preset);
    return os.str();
}

void Read(const std::string& text, PresetData& preset)
{
    std::istringstream is(text);
    JuceKorvaneLib::ReadPresetArchive(preset, is);
    // The writer closes the archive with its line feed: a text that stops
    // before it has lost its end.
    if (is.rdbuf()->sgetc() != '\n')
        throw JuceKorvaneLib::ArchiveError("the archive ends before its line feed");
}

std::optional<std::string> ReadRest(IBStream& stream)
{
    const int64_t left = Remaining(stream);
    if (left < 0 || left > kMaxChunkBytes)
        return std::nullopt;
    std::string text(static_cast<size_t>(left), '\0');
    int32 read = 0;
    if (left > 0)
    {
        stream.read(text.data(), static_cast<int32>(left), &read);
        if (read < left)
        {
            CLog::Log(kChannel, kLogError, "error while reading in IBstream");
            text.resize(static_cast<size_t>(std::max<int32>(read, 0)));
        }
    }
    return text;
}

bool WritePresetToStream(IBStream& stream, PresetData& preset)
{
    const std::string text = Write(preset);
    int32 written = 0;
    stream.write(const_cast<char*>(text.data()), static_cast<int32>(text.size()), &written);
    if (written < static_cast<int32>(text.size()))
    {
        CLog::Log(kChannel, kLogError, "error while writing in IBstream");
        return false;
    }
    return true;
}

void ReadPresetFromStream(PresetData& preset, IBStream& stream)
{
    const std::optional<std::string> text = ReadRest(stream);
    if (!text)
        throw std::length_error("the state stream is too long or cannot be read");
    Read(*text, preset);
}

bool StreamStartsWithArchiveHeader(IBStream& stream)
{
    const int64_t pos = Tell(stream);
    const int64_t left = Remaining(stream);
    if (pos < 0 || left <= static_cast<int64_t>(kArchiveHeaderLength))
        return false;
    char head[kArchiveHeaderLength];
    int32 read = 0;
    stream.read(head, static_cast<int32>(kArchiveHeaderLength), &read);
    SeekTo(stream, pos);
    return read == static_cast<int32>(kArchiveHeaderLength) && std::memcmp(head, kArchiveHeader, kArchiveHeaderLength) == 0;
}

void SeekToArchiveHeader(IBStream& stream)
{
    const int64_t pos = Tell(stream);
    const std::optional<std::string> text = ReadRest(stream);
    std::vector<size_t> found;
    if (text)
        for (size_t at = text->find(kArchiveHeader); at != std::string::npos; at = text->find(kArchiveHeader, at + 1))
            found.push_back(at);
    if (found.empty())
    {
        CLog::Log(kChannel, kLogError, "No VST3 State found in IBstream");
        SeekTo(stream, pos);
        return;
    }
    // The wrapper's bytes come first and the chunk runs to the end, so the
    // header is the first occurrence from which a whole chunk reads: a later
    // one may sit inside the chunk's own text fields (a comment quoting the
    // header). When none reads, the second occurrence, as wrappers that
    // carry a header of their own put the chunk there.
    size_t chosen = found.size() > 1 ? found[1] : found[0];
    for (const size_t at : found)
    {
        try
        {
            PresetData probe;
            Read(text->substr(at), probe);
            chosen = at;
            break;
        }
        catch (const std::exception&)
        {
        }
    }
    SeekTo(stream, pos + static_cast<int64_t>(chosen));
}

std::optional<std::string> ReadVst2Chunk(const std::string& bytes)
{
    // Optional wrapper header: "VstW", header size (8), version, bypass.
    size_t at = 0;
    if (HasTag(bytes, 0, "VstW"))
    {
        if (bytes.size() < 8)
            return std::nullopt;
        const uint32_t headerSize = BigEndian32(bytes, 4);
        if (headerSize > bytes.size() - 8)
            return std::nullopt;
        at = 8 + headerSize;
    }
    // Bank or program: "CcnK", byte size, kind, version, id, id version, count.
    if (!HasTag(bytes, at, "CcnK") || bytes.size() < at + 28)
        return std::nullopt;
    const size_t kindAt = at + 8;
    size_t chunkSizeAt = 0;
    if (HasTag(bytes, kindAt, "FBCh"))
        chunkSizeAt = at + 28 + 128; // bank: 128 reserved bytes before the chunk size
    else if (HasTag(bytes, kindAt, "FPCh"))
        chunkSizeAt = at + 28 + 28;  // program: its 28-byte name before the chunk size
    else if (HasTag(bytes, kindAt, "FxBk") || HasTag(bytes, kindAt, "FxCk"))
        return std::string(); // parameter lists only: no opaque chunk
    else
        return std::nullopt;
    if (bytes.size() < chunkSizeAt + 4)
        return std::nullopt;
    const uint32_t chunkSize = BigEndian32(bytes, chunkSizeAt);
    const size_t chunkAt = chunkSizeAt + 4;
    if (chunkSize > bytes.size() - chunkAt)
        return std::nullopt;
    return bytes.substr(chunkAt, chunkSize);
}

tresult ReadState(IBStream* stream, PresetData& target)
{
    if (stream == nullptr)
    {
        CLog::LogWithLocation(__FILE__, __LINE__, "readState", "state", kLogNotice, "Empty component state");
        return kInvalidArgument;
    }
    try
    {
        const int64_t start = Tell(*stream);
        char probe = 0;
        int32 read = 0;
        if (start < 0 || stream->read(&probe, 1, &read) != kResultOk || read != 1)
        {
            CLog::LogWithLocation(__FILE__, __LINE__, "readState", "state", kLogNotice, "Size null");
            return kInvalidArgument;
        }
        SeekTo(*stream, start);
        const std::optional<std::string> rest = ReadRest(*stream);
        if (!rest)
        {
            LogConditionFailed(__FILE__, __LINE__,
                               "(state longer than " + std::to_string(kMaxChunkBytes) + " bytes or unreadable)");
            return kResultFalse;
        }
        SeekTo(*stream, start);
        // Everything is read into a fresh record: the target changes only
        // when a whole chunk was read.
        PresetData read1;
        if (const std::optional<std::string> vst2 = ReadVst2Chunk(*rest))
        {
            if (vst2->empty())
                return kResultFalse;
            Read(*vst2, read1);
        }
        else
        {
            try
            {
                Read(*rest, read1);
            }
            catch (const std::exception& first)
            {
                if (rest->compare(0, kArchiveHeaderLength, kArchiveHeader) == 0)
                {
                    // A chunk of ours that does not parse is damaged: refused.
                    LogConditionFailed(__FILE__, __LINE__, std::string("(damaged state: ") + first.what() + ")");
                    return kResultFalse;
                }
                SeekTo(*stream, start);
                SeekToArchiveHeader(*stream);
                read1 = PresetData();
                ReadPresetFromStream(read1, *stream);
            }
        }
        target = std::move(read1);
        return kResultOk;
    }
    catch (const std::exception& e)
    {
        LogConditionFailed(__FILE__, __LINE__, e.what());
        return kResultFalse;
    }
    catch (...)
    {
        LogConditionFailed(__FILE__, __LINE__, "");
        return kResultFalse;
    }
}

namespace {

// The dump file in the resources folder, opened only while "state" logs at
// debug level; closed when there is no resources folder.
std::ofstream OpenDumpFile(const std::string& name)
{
    std::ofstream file;
    if (!CLog::GetInstance().IsEnabled("state", kLogDebug))
        return file;
    const std::string folder = Platform::ToNativePath(Resources::GetInstance().GetResourcesFolder());
    // The names are this module's own; a folder is needed, never the file
    // system's root.
    if (folder.empty() || name.empty() || name.find_first_of("/\\") != std::string::npos)
        return file;
    file.open(std::filesystem::path(folder) / name, std::ios::binary | std::ios::trunc);
    return file;
}

} // namespace

void DumpStreamToFile(IBStream& stream, const std::string& name)
{
    std::ofstream file = OpenDumpFile(name);
    if (!file.is_open())
        return;
    const int64_t start = Tell(stream);
    int64 end = 0;
    if (start < 0 || stream.seek(0, IBStream::kIBSeekEnd, &end) != kResultOk)
        end = 0;
    SeekTo(stream, std::max<int64_t>(start, 0));
    if (end == 0)
    {
        CLog::Log("state", kLogError, "Error when writing file to stream");
        return;
    }
    // Read with the same cap as the state itself.
    if (const std::optional<std::string> rest = ReadRest(stream))
        file.write(rest->data(), static_cast<std::streamsize>(rest->size()));
    SeekTo(stream, start);
}

void DumpPresetDataToFile(const JuceKorvaneLib::PresetData& preset, const std::string& name)
{
    std::ofstream file = OpenDumpFile(name);
    if (!file.is_open())
        return;
    JuceKorvaneLib::PresetData copy = preset;
    const std::string text = Write(copy);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace Korvane::WrapperLib::HostStateChunk
