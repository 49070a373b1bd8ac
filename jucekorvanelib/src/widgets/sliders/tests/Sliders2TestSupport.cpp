/*
 * Connects the fixture's generator and hand-driven clock for each test's lifetime and fills
 * parameter blocks with raw floats.
 */
#include "Sliders2TestSupport.h"

#include <cstring>

#include "jucekorvanelib/actions/ActionUtils.h"

namespace SliderTest {

Sliders2Fixture::Sliders2Fixture()
{
    shared.mControllerGenerator = &data;
    Korvane::JuceKorvaneLib::DeclarativeUI::ActionClock::SetSource([this] { return nowNs; });
}

Sliders2Fixture::~Sliders2Fixture()
{
    // The installed source reads nowNs through this fixture, so it must not outlive it.
    Korvane::JuceKorvaneLib::DeclarativeUI::ActionClock::Reset();
}

void Sliders2Fixture::SetFloats(int id, const std::vector<float>& values)
{
    std::vector<uint8_t>& b = Block(id);
    // Three floats make 12 bytes; resizing can invalidate a DataView taken earlier.
    b.resize(values.size() * 4);
    std::memcpy(b.data(), values.data(), b.size());
}


}  // namespace SliderTest
