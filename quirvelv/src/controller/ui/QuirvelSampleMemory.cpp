#include "ui/QuirvelSampleMemory.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "QV_SampleManager/Packed12Bit.h"
#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"

namespace Korvane::Quirvel {

using JuceKorvaneLib::MultiSampleMemory;
using JuceKorvaneLib::SampleSlotData;
using JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator;
using JuceKorvaneLib::DeclarativeUI::SmartComponent;

namespace fs = std::filesystem;

bool QuirvelSampleMemory::LoadSampleFile(const std::string& path, SampleSlotData& record, std::string& error,
                                         uint64_t slot)
{
    if (IsPacked12BitFile(path))
        return ReadPacked12BitFile(path, GetMaxDurationMs(), record, error);
    return MultiSampleMemory::LoadSampleFile(path, record, error, slot);
}

bool QuirvelSampleMemory::IsPacked12BitFile(const std::string& path)
{
    std::string extension = fs::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".raw12b";
}

bool QuirvelSampleMemory::ReadPacked12BitFile(const std::string& path, uint64_t maxDurationMs, SampleSlotData& record,
                                              std::string& error)
{
    try {
        // File names are UTF-8 on this system, so the text is the native form.
        const fs::path file(path);
        std::error_code ec;
        const bool regular = !path.empty() && fs::is_regular_file(file, ec);
        const uint64_t size = regular ? static_cast<uint64_t>(fs::file_size(file, ec)) : 0;
        // Less than one group of three bytes holds no sample.
        if (!regular || ec || size < 3) {
            error = InvalidFileText(path);
            return false;
        }
        // At most the maximum duration is read: the whole groups that hold
        // its frames.
        const uint64_t maxFrames =
            FramesInDuration(maxDurationMs, static_cast<uint64_t>(kPackedSampleRate));
        const uint64_t maxGroups = maxFrames / 2 + maxFrames % 2;
        const uint64_t wanted = maxGroups >= size / 3 + 1 ? size : maxGroups * 3;
        std::vector<uint8_t> bytes(static_cast<std::size_t>(wanted), 0);
        std::ifstream in(file, std::ios::in | std::ios::binary);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        const uint64_t got = in.gcount() > 0 ? static_cast<uint64_t>(in.gcount()) : 0;
        if (got < 3) {
            error = InvalidFileText(path);
            return false;
        }
        const std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(SampleCountFor12BitFile(got), maxFrames));
        std::vector<int16_t> samples(count, 0);
        Decode12BitSamples(bytes.data(), static_cast<std::size_t>(got), samples.data(), samples.size());

        const float lengthMs = 999.99994f / kPackedSampleRate * static_cast<float>(count);
        if (lengthMs < static_cast<float>(kMinDurationMs)) {
            error = TooShortText(path);
            return false;
        }
        SampleSlotData loaded;
        loaded.channels = 1;
        loaded.sampleRate = kPackedSampleRate;
        loaded.frames = count;
        loaded.left.resize(count);
        std::transform(samples.begin(), samples.end(), loaded.left.begin(),
                       [](int16_t s) { return static_cast<float>(s) / 32768.0f; });
        record = std::move(loaded);
        return true;
    } catch (const std::exception& e) {
        error = "The following error occured when trying to load the sample " + path + ": " + e.what();
    } catch (...) {
        error = "An unknown error occured when trying to load the sample " + path +
                ". It is possible that you are trying to load a file too heavy for your system.";
    }
    return false;
}

std::unique_ptr<MultiSampleMemory> QuirvelSampleMemory::Create(const XmlNode* node,
                                                               JuceKorvaneLib::DeclarativeUI::SShared& shared)
{
    return MultiSampleMemory::Create(
        node, shared,
        [](const std::string& name, IParameterControllerGenerator* generator, const std::vector<int>& paramIds,
           const std::vector<int>& samplePathIds, int64_t memoryIndex, uint64_t maxDurationMs, SmartComponent* root) {
            return std::make_unique<QuirvelSampleMemory>(name, generator, paramIds, samplePathIds, memoryIndex,
                                                         maxDurationMs, root);
        });
}

void RegisterQuirvelSampleMemory(JuceKorvaneLib::DeclarativeUI::ElementRegistry& registry)
{
    JuceKorvaneLib::DeclarativeUI::ElementRegistry::SampleMemoryFactory before = registry.GetSampleMemoryFactory();
    registry.SetSampleMemoryFactory(
        [before](JuceKorvaneLib::DeclarativeUI::UIBuilder& builder, const XmlNode* node,
                 const std::string& name) -> std::shared_ptr<MultiSampleMemory> {
            if (name != "multi_sample_memory")
                return before ? before(builder, node, name) : nullptr;
            std::shared_ptr<MultiSampleMemory> memory = QuirvelSampleMemory::Create(node, builder.GetShared());
            // The paths the parameters hold when the editor is built (a
            // preset loaded before) are read now, before the views that draw
            // them exist.
            memory->RefreshAllControllers();
            return memory;
        });
}

}  // namespace Korvane::Quirvel
