/*
 * Fetches a module's parameter name through a 256-byte stack buffer.
 */
#pragma once

#include <string>

#include "framework/Module.h"

namespace engine_test {

template <class M>
std::string NameOf(M& module, std::uint32_t id)
{
    char buffer[256] = {};
    Korvane::dsp::ParamNameWriter writer{sizeof(buffer), buffer, 0, 1};
    module.GetParameterName(id, writer);
    // The writer's length bounds the copy, not a terminating zero.
    return std::string(buffer, writer.length);
}

}  // namespace engine_test
