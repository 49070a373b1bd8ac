// The engine library's processor factory: interface version 9, and the
// version, vendor and product texts the host reads after loading.
#pragma once

#include <cstdio>

#include "interface/IProcessor.h"

namespace Korvane::Processor {

class QuirvelProcessorFactory final : public IProcessorFactory {
public:
    QuirvelProcessorFactory() noexcept
    {
        std::snprintf(mVersionText, kTextSize, "%s", "5.0.0.6875");
        std::snprintf(mVendorText, kTextSize, "%s", "Korvane");
        std::snprintf(mNameText, kTextSize, "%s", "Quirvel V");
    }
    ~QuirvelProcessorFactory() override = default;

    std::int32_t GetInterfaceVersion() override { return 9; }
    // Defined by the engine library next to its processor type; null when
    // the processor cannot be created.
    IProcessor* CreateProcessor() override;
};

}  // namespace Korvane::Processor
