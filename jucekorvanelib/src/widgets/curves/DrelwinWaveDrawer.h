#pragma once
// The harmonic levels of an organ-style waveform edited by drawing: one small
// image per level parameter, side by side, whose height is the level (top 1,
// bottom 0). A sweep sets the level under the pointer to the pointer's
// height; Ctrl keeps editing the level first touched; a double click resets
// one level, or all with Shift. The images lean slightly right as they go
// down, and the row scales with the widget's width.
#include <map>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib {

class DrelwinWaveDrawer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    DrelwinWaveDrawer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                      const std::vector<int>& ids, const std::string& imageName, int sliderCount);
    ~DrelwinWaveDrawer() override;

    // "drelwin-wavedrawer": "param" (a list, else the main one), "image" and
    // "nb_sliders" of the element itself, both required.
    static DrelwinWaveDrawer* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void UpdateViewFromModel(int paramId) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

    // The handle under a pointer position, in the drawer's pixels.
    int HitIndex(float x, float y) const;
    bool IsDisplayOnly() const { return mDisplayOnly; }
    int GetSliderX(int paramId) const { return mSliderX.at(paramId); }
    SmartComponent* GetHandle(int index) const;
    int GetLatchedIndex() const { return mLatchedIndex; }
    // Ctrl as the real-time modifier keys report it (tests replace it).
    std::function<bool()> mCtrlDown;
    std::function<bool()> mShiftDown;

private:
    void PositionSlider(int paramId);
    int PickHandle(const juce::MouseEvent& e);
    void SetFromPointer(int index, const juce::MouseEvent& e);

    std::vector<int> mParamIds;
    int mSliderCount = 0;
    bool mInitialized = false;
    bool mDisplayOnly = false;
    int mReferenceWidth = 0;
    std::string mImageName;
    std::map<int, SmartComponent*> mSliders;
    std::map<int, int> mSliderX;
    int mLatchedIndex = -1;
    std::vector<SmartComponent*> mHandles;
};

}  // namespace Korvane::JuceKorvaneLib
