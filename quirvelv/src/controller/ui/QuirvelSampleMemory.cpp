/*
 * Reads the unit's two headerless file formats into mono float sample slots and leaves other files
 * to the base class. The extension picks the reader; a reader checks the size, reads the raw
 * bytes, decodes them to integers and scales those to floats. It fills a local slot and moves it
 * into the caller's record as its last step, so a failure leaves the record as it was. The
 * registration wraps the sample memory factory set before it and answers a single element name
 * itself.
 */
#include "ui/QuirvelSampleMemory.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "QV_SampleManager/Packed12Bit.h"
#include "QV_SampleManager/Packed24Bit.h"
#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"

namespace Korvane::Quirvel {

using JuceKorvaneLib::MultiSampleMemory;
using JuceKorvaneLib::SampleSlotData;
using JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator;
using JuceKorvaneLib::DeclarativeUI::SmartComponent;

namespace fs = std::filesystem;

// The extension alone decides, since neither packed format has a header to recognise it by. The
// slot number matters to the base loader only.
bool QuirvelSampleMemory::LoadSampleFile(const std::string& path, SampleSlotData& record, std::string& error,
                                         uint64_t slot)
{
    if (IsPacked12BitFile(path))
        return ReadPacked12BitFile(path, GetMaxDurationMs(), record, error);
    if (IsPacked24BitWavetable(path))
        return ReadPacked24BitWavetable(path, record, error);
    return MultiSampleMemory::LoadSampleFile(path, record, error, slot);
}

namespace {

std::string LowerExtension(const std::string& path)
{
    // The extension keeps its dot and starts at the last one: "Kick.RAW12B" gives ".raw12b", which
    // can't be mistaken for ".raw", so the order of the two tests is free.
    std::string extension = fs::path(path).extension().string();
    // The lambda takes an unsigned char because tolower is undefined for the negative values a
    // plain char can have in UTF-8 names.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// The most frames a wavetable file of the unit holds, and the samples of a
// frame in the editor's wavetable views.
constexpr std::size_t kMaxWavetableFrames = 189;
// Must stay a whole multiple of the packed frame size: the stretch factor is their integer
// quotient, and a remainder would push the source index past the frame.
constexpr std::size_t kViewFrameSize = 2048;

// The size of a regular file, 0 for anything else (missing, a folder,
// unreadable). File names are UTF-8 on this system, so the text is the
// native form.
uint64_t RegularFileSize(const std::string& path)
{
    if (path.empty())
        return 0;
    // The error_code overloads report a failure here instead of throwing; the resulting 0 falls
    // below both readers' minimum size.
    std::error_code ec;
    const fs::path file(path);
    if (!fs::is_regular_file(file, ec) || ec)
        return 0;
    const auto size = fs::file_size(file, ec);
    return ec ? 0 : static_cast<uint64_t>(size);
}

}  // namespace

bool QuirvelSampleMemory::IsPacked12BitFile(const std::string& path)
{
    return LowerExtension(path) == ".raw12b";
}

bool QuirvelSampleMemory::IsPacked24BitWavetable(const std::string& path)
{
    return LowerExtension(path) == ".raw";
}

bool QuirvelSampleMemory::ReadPacked24BitWavetable(const std::string& path, SampleSlotData& record,
                                                   std::string& error)
{
    try {
        const fs::path file(path);
        const uint64_t size = RegularFileSize(path);
        // 512 samples of 3 bytes make 1536 bytes a frame. A file of 4000 bytes yields 2 frames,
        // and its last 928 bytes are ignored.
        const std::size_t frameBytes = kPackedWavetableFrameSize * 3;
        if (size < frameBytes) {
            error = InvalidFileText(path);
            return false;
        }
        // Whole frames only, and no more than the unit holds.
        const std::size_t frames = std::min<std::size_t>(static_cast<std::size_t>(size / frameBytes), kMaxWavetableFrames);
        std::vector<uint8_t> bytes(frames * frameBytes, 0);
        std::ifstream in(file, std::ios::in | std::ios::binary);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Also catches a file that could not be opened, as the count is then 0. Unlike the 12-bit
        // reader, this one accepts no short read.
        if (in.gcount() != static_cast<std::streamsize>(bytes.size())) {
            error = InvalidFileText(path);
            return false;
        }
        std::vector<int32_t> samples(frames * kPackedWavetableFrameSize, 0);
        Decode24BitWavetable(bytes.data(), bytes.size(), samples.data());

        // Each single-cycle frame drawn out four times, read around its end
        // back to its start.
        SampleSlotData loaded;
        loaded.channels = 1;
        loaded.sampleRate = 48000.0f;
        loaded.frames = frames * kViewFrameSize;
        loaded.left.resize(loaded.frames);
        // Dividing by 2^31 maps the whole int32_t range to -1 to 1, so 1073741824 becomes 0.5.
        constexpr float kScale = 1.0f / 2147483648.0f;
        constexpr std::size_t kStretch = kViewFrameSize / kPackedWavetableFrameSize;
        for (std::size_t f = 0; f < frames; ++f) {
            const int32_t* src = samples.data() + f * kPackedWavetableFrameSize;
            float* dst = loaded.left.data() + f * kViewFrameSize;
            // Linear interpolation in quarter steps. For k = 5, i is 1 and t is 0.25, a quarter of
            // the way from sample 1 to sample 2. For k = 2046, i is 511 and t is 0.5, halfway from
            // the last sample to sample 0 of the same frame; without the modulo it would run into
            // the next frame, or past the buffer in the last one.
            for (std::size_t k = 0; k < kViewFrameSize; ++k) {
                const std::size_t i = k / kStretch;
                const float t = static_cast<float>(k % kStretch) / static_cast<float>(kStretch);
                const float a = static_cast<float>(src[i]) * kScale;
                const float b = static_cast<float>(src[(i + 1) % kPackedWavetableFrameSize]) * kScale;
                dst[k] = a + (b - a) * t;
            }
        }
        record = std::move(loaded);
        return true;
    } catch (const std::exception& e) {
        error = "The following error occured when trying to load the sample " + path + ": " + e.what();
    }
    return false;
}

bool QuirvelSampleMemory::ReadPacked12BitFile(const std::string& path, uint64_t maxDurationMs, SampleSlotData& record,
                                              std::string& error)
{
    try {
        const fs::path file(path);
        const uint64_t size = RegularFileSize(path);
        // Less than one group of three bytes holds no sample.
        if (size < 3) {
            error = InvalidFileText(path);
            return false;
        }
        // At most the maximum duration is read: the whole groups that hold
        // its frames.
        const uint64_t maxFrames =
            FramesInDuration(maxDurationMs, static_cast<uint64_t>(kPackedSampleRate));
        // Rounded up, as a group holds two frames: 5 frames need 3 groups.
        const uint64_t maxGroups = maxFrames / 2 + maxFrames % 2;
        // Comparing group counts first means the product is formed only when it can't exceed the
        // file size, so a huge maximum duration can't overflow it. With 10 bytes, 4 groups allowed
        // reads all 10 and 3 allowed reads 9.
        const uint64_t wanted = maxGroups >= size / 3 + 1 ? size : maxGroups * 3;
        std::vector<uint8_t> bytes(static_cast<std::size_t>(wanted), 0);
        std::ifstream in(file, std::ios::in | std::ios::binary);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A short read is accepted as long as one group arrived; from here on the bytes received
        // count, not those asked for. A failed open or a maximum of no frames gives 0 and ends as
        // an invalid file.
        const uint64_t got = in.gcount() > 0 ? static_cast<uint64_t>(in.gcount()) : 0;
        if (got < 3) {
            error = InvalidFileText(path);
            return false;
        }
        // The cap drops the extra sample of a rounded-up group: 9 bytes hold 6 samples, but a
        // maximum of 5 frames keeps 5.
        const std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(SampleCountFor12BitFile(got), maxFrames));
        std::vector<int16_t> samples(count, 0);
        Decode12BitSamples(bytes.data(), static_cast<std::size_t>(got), samples.data(), samples.size());

        // Measured after the cut to the maximum duration; 320 samples come to about 10 ms.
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
        // Full scale is 2^15 here: -32768 becomes -1 and 16384 becomes 0.5.
        std::transform(samples.begin(), samples.end(), loaded.left.begin(),
                       [](int16_t s) { return static_cast<float>(s) / 32768.0f; });
        record = std::move(loaded);
        return true;
    } catch (const std::exception& e) {
        error = "The following error occured when trying to load the sample " + path + ": " + e.what();
    } catch (...) {
        // Reached by exceptions not derived from std::exception, so that none of them leaves the
        // reader.
        error = "An unknown error occured when trying to load the sample " + path +
                ". It is possible that you are trying to load a file too heavy for your system.";
    }
    return false;
}

std::unique_ptr<MultiSampleMemory> QuirvelSampleMemory::Create(const XmlNode* node,
                                                               JuceKorvaneLib::DeclarativeUI::SShared& shared)
{
    // The base class does the setup from the node; the lambda only decides which class is
    // constructed.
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
    // Fetched before the replacement below. Asking the registry from inside the lambda would
    // return that same lambda and recurse without end.
    JuceKorvaneLib::DeclarativeUI::ElementRegistry::SampleMemoryFactory before = registry.GetSampleMemoryFactory();
    registry.SetSampleMemoryFactory(
        [before](JuceKorvaneLib::DeclarativeUI::UIBuilder& builder, const XmlNode* node,
                 const std::string& name) -> std::shared_ptr<MultiSampleMemory> {
            // Other names go to the earlier factory, or yield null if there was none.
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
