/*
 * Loads libsndfile at run time and reads, writes and logs sound files through it. Constructing
 * SndfileApi finds the library, loads it and fills its function objects, and the wrapper's methods
 * reach the library through the one binding that instance() returns. A wrapper owns at most one
 * handle: both open() overloads pass the wide entry point to open_impl, which closes the old file
 * first, and the destructor closes the last one. read_all depends on the info that open_impl
 * filled, so a successful open has to come before it.
 */
#include "sndfile_wrapper/SndfileWrapper.h"

#include <algorithm>
#include <codecvt>
#include <locale>
#include <stdexcept>

#include "basictools/Log.h"
#include "basictools/Resources.h"

namespace Korvane {

namespace {

const char* const kLibraryName = "libsndfile-2";

// Throws std::range_error when the text cannot be converted, so callers have to catch it. U+00E9,
// for example, becomes the two bytes C3 A9.
std::string WideToUtf8(const wchar_t* text)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    std::wstring_convert<std::codecvt_utf8<wchar_t>> converter;
    return converter.to_bytes(text);
#pragma GCC diagnostic pop
}

template <typename Fn>
void Bind(std::function<Fn>& target, const SharedLibrary& library, const char* name)
{
    if (void* symbol = library.GetSymbol(name))
        target = reinterpret_cast<Fn*>(symbol);
}

// Where to load the library from: the maker's shared folder when one holds
// it, otherwise the system's own copy (found by the system loader; the name is
// mapped to the system's file name by the library loader).
std::string LibraryPath()
{
    std::string folder;
    try
    {
        folder = CSingleton<Resources>::GetInstance().FindLibraryFolder(kLibraryName);
    }
    catch (const std::runtime_error&)
    {
        // With no folder in front, the name is left to the loader's own search.
        return std::string(kLibraryName) + ".dll";
    }
    return folder + "/" + kLibraryName + ".dll";
}

} // namespace

SndfileApi::SndfileApi()
{
    const std::string path = LibraryPath();
    if (!library.LoadLib(path))
        throw std::runtime_error("ERROR : unable to load libsndfile at " + path + ": " + library.GetLastError());

    Bind(sf_open, library, "sf_open");
    Bind(sf_wchar_open, library, "sf_wchar_open");
    Bind(sf_close, library, "sf_close");
    Bind(sf_readf_float, library, "sf_readf_float");
    Bind(sf_seek, library, "sf_seek");
    Bind(sf_strerror, library, "sf_strerror");
    Bind(sf_writef_float, library, "sf_writef_float");
    Bind(sf_write_sync, library, "sf_write_sync");
    Bind(sf_get_chunk_iterator, library, "sf_get_chunk_iterator");
    Bind(sf_get_chunk_size, library, "sf_get_chunk_size");
    Bind(sf_get_chunk_data, library, "sf_get_chunk_data");
    Bind(sf_open_virtual, library, "sf_open_virtual");
    Bind(sf_command, library, "sf_command");
    Bind(sf_readf_short, library, "sf_readf_short");

    // Only Windows builds of the library open wide paths; elsewhere file
    // names are UTF-8, so convert and use the narrow open.
    if (!sf_wchar_open && sf_open)
    {
        auto narrowOpen = sf_open;
        sf_wchar_open = [narrowOpen](const wchar_t* wide, int mode, SF_INFO* sfinfo) -> SNDFILE* {
            std::string utf8;
            try
            {
                utf8 = WideToUtf8(wide);
            }
            catch (const std::range_error&)
            {
                // A null handle makes a failed conversion look like a failed open, which open_impl
                // logs and returns as false.
                return nullptr;
            }
            return narrowOpen(utf8.c_str(), mode, sfinfo);
        };
    }
}

SndfileApi::~SndfileApi()
{
    // Runs when statics are destroyed; files must be closed by then, because close() calls through
    // the loaded code.
    library.FreeLib();
}

SndfileApi& SndfileApi::instance()
{
    // If the constructor throws, the static stays unconstructed and the next call runs it again.
    static SndfileApi api;
    return api;
}

SndfileWrapper::~SndfileWrapper()
{
    close();
}

bool SndfileWrapper::open(const wchar_t* path)
{
    // The argument is evaluated before open_impl runs, so a library that cannot be loaded throws
    // here even for an empty path, and before the old file is closed.
    return open_impl(path, SFM_READ, nullptr, SndfileApi::instance().sf_wchar_open);
}

bool SndfileWrapper::open(const wchar_t* path, int mode, const SF_INFO* format)
{
    // A format may also come with SFM_READ: headerless RAW files need it, since they do not state
    // their own rate, channels or encoding.
    return open_impl(path, mode, format, SndfileApi::instance().sf_wchar_open);
}

void SndfileWrapper::close()
{
    if (handle != nullptr)
    {
        const int rc = SndfileApi::instance().sf_close(handle);
        if (rc != 0)
            KLOG("audio_engine", kLogError, "libsndfile: error while closing sample file");
    }
    // Cleared even after a close error, so the same handle is never closed twice. info keeps the
    // last file's values.
    handle = nullptr;
}

const char* SndfileWrapper::strerror()
{
    return SndfileApi::instance().sf_strerror(nullptr);
}

sf_count_t SndfileWrapper::readf_float(float* buffer, sf_count_t frames)
{
    // Needs an open file, and room in buffer for frames * info.channels floats.
    return SndfileApi::instance().sf_readf_float(handle, buffer, frames);
}

sf_count_t SndfileWrapper::writef_float(const float* buffer, sf_count_t frames)
{
    SndfileApi& api = SndfileApi::instance();
    if (handle == nullptr)
        return 0;
    return api.sf_writef_float(handle, buffer, frames);
}

void SndfileWrapper::write_sync()
{
    SndfileApi& api = SndfileApi::instance();
    if (handle != nullptr)
        api.sf_write_sync(handle);
}

bool SndfileWrapper::get_instrument(SF_INSTRUMENT* out)
{
    if (handle == nullptr)
        return false;
    return SndfileApi::instance().sf_command(handle, SFC_GET_INSTRUMENT, out,
                                             static_cast<int>(sizeof(SF_INSTRUMENT))) != 0;
}

bool SndfileWrapper::read_all(std::vector<float>& first, std::vector<float>& second, int maxMilliseconds)
{
    sf_count_t frames = info.frames;
    // The cast widens the product to 64 bits: 60000 ms at 48000 Hz is 2,880,000,000, too large for
    // a 32-bit int. The division rounds down, so 10 ms at 44100 Hz gives 441 frames.
    if (maxMilliseconds != 0)
        frames = std::min<sf_count_t>(info.frames, static_cast<sf_count_t>(maxMilliseconds) * info.samplerate / 1000);
    if (frames < 0)
        frames = 0;

    if (info.channels == 1)
    {
        // A short read returns false but leaves first at the requested size; second is not touched
        // for mono.
        first.resize(static_cast<std::size_t>(frames));
        return readf_float(first.data(), static_cast<sf_count_t>(first.size())) == static_cast<sf_count_t>(first.size());
    }
    if (info.channels == 2)
    {
        first.resize(static_cast<std::size_t>(frames));
        second.resize(static_cast<std::size_t>(frames));
        constexpr sf_count_t kChunk = 512;
        float interleaved[kChunk * 2];
        sf_count_t done = 0;
        for (;;)
        {
            // Once done reaches frames, want is 0 and the read returns 0, which ends the loop:
            // 1000 frames are asked for as 512, 488 and 0. Capping want also keeps done + i inside
            // both vectors.
            const sf_count_t want = std::min<sf_count_t>(kChunk, frames - done);
            const sf_count_t got = readf_float(interleaved, want);
            if (got <= 0)
                break;
            for (sf_count_t i = 0; i < got; ++i)
            {
                first[static_cast<std::size_t>(done + i)] = interleaved[2 * i];
                second[static_cast<std::size_t>(done + i)] = interleaved[2 * i + 1];
            }
            done += got;
        }
        return done == static_cast<sf_count_t>(first.size());
    }
    return false;
}

void SndfileWrapper::LogOpenFailure()
{
    // Located as the failed open's, the function that called the library.
    const char* text = strerror();
    ::CLog::LogWithLocation(__FILE__, __LINE__, "open_impl", "audio_engine", kLogError, "libsndfile error: ",
                            text ? text : "");
}

void SndfileWrapper::LogOpened(const char* path)
{
    KLOG("audio_engine", kLogNotice, "libsndfile: Opened sample file ", path);
}

void SndfileWrapper::LogOpened(const wchar_t* path)
{
    // Checked first so that a disabled notice costs no path conversion.
    if (!CLog::GetInstance().IsEnabled("audio_engine", kLogNotice))
        return;
    std::string text;
    try
    {
        text = WideToUtf8(path);
    }
    catch (const std::range_error&)
    {
        // The file is already open here, so a path that cannot be converted must not turn success
        // into an exception.
        text = "(path not representable as UTF-8)";
    }
    CLog::GetInstance().Write("audio_engine", kLogNotice, "libsndfile: Opened sample file " + text);
}

} // namespace Korvane
