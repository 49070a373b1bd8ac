/*
 * Names, identifies and prioritises the calling thread through pthread and kernel calls. The
 * priority functions address the thread by the id from CurrentThreadId, because Linux keeps a nice
 * value for each thread.
 */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "ThreadNames.h"

#include <pthread.h>
#include <sys/resource.h>
#include <algorithm>
#include <cerrno>
#include <sys/syscall.h>
#include <unistd.h>

namespace Korvane::Platform {

namespace {
// Length of the valid UTF-8 prefix; npos when the text holds invalid UTF-8.
bool IsValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size())
    {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length: 0xE2 gives 3, while a stray continuation byte
        // such as 0x80 gives 0 and is refused.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size())
            return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}
} // namespace

bool SetCurrentThreadName(std::string_view utf8Name)
{
    if (!IsValidUtf8(utf8Name))
        return false;
    // Fourteen ASCII bytes and a two-byte character make 16 bytes; the cut at 15 would split the
    // last character, so the loop drops back to 14.
    std::string name(utf8Name.substr(0, 15));
    // do not cut inside a multi-byte character
    while (name.size() < utf8Name.size() && !name.empty() &&
           (static_cast<unsigned char>(utf8Name[name.size()]) & 0xC0) == 0x80)
        name.pop_back();
    return ::pthread_setname_np(::pthread_self(), name.c_str()) == 0;
}

std::string GetCurrentThreadName()
{
    char buf[32] = {};
    if (::pthread_getname_np(::pthread_self(), buf, sizeof buf) != 0)
        return {};
    return buf;
}

uint64_t CurrentThreadId()
{
    return static_cast<uint64_t>(::syscall(SYS_gettid));
}

int GetCurrentThreadNice()
{
    // -1 is a valid nice value, so only errno, cleared beforehand, can tell a failure.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()));
    return errno == 0 ? nice : 0;
}

bool RaiseCurrentThreadToHighestNormalPriority()
{
    const int current = GetCurrentThreadNice();
    if (current <= kHighestNormalNice)
        return true;
    const id_t tid = static_cast<id_t>(CurrentThreadId());
    if (::setpriority(PRIO_PROCESS, tid, kHighestNormalNice) != 0)
    {
        // Without the privilege to raise priorities, the nice limit says how
        // far a thread may go: nice 20 - limit.
        rlimit limit{};
        if (::getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        {
            // A limit of 21 gives nice -1, which is set although the function then answers false;
            // a limit of 40 gives -20, which is held at kHighestNormalNice.
            const int reachable = 20 - static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 40));
            if (reachable < current)
                ::setpriority(PRIO_PROCESS, tid, std::max(reachable, kHighestNormalNice));
        }
    }
    return GetCurrentThreadNice() <= kHighestNormalNice;
}

} // namespace Korvane::Platform
