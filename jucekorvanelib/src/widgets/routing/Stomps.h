#pragma once
// The effect chain widgets. "effect-pedals" draws a row of positions, the
// pedal at position 0 and the effect of each slot after it, linked by cable
// pictures; "stomps" shows the effect panel chosen for each slot, keeps
// every effect in one slot at most (choosing an effect another slot holds
// swaps the two) and fills the empty slots at the end of a preset load;
// "stomp-cable" records the two slots it links.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

struct EffectPedalsConfig
{
    std::string inCableImage;
    std::vector<std::string> outCableImages;
    std::vector<std::string> directOutCableImages;
    std::vector<std::string> linkCableImages;
    std::string noStompCableImage;
    std::string noStompDirectCableImage;
    int slotWidth = 0;
};

class EffectPedals : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static EffectPedals* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);
    EffectPedals(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<int>& ids, EffectPedalsConfig config);
    ~EffectPedals() override;

    // The positions whose pedal or effect is chosen, in order (the widget's
    // working list, refilled on each call).
    const std::vector<int>& ActivePositions();

    SmartComponent* GetInCable(int k) const { return At(mInCables, k); }
    SmartComponent* GetOutCable(int k) const { return At(mOutCables, k); }
    SmartComponent* GetDirectOutCable(int k) const { return At(mDirectOutCables, k); }
    SmartComponent* GetLinkCable(int from, int to) const;
    SmartComponent& GetNoStompCable() { return *mNoStompCable; }
    SmartComponent& GetNoStompDirectCable() { return *mNoStompDirectCable; }
    const std::vector<SmartComponent*>& GetPedals() const { return mPedals; }
    const std::vector<SmartComponent*>& GetEffects() const { return mEffects; }

    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void UpdateViewFromModel(int paramId) override;

private:
    static SmartComponent* At(const std::vector<SmartComponent*>& list, int k)
    {
        return k >= 0 && static_cast<std::size_t>(k) < list.size() ? list[static_cast<std::size_t>(k)] : nullptr;
    }
    // A new cable, held by the widget until it is placed.
    SmartComponent* MakeCable(const std::string& name);
    // Hands the cable to the child table at these bounds (so that a resize
    // rescales it) and shows it, on top or at the back.
    void PlaceCable(SmartComponent* cable, juce::Rectangle<int> bounds, bool toBack);
    int IndexOf(int paramId);
    void UpdateCables();
    // Gives the cable its picture; false without one.
    bool Picture(SmartComponent& cable, const std::string& path, int& iw, int& ih);

    EffectPedalsConfig mConfig;
    std::vector<SmartComponent*> mPedals;
    std::vector<SmartComponent*> mEffects;
    float mSlotWidth = 0.0f;
    int mPositionCount = 0;
    std::vector<int> mActivePositions;
    // Cables without a picture stay here; the placed ones are children.
    std::vector<std::unique_ptr<SmartComponent>> mUnplacedCables;
    std::vector<SmartComponent*> mInCables, mOutCables, mDirectOutCables;
    std::vector<std::vector<SmartComponent*>> mLinkCables;
    SmartComponent* mNoStompCable = nullptr;
    SmartComponent* mNoStompDirectCable = nullptr;
    int mRoutingParamId = -1;
    int mPedalParamId = -1;
    std::vector<int> mSlotParamIds;
};

class Stomps : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr const char* kStartLoadingName = "Start Loading Stomps";
    static constexpr const char* kStopLoadingName = "Stop Loading Stomps";

    static Stomps* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);
    Stomps(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
           const std::vector<int>& ids, const std::vector<std::string>& paramNames, int effectCount, int emptyIndex);
    ~Stomps() override;

    bool IsLoading() const { return mLoading; }
    bool IsInitialised() const { return mInitialised; }
    const std::vector<std::vector<SmartComponent*>>& GetSlotEffects() const { return mSlotEffects; }

    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void UpdateViewFromModel(int paramId) override;

private:
    int Index(int slot);
    void UpdatePanels();
    void ResetPanel(int effect);
    bool Used(int effect) const;

    int mEffectCount = 0;
    std::vector<std::vector<SmartComponent*>> mSlotEffects;
    std::vector<int> mSlotParamIds;
    std::map<int, float> mStoredValues;
    bool mInitialised = false;
    bool mLoading = false;
    int mStartLoadingParamId = -1;
    int mStopLoadingParamId = -1;
    int mEmptyIndex = -1;
};

class StompCable : public DeclarativeUI::SmartComponent
{
public:
    StompCable(const std::string& name, int fromSlot, int toSlot)
        : SmartComponent(name), mFromSlot(fromSlot), mToSlot(toSlot)
    {
    }
    static StompCable* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);
    int GetFromSlot() const { return mFromSlot; }
    int GetToSlot() const { return mToSlot; }

private:
    int mFromSlot = 0;
    int mToSlot = 0;
};

}  // namespace Korvane::JuceKorvaneLib
