#pragma once
// Thread names, ids and priorities.
//
// Linux decisions: names are set with pthread_setname_np on the calling
// thread; the kernel keeps at most 15 bytes, so longer names are cut at a
// UTF-8 character boundary. Invalid UTF-8 is refused with false (the name is
// left unchanged). Thread ids are the kernel's thread ids (gettid).
// The highest normal priority is the time-sharing policy's nice value
// kHighestNormalNice (two steps above normal, like the highest level of the
// normal class elsewhere), or the nearest to it that the thread's nice limit
// (RLIMIT_NICE) allows; a thread is never lowered, and no real-time policy
// is taken.
#include <cstdint>
#include <string>
#include <string_view>

namespace Korvane::Platform {

bool SetCurrentThreadName(std::string_view utf8Name);
std::string GetCurrentThreadName();
uint64_t CurrentThreadId();

constexpr int kHighestNormalNice = -2;
// Raises the calling thread to the highest normal priority it may take;
// true when it runs at kHighestNormalNice afterwards.
bool RaiseCurrentThreadToHighestNormalPriority();
// The calling thread's nice value.
int GetCurrentThreadNice();

} // namespace Korvane::Platform
