#pragma once
// The engine module links its own copy of the stateful base tools (logger,
// resources resolver). That copy is compiled with BASICTOOLS_ENGINE_COPY, which
// places the stateful classes in a distinct inline namespace: the two copies
// then have different symbol names, so the dynamic linker can never merge the
// engine's singletons with those of the plug-in module, while source code keeps
// writing plain `CLog`, `Korvane::Resources`, `Korvane::LogError` ...
#ifdef BASICTOOLS_ENGINE_COPY
#define BASICTOOLS_COPY_BEGIN inline namespace engine_copy {
#define BASICTOOLS_COPY_END }
#else
#define BASICTOOLS_COPY_BEGIN
#define BASICTOOLS_COPY_END
#endif
