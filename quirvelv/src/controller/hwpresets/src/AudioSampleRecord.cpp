#include "hwpresets/AudioSampleRecord.h"

#include <cstdint>
#include <cstring>

#include "KorvaneProcessor/Description/ParamDataInit.h"
#include "basictools/Log.h"

namespace Korvane::Quirvel {

namespace {
constexpr std::size_t kFixedPart = 12; // index, remaining count, path length
constexpr std::size_t kMaxPath = 255;
} // namespace

std::string SerializeAudioSample(const AudioSampleRecord& record)
{
    return WrapperLib::SerializeAudioSampleReference(record.path, 0);
}

AudioSampleRecord DeserializeAudioSample(const std::string& text)
{
    AudioSampleRecord record;
    if (text.empty())
        return record;
    uint32_t length = 0;
    if (text.size() >= kFixedPart)
        std::memcpy(&length, text.data() + 8, sizeof(length));
    if (text.size() < kFixedPart || length > kMaxPath || text.size() != kFixedPart + length)
    {
        KLOG("parameters", kLogError, "Cannot read audio sample record of ", text.size(), " bytes");
        return record;
    }
    record.path.assign(text.data() + kFixedPart, length);
    return record;
}

std::string PathStem(const std::string& utf8Path)
{
    const std::size_t slash = utf8Path.find_last_of("/\\");
    const std::string fileName = slash == std::string::npos ? utf8Path : utf8Path.substr(slash + 1);
    const std::size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

} // namespace Korvane::Quirvel
