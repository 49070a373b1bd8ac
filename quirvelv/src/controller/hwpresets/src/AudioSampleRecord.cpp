#include "hwpresets/AudioSampleRecord.h"

#include "wrapperlib/KorvaneProcessor/Description/ParamDataInit.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"

namespace Korvane::Quirvel {

std::string SerializeAudioSample(const AudioSampleRecord& record)
{
    return WrapperLib::SerializeAudioSampleReference(record.path, 0);
}

AudioSampleRecord DeserializeAudioSample(const std::string& text)
{
    // An unreadable text is logged by the archive reader and gives the
    // default record (empty path).
    return AudioSampleRecord{JuceKorvaneLib::ISamplesManager::DeserializeAudioSample(text).GetPath()};
}

std::string PathStem(const std::string& utf8Path)
{
    const std::size_t slash = utf8Path.find_last_of("/\\");
    const std::string fileName = slash == std::string::npos ? utf8Path : utf8Path.substr(slash + 1);
    const std::size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

} // namespace Korvane::Quirvel
