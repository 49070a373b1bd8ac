/*
 * Loads a sample file on the worker thread: the path bytes become checked text, the file is read
 * whole and decoded, and the result is queued for the processing thread to install. An invalid
 * path, an empty file or an exception before the push queues nothing, so the slot keeps its
 * current data. A file that is too large does queue an install, one that empties the slot.
 */
#include "QV_SampleManager/QV_SampleManager.h"

#include <exception>
#include <fstream>

#include <boost/filesystem.hpp>

#include "LoaderSupport.h"

namespace fs = boost::filesystem;

namespace Korvane::Quirvel {

SampleManager::~SampleManager()
{
    // No load may run while this object is being torn down.
    try
    {
        // Stopped here rather than in the base class because RunLoad calls the virtual Load, which
        // needs this derived object intact.
        resources.Stop();
    }
    catch (...)
    {
    }
}

void SampleManager::Load(int slot, const std::vector<uint8_t>& pathBytes)
{
    Load12BitSampleAs16Bit(slot, pathBytes);
}

void SampleManager::Load12BitSampleAs16Bit(int slot, const std::vector<uint8_t>& pathBytes)
{
    try
    {
        const std::string text = detail::PathText(pathBytes);
        if (!detail::IsValidUtf8(text))
        {
            QV_SAMPLES_LOG_ERROR("Cannot load sample: path is not valid UTF-8");
            return;
        }
        // File names are UTF-8 on this system, so the text is the native form.
        const fs::path path(text);

        // This overload throws when the size cannot be read, for example for a missing file; the
        // handler below logs it.
        const uint64_t size = fs::file_size(path);
        if (fs::status(path).type() != fs::regular_file || size == 0)
            return;

        const std::size_t count = SampleCountFor12BitFile(size);
        // The limit is 389120 / 2 = 194560 samples, so a file of 291840 bytes still passes and one
        // byte more is refused.
        if (count > engine::kMaxSampleDataBytes / sizeof(int16_t))
        {
            // More than the sample memory can hold: nothing is allocated,
            // and the slot is left without data.
            QV_SAMPLES_LOG_ERROR("Cannot load sample: file too large (", path.string(), ")");
            engine::PushInstallWaiting(*this, slot, {}, &engine::InstallTooLarge<SampleData, 1, 0>);
            return;
        }

        std::vector<uint8_t> bytes(static_cast<std::size_t>(size), 0);
        // Zero-filled because the rounded-up count can include a last sample that the decoder
        // never writes.
        std::vector<int16_t> samples(count, 0);
        {
            std::ifstream in(path.string(), std::ios::in | std::ios::binary);
            in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (in.fail())
                QV_SAMPLES_LOG_ERROR("Cannot load sample: fail (", path.string(), ")");
        }
        Decode12BitSamples(bytes.data(), bytes.size(), samples.data(), samples.size());

        auto data = resources.AddResource<SampleData>(std::move(samples));
        // Returns false only when the manager is stopping, so the result needs no handling.
        engine::PushInstallWaiting(*this, slot, data, &engine::InstallSample<SampleData, 1, 0>);
    }
    catch (const std::exception& e)
    {
        QV_SAMPLES_LOG_ERROR("Cannot load sample: ", e.what());
    }
    catch (...)
    {
        QV_SAMPLES_LOG_ERROR("Cannot load sample: unknown error");
    }
}

} // namespace Korvane::Quirvel
