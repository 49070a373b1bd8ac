/*
 * Turns a file of packed 24-bit little-endian samples into 32-bit samples and queues them for a
 * slot. Load does not touch the slot itself: the data goes into resources, and an install function
 * waits in a queue until the processing side runs it. Most failures are logged and leave the
 * slot's earlier data in place, while a file that is too large queues an install that empties the
 * slot.
 */
#include "QV_SampleManager/QV_WavetableManager.h"

#include <exception>
#include <fstream>

#include <boost/filesystem.hpp>

#include "LoaderSupport.h"

namespace fs = boost::filesystem;

namespace Korvane::Quirvel {

WavetableManager::~WavetableManager()
{
    // No load may run while this object is being torn down.
    try
    {
        // An exception leaving a destructor would end the program, so whatever Stop throws is
        // swallowed.
        resources.Stop();
    }
    catch (...)
    {
    }
}

void WavetableManager::Load(int slot, const std::vector<uint8_t>& pathBytes)
{
    Load24bitsWavetable(slot, pathBytes);
}

void WavetableManager::Load24bitsWavetable(int slot, const std::vector<uint8_t>& pathBytes)
{
    try
    {
        const std::string text = detail::PathText(pathBytes);
        if (!detail::IsValidUtf8(text))
        {
            QV_SAMPLES_LOG_ERROR("Cannot load wavetable: path is not valid UTF-8");
            return;
        }
        const fs::path path(text);

        // This follows symbolic links and throws on errors such as a link loop, which the handlers
        // below log.
        const fs::file_status status = fs::status(path);
        if (status.type() == fs::file_not_found)
        {
            QV_SAMPLES_LOG_ERROR("Wavetable does not exist: ", text);
            return;
        }
        if (status.type() != fs::regular_file)
        {
            QV_SAMPLES_LOG_ERROR("Path does not point to a file: ", text);
            return;
        }

        const uint64_t size = fs::file_size(path);
        const uint64_t count = size / 3;
        // Dividing the limit avoids a product that could overflow: 291,843 bytes give 97,281
        // samples, one too many.
        if (count > engine::kMaxSampleDataBytes / sizeof(int32_t))
        {
            // More than the sample memory can hold: nothing is allocated,
            // and the slot is left without data.
            QV_SAMPLES_LOG_ERROR("Cannot load wavetable: file too large (", text, ")");
            engine::PushInstallWaiting(*this, slot, {}, &engine::InstallTooLarge<WavetableData, 1, 0>);
            return;
        }
        if (count == 0)
            return; // shorter than one sample: nothing to install

        // Zero-filled, so bytes the stream cannot deliver decode to 0.
        std::vector<uint8_t> bytes(static_cast<std::size_t>(size), 0);
        {
            std::ifstream in(path.string(), std::ios::in | std::ios::binary);
            in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        std::vector<int32_t> samples(static_cast<std::size_t>(count), 0);
        Decode24BitWavetable(bytes.data(), bytes.size(), samples.data());

        auto data = resources.AddResource<WavetableData>(std::move(samples));
        engine::PushInstallWaiting(*this, slot, data, &engine::InstallWavetable<WavetableData, 1, 0>);
    }
    catch (const std::exception& e)
    {
        QV_SAMPLES_LOG_ERROR("Cannot load wavetable: ", e.what());
    }
    catch (...)
    {
        QV_SAMPLES_LOG_ERROR("Cannot load wavetable: unknown error");
    }
}

} // namespace Korvane::Quirvel
