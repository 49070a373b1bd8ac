// The product engine's links into a placeholder engine: nothing to reach.
#include "product/Quirvel.h"

namespace Korvane::Processor::engine_link {

void DeliverAftertouch(QuirvelCore&, float) {}
void ApplySustain(QuirvelCore&, std::int16_t, bool) {}
void SetMidiOutputSelector(QuirvelCore&, std::uint8_t) {}
void SetPresetLoading(QuirvelCore&, bool) {}
void AfterEngineRun(Quirvel&, QuirvelCore&) {}
ParameterDataView FeedbackData(QuirvelCore&)
{
    // Static storage keeps the returned address valid after the call. The block has the full
    // kFeedbackDataSize, so a reader that copies that many bytes stays inside the array even with
    // no engine behind it.
    static const std::uint8_t empty[Quirvel::kFeedbackDataSize] = {};
    return {Quirvel::kFeedbackDataSize, empty};
}
void SetWavetablePath(QuirvelCore&, const void*, std::uint32_t) {}
void SetSamplePath(QuirvelCore&, const void*, std::uint32_t) {}

}  // namespace Korvane::Processor::engine_link
