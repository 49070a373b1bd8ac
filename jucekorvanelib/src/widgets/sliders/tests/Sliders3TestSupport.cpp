/*
 * Backs the test controllers with data blocks held in the generator's map, keyed by parameter id,
 * and builds synthetic mouse events. Each controller keeps a reference to its generator, which
 * must outlive it.
 */
#include "Sliders3TestSupport.h"

namespace SliderTest {

IParameterController* Generator3::CreateParameterController(int id, SmartComponent*, IViewControlled* view)
{
    return new Controller3(id, params[id], view, *this);
}

int32_t Controller3::GetDataSize() const
{
    const auto it = mOwner.data.find(mId);
    return it == mOwner.data.end() ? 0 : static_cast<int32_t>(it->second.size());
}

DeclarativeUI::DataView Controller3::GetData() const
{
    const auto it = mOwner.data.find(mId);
    if (it == mOwner.data.end())
        return {};
    return {it->second.data(), static_cast<int32_t>(it->second.size())};
}

void Controller3::SetDataFromGui(DeclarativeUI::DataView data, bool notify)
{
    // The first write creates the map entry, and from then on IsData is true for this id.
    mOwner.data[mId].assign(data.data, data.data + data.size);
    if (notify && mView != nullptr)
        mView->NotifyViewFromModel(mId);
}

juce::MouseEvent MouseEv(juce::Component& c, float x, float y, juce::ModifierKeys mods, bool dragged, int clicks)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::Point<float> p(x, y);
    // The press position and time equal the current ones, so the event itself reports no distance
    // from the drag start.
    return juce::MouseEvent(source, p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, clicks, dragged);
}

}  // namespace SliderTest
