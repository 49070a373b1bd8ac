#pragma once
// The end of the process while objects of the module still live: a host may
// call exit with instances and their editors open. The process then destroys
// its static objects (the module's, the toolkit's, those of the libraries the
// module loaded) in the reverse order of their making, while the module's
// threads still run and use them. The steps registered here run at the start
// of that end: they stop the module's threads that use static objects.
//
// They run first when the process's main thread calls exit (the thread-local
// objects of the exiting thread are destroyed before any static object), else
// before every static object made up to the last Prepare(). Once they ran,
// the module's singletons are kept to the end of the process (the threads that
// no step stops may still use them).
#include <cstdint>
#include <functional>

namespace Korvane::ProcessEnd {

// Places the steps after the static objects made so far; on the main thread,
// also at the start of its end. Called whenever the module makes static
// objects of its own or loads libraries that do (an instance starts, an
// editor opens, an OpenGL context is made and draws its first frames); each
// call registers one more small record with the C library.
void Prepare();

// True once the process's end has started the steps.
bool Started();

// Work for the start of the process's end, for as long as this object lives.
// Steps run on the thread that ends the process, newest first; a step being
// destroyed while it runs is waited for.
class Step
{
public:
    explicit Step(std::function<void()> work);
    ~Step();
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

private:
    uint64_t mId = 0;
};

} // namespace Korvane::ProcessEnd
