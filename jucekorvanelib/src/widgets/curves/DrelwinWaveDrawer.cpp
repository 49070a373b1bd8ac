/*
 * Shows a row of image handles whose heights follow parameter values, and lets the pointer draw
 * across them. Loading creates the handles and fixes their x positions at the width of that
 * moment; later layouts scale them by a transform, so positions stay in those reference pixels.
 * Pointer input picks the nearest handle and writes its parameter, while PositionSlider turns a
 * parameter value back into a handle position. When the slider count and the number of parameters
 * differ, the handles are only displayed.
 */
#include "jucekorvanelib/widgets/curves/DrelwinWaveDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

DrelwinWaveDrawer::DrelwinWaveDrawer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                     const std::vector<int>& ids, const std::string& imageName, int sliderCount)
    : SmartComponent(name),
      IViewControlled(generator, ids, this),
      mParamIds(ids),
      mSliderCount(std::max(sliderCount, 0)),
      mImageName(imageName)
{
    // Both read the keyboard at the moment of the call, not the state stored in a mouse event.
    mCtrlDown = [] { return juce::ModifierKeys::getCurrentModifiersRealtime().isCtrlDown(); };
    mShiftDown = [] { return juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown(); };
    mDisplayOnly = static_cast<std::size_t>(mSliderCount) != mParamIds.size();
    // In display-only mode the ids are replaced by 0, 1, 2 and so on. They then serve only as keys
    // for the handle maps and must not be used to look up parameters.
    if (mDisplayOnly) {
        mParamIds.resize(static_cast<std::size_t>(mSliderCount));
        for (int i = 0; i < mSliderCount; ++i)
            mParamIds[static_cast<std::size_t>(i)] = i;
    }
}

DrelwinWaveDrawer::~DrelwinWaveDrawer() = default;

// Both attributes are required and must be on the node. A slider count that isn't a number reads
// as 0, which creates no handles.
DrelwinWaveDrawer* DrelwinWaveDrawer::Create(const XmlNode* node, const std::string& name,
                                             DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    const XmlAttribute* image = DeclarativeUI::OwnAttribute(node, "image");
    if (image == nullptr)
        throw CException("Attribute (image) required not defined", "Korvane::JuceKorvaneLib::DrelwinWaveDrawer::Create",
                         __LINE__);
    const XmlAttribute* count = DeclarativeUI::OwnAttribute(node, "nb_sliders");
    if (count == nullptr)
        throw CException("Attribute (nb_sliders) required not defined",
                         "Korvane::JuceKorvaneLib::DrelwinWaveDrawer::Create", __LINE__);
    const int n = std::atoi(DeclarativeUI::AttributeText(count).c_str());
    return new DrelwinWaveDrawer(name, shared.mControllerGenerator, params.List(), DeclarativeUI::AttributeText(image), n);
}

// Returns null for an index outside the handles, which includes any index before loading.
DeclarativeUI::SmartComponent* DrelwinWaveDrawer::GetHandle(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < mHandles.size() ? mHandles[static_cast<std::size_t>(index)]
                                                                            : nullptr;
}

// Builds one handle per slider, with images numbered from 1, such as "[1]" after the image name. A
// missing image throws.
void DrelwinWaveDrawer::UpdateAfterChildrenLoading()
{
    mReferenceWidth = getWidth();
    for (int i = 0; i < mSliderCount; ++i) {
        const std::string n = std::to_string(i + 1);
        auto handle = std::make_unique<SmartComponent>(GetComponentName() + "Slider" + n);
        const std::string image = mImageName + "[" + n + "]";
        if (!handle->SetImage("bg-image", image))
            throw CException("Can't find image " + image + " for drelwin-wavedrawer " + GetComponentName(),
                             "Korvane::JuceKorvaneLib::DrelwinWaveDrawer::UpdateAfterChildrenLoading", __LINE__);
        const juce::Image frame = handle->GetImage("bg-image");
        handle->setSize(frame.getWidth(), frame.getHeight());
        // Lets presses pass through the handles to the drawer, which picks the nearest one itself.
        handle->setInterceptsMouseClicks(false, false);
        SmartComponent* raw = handle.get();
        AddSmartChild(handle.release());
        // In front of the handles added before.
        addAndMakeVisible(raw);
        const int id = mParamIds[static_cast<std::size_t>(i)];
        mSliders[id] = raw;
        // Spreads the handles over 98% of the width: with width 640 and 64 sliders, the one at
        // index 32 gets x 314.
        mSliderX[id] = static_cast<int>(std::lround(static_cast<double>(getWidth()) * 0.98 * i / mSliderCount));
        mHandles.push_back(raw);
    }
    // Must be set before the layout below, because layout and positioning both return early
    // without it.
    mInitialized = true;
    // The first layout places the handles.
    UpdateChildrenBounds();
}

// The transform scales a handle's position as well as its size, so PositionSlider works in
// reference pixels and must not apply the scale again.
void DrelwinWaveDrawer::UpdateChildrenBounds()
{
    if (!mInitialized || mReferenceWidth <= 0)
        return;
    const float scale = static_cast<float>(getWidth()) / static_cast<float>(mReferenceWidth);
    for (int i = 0; i < mSliderCount; ++i) {
        const int id = mParamIds[static_cast<std::size_t>(i)];
        mSliders[id]->setTransform(juce::AffineTransform::scale(scale));
        PositionSlider(id);
    }
}

void DrelwinWaveDrawer::UpdateViewFromModel(int paramId)
{
    if (!mDisplayOnly)
        PositionSlider(paramId);
}

// Places a handle from its parameter, or at the middle in display-only mode. Ids that belong to no
// handle are ignored.
void DrelwinWaveDrawer::PositionSlider(int paramId)
{
    if (!mInitialized)
        return;
    float v = 0.5f;
    if (!mDisplayOnly) {
        if (std::find(mParamIds.begin(), mParamIds.end(), paramId) == mParamIds.end())
            return;
        v = GetParameterController(paramId)->GetValue();
    }
    const auto it = mSliders.find(paramId);
    if (it == mSliders.end())
        return;
    SmartComponent* handle = it->second;
    const float e = 1.0f - v;
    // Handles lean to the right as they go down, by up to 1.5% of their x. At value 0.25 a handle
    // at x 200 sits at 202.
    const int x = static_cast<int>((1.0f + 0.015f * e) * static_cast<float>(mSliderX[paramId]));
    const float w = static_cast<float>(std::max(getWidth(), 1));
    const float h = static_cast<float>(getHeight());
    // Converts the height to reference pixels before subtracting the handle. For 900 by 300 with
    // reference width 600, a 20 pixel handle at value 0.25 gets (200 - 20) * 0.75 = 135.
    const int y = static_cast<int>((h * static_cast<float>(mReferenceWidth) / w - static_cast<float>(handle->getHeight())) * e);
    handle->setBounds(x, y, handle->getWidth(), handle->getHeight());
}

// Finds the nearest handle however far away it is, after converting x to reference pixels and
// applying the same lean as PositionSlider at the pointer's height. On a tie the lower index wins,
// because only a smaller distance replaces the best one.
int DrelwinWaveDrawer::HitIndex(float x, float y) const
{
    if (mSliderCount <= 0 || mReferenceWidth <= 0)
        return 0;
    const float w = static_cast<float>(std::max(getWidth(), 1));
    const float h = static_cast<float>(std::max(getHeight(), 1));
    const float hx = x / (w / static_cast<float>(mReferenceWidth));
    int best = 0;
    float bestDistance = 0.0f;
    for (int k = 0; k < mSliderCount; ++k) {
        const int sx = mSliderX.at(mParamIds[static_cast<std::size_t>(k)]);
        const int xk = static_cast<int>((y / h * 0.015f + 1.0f) * static_cast<float>(sx));
        const float d = std::fabs(hx - static_cast<float>(xk));
        if (k == 0 || d < bestDistance) {
            best = k;
            bestDistance = d;
        }
    }
    return std::min(best, mSliderCount - 1);
}

// Without Ctrl each call picks the nearest handle, so a drag sets one after another. With Ctrl the
// first pick is latched and later calls return it wherever the pointer goes; the first call
// without Ctrl clears it.
int DrelwinWaveDrawer::PickHandle(const juce::MouseEvent& e)
{
    const bool ctrl = mCtrlDown();
    if (mLatchedIndex < 0 || mLatchedIndex >= mSliderCount) {
        const int index = HitIndex(e.position.x, e.position.y);
        if (ctrl)
            mLatchedIndex = index;
        return index;
    }
    if (ctrl)
        return mLatchedIndex;
    mLatchedIndex = -1;
    return HitIndex(e.position.x, e.position.y);
}

void DrelwinWaveDrawer::SetFromPointer(int index, const juce::MouseEvent& e)
{
    const float h = static_cast<float>(std::max(getHeight(), 1));
    // The top gives 1 and the bottom 0, so y 50 in a height of 200 gives 0.75. The clamp covers
    // drags that leave the drawer.
    const float v = 1.0f - std::clamp(e.position.y / h, 0.0f, 1.0f);
    SetParamValue(mParamIds[static_cast<std::size_t>(index)], v, true);
}

void DrelwinWaveDrawer::mouseDown(const juce::MouseEvent& e)
{
    if (mDisplayOnly || mSliderCount == 0)
        return;
    const int index = PickHandle(e);
    // A gesture opens on every parameter because the drag may reach any handle; mouseUp closes the
    // same set.
    for (int id : mParamIds)
        GetParameterController(id)->BeginGesture();
    SetFromPointer(index, e);
}

void DrelwinWaveDrawer::mouseDrag(const juce::MouseEvent& e)
{
    if (mDisplayOnly || mSliderCount == 0)
        return;
    SetFromPointer(PickHandle(e), e);
}

void DrelwinWaveDrawer::mouseUp(const juce::MouseEvent&)
{
    if (mDisplayOnly)
        return;
    for (int id : mParamIds)
        GetParameterController(id)->EndGesture();
}

// Restores the nearest handle's default value, or the defaults of all parameters when Shift is
// held.
void DrelwinWaveDrawer::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (mDisplayOnly || mSliderCount == 0)
        return;
    if (mShiftDown()) {
        for (int id : mParamIds)
            SetParamValue(id, GetParameterController(id)->GetDefaultValue(), true);
        return;
    }
    const int id = mParamIds[static_cast<std::size_t>(HitIndex(e.position.x, e.position.y))];
    SetParamValue(id, GetParameterController(id)->GetDefaultValue(), true);
}

}  // namespace Korvane::JuceKorvaneLib
