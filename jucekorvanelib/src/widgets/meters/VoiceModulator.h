#pragma once
// A container that lights one of its children (a marker per voice, say) from
// parameters: the lit child takes the active colour as its foreground and
// falls back to its own colour when another is lit or 300 ms after the last
// update.
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ClockedTimer.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib {

class VoiceModulator : public DeclarativeUI::SmartComponent,
                       public DeclarativeUI::IViewControlled,
                       public DeclarativeUI::ClockedTimer
{
public:
    static constexpr int kOutMs = 300;

    static VoiceModulator* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
    VoiceModulator(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<int>& ids, bool multi);
    ~VoiceModulator() override;

    void SetActiveColour(juce::Colour c) { mActiveColour = c; }
    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int paramId) override;

    int GetCurrentChild() const { return mCurrent; }
    bool IsLit(std::size_t child) const { return child < mLit.size() && mLit[child]; }

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

protected:
    void OnTick() override;

private:
    void Light(int child);
    void PutOut(int child);
    void PutAllOut();

    juce::Colour mActiveColour{0x00000000};
    juce::Colour mSavedColour{0x00000000};
    int mBaseId = 0;
    bool mMulti = true;
    int mCurrent = -1;
    std::vector<bool> mLit;
};

}  // namespace Korvane::JuceKorvaneLib
