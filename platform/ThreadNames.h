#pragma once
// Thread names and ids.
//
// Linux decisions: names are set with pthread_setname_np on the calling
// thread; the kernel keeps at most 15 bytes, so longer names are cut at a
// UTF-8 character boundary. Invalid UTF-8 is refused with false (the name is
// left unchanged). Thread ids are the kernel's thread ids (gettid).
#include <cstdint>
#include <string>
#include <string_view>

namespace Korvane::Platform {

bool SetCurrentThreadName(std::string_view utf8Name);
std::string GetCurrentThreadName();
uint64_t CurrentThreadId();

} // namespace Korvane::Platform
