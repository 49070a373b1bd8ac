#pragma once
// Run-time binding of libsndfile and a small owner of one open sound file.
//
// The library is not linked: SndfileApi loads it on first use and resolves its
// entry points by name into function objects. An entry point the library does
// not export stays empty and throws std::bad_function_call when called.
// Libraries without a wide-character open get a stand-in for sf_wchar_open
// that converts the path to UTF-8 and calls sf_open.
#include <sndfile.h>

#include <cstdint>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "basictools/SystemTools.h"

namespace Korvane {

class SndfileApi
{
public:
    // The process's binding, built on first call. Throws std::runtime_error
    // when the library cannot be found or loaded; the next call tries again.
    static SndfileApi& instance();

    std::function<SNDFILE*(const char*, int, SF_INFO*)> sf_open;
    std::function<SNDFILE*(const wchar_t*, int, SF_INFO*)> sf_wchar_open;
    std::function<int(SNDFILE*)> sf_close;
    std::function<sf_count_t(SNDFILE*, float*, sf_count_t)> sf_readf_float;
    std::function<sf_count_t(SNDFILE*, sf_count_t, int)> sf_seek;
    std::function<const char*(SNDFILE*)> sf_strerror;
    std::function<sf_count_t(SNDFILE*, const float*, sf_count_t)> sf_writef_float;
    std::function<void(SNDFILE*)> sf_write_sync;
    std::function<SF_CHUNK_ITERATOR*(SNDFILE*, const SF_CHUNK_INFO*)> sf_get_chunk_iterator;
    std::function<int(const SF_CHUNK_ITERATOR*, SF_CHUNK_INFO*)> sf_get_chunk_size;
    std::function<int(const SF_CHUNK_ITERATOR*, SF_CHUNK_INFO*)> sf_get_chunk_data;
    std::function<SNDFILE*(SF_VIRTUAL_IO*, int, SF_INFO*, void*)> sf_open_virtual;
    std::function<int(SNDFILE*, int, void*, int)> sf_command;
    std::function<sf_count_t(SNDFILE*, short*, sf_count_t)> sf_readf_short;
    Korvane::SharedLibrary library;

    SndfileApi(const SndfileApi&) = delete;
    SndfileApi& operator=(const SndfileApi&) = delete;
    ~SndfileApi();

private:
    SndfileApi();
};

class SndfileWrapper
{
public:
    SndfileWrapper() = default;
    ~SndfileWrapper();
    SndfileWrapper(const SndfileWrapper&) = delete;
    SndfileWrapper& operator=(const SndfileWrapper&) = delete;

    // Opens path with a libsndfile mode (closing any open file first). To
    // read, format is null and info is filled by the library; to write,
    // format describes the file and is copied into info. An empty path opens
    // nothing and returns true. False, with the library's error logged, when
    // the file cannot be opened.
    template <typename Char, typename OpenFn>
    bool open_impl(const Char* path, int mode, const SF_INFO* format, OpenFn openEntry);

    // For reading.
    bool open(const wchar_t* path);
    // SFM_READ (format null) or SFM_WRITE (format required).
    bool open(const wchar_t* path, int mode, const SF_INFO* format);
    void close();

    // libsndfile's text of its last error.
    const char* strerror();
    sf_count_t readf_float(float* buffer, sf_count_t frames);
    // Frames written (interleaved floats); 0 when nothing is open.
    sf_count_t writef_float(const float* buffer, sf_count_t frames);
    // Flushes what was written to the file; nothing when nothing is open.
    void write_sync();
    // Instrument chunk of the open file; false when none or nothing is open.
    bool get_instrument(SF_INSTRUMENT* out);
    // Reads the open file into first (mono) or first and second (stereo,
    // de-interleaved); maxMilliseconds limits the length when not 0. Any other
    // channel count returns false without reading.
    bool read_all(std::vector<float>& first, std::vector<float>& second, int maxMilliseconds);

    SNDFILE* handle = nullptr;
    SF_INFO info{};

private:
    void LogOpenFailure();
    static void LogOpened(const char* path);
    static void LogOpened(const wchar_t* path);
};

template <typename Char, typename OpenFn>
bool SndfileWrapper::open_impl(const Char* path, int mode, const SF_INFO* format, OpenFn openEntry)
{
    close();
    if (path == nullptr || path[0] == 0)
        return true;
    info = format != nullptr ? *format : SF_INFO{};
    handle = openEntry(path, mode, &info);
    if (handle == nullptr)
    {
        LogOpenFailure();
        return false;
    }
    LogOpened(path);
    return true;
}

} // namespace Korvane
