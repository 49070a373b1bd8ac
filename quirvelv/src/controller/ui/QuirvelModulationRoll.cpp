/*
 * Binds one slider to each step and lane of a 64 by 4 grid and redraws the roll when its playback,
 * length or switch parameters change. Construction maps five parameters by position onto the
 * base's roles and throws when one is unbound. Once the children exist, the sliders are found by
 * name and kept as borrowed pointers; until then the array holds nulls. The roll listens to its
 * sliders, so a deleted one clears its entry, and the sizing and teardown code skips nulls.
 */
#include "ui/QuirvelModulationRoll.h"

#include <algorithm>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/sliders/ISlider.h"

namespace Korvane::Quirvel {

using JuceKorvaneLib::ISlider;
using JuceKorvaneLib::DeclarativeUI::ParamList;
using JuceKorvaneLib::DeclarativeUI::SmartComponent;
using JuceKorvaneLib::DeclarativeUI::SShared;

namespace {
constexpr const char* kRollSource = "controller/ui/QuirvelModulationRoll";

// trunc(n x value) within 0..n-1; 0 for a parameter without values.
int ValueIndex(const JuceKorvaneLib::DeclarativeUI::IParameterController& c)
{
    const int n = c.GetNbValues();
    if (n < 1)
        return 0;
    // The clamp matters at the top of the range: with n = 64 a value of 0.5 gives 32, but 1.0
    // gives 64, which is brought back to 63.
    return std::clamp(static_cast<int>(static_cast<float>(n) * c.GetValue()), 0, n - 1);
}

}  // namespace

const std::vector<std::string>& QuirvelModulationRoll::FixedNames()
{
    // The order must match the Position enum, since each parameter is looked up by its index in
    // this list.
    static const std::vector<std::string> names = {"IsRunning", "PositionPointerCurrentStep", "PositionPointerInStep",
                                                   "TrackLength", "OnOff"};
    return names;
}

std::string QuirvelModulationRoll::SliderName(const std::string& title, unsigned step, unsigned lane)
{
    return title + "_Slider_S" + std::to_string(step) + "_I" + std::to_string(lane);
}

QuirvelModulationRoll::QuirvelModulationRoll(const std::string& title,
                                             JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                                             const ParamList& list, bool edit)
    : RezirRoll(title, generator, list.WithParamNames(FixedNames()), kLanes, kSteps, edit),
      ISmartComponentListener(title)
{
    for (std::size_t i = kIsRunningPosition; i <= kOnOffPosition; ++i)
        if (GetOrderedId(i) == -1)
            throw CException("Velocity Roll : unable to find mandatory parameter : IsRunning, "
                             "PositionPointerCurrentStep, PositionPointerInStep, OnOff",
                             kRollSource, __LINE__);
    // The base's roles at this roll's positions; the cell grids have no
    // parameter.
    mRolePositions = {static_cast<int>(kIsRunningPosition),
                      static_cast<int>(kCurrentStepPosition),
                      static_cast<int>(kInStepPosition),
                      -1,
                      -1,
                      -1,
                      static_cast<int>(kTrackLengthPosition),
                      -1,
                      static_cast<int>(kOnOffPosition)};
}

QuirvelModulationRoll::~QuirvelModulationRoll()
{
    // Entries cleared by onSmartComponentDeleted are skipped, so RemoveListener doesn't reach a
    // slider that is already gone.
    for (ISlider*& slider : mSliders)
        if (slider != nullptr) {
            slider->RemoveListener(this);
            slider = nullptr;
        }
}

QuirvelModulationRoll* QuirvelModulationRoll::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    ParamList list(JuceKorvaneLib::DeclarativeUI::GetParametersAttributes(node, title, shared, "param"));
    const bool edit = JuceKorvaneLib::GetBoolAttribute("edit", node, style, false, shared.mNumericConstants);
    // The unique_ptr frees the roll if ReadAttributes throws; on success the caller receives the
    // raw pointer.
    auto roll = std::make_unique<QuirvelModulationRoll>(title, shared.mControllerGenerator, list, edit);
    roll->ReadAttributes(node, style, shared);
    return roll.release();
}

void QuirvelModulationRoll::UpdateAfterChildrenLoading()
{
    const std::string title = GetName();
    // The slot is step x 4 + lane, as in GetSlider: step 2, lane 3 is slot 11. A child that is not
    // an ISlider comes out of the cast as null.
    for (unsigned step = 0; step < kSteps; ++step)
        for (unsigned lane = 0; lane < kLanes; ++lane)
            mSliders[step * kLanes + lane] = dynamic_cast<ISlider*>(GetChild(SliderName(title, step, lane), true));
    // One null among the 256 slots refuses the whole roll, before it is registered with any
    // slider.
    if (std::any_of(mSliders.begin(), mSliders.end(), [](const ISlider* s) { return s == nullptr; }))
        throw CException("Missing sliders", kRollSource, __LINE__);
    for (ISlider* slider : mSliders)
        slider->AddListener(this);
}

void QuirvelModulationRoll::UpdateChildrenBounds()
{
    RezirRoll::UpdateChildrenBounds();
    // Integer division drops the remainder: a roll 1000 pixels wide gives 15 per step, 960 in all.
    const int width = getWidth() / static_cast<int>(kSteps);
    for (ISlider* slider : mSliders)
        if (slider != nullptr)
            slider->setSize(width, slider->getHeight());
}

void QuirvelModulationRoll::UpdateViewFromModel(int paramId)
{
    // An id of -1 matches no branch below, so it changes no state and at most repaints; OnOff is
    // handled the same way.
    const int position = paramId == -1 ? -1 : GetParamIdxFromId(paramId);
    if (position >= static_cast<int>(kIsRunningPosition) && position <= static_cast<int>(kInStepPosition)) {
        RezirRoll::UpdateViewFromModel(paramId);
    } else if (position == static_cast<int>(kTrackLengthPosition)) {
        // The index counts from 0 and the length from 1: with 64 values, 0.25 gives index 16 and a
        // length of 17 steps, shared by all lanes.
        const auto length = static_cast<float>(ValueIndex(*GetParameterController(paramId)) + 1);
        if (std::any_of(mTrackLength.begin(), mTrackLength.end(), [&](float l) { return l != length; }))
            std::fill(mTrackLength.begin(), mTrackLength.end(), length);
    }
    if (isVisible())
        repaint();
}

void QuirvelModulationRoll::onSmartComponentDeleted(SmartComponent* component)
{
    // Only the pointer is dropped, so that later resizing and the destructor leave the deleted
    // slider alone.
    for (ISlider*& slider : mSliders)
        if (slider != nullptr && static_cast<SmartComponent*>(slider) == component)
            slider = nullptr;
}

}  // namespace Korvane::Quirvel
