#pragma once
// The "relative-positionner" action: keeps one target component placed
// against a reference component (above, below, left of or right of it),
// choosing among alternative placements by the visibility of condition
// components.
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class RelativePositionner : public ISmartComponentListener, public Slots
{
public:
    struct Placement
    {
        SmartComponent* reference = nullptr;
        int32_t direction = 0;  // 0 top, 1 bottom, 2 left, 3 right
        float offset = 0.0f;
        bool adaptSize = false;
        bool adaptVisibility = true;
        SmartComponent* condition = nullptr;
    };

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);
    static Placement GetInfo(const XmlNode* node, const std::string& title, SShared& shared);

    RelativePositionner(const std::string& title, SmartComponent* target, std::vector<Placement> placements);
    ~RelativePositionner() override = default;

    void Reposition();

    void onSmartComponentResized(SmartComponent* component) override;
    void onSmartComponentLayoutChanged(SmartComponent* component) override;
    void onSmartComponentMoved(SmartComponent* component) override;
    bool onSmartComponentVisibilityRequested(SmartComponent* component, bool visible) override;
    void onSmartComponentShowingChanged(SmartComponent* component, bool showing) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    void onAllGUILoaded() override;

private:
    bool Place(const Placement& placement);

    SmartComponent* mTarget = nullptr;
    std::vector<Placement> mPlacements;
    bool mDisabled = false;
    Actions::RequestedVisibility mRequested;
};

}  // namespace Korvane::JuceKorvaneLib
